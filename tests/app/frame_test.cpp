#include "app/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dialog_mode.h"
#include "base/clock.h"
#include "core/devices.h"
#include "core/frame_callbacks.h"
#include "core/frame_input.h"
#include "core/process.h"
#include "core/top_level.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/gpu.h"
#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "interface/operation_guide.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/sprites/SpriteData.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "script/LuaScript.h"
#include "system/system_screens.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui_tables.h"

namespace {

std::vector<std::string>* g_trace = nullptr;

// The frame's two sprite passes, seen on one free sprite the frame draws:
// the step pass clears its drawn mark ("sprites"), the draw pass sets it
// again ("draw_sprites"). A pass is journaled before the next line.
ISprite* g_watched = nullptr;
bool g_seen_drawn = false;
void note_sprite_passes() {
  if (!g_trace || !g_watched || g_watched->drawn == g_seen_drawn) return;
  g_seen_drawn = g_watched->drawn;
  g_trace->push_back(g_seen_drawn ? "draw_sprites" : "sprites");
}

void trace(const std::string& s) {
  note_sprite_passes();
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

// The program clock, driven by the test: every frame's first read answers
// `now`; a read after the frame's 1 ms sleep answers `now` plus the sleep.
std::int64_t g_now_ns = 0;
std::int64_t g_sleep_ns = 0;
int g_reads = 0;
bool test_clock(std::int64_t& ns) {
  ns = g_now_ns + (g_reads++ > 0 ? g_sleep_ns : 0);
  return true;
}

// The services the frame drives that are not built yet, journaled.
struct screens_double_t : ostrel::system::system_screens_t {
  bool DrawDisguise() override { return trace("disguise"), shows; }
  bool shows = true;
};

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
    // The clock, the device record on the null device and the input object.
    g_now_ns = 0;
    SetClockSource(&test_clock);
    set_now(10.0);
    sleep_takes(0.0005);
    saved_record_ = g_D3DApplication;
    record_ = new D3DApplication();
    record_->direct3d = host::gpu::create_direct3d("null");
    g_D3DApplication = record_;
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    ASSERT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    // Scripts are running (processes draw).
    saved_manager_ = g_ScriptManager;
    scripts_.frames.push_back(ScriptFrame{"script\\start.lua", "start", "top", "start"});
    g_ScriptManager = &scripts_;

    // A sprite with data marked for automatic drawing and no animation: the
    // passes step and draw it without touching the device.
    watched_ = std::make_unique<ISprite>();
    watched_->data = com_ptr<SpriteData>::attach(new SpriteData());
    watched_->flags = ISprite::kAutoDraw;
    g_watched = watched_.get();
    g_seen_drawn = false;
    screens_ = std::make_shared<screens_double_t>();
    ostrel::system::system_screens_slot().install(screens_);

    g_LastFrameTime = 0;
    g_DialogMode = g_Paused = g_FixedStepRequest = g_TimeSkipFrames = 0;
    g_ScreenModeRequest = 0;
    g_Running = 1;
    g_Disguise = nullptr;
    g_Windowed = true;
    g_FpsWindowStart = g_FpsLastLength = 0;
    g_FpsWindowFrames = g_FpsLastFrames = 0;
    FrameCallbackList.clear();
    g_trace = &calls;
  }

  void TearDown() override {
    g_trace = nullptr;
    g_watched = nullptr;
    watched_.reset();
    processes.clear();
    g_ScriptManager = saved_manager_;
    DIApplication::Uninitialize();
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = saved_record_;
    SetClockSource(nullptr);
    g_LastFrameTime = 0;
    g_DialogMode = g_Paused = g_FixedStepRequest = g_TimeSkipFrames = 0;
    g_ScreenModeRequest = 0;
    g_Running = 1;
    g_Disguise = nullptr;
    FrameCallbackList.clear();
    g_FpsWindowStart = g_FpsLastLength = 0;
    g_FpsWindowFrames = g_FpsLastFrames = 0;
    host::win::shutdown();
    g_MainWindow = saved_window_;
  }

  // The clock's next frame reads `t`; the clock restarts, so `t` may lie
  // before the previous reading.
  void set_now(double t) {
    now = t;
    g_now_ns = 0;
    g_reads = 0;
    SetClockSource(&test_clock);
    g_now_ns = static_cast<std::int64_t>(t * 1e9 + 0.5);
    g_reads = 0;
  }
  void sleep_takes(double seconds) {
    sleep_seconds = seconds;
    g_sleep_ns = static_cast<std::int64_t>(seconds * 1e9 + 0.5);
  }
  IDirect3DDevice9* device() const { return record_->device; }
  UINT presented() const { return host::gpu::present_count(record_->device); }
  // Drops (or brings back) the running scripts.
  void scripts_running(bool on) { g_ScriptManager = on ? &scripts_ : nullptr; }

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
  // The journaled calls of one frame; "present" when the frame was presented.
  std::vector<std::string> frame(bool real = true) {
    calls.clear();
    g_reads = 0;
    watched_->drawn = g_seen_drawn = true;
    const UINT before = presented();
    PresentFrame(real);
    note_sprite_passes();
    if (presented() != before) calls.push_back("present");
    return calls;
  }

