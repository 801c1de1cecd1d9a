/*
 * Exercises holders that answer with a neutral object until a service is installed, and tables of
 * functions that can be reset. Both go back to their first state through the single call
 * restore_installed. The tests share the static slots below, so each one that installs something
 * restores before it ends.
 */
#include "base/installed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class greeter_t {
 public:
  virtual ~greeter_t() = default;
  virtual int answer() { return 0; }
};

class loud_t : public greeter_t {
 public:
  int answer() override { return 7; }
};

// The slot is a function-local static, so all tests reach the same holder.
ostrel::installed_t<greeter_t>& greeter() {
  static ostrel::installed_t<greeter_t> slot;
  return slot;
}

}  // namespace

namespace installed_test {

// A service class whose holder nothing ever asks for.
class untouched_t {
 public:
  virtual ~untouched_t() = default;
};
// Never called: the class must be listed as neutral merely because this holder is defined.
[[maybe_unused]] ostrel::installed_t<untouched_t>& untouched() {
  static ostrel::installed_t<untouched_t> slot;
  return slot;
}

}  // namespace installed_test

namespace {

struct table_t {
  std::function<int()> entry;
};
table_t make_table() { return {[] { return 1; }}; }
// Each call passes the table with its maker to restorable_table, which is how restore_installed
// can bring back the entry returning 1.
table_t& table() {
  static table_t t = make_table();
  return ostrel::restorable_table(t, make_table);
}

TEST(Installed, TheNeutralObjectAnswersUntilAServiceIsInstalledAndAfterRestore) {
  EXPECT_EQ(greeter().get().answer(), 0);
  greeter().install(std::make_shared<loud_t>());
  EXPECT_EQ(greeter().get().answer(), 7);
  ostrel::restore_installed();
  EXPECT_EQ(greeter().get().answer(), 0);
  // After a restore, installed() is null while get() still yields a usable object.
  EXPECT_EQ(greeter().installed(), nullptr);
}

// The list of neutral services names every held class from the start, and
// drops a class while a service is installed for it.
TEST(Installed, NeutralServicesAreKnownByNameBeforeAnyUse) {
  const auto listed = [](const char* name) {
    const std::vector<std::string> names = ostrel::neutral_services();
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  EXPECT_TRUE(listed("installed_test::untouched_t"));
  EXPECT_TRUE(listed("(anonymous namespace)::greeter_t"));
  greeter().install(std::make_shared<loud_t>());
  EXPECT_FALSE(listed("(anonymous namespace)::greeter_t"));
  ostrel::restore_installed();
  EXPECT_TRUE(listed("(anonymous namespace)::greeter_t"));
  const std::vector<std::string> names = ostrel::neutral_services();
  // The names come back sorted, whatever order the holders were defined in.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(Installed, ATableGoesBackToItsFirstEntries) {
  table().entry = [] { return 5; };
  ostrel::restore_installed();
  EXPECT_EQ(table().entry(), 1);
}

TEST(Installed, EmptyEntriesAreCounted) {
  // True marks a filled entry, so b and c make the count 2.
  EXPECT_EQ(ostrel::report_empty_entries("t", {{"a", true}, {"b", false}, {"c", false}}), 2);
  EXPECT_EQ(ostrel::report_empty_entries("t", {{"a", true}}), 0);
}

}  // namespace
