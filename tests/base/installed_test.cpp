#include "base/installed.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

ostrel::installed_t<greeter_t>& greeter() {
  static ostrel::installed_t<greeter_t> slot;
  return slot;
}

struct table_t {
  std::function<int()> entry;
};
table_t make_table() { return {[] { return 1; }}; }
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
  EXPECT_EQ(greeter().installed(), nullptr);
}

TEST(Installed, ATableGoesBackToItsFirstEntries) {
  table().entry = [] { return 5; };
  ostrel::restore_installed();
  EXPECT_EQ(table().entry(), 1);
}

TEST(Installed, EmptyEntriesAreCounted) {
  EXPECT_EQ(ostrel::report_empty_entries("t", {{"a", true}, {"b", false}, {"c", false}}), 2);
  EXPECT_EQ(ostrel::report_empty_entries("t", {{"a", true}}), 0);
}

}  // namespace