  double now = 10.0;
  double sleep_seconds = 0.0;
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<test_process_t>> processes;
  std::shared_ptr<screens_double_t> screens_;
  std::unique_ptr<ISprite> watched_;

 protected:
  D3DApplication* record_ = nullptr;
  D3DApplication* saved_record_ = nullptr;
  ScriptManager scripts_;
  ScriptManager* saved_manager_ = nullptr;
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
    set_now(r.last == 0 ? 10.0 : r.last + r.elapsed);
    g_Running = r.running;
    g_DialogMode = r.dialog;
    g_Paused = r.paused;
    g_TimeSkipFrames = r.skip;
    top.dts.clear();
    frame(r.real);
    ASSERT_EQ(top.dts.size(), 1u);
    EXPECT_DOUBLE_EQ(top.dts[0], r.dt);
    // After a sleep the clock is read again: the frame ends at the later time.
    EXPECT_NEAR(g_LastFrameTime, now + r.sleeps * sleep_seconds, 1e-8);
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
  EXPECT_DOUBLE_EQ(ostrel::input_info::frame_input().clock, 1.0 / 30);
}

TEST_F(FrameTest, NothingAdvancesWithoutADeviceOrAVisibleWindow) {
  auto& top = add("Script");
  g_D3DApplication = nullptr;
  EXPECT_TRUE(frame().empty());
  g_D3DApplication = record_;
  ShowWindow(g_MainWindow, SW_MINIMIZE);
  EXPECT_TRUE(frame().empty());
  ShowWindow(g_MainWindow, SW_RESTORE);
  ShowWindow(g_MainWindow, SW_HIDE);
  EXPECT_TRUE(frame().empty());
  EXPECT_TRUE(top.dts.empty());
  EXPECT_NEAR(g_LastFrameTime, now + sleep_seconds, 1e-8);  // the time is still measured
}

TEST_F(FrameTest, EverythingIsAdvancedAndDrawnInItsOrder) {
  add("Script");
  // The callback leaves its mark in the page text: the save snapshot the
  // frame serves after the callbacks keeps it as its caption.
  AddFrameCallback(0, [](void*) { trace("callback"), Script::GetScenarioState().pageText = "callback"; }, nullptr);
  Script::ScenarioState& s = Script::GetScenarioState();
  s.snapshotRequested = 1;
  std::uint32_t polls = ostrel::core::poll_serial();
  EXPECT_EQ(frame(), (std::vector<std::string>{"sprites", "update:Script", "draw:Script", "draw_sprites",
                                               "callback", "present"}));
  EXPECT_EQ(s.snapshotRequested, 0);
  EXPECT_EQ(s.snapshotText, "callback");
  EXPECT_EQ(ostrel::core::poll_serial(), polls + 1);
  // The overlay states are set for what draws after the processes.
  DWORD value = 0;
  device()->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));

  // Without a running script the screen is cleared instead, and a repaint
  // frame does not poll the input.
  scripts_running(false);
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  polls = ostrel::core::poll_serial();
  EXPECT_EQ(frame(false), (std::vector<std::string>{"sprites", "update:Script", "draw_sprites", "callback",
                                                    "present"}));
  EXPECT_EQ(ostrel::core::poll_serial(), polls);
  IDirect3DSurface9* back = nullptr;
  device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  EXPECT_EQ(d3d_test::ReadSurfacePixel(device(), back, 1, 1) & 0xFFFFFF, 0u);
  back->Release();
}

