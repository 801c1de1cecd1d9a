// The key repeat gate and the window fonts: repeats with and without a first
// delay, the comparison of font descriptions, the window font's rebuild and
// the backlog's small cache of fonts.
#include "scenario/text/WindowFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "core/frame_input.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/text/KeyRepeat.h"
#include "scenario/text/WindowRecords.h"
#include "tests/support/recording_font.h"
#include "ui/screen_metrics.h"

namespace {

// Code 0 means no key, both held and fired. In the first case the waits of 0.1 and 0.2 s stay
// under the delay of 0.25, 0.3 passes it, and from then on each step of 0.1 fills the interval.
TEST(KeyRepeatGate, FiresAtOnceThenAfterTheDelayThenEachInterval) {
  auto& settings = ostrel::input_info::frame_input().settings;
  const struct {
    const char* name;
    double delay, interval;
    std::vector<std::uint16_t> codes;  // held each step of 0.1 s
    std::vector<std::uint16_t> fired;
  } cases[] = {
      {"a held key", 0.25, 0.1, {5, 5, 5, 5, 5, 5}, {5, 0, 0, 5, 5, 5}},
      {"released and pressed again fires at once", 0.3, 0.1, {5, 0, 5}, {5, 0, 5}},
      {"another key fires at once", 0.3, 0.1, {5, 6, 6}, {5, 6, 0}},
      {"without a first delay every step", 0, 0, {5, 5, 5}, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.first_delay = c.delay;
    settings.repeat_interval = c.interval;
    // A new gate for each case, so no held key or waited time carries over.
    Script::KeyRepeat gate;
    std::vector<std::uint16_t> fired;
    for (std::uint16_t code : c.codes) fired.push_back(gate.Step(0.1, code));
    EXPECT_EQ(fired, c.fired);
  }
}

// Only an armed guard takes its unit off when it goes out of scope: the first brings the count
// from 1 to 0, the second, never armed, leaves it at 0 and not at -1.
TEST(KeyRepeatGate, TheLinkWaitGuardGivesItsUnitBack) {
  Script::GetScenarioState().linkWaitPending = 1;
  {
    Script::LinkWaitGuard guard;
    guard.Arm();
  }
  EXPECT_EQ(Script::GetScenarioState().linkWaitPending, 0);
  {
    Script::LinkWaitGuard guard;
  }
  EXPECT_EQ(Script::GetScenarioState().linkWaitPending, 0);
}

// Fields not set here are zero, so two results differ only by height and face. The face must fit
// the fixed array of lfFaceName, its ending zero included.
Script::MessageFontDesc Desc(LONG height, const char* face = "Face") {
  Script::MessageFontDesc d{};
  d.logFont.lfHeight = height;
  d.logFont.lfWeight = 400;
  std::strcpy(d.logFont.lfFaceName, face);
  d.quality = 4;
  return d;
}

class WindowFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording fonts go in before the window font is ensured, so that the tests can count it
    // in `alive`. The default height of 0 leaves the size to the screen metrics.
    fonts = test_support::install_recording_fonts();
    Script::SetDefaultMessageFont(Desc(0));
    Script::EnsureWindowFont();
  }
  std::shared_ptr<test_support::font_record_t> fonts;
};

TEST_F(WindowFonts, DescriptionsCompareByWhatTheyDraw) {
  const Script::MessageFontDesc a = Desc(27);
  Script::MessageFontDesc b = a;
  // Width, character set, pitch and lfQuality play no part in the comparison; the face, by exact
  // case, and the italic flag do.
  b.logFont.lfWidth = 13;
  b.logFont.lfCharSet = 128;
  b.logFont.lfPitchAndFamily = 1;
  b.logFont.lfQuality = 5;
  EXPECT_TRUE(Script::FontDescEquals(a, b));
  b = a;
  b.logFont.lfFaceName[0] = 'f';
  EXPECT_FALSE(Script::FontDescEquals(a, b));
  b = a;
  // NaN differs from itself, so a description holding it does not even equal itself.
  b.verticalPosition = std::nanf("");
  EXPECT_FALSE(Script::FontDescEquals(b, b));
  b = a;
  b.logFont.lfItalic = 1;
  EXPECT_FALSE(Script::FontDescEquals(a, b));
  // A height of 0 stands for the window font's.
  EXPECT_TRUE(Script::FontDescEquals(Desc(0), Script::CurrentWindow().textFont->Desc()));
  EXPECT_FALSE(Script::FontDescEquals(Desc(0), Desc(30)));
}

