// The solid flash: a linear fade of its colour's alpha over 0.5 s of running
// steps, drawn by its top-level hook until it ends.
#include "camp/solid_flash.h"

#include <gtest/gtest.h>

#include "core/frame_callbacks.h"
#include "tests/camp/camp_test_fixture.h"

namespace camp_test {
namespace {

TEST_F(CampTest, AFlashFadesLinearlyInHalfASecondOfRunningStepsThenEnds) {
  use_null_device();
  const std::shared_ptr<ostrel::core::core_t> core = core_test::make_core();
  std::weak_ptr<ostrel::camp::solid_flash_t> flash =
      ostrel::pre_shared::make_pre_shared<ostrel::camp::solid_flash_t>(*core);
  ASSERT_FALSE(flash.expired()) << "the scene keeps it";
  ASSERT_EQ(FrameCallbackList.size(), 1u);
  EXPECT_EQ(flash.lock()->current_colour(), 0xFFFFFFFFu);

  const auto step = [&](double dt, bool running) {
    ostrel::inputter::state_t state = ready_state();
    state.dt = dt;
    state.process_enabled = running;
    core->advance_nodes().advance_all(state);
  };
  step(0.25, true);
  EXPECT_EQ(flash.lock()->current_colour(), 0x7FFFFFFFu) << "255 x 0.5, truncated";
  step(0.25, false);
  EXPECT_EQ(flash.lock()->current_colour(), 0x7FFFFFFFu) << "held while the step is not running";
  // The frame draws it over everything.
  for (FrameCallback& c : FrameCallbackList)
    if (c.function) c.function(c.argument);
  step(0.2, true);
  EXPECT_EQ(flash.lock()->current_colour(), 0x19FFFFFFu);
  step(0.05, true);
  EXPECT_TRUE(flash.expired()) << "gone after 0.5 s";
  ASSERT_EQ(FrameCallbackList.size(), 1u);
  EXPECT_EQ(FrameCallbackList.front().function, nullptr) << "its entry is dead, the frame drops it";
}

}  // namespace
}  // namespace camp_test