// A headless run draws no pixels, save in the frame that ends with a save's
// snapshot: that frame's picture is the thumbnail, so it is drawn, and the
// run draws none again after it.
TEST_F(FrameTest, TheFrameThatEndsWithASnapshotIsDrawnInAnUnseenRun) {
  std::vector<bool> unseen_while_drawing;
  struct drawing_t : test_process_t {
    using test_process_t::test_process_t;
    int Draw() override { return seen->push_back(host::gpu::pixels_unseen()), 1; }
    std::vector<bool>* seen = nullptr;
  };
  processes.push_back(std::make_unique<drawing_t>("Script"));
  static_cast<drawing_t&>(*processes.back()).seen = &unseen_while_drawing;
  Script::ScenarioState& s = Script::GetScenarioState();
  host::gpu::set_pixels_unseen(true);
  s.snapshotRequested = 0;
  frame();
  s.snapshotRequested = 1;
  frame();
  EXPECT_EQ(s.snapshotRequested, 0) << "served";
  frame();
  EXPECT_EQ(unseen_while_drawing, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(host::gpu::pixels_unseen());
  // A run that sees its pixels keeps seeing them.
  host::gpu::set_pixels_unseen(false);
  s.snapshotRequested = 1;
  frame();
  EXPECT_FALSE(host::gpu::pixels_unseen());
  EXPECT_EQ(unseen_while_drawing.back(), false);
}

// A guide a script shows stands over any scene, a battle's too: the frame
// steps the guides whichever process is on top, and so lets go of one that
// was hidden at once.
TEST_F(FrameTest, OperationGuidesAreSteppedUnderAnyTopProcess) {
  add("Script");
  add("Battle");
  ostrel::Interface::set_operation_guide(true, 0.55f, 0.0);
  ostrel::Interface::clear_operation_guide();
  ASSERT_EQ(ostrel::Interface::operation_guides().size(), 1u);
  const std::vector<std::string> calls = frame();
  EXPECT_EQ(calls.front(), "sprites");
  EXPECT_TRUE(ostrel::Interface::operation_guides().empty());
  ostrel::Interface::release_operation_guides();
}

TEST_F(FrameTest, SkipDrawAndTheDisguiseCutTheFrameShort) {
  add("Script");
  Script::GetScenarioState().frameRequest = 1;
  EXPECT_EQ(frame(), (std::vector<std::string>{"sprites", "update:Script"}));
  EXPECT_EQ(Script::GetScenarioState().frameRequest, 0);
  EXPECT_EQ(device()->BeginScene(), D3D_OK);  // the scene was ended
  device()->EndScene();

  // A disguise holds time and may keep the frame from being shown.
  int cover = 0;
  g_Disguise = reinterpret_cast<TDISGUISE*>(&cover);
  screens_->shows = false;
  Script::GetScenarioState().snapshotRequested = 1;
  auto got = frame();
  EXPECT_EQ(g_DialogMode, 1);
  EXPECT_EQ(Script::GetScenarioState().snapshotRequested, 0) << "the snapshot is served before the cover";
  EXPECT_EQ(got.back(), "disguise");
  EXPECT_EQ(device()->BeginScene(), D3D_OK);
  device()->EndScene();
  screens_->shows = true;
  got = frame();
  EXPECT_EQ(got.back(), "present");
}

TEST_F(FrameTest, TheFrameAgainFlagRunsASecondFrame) {
  auto& top = add("Script");
  // System flag 16 asks for both: this frame undrawn and another at once.
  EXPECT_FALSE(Script::SetSystemFlag(16, true));
  RunFrame(true);
  EXPECT_EQ(top.dts.size(), 2u);
  EXPECT_EQ(Script::GetScenarioState().frameRequestCompanion, 0);
  EXPECT_FALSE(Script::GetSystemFlag(16));
}

TEST_F(FrameTest, DeviceStatesDecideBetweenSkippingSwitchingAndResetting) {
  add("Script");
  // The frame's own messages to the window procedure, of those posted.
  const auto posted = [] {
    std::vector<MSG> out;
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_USER + 19 || m.message == WM_COMMAND)
        out.push_back(m);
      else
        DispatchMessageA(&m);  // the window's own (paint, size) go their way
    }
    return out;
  };
  host::gpu::simulate_device_state(device(), D3DERR_DEVICELOST);
  g_ScreenModeRequest = 1;
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(g_ScreenModeRequest, 1);

  // A switch asked to go back to a window: switch, then tell the window
  // procedure so it shows the error dialog when the switch failed.
  host::gpu::simulate_device_state(device(), D3D_OK);
  auto got = frame();
  EXPECT_EQ(got.back(), "present");
  EXPECT_EQ(g_ScreenModeRequest, 0);
  auto sent = posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, WM_USER + 19);
  EXPECT_EQ(sent[0].lParam, 0);

  // A device that needs a reset is switched to the mode it is in (the
  // switch resets it); no dialog.
  host::gpu::simulate_device_state(device(), D3DERR_DEVICENOTRESET);
  got = frame();
  EXPECT_EQ(got.back(), "present");
  EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);
  EXPECT_TRUE(posted().empty());

  // Under an open dialog a device waiting for its reset skips the frame and
  // a pending switch waits: neither is retried from the dialog's own loop.
  host::gpu::simulate_device_state(device(), D3DERR_DEVICENOTRESET);
  g_ScreenModeRequest = 1;
  g_DialogBoxNesting = 1;
  EXPECT_TRUE(frame().empty());
  host::gpu::simulate_device_state(device(), D3D_OK);
  EXPECT_EQ(frame().back(), "present");
  EXPECT_EQ(g_ScreenModeRequest, 1);
  EXPECT_TRUE(posted().empty());
  g_DialogBoxNesting = 0;
  frame();
  EXPECT_EQ(g_ScreenModeRequest, 0);
  EXPECT_EQ(posted().size(), 1u);

  // The pad's system-menu button opens the system menu.
  const int pad = host::input::headless::plug_pad(host::input::headless::pad_description_t{});
  ASSERT_EQ(g_DIApplication->SetPadDevice(nullptr, nullptr, 0xFFFFFFFF), S_OK);
  XINPUT_GAMEPAD start{};
  start.wButtons = XINPUT_GAMEPAD_RIGHT_THUMB;  // button index 9
  host::input::headless::set_pad_gamepad(pad, start);
  frame();
  host::input::headless::unplug_pad(pad);
  sent = posted();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, WM_COMMAND);
  EXPECT_EQ(sent[0].wParam, 41020u);
}

