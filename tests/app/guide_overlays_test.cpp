// The operation guides a script shows, as the scene draw pass lets them go
// through the door start-up installs: a guide that has gone (hidden at once)
// leaves the list at the next pass; one still fading out stays until its
// fade is over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/startup.h"
#include "base/clock.h"
#include "interface/operation_guide.h"
#include "scenario/layer/SceneDraw.h"

namespace {

namespace I = ostrel::Interface;

std::int64_t g_clock_ns = 0;
bool guide_clock(std::int64_t& ns) {
  ns = g_clock_ns;
  return true;
}

class GuideOverlays : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clock_ns = 0;
    SetClockSource(&guide_clock);
    InstallHooks();
  }
  void TearDown() override { SetClockSource(nullptr); }

  // The frame's guide step at `seconds` of the program clock, then the
  // scene draw pass.
  static void frame_at(double seconds) {
    g_clock_ns = static_cast<std::int64_t>(std::llround(seconds * 1e9));
    I::step_operation_guides();
    Script::UpdateLive2D(1.0f);
  }
  static constexpr float kNoFactor = std::numeric_limits<float>::quiet_NaN();
};

TEST_F(GuideOverlays, TheDrawPassDropsAGuideOnceItHasGone) {
  I::set_operation_guide(true, kNoFactor, 0.0);
  ASSERT_EQ(I::operation_guides().size(), 1u);
  I::clear_operation_guide();
  ASSERT_EQ(I::operation_guides().size(), 1u) << "hidden, not yet let go";
  Script::UpdateLive2D(1.0f);
  EXPECT_TRUE(I::operation_guides().empty());
}

TEST_F(GuideOverlays, AGuideFadingOutStaysUntilItsTimeIsOver) {
  I::set_operation_guide(true, kNoFactor, 0.0);
  frame_at(0.0);
  I::set_operation_guide(false, kNoFactor, 0.5);
  frame_at(0.0);
  frame_at(0.25);
  ASSERT_EQ(I::operation_guides().size(), 1u);
  EXPECT_TRUE(I::operation_guides().front()->fading());
  frame_at(0.5);
  EXPECT_TRUE(I::operation_guides().empty());
}

}  // namespace
