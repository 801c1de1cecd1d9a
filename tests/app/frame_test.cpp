#include "app/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "core/core_hooks.h"
#include "core/process.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/gpu.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui_tables.h"

namespace {

std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

class test_process_t : public CProcess {
 public:
  explicit test_process_t(const char* name) : CProcess(name) {}
  int Update(double dt) override {
    dts.push_back(dt);
    trace(std::string("update:") + name);
    return on_update ? on_update(dt) : 1;
  }
  int Draw() override {
    trace(std::string("draw:") + name);
    return 1;
  }
  std::function<int(double)> on_update;
  std::vector<double> dts;
};

LRESULT main_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    WNDCLASSA wc{};
    wc.lpfnWndProc = &main_proc;
    wc.lpszClassName = "frame_test";
    RegisterClassA(&wc);
    saved_window_ = g_MainWindow;
    g_MainWindow = CreateWindowExA(0, "frame_test", "main", WS_CAPTION | WS_VISIBLE, 0, 0, 1280,
                                   720, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_MainWindow, nullptr);
    drain_messages();

    // The frames run the menus, which ask the shell's settings.
    test_support::fill_ui_tables();
    saved_hooks_ = FrameHooks();
    frame_hooks_t h;
    h.get_time = [this] {
      trace("time");
      return now;
    };
    h.sleep = [this](DWORD ms) {
      ++sleeps;
      EXPECT_EQ(ms, 1u);
      now += sleep_takes;
    };
    h.has_device = [this] { return device; };
    h.test_cooperative_level = [this] { return cooperative; };
    h.begin_scene = [] { return trace("begin"), S_OK; };
    h.end_scene = [] { return trace("end"), S_OK; };
    h.clear_black = [] { trace("clear"); };
    h.set_overlay_states = [] { trace("states"); };
    h.present = [this] { return trace("present"), present_result; };
    h.reset_device = [] { trace("reset"); };
    h.switch_screen_mode = [](int mode) { return trace("switch:" + std::to_string(mode)), true; };
    h.update_cursor = [](double) { trace("cursor"); };
    h.update_sprites = [](double) { trace("sprites"); };
    h.update_planes = [](double) { trace("planes"); };
    h.update_menus = [](double) { trace("menus"); };
    h.update_widgets = [](double) { trace("widgets"); };
    h.reset_balloons = [] { trace("balloons"); };
    h.scripts_running = [this] { return scripts; };
    h.draw_planes = [] { trace("draw_planes"); };
    h.draw_sprites = [] { trace("draw_sprites"); };
    h.draw_menus = [] { trace("draw_menus"); };
    h.frame_widgets = [] { trace("draw_widgets"); };
    h.draw_balloons = [] { trace("draw_balloons"); };
    h.capture_snapshot = [] { trace("snapshot"); };
    h.draw_fps_overlay = [] { trace("fps"); };
    h.draw_disguise = [this] { return trace("disguise"), disguise_shows; };
    FrameHooks() = h;
    // The scene's services the frame shares: cursor mode, input clock and
    // poll, open system screens.
    saved_core_hooks_ = ostrel::core::core_hooks();
    ostrel::core::core_hooks_t core = ostrel::core::default_core_hooks();
    core.top_level_open = [this] { return top_levels != 0; };
    core.advance_input_clock = [this](double dt) { input_time += dt; };
    core.poll_input = [this](int) { return trace("poll"), pad_pressed; };
    core.set_cursor_mode = [](int mode) { trace("cursor_mode:" + std::to_string(mode)); };
    ostrel::core::core_hooks() = core;