TEST_F(FrameTest, PresentFailuresAreLoggedAndAnInternalErrorResets) {
  add("Script");
  test_support::log_capture_t log;
  host::gpu::simulate_present_result(device(), D3DERR_DRIVERINTERNALERROR);
  auto got = frame();
  EXPECT_NE(got.back(), "present");
  EXPECT_NE(log.text().find("D3DApplication::Present: "), std::string::npos);
  EXPECT_EQ(log.text().find("D3D_Present"), std::string::npos);
  // The internal error reset the device: the record logs the mode it set.
  EXPECT_NE(log.text().find("Changed windowed mode"), std::string::npos);
  log.clear();
  host::gpu::simulate_present_result(device(), E_FAIL);
  got = frame();
  EXPECT_NE(got.back(), "present");
  EXPECT_NE(log.text().find("D3D_Present "), std::string::npos);
  EXPECT_EQ(log.text().find("Changed windowed mode"), std::string::npos);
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
  set_now(now + 1.0 / 64);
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
  EXPECT_EQ(FrameCallbackList.size(), 5u);
  killer.function = nullptr;
  ran.clear();
  ostrel::core::top_level_opened();  // a system screen is open: no callbacks at all
  frame();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(FrameCallbackList.size(), 5u);
  ostrel::core::top_level_closed();
  frame();
  EXPECT_EQ(ran, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(FrameCallbackList.size(), 3u);
}

TEST_F(FrameTest, FrameRateWindowsCloseAfterOneSecond) {
  add("Script");
  g_LastFrameTime = now;
  const double start = now;
  for (int i = 0; i < 30; ++i) {
    set_now(now + 0.0625);  // 16 frames per second
    frame();
  }
  // The first window starts at the first frame and ends at the 18th, the
  // first more than 1 s later.
  EXPECT_DOUBLE_EQ(g_FpsWindowStart, start + 18 * 0.0625);
  EXPECT_EQ(g_FpsLastFrames, 17u);
  EXPECT_DOUBLE_EQ(g_FpsLastLength, 17 * 0.0625);
  EXPECT_EQ(g_FpsWindowFrames, 13u);
}

// The frame drives the device of the device record.
TEST_F(FrameTest, TheFrameDrivesTheRecordsDevice) {
  auto& top = add("Script");
  test_support::log_capture_t log;
  frame();
  EXPECT_EQ(top.dts.size(), 1u);
  DWORD value = 0;
  device()->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  device()->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  device()->GetRenderState(D3DRS_ZWRITEENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  device()->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(log.text().find("D3D_"), std::string::npos);

  // A lost device holds the frame before anything advances.
  host::gpu::simulate_device_state(device(), D3DERR_DEVICELOST);
  frame();
  EXPECT_EQ(top.dts.size(), 1u);

  // One that needs a reset gets it through the screen-mode switch, and the
  // frame goes on without a failure line.
  host::gpu::simulate_device_state(device(), D3DERR_DEVICENOTRESET);
  log.clear();
  frame();
  EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(top.dts.size(), 2u);
  EXPECT_EQ(log.text().find("D3D_"), std::string::npos);
  EXPECT_EQ(log.text().find("Present"), std::string::npos);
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
  g_DIApplication->SetMouseDevice(nullptr);
  RAWINPUT click{};
  click.header.dwType = RIM_TYPEMOUSE;
  click.header.dwSize = sizeof click;
  click.mouse.usButtonFlags = RI_MOUSE_LEFT_BUTTON_DOWN;
  g_DIApplication->OnRawInput(reinterpret_cast<HRAWINPUT>(&click));
  PostMessageA(target, WM_USER + 1, 0, 0);
  PostMessageA(target, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  EXPECT_EQ(RunMessageLoop(nullptr, 100), 7);
  EXPECT_EQ(top.dts.size(), 1u);
}

}  // namespace
