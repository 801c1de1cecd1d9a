// The core's own calls to the window, the input object and the device, its
// count of open top-level screens, and the service of what it asks above itself.
#include "core/surroundings_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/installed.h"
#include "base/main_window.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/top_level.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"

namespace {

TEST(CoreDevices, PollSerialCountsEveryPollWithOrWithoutAnInputObject) {
  DIApplication* saved = g_DIApplication;
  g_DIApplication = nullptr;
  const std::uint32_t start = ostrel::core::poll_serial();
  EXPECT_FALSE(ostrel::core::poll_input(7));
  EXPECT_FALSE(ostrel::core::poll_input(7));
  EXPECT_EQ(ostrel::core::poll_serial(), start + 2);
  ASSERT_EQ(DIApplication::Initialize(), S_OK);
  ostrel::core::poll_input(7);
  EXPECT_EQ(ostrel::core::poll_serial(), start + 3);
  DIApplication::Uninitialize();
  g_DIApplication = saved;
}

TEST(CoreDevices, FastForwardFollowsCtrlOrTheSecondPadButton) {
  ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
  EXPECT_FALSE(ostrel::core::fast_forward_held());
  input.now.keys[157] = true;  // right Ctrl
  EXPECT_TRUE(ostrel::core::ctrl_or_pad_held());
  EXPECT_TRUE(ostrel::core::fast_forward_held());
  input.now.keys[157] = false;
  input.now.pad[1] = true;  // no pad chosen: does not count
  EXPECT_FALSE(ostrel::core::fast_forward_held());
  input.settings.has_pad = true;
  EXPECT_TRUE(ostrel::core::fast_forward_held());
}

// A binding on the action stack replaces the default: its key or the key's
// twin, or its pad button (stored plus 1) on a chosen pad.
TEST(CoreDevices, FastForwardFollowsTheBindingOnTopOfTheActionStack) {
  struct case_t {
    std::int32_t key, pad;  // the binding: keyboard code, pad button plus 1
    int held_key, held_button;
    bool chosen_pad, held;
  };
  const case_t cases[] = {
      {0x2A, 0, 0x2A, -1, false, true},   // its key
      {0x2A, 0, 0x36, -1, false, true},   // the key's right-hand twin
      {0x2A, 0, 0x1D, -1, false, false},  // Ctrl no longer counts
      {0x2A, 4, -1, 3, true, true},       // its pad button
      {0x2A, 4, -1, 3, false, false},     // ... only on a chosen pad
      {0x2A, 4, -1, 1, true, false},      // the default button no longer counts
      {0x2A, 0x90, -1, 0x0F, true, false},  // a pad byte above 128 names no button
      {0, 0, 0, -1, false, false},        // no key: key code 0 is never held
  };
  ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
  auto& actions = ostrel::input_info::action_bindings();
  actions.push_back({1, {0x1D, 2, 0, 0}});
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.pad << " " << c.held_key << " " << c.held_button);
    actions.push_back({2, {c.key, c.pad, 0, 0}});
    input.now = {};
    if (c.held_key >= 0) input.now.keys[static_cast<std::size_t>(c.held_key)] = true;
    if (c.held_button >= 0) input.now.pad[static_cast<std::size_t>(c.held_button)] = true;
    input.settings.has_pad = c.chosen_pad;
    EXPECT_EQ(ostrel::core::fast_forward_held(), c.held);
    actions.pop_back();
  }
  actions.clear();
  input.now = {};
  input.settings.has_pad = false;
}

TEST(CoreDevices, WithoutDevicesACoreRunsHeadless) {
  D3DApplication* saved = g_D3DApplication;
  g_D3DApplication = nullptr;
  const ostrel::core::viewport_t vp = ostrel::core::viewport();
  EXPECT_EQ(vp.left, 0);
  EXPECT_EQ(vp.top, 0);
  EXPECT_EQ(vp.right, 1280);
  EXPECT_EQ(vp.bottom, 720);
  EXPECT_EQ(vp.width, 1280);
  EXPECT_EQ(vp.height, 720);
  EXPECT_FALSE(ostrel::core::vsync_off());
  std::uint32_t mn = 9;
  std::uint32_t mg = 9;
  EXPECT_FALSE(ostrel::core::get_sampler_filters(mn, mg));
  EXPECT_EQ(mn, 9u);
  ostrel::core::clear(0, nullptr, 7, 0, 1.0f, 0);
  ostrel::core::set_world_transform(D3DMATRIX{});
  ostrel::core::set_sampler_filters(1, 1);

  // No main window: active, the pointer at its origin.
  HWND saved_window = g_MainWindow;
  g_MainWindow = nullptr;
  int x = 5;
  int y = 5;
  EXPECT_TRUE(ostrel::core::cursor_client_position(x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(ostrel::core::main_window_active());
  EXPECT_FALSE(ostrel::core::top_level_open());
  g_MainWindow = saved_window;
  g_D3DApplication = saved;
}

TEST(CoreTopLevel, ListenersHearEachOpenAndCloseAndTheCountGoesBackAfterATest) {
  std::vector<std::string> heard;
  int a = 0;
  int b = 0;
  ostrel::core::add_top_level_listener(&a, [&](bool opened) { heard.push_back(opened ? "a open" : "a close"); });
  // A listener added during a broadcast is called in the same broadcast.
  ostrel::core::add_top_level_listener(&b, [&](bool opened) {
    heard.push_back(opened ? "b open" : "b close");
    ostrel::core::add_top_level_listener(&heard, [&](bool) { heard.push_back("late"); });
  });
  ostrel::core::top_level_opened();
  EXPECT_TRUE(ostrel::core::top_level_open());
  ostrel::core::remove_top_level_listener(&heard);
  ostrel::core::remove_top_level_listener(&b);
  ostrel::core::top_level_closed();
  ostrel::core::top_level_closed();  // none open: ignored
  EXPECT_EQ(heard, (std::vector<std::string>{"a open", "b open", "late", "a close"}));
  EXPECT_EQ(ostrel::core::top_level_count(), 0);
  ostrel::core::remove_top_level_listener(&a);

  ostrel::core::top_level_opened();
  ostrel::restore_installed();
  EXPECT_FALSE(ostrel::core::top_level_open());
}

TEST(CoreSurroundings, TheNeutralServiceAnswersWhatACoreHasOnItsOwn) {
  ostrel::core::surroundings_service_t& s = ostrel::core::surroundings_service();
  EXPECT_EQ(ostrel::core::surroundings_service_slot().installed(), nullptr);
  EXPECT_FALSE(s.pause_inactive());
  s.set_cursor_mode(4);
  EXPECT_EQ(s.cursor_mode(), 0);
  EXPECT_FALSE(s.skip_mode());
  s.set_skip_mode(true);
  EXPECT_FALSE(s.skip_mode());
  EXPECT_TRUE(s.script_stack().empty());
  EXPECT_EQ(s.call_script("start.lua", "main"), 0);
  s.collect_script_garbage();
}

TEST(CoreSurroundings, ATestsServiceGoesBack) {
  struct paused_t : ostrel::core::surroundings_service_t {
    bool pause_inactive() override { return true; }
  };
  ostrel::core::surroundings_service_slot().install(std::make_shared<paused_t>());
  EXPECT_TRUE(ostrel::core::surroundings_service().pause_inactive());
  ostrel::restore_installed();
  EXPECT_FALSE(ostrel::core::surroundings_service().pause_inactive());
}

}  // namespace
