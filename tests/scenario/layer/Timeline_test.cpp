// Layer timelines: progress and easing, blocking and its left-over time,
// skip mode, rewinds and labels, integer alphas and colours, shakes of
// pictures and sprites, codes out of range and the build vector's hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/random.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "tests/scenario/layer/layer_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using layer_test::Command;
using layer_test::IntCommand;
using layer_test::LayerTest;
using Script::TimelineCommand;

TEST(TimelineProgress, FirstStepShowsTheStartThenTimeCounts) {
  TimelineCommand c = Command(Script::kTimelineMoveTo, 0, 0, 0.5);
  // The first call reports 0 but its 0.1 s still counts, so the second gives 0.2 / 0.5 = 0.4. From
  // the fifth call on the result stays at 1.
  const double expected[] = {0, 0.4, 0.6, 0.8, 1, 1};
  for (double e : expected) EXPECT_NEAR(e, Script::CommandProgress(c, 0.1), 1e-9);
  EXPECT_EQ(0, Script::CommandProgress(c, -1));  // a negative step resets it
  EXPECT_EQ(0, c.started);
  TimelineCommand instant = Command(Script::kTimelineMoveTo, 0, 0, 0);
  // A zero duration is finished at once, without a first step at the start and without dividing by
  // zero.
  EXPECT_EQ(1, Script::CommandProgress(instant, 0));
}

TEST(TimelineProgress, EasingBendsTheCurve) {
  // The rows fit p / (1 + e x (1 - p)) for a positive easing e: 0.5 / 1.5 = 1/3. A negative one
  // mirrors the curve, giving 2/3. The last row is the largest 32-bit integer, where adding 1 as
  // an integer would overflow.
  struct Case {
    std::int32_t easing;
    double p, expected;
  } cases[] = {{0, 0.5, 0.5}, {1, 0.5, 1.0 / 3}, {-1, 0.5, 2.0 / 3}, {3, 0, 0}, {-3, 1, 1}, {2147483647, 0.5, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.easing);
    EXPECT_NEAR(c.expected, Script::EaseProgress(c.p, c.easing), 1e-6);
  }
}

TEST_F(LayerTest, TwoFreeCommandsRunTogetherAndABlockingOneHoldsTheRest) {
  Script::CLayer* l = Colour("a");
  // A negative duration lets the next command start alongside; its size is still the length in
  // seconds.
  l->timeline = {Command(Script::kTimelineMoveTo, 100, 0, -1.0), IntCommand(Script::kTimelineAlpha, 0, -1.0)};
  Script::CLayer::RunTimeline(l, 0);
  Script::CLayer::RunTimeline(l, 0.5);
  EXPECT_FLOAT_EQ(50, l->x);
  EXPECT_EQ(0x80u, l->color >> 24);  // 255 + trunc(-127.5)

  l->x = 0;
  l->color = 0xFFFFFFFF;
  // The move now has a positive duration, so the alpha command waits until it ends.
  l->timeline = {Command(Script::kTimelineMoveTo, 100, 0, 1.0), IntCommand(Script::kTimelineAlpha, 0, -1.0)};
  Script::CLayer::RunTimeline(l, 0);
  Script::CLayer::RunTimeline(l, 0.6);
  EXPECT_FLOAT_EQ(60, l->x);
  EXPECT_EQ(0xFFu, l->color >> 24);  // still held
  Script::CLayer::RunTimeline(l, 0.6);  // the move ends; 0.2 s left over starts the alpha
  EXPECT_FLOAT_EQ(100, l->x);
  // The alpha is still at index 1: finished commands keep their place, and the list is emptied
  // once the last one is done.
  EXPECT_NEAR(0.2, l->timeline[1].elapsed, 1e-9);
  EXPECT_EQ(0xFFu, l->color >> 24);  // its first step only takes the start
  Script::CLayer::RunTimeline(l, 0.3);
  // The left-over 0.2 s and this step's 0.3 s make 0.5 of the one-second fade.
  EXPECT_EQ(0x80u, l->color >> 24);
  Script::CLayer::RunTimeline(l, 1.0);
  EXPECT_TRUE(l->timeline.empty());
}

