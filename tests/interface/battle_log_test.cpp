#include "interface/battle_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/any.h"
#include "interface/cockpit.h"
#include "ui/menu2/grid_menu_item.h"
#include "ui/widget/menu.h"
#include "tests/support/draw_inspector.h"
#include "tests/support/log_capture.h"
#include "tests/support/presentation_rig.h"

namespace ostrel::Interface {
namespace {

TEST(TrimCp932, StepsByWholeCharacters) {
  struct case_t {
    std::string in, out;
  } cases[] = {
      {"  abc\t\r\n", "abc"},
      {"\x81\x40" "a b\x81\x40", "a b"},   // full-width spaces at both ends
      {" \x0b\x0c \x81\x40 ", ""},         // only white space
      {"", ""},
      {"\x81\x20x", "\x81\x20x"},          // 0x81 0x20 is one character, not a space
      {"ab \x81", "ab \x81"},              // a lead byte at the very end is one character
      {"\x82\xa0 ", "\x82\xa0"},
  };
  for (const case_t& c : cases) EXPECT_EQ(std::string(trim_cp932(c.in)), c.out) << c.in;
}

class BattleLog : public ::testing::Test {
 protected:
  cockpit_t& cockpit() { return rig.screen().cockpit(); }
  std::shared_ptr<dynamic_log_t> shown() { return cockpit().scrolling_log(); }
  // Steps of 10 ms for the given seconds.
  void run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 100.0 + 0.5); i < n; ++i) rig.step(0.01);
  }
  std::vector<double> rows() {
    std::vector<double> out;
    if (auto log = shown())
      for (const auto& line : log->lines()) out.push_back(line.row);
    return out;
  }

  test_support::presentation_rig_t rig;
};

TEST_F(BattleLog, OneLineShowsTwoSecondsRisesFadesAndTheLogRemovesItself) {
  cockpit().log(1, "  first  ");
  ASSERT_TRUE(shown());
  run(0.2);
  auto drawn = test_support::inspect(*shown());
  ASSERT_EQ(drawn.size(), 3u);  // the log, its background, one text
  EXPECT_EQ(drawn[1].kind, "gradation");
  EXPECT_FLOAT_EQ(drawn[1].rect[1], 720.0f - 144.0f);
  EXPECT_FLOAT_EQ(drawn[1].rect[3], 720.0f);
  EXPECT_EQ(drawn[2].text, "first");
  EXPECT_EQ(drawn[2].color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(drawn[2].x, 0.0f);
  // The newest line stands a little above the picture's bottom, so that
  // its descenders are not cut off.
  EXPECT_FLOAT_EQ(drawn[2].y, 712.0f);
  EXPECT_NEAR(drawn[0].alpha, 1.0, 1e-9);  // faded in within 0.2 s

  run(1.7);  // 1.9 s: still at the bottom
  EXPECT_DOUBLE_EQ(rows().at(0), 5.0);
  run(1.1);  // 3.0 s: one row up
  EXPECT_NEAR(rows().at(0), 4.0, 0.02);
  run(3.5);  // 6.5 s: in the top row, half faded
  EXPECT_NEAR(rows().at(0), 0.5, 0.02);
  auto text = test_support::inspect_texts(*shown()).at(0);
  EXPECT_NEAR(text.alpha, 0.5, 0.02);
  EXPECT_NEAR(text.y, 712.0 - 4.5 * 24.0, 0.5);
  run(0.6);
  EXPECT_FALSE(shown());
  EXPECT_EQ(cockpit().sorted_log_history().size(), 1u);  // the history keeps it
}

TEST_F(BattleLog, SixLinesKeepTheFiveNewestAndReArmTheirTimers) {
  cockpit().log(1, "one");
  run(1.5);
  for (const char* text : {"two", "three", "four", "five", "six"}) cockpit().log(1, text);
  EXPECT_EQ(rows(), (std::vector<double>{1, 2, 3, 4, 5}));
  std::vector<std::string> texts;
  for (const auto& item : test_support::inspect_texts(*shown())) texts.push_back(item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"two", "three", "four", "five", "six"}));
  for (const auto& line : shown()->lines()) EXPECT_DOUBLE_EQ(line.timer, 2.0);
}

TEST_F(BattleLog, TimersOfEarlierLinesAreReArmedByANewLine) {
  cockpit().log(1, "one");
  run(1.5);
  cockpit().log(1, "two");
  EXPECT_DOUBLE_EQ(shown()->lines().front().timer, 2.0);
  run(1.9);  // "one" is still held at its row by the re-armed timer
  EXPECT_EQ(rows(), (std::vector<double>{4, 5}));
}

TEST_F(BattleLog, ABlankLineNeedsALiveHoldAndThenKeepsAnEmptyRow) {
  cockpit().log(1, "   ");
  EXPECT_FALSE(shown());
  EXPECT_TRUE(cockpit().sorted_log_history().empty());

  auto hold = std::make_shared<int>(0);
  cockpit().log(1, "   ", hold);
  cockpit().log(2, "below");
  EXPECT_EQ(cockpit().sorted_log_history().size(), 1u);  // no entry for the empty row
  run(10.0);
  EXPECT_EQ(rows(), (std::vector<double>{4, 5}));  // the later line stacks below the held row
  hold.reset();
  run(10.0);
  EXPECT_FALSE(shown());
}