    g_LastFrameTime = 0;
    g_DialogMode = g_Paused = g_FixedStepRequest = g_TimeSkipFrames = 0;
    g_ScreenModeRequest = g_SkipDraw = g_FrameAgain = 0;
    g_Running = 1;
    g_Disguise = nullptr;
    g_Windowed = true;
    g_FpsWindowStart = g_FpsLastLength = 0;
    g_FpsWindowFrames = g_FpsLastFrames = 0;
    g_FrameCallbacks.clear();
    g_trace = &calls;
  }

  void TearDown() override {
    g_trace = nullptr;
    processes.clear();
    FrameHooks() = saved_hooks_;
    ostrel::core::core_hooks() = saved_core_hooks_;
    g_LastFrameTime = 0;
    g_DialogMode = g_Paused = g_FixedStepRequest = g_TimeSkipFrames = 0;
    g_ScreenModeRequest = g_SkipDraw = g_FrameAgain = 0;
    g_Running = 1;
    g_Disguise = nullptr;
    g_FrameCallbacks.clear();
    g_FpsWindowStart = g_FpsLastLength = 0;
    g_FpsWindowFrames = g_FpsLastFrames = 0;
    host::win::shutdown();
    g_MainWindow = saved_window_;
  }

  test_process_t& add(const char* name) {
    processes.push_back(std::make_unique<test_process_t>(name));
    return *processes.back();
  }
  std::vector<MSG> drain_messages() {
    std::vector<MSG> out;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
    return out;
  }
  // The calls of one frame, without the clock reads.
  std::vector<std::string> frame(bool real = true) {
    calls.clear();
    PresentFrame(real);
    std::vector<std::string> out;
    for (auto& c : calls)
      if (c != "time") out.push_back(c);
    return out;
  }

  double now = 10.0;
  double sleep_takes = 0.0005;
  int sleeps = 0;
  bool device = true;
  HRESULT cooperative = S_OK;
  HRESULT present_result = S_OK;
  bool pad_pressed = false;
  bool scripts = true;
  int top_levels = 0;
  bool disguise_shows = true;
  double input_time = 0;
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<test_process_t>> processes;

 protected:
  frame_hooks_t saved_hooks_;
  ostrel::core::core_hooks_t saved_core_hooks_;
  HWND saved_window_ = nullptr;
};

TEST_F(FrameTest, StepIsMeasuredSleptForAndClamped) {
  struct row_t {
    const char* what;
    double last;     // g_LastFrameTime before the frame
    double elapsed;  // clock minus last (or the clock's value when last is 0)
    int running, dialog, paused, skip;
    bool real;
    double dt;       // the step the top process gets
    int sleeps;
  };
  constexpr double tiny = 2.2250738585072014e-308;
  const row_t rows[] = {
      {"first frame", 0, 0, 1, 0, 0, 0, true, 1.0 / 990, 1},
      {"first repaint frame", 0, 0, 1, 0, 0, 0, false, 0, 1},
      {"a 64 Hz frame", 8, 1.0 / 64, 1, 0, 0, 0, true, 1.0 / 64, 0},
      {"a slow frame", 10, 0.5, 1, 0, 0, 0, true, 1.0 / 15, 0},
      {"a very fast frame", 10, 0.0002, 1, 0, 0, 0, true, 1.0 / 990, 1},
      {"not running", 10, 0.5, 0, 0, 0, 0, true, tiny, 1},
      {"dialog mode", 10, 0.5, 1, 1, 0, 0, true, 0, 1},
      {"paused", 10, 1.0 / 60, 1, 0, 1, 0, true, 0, 0},
      {"repaint", 10, 1.0 / 60, 1, 0, 0, 0, false, 0, 0},
      {"time skip", 10, 0.5, 1, 0, 0, 2, true, 1.0 / 990, 1},
  };
  auto& top = add("Script");
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.what);
    g_LastFrameTime = r.last;
    now = r.last + r.elapsed;
    if (r.last == 0) now = 10.0;
    g_Running = r.running;
    g_DialogMode = r.dialog;
    g_Paused = r.paused;
    g_TimeSkipFrames = r.skip;
    sleeps = 0;
    top.dts.clear();
    frame(r.real);
    ASSERT_EQ(top.dts.size(), 1u);
    EXPECT_DOUBLE_EQ(top.dts[0], r.dt);
    EXPECT_EQ(sleeps, r.sleeps);
    EXPECT_DOUBLE_EQ(g_LastFrameTime, now);
    EXPECT_EQ(g_TimeSkipFrames, r.skip ? r.skip - 1 : 0);
  }
}

TEST_F(FrameTest, AFixedStepRequestGivesOneStepAndFreezesAgain) {
  auto& top = add("Script");
  g_LastFrameTime = now;
  g_FixedStepRequest = 1;
  frame();
  frame();
  ASSERT_EQ(top.dts.size(), 2u);
  EXPECT_DOUBLE_EQ(top.dts[0], 1.0 / 30);
  EXPECT_EQ(top.dts[1], 0.0);
  EXPECT_EQ(g_DialogMode, 1);
  EXPECT_EQ(g_FixedStepRequest, 0);
  EXPECT_DOUBLE_EQ(input_time, 1.0 / 30);
}

