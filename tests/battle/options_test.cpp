/*
 * Checks that the battle options survive the trip to the registry and back, and that the options
 * page is filled from them. The options are shared state, so each test starts from the defaults
 * and restores them at its end. The page test uses a recording page in place of real controls and
 * compares the whole sequence of calls.
 */
#include "battle/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/registry_store.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::battle;

TEST(BattleOptions, DefaultsAreNeverAddedOnlyRestored) {
  test_support::temp_roots_t roots;
  options::reset_defaults();
  read_options();
  EXPECT_EQ(options::sort_mode, 2u);
  EXPECT_EQ(options::text_visible, 1u);
  // The sort mode is still at its default of 2 and has no stored value, so the write leaves it
  // absent.
  write_options();
  EXPECT_FALSE(RegValueExists("main", "BtlSortMode"));
  options::sort_mode = 3;
  write_options();
  EXPECT_EQ(RegReadDwordOr("main", "BtlSortMode"), 3u);
  // Back at the default, but a value now exists. It must be overwritten, or the next read would
  // bring back the stale 3.
  options::sort_mode = 2;
  write_options();
  ASSERT_TRUE(RegValueExists("main", "BtlSortMode"));
  EXPECT_EQ(RegReadDwordOr("main", "BtlSortMode"), 2u);
  EXPECT_FALSE(RegValueExists("main", "BtlSkipEnable"));
  RegWriteDword("main", "BtlSkipEnable", 1);
  read_options();
  EXPECT_EQ(options::skip_enable, 1u);
  options::reset_defaults();
}

// Journals every call the page receives.
class journal_page_t : public options_page_t {
 public:
  std::vector<std::string> lines;
  void set_check(std::int32_t c, bool v) override { add("check", c, v ? "1" : "0"); }
  void add_combo_entry(std::int32_t c, const std::string& t) override { add("entry", c, t); }
  void select_combo(std::int32_t c, std::int32_t i) override { add("select", c, std::to_string(i)); }
  void enable(std::int32_t c, bool v) override { add("enable", c, v ? "1" : "0"); }
  void show(std::int32_t c, bool v) override { add("show", c, v ? "1" : "0"); }
  void set_help_text(std::int32_t c, const std::string&) override { add("help", c, ""); }

 private:
  // Joins operation, control and value with blanks, as in "select 1359 3". An empty value adds no
  // trailing blank, so a help call leaves only its control, as in "help 1336", and its text is not
  // compared.
  void add(const char* op, std::int32_t c, const std::string& v) {
    lines.push_back(std::string(op) + " " + std::to_string(c) + (v.empty() ? "" : " " + v));
  }
};

TEST(BattleOptions, ThePageShowsTheOptionsAndHidesTheUnusedControls) {
  options::reset_defaults();
  options::skip_enable = 1;
  options::exclamation = 0;
  options::sort_mode = 3;
  journal_page_t page;
  init_options_page(page);
  // Order counts, since the vectors are compared whole: the four entries come before the
  // selection. Sort mode 3 is passed on unchanged as the index.
  const std::vector<std::string> expected = {
      "check 1336 1", "check 1337 1", "check 1338 1", "check 1358 0",
      "entry 1359 整頓しない", "entry 1359 ダンジョンでは整頓しない", "entry 1359 整頓できる",
      "entry 1359 自動で整頓する", "select 1359 3", "enable 1334 0", "show 1334 0", "enable 1335 0",
      "show 1335 0", "show 1318 0", "help 1336", "help 1337", "help 1338", "help 1359", "help 1358"};
  EXPECT_EQ(page.lines, expected);
  options::reset_defaults();
}

}  // namespace