TEST_F(LayerTest, AlphaAndColourRoundDifferently) {
  Script::CLayer* l = Colour("a");
  l->timeline = {IntCommand(Script::kTimelineAlpha, 0, -1.0)};
  Script::CLayer::RunTimeline(l, 0);
  Script::CLayer::RunTimeline(l, 0.5);
  EXPECT_EQ(128u, l->color >> 24);
  l->color = 0xFFFFFFFF;
  // For alpha the change is truncated, 255 - 127 = 128; for a colour the result is, so 127.5
  // becomes 127, or 0x7F.
  l->timeline = {IntCommand(Script::kTimelineColour, 0x00FFFFFF, -1.0)};
  Script::CLayer::RunTimeline(l, 0);
  Script::CLayer::RunTimeline(l, 0.5);
  EXPECT_EQ(0x7FFFFFFFu, l->color);
}

TEST_F(LayerTest, SkipModeCompletesEveryCommandAndARewindReArmsThem) {
  Script::CLayer* l = Colour("a");
  Script::GetScenarioState().skipActive = 1;
  l->timeline = {Command(Script::kTimelineMoveTo, 300, 40, 5.0), IntCommand(Script::kTimelineAlpha, 0, 5.0)};
  // A step of 0.01 s finishes both five-second commands, the blocking one included.
  Script::CLayer::RunTimeline(l, 0.01);
  EXPECT_FLOAT_EQ(300, l->x);
  EXPECT_EQ(0u, l->color >> 24);
  EXPECT_TRUE(l->timeline.empty());

  l->timeline = {Command(Script::kTimelineMoveBy, 10, 0, 5.0), IntCommand(Script::kTimelineRewind, 0, 0)};
  // Each step makes one pass: the move completes, the rewind arms it again, and the rest waits for
  // the next step. Looping within a step would never end here, as skip mode leaves no command to
  // wait for.
  for (int i = 1; i <= 3; ++i) {
    Script::CLayer::RunTimeline(l, 0.01);
    EXPECT_FLOAT_EQ(300 + 10 * i, l->x);
    EXPECT_TRUE(l->timeline[0].pending());
  }
}