TEST_F(FrameTest, NothingAdvancesWithoutADeviceOrAVisibleWindow) {
  auto& top = add("Script");
  device = false;
  EXPECT_TRUE(frame().empty());
  device = true;
  ShowWindow(g_MainWindow, SW_MINIMIZE);
  EXPECT_TRUE(frame().empty());
  ShowWindow(g_MainWindow, SW_RESTORE);
  ShowWindow(g_MainWindow, SW_HIDE);
  EXPECT_TRUE(frame().empty());
  EXPECT_TRUE(top.dts.empty());
  EXPECT_DOUBLE_EQ(g_LastFrameTime, now);  // the time is still measured
}

TEST_F(FrameTest, EverythingIsAdvancedAndDrawnInItsOrder) {
  add("Script");
  AddFrameCallback(0, [](void*) { trace("callback"); }, nullptr);
  EXPECT_EQ(frame(), (std::vector<std::string>{
                         "poll", "sprites", "planes", "menus", "widgets", "balloons", "begin",
                         "update:Script", "draw:Script", "states", "draw_planes", "draw_sprites",
                         "draw_menus", "draw_widgets", "draw_balloons", "callback", "snapshot",
                         "fps", "cursor", "end", "present"}));

  // Without a running script the screen is cleared instead, and a repaint
  // frame does not poll the input.
  scripts = false;
  auto got = frame(false);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 8),
            (std::vector<std::string>{"sprites", "planes", "menus", "widgets", "balloons", "begin",
                                      "update:Script", "clear"}));
}

TEST_F(FrameTest, SkipDrawAndTheDisguiseCutTheFrameShort) {
  add("Script");
  g_SkipDraw = 1;
  auto got = frame();
  EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()),
            (std::vector<std::string>{"update:Script", "end"}));
  EXPECT_EQ(g_SkipDraw, 0);

  // A disguise holds time and may keep the frame from being shown.
  int cover = 0;
  g_Disguise = reinterpret_cast<TDISGUISE*>(&cover);
  disguise_shows = false;
  got = frame();
  EXPECT_EQ(g_DialogMode, 1);
  EXPECT_EQ(std::vector<std::string>(got.end() - 3, got.end()),
            (std::vector<std::string>{"cursor", "disguise", "end"}));
  disguise_shows = true;
  got = frame();
  EXPECT_EQ(got.back(), "present");
}

TEST_F(FrameTest, TheFrameAgainFlagRunsASecondFrame) {
  auto& top = add("Script");
  g_FrameAgain = 1;
  RunFrame(true);
  EXPECT_EQ(top.dts.size(), 2u);
  EXPECT_EQ(g_FrameAgain, 0);
}

TEST_F(FrameTest, DeviceStatesDecideBetweenSkippingSwitchingAndResetting) {
  add("Script");
  cooperative = D3DERR_DEVICELOST;
  g_ScreenModeRequest = 1;
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(g_ScreenModeRequest, 1);

  // A failed switch asked to go back to a window: switch, then tell the
  // window procedure so it shows the error dialog.
  cooperative = S_OK;
  auto got = frame();
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 2),
            (std::vector<std::string>{"switch:0", "cursor_mode:4"}));
  EXPECT_EQ(g_ScreenModeRequest, 0);
  auto posted = drain_messages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_USER + 19);
  EXPECT_EQ(posted[0].lParam, 0);

  // A device that needs a reset is switched to the mode it is in; no dialog.
  cooperative = D3DERR_DEVICENOTRESET;
  g_Windowed = false;
  got = frame();
  EXPECT_EQ(got[0], "switch:1");
  EXPECT_EQ(got.back(), "present");
  EXPECT_TRUE(drain_messages().empty());

  // The pad's system-menu button opens the system menu.
  cooperative = S_OK;
  pad_pressed = true;
  frame();
  posted = drain_messages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_COMMAND);
  EXPECT_EQ(posted[0].wParam, 41020u);
}

TEST_F(FrameTest, PresentFailuresAreLoggedAndAnInternalErrorResets) {
  add("Script");
  test_support::log_capture_t log;
  present_result = D3DERR_DRIVERINTERNALERROR;
  auto got = frame();
  EXPECT_EQ(got.back(), "reset");
  EXPECT_NE(log.text().find("D3DApplication::Present: "), std::string::npos);
  EXPECT_EQ(log.text().find("D3D_Present"), std::string::npos);
  log.clear();
  present_result = E_FAIL;
  got = frame();
  EXPECT_EQ(got.back(), "present");
  EXPECT_NE(log.text().find("D3D_Present "), std::string::npos);
}