// Every shown line is one row of the program's log, in order, without its
// colour and icon codes; a blank line writes nothing.
TEST_F(BattleLog, EachLineIsAlsoOneRowOfTheProgramLog) {
  test_support::log_capture_t log;
  for (const char* text : {"  [ffff80ff]Bat[] takes 5 damage ", "   ", "{3}Mara is\r\ndefeated[]",
                           "\x81\x5b[]x[0]"})
    cockpit().log(1, text);
  // 0x81 0x5B is one character whose second byte reads as "[".
  EXPECT_EQ(log.text(),
            "battle log: Bat takes 5 damage\r\n"
            "battle log: Mara is  defeated\r\n"
            "battle log: \xe3\x83\xbc" "x\r\n");
}

TEST_F(BattleLog, HistorySortsStablyByUnsignedKeyAndDumpsSignedKeys) {
  const std::uint64_t big = std::uint64_t{1} << 63;
  cockpit().log(7, "a");
  cockpit().log(3, "b");
  cockpit().log(big, "z");
  cockpit().log(7, "c");
  cockpit().log(3, "d");
  cockpit().log(1, "y");
  std::ostringstream out;
  cockpit().write_log_history(out);
  EXPECT_EQ(out.str(), "1: y\r\n3: b\r\n3: d\r\n7: a\r\n7: c\r\n-9223372036854775808: z\r\n");
}

TEST_F(BattleLog, TheDumpWritesLongTextsWhole) {
  const std::string long_text(100000, 'x');
  cockpit().log(5, long_text);
  std::ostringstream out;
  cockpit().write_log_history(out);
  EXPECT_EQ(out.str(), "5: " + long_text + "\r\n");
}

TEST_F(BattleLog, FacadeLogOperationsWriteWhenTheyRunAndKeepTheirTraceLines) {
  auto& screen = rig.screen();
  auto suppress = std::make_shared<bool>(false);
  auto cancelled = screen.show_log(9, "cancelled", {}, suppress);
  *suppress = true;  // read as the command runs
  screen.container()->push(std::move(cancelled));
  screen.container()->push(screen.log(std::uint64_t{4}, "logged"));
  screen.container()->push(screen.make_log_callback(2, "called"));
  screen.container()->push(screen.show_log(3, "shown", {}, {}));
  ASSERT_TRUE(rig.run_until_idle());
  std::ostringstream out;
  screen.cockpit().write_log_history(out);
  EXPECT_EQ(out.str(), "2: called\r\n3: shown\r\n4: logged\r\n");
  EXPECT_EQ(rig.lines("log(").size(), 1u);
  EXPECT_EQ(rig.lines("make_log_callback(").size(), 1u);
}

TEST_F(BattleLog, DpIsKeptForADisplayMadeLaterAndTraced) {
  auto& screen = rig.screen();
  screen.container()->push(screen.change_dp(12, true));
  ASSERT_TRUE(rig.run_until_idle());
  EXPECT_EQ(screen.cockpit().last_dp(), 12);
  screen.container()->push(screen.make_dp_callback(7));
  ASSERT_TRUE(rig.run_until_idle());
  EXPECT_EQ(screen.cockpit().last_dp(), 7);
  screen.container()->push(screen.change_dp(1e300, false));  // out of range: clamped, never undefined
  ASSERT_TRUE(rig.run_until_idle());
  EXPECT_EQ(screen.cockpit().last_dp(), 2147483647);
  EXPECT_EQ(rig.lines("change_dp(").size(), 2u);
  EXPECT_EQ(rig.lines("make_dp_callback(").size(), 1u);
}

TEST_F(BattleLog, HistoryWindowListsTheSortedLinesAndOpensAtEitherEnd) {
  EXPECT_FALSE(cockpit().show_log_history(1, {}));  // nothing logged: no window
  for (std::uint64_t key : {7, 3, 7, 3}) cockpit().log(key, "line " + std::to_string(key));
  int closed = 0;
  auto first = cockpit().show_log_history(1, [&] { ++closed; });
  ASSERT_TRUE(first);
  std::vector<std::string> texts;
  first->menu()->for_each([&](const any::CAny&, const menu2::CMenu2Item& item, const menu2::CMenu2Item*) {
    texts.push_back(item.text);
    return true;
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"line 3", "line 3", "line 7", "line 7"}));
  EXPECT_EQ(first->menu()->row_in_view(), 0);
  auto last = cockpit().show_log_history(-1, [&] { closed += 10; });
  EXPECT_EQ(last->menu()->row_in_view(), 3);

  first->cancel();  // the player closes it: the callback runs once
  EXPECT_FALSE(first->is_open());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(last.use_count(), 2);  // the caller's handle and the core's registry
}

}  // namespace
}  // namespace ostrel::Interface