TEST_F(WindowFonts, TheWindowFontFollowsTheBaseSize) {
  EXPECT_EQ(Script::CurrentWindow().textFont->Height(), 27);
  // A null answer here means that the window's own font already fits the description, not that
  // making one failed.
  EXPECT_EQ(Script::GetFontForDesc(Desc(27)), nullptr);
  ui::ScreenMetrics().default_text_height = 30;
  Script::ReloadWindowFont();
  EXPECT_EQ(Script::CurrentWindow().textFont->Height(), 33);
  EXPECT_EQ(Script::CurrentWindow().fontDesc.logFont.lfHeight, 33);
  // The rebuild let go of the old font: only the new one is alive.
  EXPECT_EQ(fonts->alive, 1);
  // When no new font can be made the window keeps its old one.
  Script::SetTextFontMaker([](const Script::MessageFontDesc&) -> Script::TextFont* { return nullptr; });
  ui::ScreenMetrics().default_text_height = 40;
  Script::ReloadWindowFont();
  EXPECT_EQ(Script::CurrentWindow().textFont->Height(), 33);
  // The metrics are shared with the other tests, so the base size is put back.
  ui::ScreenMetrics().default_text_height = 25;
}

TEST_F(WindowFonts, OtherDescriptionsGetFontsOfTheirOwn) {
  Script::TextFont* other = Script::GetFontForDesc(Desc(40));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Height(), 40);
  EXPECT_EQ(fonts->alive, 2);
  // The caller holds a reference to a font from GetFontForDesc and must release it.
  other->Release();
  EXPECT_EQ(fonts->alive, 1);
}

// The clock source is a plain function, so the time it answers, in nanoseconds, is kept outside
// the test.
std::int64_t g_clock_ns = 0;
bool TestClock(std::int64_t& ns) {
  ns = g_clock_ns;
  return true;
}

TEST_F(WindowFonts, TheBacklogKeepsTheFourFontsUsedLast) {
  g_clock_ns = 0;
  SetClockSource(&TestClock);
  for (int i = 1; i <= 6; ++i) {
    g_clock_ns = i * 1000000000LL;
    // The cache takes over the reference, so the test releases none of these. Heights 31 to 36 are
    // added at seconds 1 to 6; with the window font, seven are alive.
    Script::AddBacklogFont(Script::GetFontForDesc(Desc(30 + i)));
  }
  EXPECT_EQ(fonts->alive, 7);
  Script::TrimBacklogFonts();
  EXPECT_EQ(Script::BacklogFontCount(), 4u);
  EXPECT_EQ(fonts->alive, 5);
  // The fonts used at 1 and 2 went.
  EXPECT_EQ(Script::FindBacklogFont(Desc(31)), nullptr);
  EXPECT_NE(Script::FindBacklogFont(Desc(33)), nullptr);
  // The window font is found too.
  EXPECT_EQ(Script::FindBacklogFont(Desc(27)), Script::CurrentWindow().textFont.get());
  // Clearing frees the cached fonts but leaves the window's.
  Script::ClearBacklogFonts();
  EXPECT_EQ(fonts->alive, 1);
  // Between trims the cache never holds more than six fonts.
  for (int i = 1; i <= 8; ++i) {
    // Time goes on from second 11, so later fonts count as more recent. Of heights 31 to 38 the
    // two oldest, 31 and 32, give way.
    g_clock_ns = (10 + i) * 1000000000LL;
    Script::AddBacklogFont(Script::GetFontForDesc(Desc(30 + i)));
  }
  EXPECT_EQ(Script::BacklogFontCount(), 6u);
  EXPECT_EQ(Script::FindBacklogFont(Desc(32)), nullptr);
  EXPECT_NE(Script::FindBacklogFont(Desc(33)), nullptr);
  Script::ClearBacklogFonts();
  // The clock source outlives the test, so the fixed time is taken out again.
  SetClockSource(nullptr);
}

}  // namespace