TEST_F(FrameTest, TheSystemMenuStepsFirstAndMayLetTheProcessUnderTheTopStep) {
  struct row_t {
    const char* what;
    std::vector<const char*> list;  // bottom to top
    int system_menu_answer;
    bool system_menu_active;
    bool others_active;
    std::vector<std::string> updates;
  };
  const row_t rows[] = {
      {"answer 1", {"Script", "SystemMenu"}, 1, true, true, {"update:SystemMenu", "update:Script"}},
      {"answer 0", {"Script", "SystemMenu"}, 0, true, true, {"update:SystemMenu"}},
      {"alone", {"SystemMenu"}, 1, true, true, {"update:SystemMenu"}},
      {"lower in the list",
       {"SystemMenu", "Camp", "Battle"}, 1, true, true, {"update:SystemMenu", "update:Camp"}},
      {"inactive system menu", {"Script", "SystemMenu"}, 1, false, true,
       {"update:SystemMenu", "update:Script"}},
      {"inactive process under it", {"Script", "SystemMenu"}, 1, true, false, {"update:SystemMenu"}},
      {"no system menu", {"Script", "Camp"}, 1, true, true, {"update:Camp"}},
      {"inactive top", {"Script", "Camp"}, 1, true, false, {}},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.what);
    processes.clear();
    for (const char* name : r.list) {
      auto& p = add(name);
      const bool is_menu = std::string(name) == "SystemMenu";
      p.active = is_menu ? r.system_menu_active : r.others_active;
      if (is_menu) p.on_update = [answer = r.system_menu_answer](double) { return answer; };
    }
    auto got = frame();
    std::vector<std::string> updates;
    for (auto& c : got)
      if (c.rfind("update:", 0) == 0) updates.push_back(c);
    EXPECT_EQ(updates, r.updates);
  }
}

TEST_F(FrameTest, ANewTopIsSteppedInTheSameFrameWithNoTime) {
  g_LastFrameTime = now;
  now += 1.0 / 64;
  auto& title = add("Title");
  test_process_t* script = nullptr;
  test_process_t* same_name = nullptr;
  title.on_update = [&](double) {
    script = &add("Script");
    script->on_update = [&](double) {
      same_name = &add("Script");  // a replacement of the same name is not stepped again
      return 1;
    };
    return 1;
  };
  auto got = frame();
  std::vector<std::string> updates;
  for (auto& c : got)
    if (c.rfind("update:", 0) == 0) updates.push_back(c);
  EXPECT_EQ(updates, (std::vector<std::string>{"update:Title", "update:Script"}));
  ASSERT_TRUE(script && same_name);
  EXPECT_DOUBLE_EQ(title.dts[0], 1.0 / 64);
  EXPECT_EQ(script->dts, std::vector<double>{0.0});
  EXPECT_TRUE(same_name->dts.empty());
}

TEST_F(FrameTest, AnEndlessChainOfNewTopsIsCutOffAndLogged) {
  test_support::log_capture_t log;
  int made = 0;
  std::function<int(double)> spawn = [&](double) {
    const std::string name = "P" + std::to_string(++made);
    add(name.c_str()).on_update = spawn;
    return 1;
  };
  add("P0").on_update = spawn;
  frame();
  EXPECT_EQ(made, kMaxProcessPasses);
  EXPECT_NE(log.text().find("kept changing"), std::string::npos);
  EXPECT_EQ(calls.back(), "present");
}

TEST_F(FrameTest, FrameCallbacksRunInPriorityOrderAndDeadOnesGoOnTheNextWalk) {
  add("Script");
  static std::vector<int> ran;
  ran.clear();
  auto cb = [](void* arg) { ran.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg))); };
  AddFrameCallback(5, cb, reinterpret_cast<void*>(1));
  AddFrameCallback(-3, cb, reinterpret_cast<void*>(2));
  AddFrameCallback(5, cb, reinterpret_cast<void*>(3));
  FrameCallback& killer = AddFrameCallback(0, nullptr, nullptr);
  static FrameCallback* victim;
  victim = &AddFrameCallback(-10, cb, reinterpret_cast<void*>(4));
  // Kills the entry already walked past; it is still counted until next walk.
  killer.function = [](void*) { victim->function = nullptr; };
  frame();
  EXPECT_EQ(ran, (std::vector<int>{4, 2, 1, 3}));
  EXPECT_EQ(g_FrameCallbacks.size(), 5u);
  killer.function = nullptr;
  ran.clear();
  top_levels = 1;  // a system screen is open: no callbacks at all
  frame();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(g_FrameCallbacks.size(), 5u);
  top_levels = 0;
  frame();
  EXPECT_EQ(ran, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(g_FrameCallbacks.size(), 3u);
}