TEST_F(LayerTest, RewindsLoopFromTheirLabelOrTheStart) {
  struct Case {
    const char* name;
    std::vector<TimelineCommand> timeline;
    bool logs;
  } cases[] = {
      {"label",
       {IntCommand(Script::kTimelineLabel, 0, 0, "A"), Command(Script::kTimelineMoveBy, 10, 0, 0),
        IntCommand(Script::kTimelineRewind, 0, 0, "A")},
       false},
      {"start", {Command(Script::kTimelineMoveBy, 10, 0, 0), IntCommand(Script::kTimelineRewind, 0, 0)}, false},
      {"missing label",
       {Command(Script::kTimelineMoveBy, 10, 0, 0), IntCommand(Script::kTimelineRewind, 0, 0, "nowhere")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so a message from one cannot satisfy the check of another.
    test_support::log_capture_t log;
    Script::CLayer* l = Colour("a");
    l->timeline = c.timeline;
    // Without a command of any duration a step still makes one pass only.
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(1, Script::CLayer::RunTimeline(l, 1.0 / 60));
      EXPECT_FLOAT_EQ(10.0f * i, l->x);
    }
    // A missing label is logged, but the rewind still happens and goes back to the start, which is
    // why x keeps growing in that case too.
    EXPECT_EQ(c.logs, log.text().find("rewind error. is not found label [nowhere]") != std::string::npos);
  }
}

TEST_F(LayerTest, AnUnknownCodeIsSkippedAndLogged) {
  test_support::log_capture_t log;
  Script::CLayer* l = Colour("a");
  l->timeline = {IntCommand(42, 0, 0), Command(Script::kTimelineMoveTo, 7, 8, 0)};
  // The unknown code takes no time, so the move behind it completes in the same step; the result 1
  // keeps the layer.
  EXPECT_EQ(1, Script::CLayer::RunTimeline(l, 0));
  EXPECT_FLOAT_EQ(7, l->x);
  EXPECT_TRUE(l->timeline.empty());
  EXPECT_NE(std::string::npos, log.text().find("unknown code 42"));
}

TEST_F(LayerTest, ShakesJitterPicturesByHundredthsAndSpritesByWholePixels) {
  Script::CLayer* l = Colour("a", 1, 100);
  l->homeY = l->y = 50;
  l->shakeAmplitudeX = 0.5f;
  bool moved = false;
  for (int i = 0; i < 60; ++i) {
    Script::CLayer::RunTimeline(l, 1.0 / 60);
    // The offset is a whole number of hundredths below the amplitude, so 0.5 gives at most 0.49;
    // the small extra covers float rounding.
    EXPECT_LE(std::fabs(l->x - 100), 0.49f + 1e-5f);
    EXPECT_FLOAT_EQ(50, l->y);
    // Without this a shake that did nothing would pass the limits above.
    moved = moved || l->x != 100;
  }
  EXPECT_TRUE(moved);

  Script::CSprite* s = BareSprite("s");
  s->x = s->homeX = 20;
  // Sprites shake by whole pixels, and an amplitude of 0.5 leaves no whole pixel to move.
  s->shakeAmplitudeX = 0.5f;
  for (int i = 0; i < 10; ++i) Script::CSprite::RunTimeline(s, 1.0 / 60);
  EXPECT_FLOAT_EQ(20, s->x);

  // Amplitudes past the int range or not numbers give no jitter and no fault.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f};
  for (float a : odd) {
    l->shakeAmplitudeX = a;
    l->x = l->homeX = 100;
    Script::CLayer::RunTimeline(l, 1.0 / 30);
    EXPECT_TRUE(std::isfinite(l->x));
  }
}

TEST_F(LayerTest, ShakeCommandsSetTheAmplitudeAndReturnHome) {
  Script::CLayer* l = Colour("a", 1, 30);
  l->timeline = {Command(Script::kTimelineShake, 4, 4, 0)};
  Script::CLayer::RunTimeline(l, 1.0 / 60);
  // The command is over at once, but the amplitude it set stays on the layer until another shake
  // command changes it.
  EXPECT_FLOAT_EQ(4, l->shakeAmplitudeX);
  l->timeline = {Command(Script::kTimelineShake, 0, 0, 0)};
  Script::CLayer::RunTimeline(l, 0);
  // An amplitude of zero puts the layer back at its home position, so no jitter is left in x or y.
  EXPECT_FLOAT_EQ(30, l->x);
  EXPECT_FLOAT_EQ(0, l->y);
}

TEST(TimelineHandOver, ModesReplaceInsertAppendOrDrop) {
  // The timeline holds code 2 and the built list code 5: mode 0 replaces, 1 puts the new commands
  // in front, 2 puts them behind and 3 discards them.
  struct Case {
    std::int32_t mode;
    std::vector<std::int32_t> codes;
  } cases[] = {{0, {5}}, {1, {5, 2}}, {2, {2, 5}}, {3, {2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<TimelineCommand> timeline = {Command(2, 0, 0, 0)};
    std::vector<TimelineCommand> built = {Command(5, 0, 0, 0)};
    Script::SetLayerTimeline(timeline, built, c.mode);
    // The build vector is emptied in each mode, even when its commands are dropped, so they cannot
    // leak into the next timeline.
    EXPECT_TRUE(built.empty());
    ASSERT_EQ(c.codes.size(), timeline.size());
    for (std::size_t i = 0; i < timeline.size(); ++i) EXPECT_EQ(c.codes[i], timeline[i].code);
  }
}

}  // namespace
