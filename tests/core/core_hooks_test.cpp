/*
 * Checks the table of replaceable functions through which a core reaches input, device and
 * scripts. Tables built by default_core_hooks are compared with each other, with copies and with
 * the program-wide table that core_hooks() returns. Tests that change a global save it first and
 * put it back at the end, since later tests would otherwise see the change.
 */
#include "core/core_hooks.h"

#include <gtest/gtest.h>

#include "platform/d3d/d3d_application.h"

namespace {

using ostrel::core::core_hooks;
using ostrel::core::core_hooks_t;
using ostrel::core::default_core_hooks;

TEST(CoreHooks, PollSerialCountsThePollsOfItsOwnTable) {
  core_hooks_t a = default_core_hooks();
  core_hooks_t b = default_core_hooks();
  EXPECT_EQ(a.poll_serial(), 0u);
  EXPECT_FALSE(a.poll_input(7));
  EXPECT_FALSE(a.poll_input(7));
  EXPECT_EQ(a.poll_serial(), 2u);
  EXPECT_EQ(b.poll_serial(), 0u);
  // A copy shares the count; a replaced poll no longer moves it.
  core_hooks_t c = a;
  c.poll_input(7);
  EXPECT_EQ(a.poll_serial(), 3u);
  // Only c's entry is replaced, and the new function does not touch the shared count, which
  // therefore stays at 3.
  c.poll_input = [](int) { return true; };
  EXPECT_TRUE(c.poll_input(7));
  EXPECT_EQ(c.poll_serial(), 3u);
}

TEST(CoreHooks, FastForwardFollowsTheProgramsCtrlEntry) {
  const core_hooks_t saved = core_hooks();
  core_hooks() = default_core_hooks();
  EXPECT_FALSE(core_hooks().fast_forward_held());
  // The entry is changed after the table was filled, so fast_forward_held has to consult it when
  // called rather than keep an earlier answer.
  core_hooks().ctrl_or_pad_held = [] { return true; };
  EXPECT_TRUE(core_hooks().fast_forward_held());
  core_hooks() = saved;
}

TEST(CoreHooks, DefaultsWithoutADeviceKeepACoreRunningHeadless) {
  D3DApplication* saved = g_D3DApplication;
  g_D3DApplication = nullptr;
  core_hooks_t h = default_core_hooks();

  const ostrel::core::viewport_t vp = h.viewport();
  EXPECT_EQ(vp.left, 0);
  EXPECT_EQ(vp.top, 0);
  EXPECT_EQ(vp.right, 1280);
  EXPECT_EQ(vp.bottom, 720);
  EXPECT_EQ(vp.width, 1280);
  EXPECT_EQ(vp.height, 720);
  EXPECT_FALSE(h.vsync_off());
  // The 9s are markers: a refused query must leave the caller's value alone.
  std::uint32_t mn = 9;
  std::uint32_t mg = 9;
  EXPECT_FALSE(h.get_sampler_filters(mn, mg));
  EXPECT_EQ(mn, 9u);
  h.clear(0, nullptr, 7, 0, 1.0f, 0);
  h.set_world_transform(D3DMATRIX{});
  h.set_sampler_filters(1, 1);

  // Starting from 5 shows that the zeros were really written.
  int x = 5;
  int y = 5;
  EXPECT_TRUE(h.cursor_client_position(x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(h.pause_inactive());
  EXPECT_FALSE(h.top_level_open());
  EXPECT_FALSE(h.ctrl_or_pad_held());
  EXPECT_FALSE(h.skip_mode());
  EXPECT_TRUE(h.script_stack().empty());
  EXPECT_EQ(h.script_path("start.lua"), "start.lua");
  EXPECT_EQ(h.call_script("start.lua", "main"), 0);
  g_D3DApplication = saved;
}

}  // namespace