TEST_F(FrameTest, FrameRateWindowsCloseAfterOneSecond) {
  add("Script");
  g_LastFrameTime = now;
  const double start = now;
  for (int i = 0; i < 30; ++i) {
    now += 0.0625;  // 16 frames per second
    frame();
  }
  // The first window starts at the first frame and ends at the 18th, the
  // first more than 1 s later.
  EXPECT_DOUBLE_EQ(g_FpsWindowStart, start + 18 * 0.0625);
  EXPECT_EQ(g_FpsLastFrames, 17u);
  EXPECT_DOUBLE_EQ(g_FpsLastLength, 17 * 0.0625);
  EXPECT_EQ(g_FpsWindowFrames, 13u);
}

// The program's own services drive the device of the device record.
TEST_F(FrameTest, TheDefaultServicesDriveTheRecordsDevice) {
  IDirect3D9* d3d = host::gpu::create_direct3d("null");
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 36;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
            D3D_OK);
  auto* record = new D3DApplication();
  record->direct3d = d3d;
  record->device = dev;
  D3DApplication* saved_record = g_D3DApplication;
  g_D3DApplication = record;

  frame_hooks_t h = saved_hooks_;
  h.get_time = [this] { return now; };
  h.sleep = [this](DWORD) { now += sleep_takes; };
  FrameHooks() = h;
  auto& top = add("Script");
  test_support::log_capture_t log;
  PresentFrame(true);
  EXPECT_EQ(top.dts.size(), 1u);
  DWORD value = 0;
  dev->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  dev->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  dev->GetRenderState(D3DRS_ZWRITEENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  dev->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(log.text().find("D3D_"), std::string::npos);

  // A lost device holds the frame before anything advances.
  host::gpu::simulate_device_state(dev, D3DERR_DEVICELOST);
  PresentFrame(true);
  EXPECT_EQ(top.dts.size(), 1u);

  // One that needs a reset gets it from the record, and the frame goes on
  // without a failure line.
  host::gpu::simulate_device_state(dev, D3DERR_DEVICENOTRESET);
  log.clear();
  PresentFrame(true);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(top.dts.size(), 2u);
  EXPECT_EQ(log.text().find("D3D_"), std::string::npos);
  EXPECT_EQ(log.text().find("Present"), std::string::npos);

  g_D3DApplication = saved_record;
  dev->Release();
  d3d->Release();
  delete record;
}

LRESULT loop_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 1) trace("message");
  return DefWindowProcA(h, m, w, l);
}

TEST_F(FrameTest, TheMessageLoopRunsFramesWhenIdleAndStopsAtItsLimit) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &loop_proc;
  wc.lpszClassName = "loop_test";
  RegisterClassA(&wc);
  HWND target = CreateWindowExA(0, "loop_test", "", 0, 0, 0, 0, 0, g_MainWindow, nullptr, nullptr,
                                nullptr);
  auto& top = add("Script");
  PostMessageA(target, WM_USER + 1, 0, 0);
  calls.clear();
  EXPECT_EQ(RunMessageLoop(nullptr, 3), 0);
  EXPECT_EQ(top.dts.size(), 3u);
  EXPECT_EQ(calls[0], "message");  // waiting messages go before frames

  // In the dialog mode the loop waits for messages; only a mouse-button
  // change runs a frame.
  g_DialogMode = 1;
  top.dts.clear();
  bool changed = true;
  FrameHooks().take_mouse_button_change = [&] { return std::exchange(changed, false); };
  PostMessageA(target, WM_USER + 1, 0, 0);
  PostMessageA(target, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  EXPECT_EQ(RunMessageLoop(nullptr, 100), 7);
  EXPECT_EQ(top.dts.size(), 1u);
}

}  // namespace
