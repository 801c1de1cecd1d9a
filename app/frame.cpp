#include "app/frame.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/cursor.h"
#include "app/dialog_mode.h"
#include "app/fps_overlay.h"
#include "app/startup_steps.h"
#include "app/window.h"
#include "app/window_proc.h"
#include "base/clock.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "core/frame_callbacks.h"
#include "core/frame_input.h"
#include "core/process.h"
#include "core/top_level.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/gpu.h"
#include "host/sys/sys.h"
#include "host/text/font_answers.h"
#include "host/win/win.h"
#include "interface/operation_guide.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/input/di_application.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/message/Snapshot.h"
#include "scenario/sprites/ISprite.h"
#include "system/system_screens.h"
#include "ui/balloon.h"
#include "ui/list_menu/list_menu.h"
#include "ui/menu2/widgets.h"

double g_LastFrameTime = 0.0;
int g_DialogMode = 0;
int g_Paused = 0;
int g_Running = 1;
int g_FixedStepRequest = 0;
int g_TimeSkipFrames = 0;
int g_ScreenModeRequest = 0;


double g_FpsWindowStart = 0.0;
unsigned g_FpsWindowFrames = 0;
unsigned g_FpsLastFrames = 0;
double g_FpsLastLength = 0.0;

namespace {

constexpr double kMinStep = 1.0 / 990.0;
constexpr double kMaxStep = 1.0 / 15.0;
constexpr double kFixedStep = 1.0 / 30.0;
// The smallest positive normal double: an advancing frame never has a zero step.
constexpr double kTinyStep = 2.2250738585072014e-308;
constexpr WPARAM kOpenSystemMenuCommand = 41020;
constexpr UINT kScreenModeErrorMessage = WM_USER + 19;

std::string top_name() {
  CProcess* top = GetTopProcess();
  return top && top->name ? std::string(top->name) : std::string();
}

// The device of the device record (null before start-up made it).
IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

void end_scene() {
  const HRESULT hr = device() ? device()->EndScene() : E_FAIL;
  if (FAILED(hr)) print_log("D3D_EndScene %s", HResultToText(hr));
}

// Point filtering on stage 0; z-write, z-test and fog off; alpha blending on
// with source alpha over inverse source alpha.
void set_overlay_states(IDirect3DDevice9* d) {
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// The one line of the start-up time: from the process's start to the first
// frame on the screen (once per run; each test counts as a run).
void log_first_frame() {
  static bool logged = false;
  static const bool registered = (ostrel::on_restore([] { logged = false; }), true);
  (void)registered;
  if (logged) return;
  logged = true;
  MarkStartupStep("first frame");
  print_log("Startup: %lld ms to the first frame", host::sys::process_age_ms());
  host::text::store_font_answers();
}

// Steps the processes: the "SystemMenu" process first when there is one
// (letting the process under the top step when it answers non-zero),
// otherwise the top; then, while the top's name keeps changing, again with
// dt 0 so a newly opened scene starts in the frame that opened it.
void step_processes(std::string before, double dt) {
  for (int pass = 1;; ++pass) {
    if (!ProcessVector.empty()) {
      CProcess* next = nullptr;
      auto found = FindProcess("SystemMenu");
      if (found != ProcessVector.begin()) {
        CProcess* system_menu = *(found - 1);
        const int go_on = system_menu->Update(dt);
        if (go_on && ProcessVector.size() >= 2 &&
            ProcessVector[ProcessVector.size() - 2] != system_menu)
          next = ProcessVector[ProcessVector.size() - 2];
      } else {
        next = ProcessVector.back();
      }
      if (next && next->active) next->Update(dt);
    }
    std::string after = top_name();
    if (after == before) return;
    if (pass >= kMaxProcessPasses) {
      print_log("PresentFrame: the top process kept changing (last \"%s\"); stepping it next frame",
                after.c_str());
      return;
    }
    before = std::move(after);
    dt = 0.0;
  }
}

void run_frame_callbacks() {
  if (FrameCallbackList.empty()) return;
  if (ostrel::core::top_level_open()) return;
  for (auto it = FrameCallbackList.begin(); it != FrameCallbackList.end();) {
    if (it->function) {
      it->function(it->argument);
      ++it;
    } else {
      it = FrameCallbackList.erase(it);
    }
  }
}

void count_frame(double now) {
  if (now - g_FpsWindowStart > 1.0) {
    g_FpsLastFrames = g_FpsWindowFrames;
    g_FpsLastLength = now - g_FpsWindowStart;
    g_FpsWindowStart = now;
    g_FpsWindowFrames = 1;
  } else {
    ++g_FpsWindowFrames;
  }
}

}  // namespace

void PresentFrame(bool real_frame) {
  std::string before = top_name();

  if (!g_DialogMode && g_Disguise) g_DialogMode = 1;

  // The frames the scenario asks to run still (a Live2D stand's loading).
  if (std::int32_t& still = Script::GetScenarioState().stillFramesRequested; still > 0) {
    g_TimeSkipFrames = std::max(g_TimeSkipFrames, still);
    still = 0;
  }

  // Measure the step.
  double t = GetTime();
  const double measured = t;
  double base = g_LastFrameTime;
  const bool skip_time = g_TimeSkipFrames > 0;
  if (skip_time && real_frame) --g_TimeSkipFrames;
  if (skip_time || g_LastFrameTime == 0.0 || !g_Running || g_DialogMode) {
    base = t;
    g_LastFrameTime = t;
  }
  double dt = t - base;
  if (dt < kMinStep) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t = GetTime();
    base = (g_LastFrameTime == 0.0 || !g_Running || g_DialogMode) ? t : g_LastFrameTime;
    dt = t - base;
  }
  g_LastFrameTime = t;
  if (dt > 0.0) dt = std::clamp(dt, kMinStep, kMaxStep);

  if (!device() || IsIconic(g_MainWindow) || !IsWindowVisible(g_MainWindow)) return;

  if (real_frame && !(dt > 0.0)) dt = kTinyStep;
  if (g_Paused || g_DialogMode || !real_frame) dt = 0.0;
  if (g_FixedStepRequest) {
    dt = kFixedStep;
    g_DialogMode = 1;
  }

  // Device state: a lost device skips the frame; anything else that is wrong
  // (or a pending request) switches the screen mode first. Under an open
  // dialog (the screen-mode error among them) the frame only repaints: a
  // switch retried from the dialog's own loop would fail and post its error
  // again inside it, and the dialog could never be answered. The switch
  // waits for the dialog to close.
  const HRESULT cooperative = device()->TestCooperativeLevel();
  const bool dialog_open = g_DialogBoxNesting > 0;
  if (FAILED(cooperative) && (cooperative == D3DERR_DEVICELOST || dialog_open)) return;
  if (!dialog_open && (FAILED(cooperative) || g_ScreenModeRequest != 0)) {
    const int mode = g_ScreenModeRequest < 0   ? 1
                     : g_ScreenModeRequest > 0 ? 0
                     : g_Windowed              ? 0
                                               : 1;
    SwitchScreenMode(mode);
    SetCursorMode(4);
    if (g_ScreenModeRequest != 0) {
      g_ScreenModeRequest = 0;
      PostMessageA(g_MainWindow, kScreenModeErrorMessage, 0, mode);
    }
  }

  // Advance.
  // The frame polls the devices itself and hands the poll to the input
  // record, which every reader of presses and holds reads.
  ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
  input.clock += dt;
  if (real_frame) {
    if (g_DIApplication) g_DIApplication->Poll(7);
    input.take(g_DIApplication);
    if (input.pad_pressed(9)) PostMessageA(g_MainWindow, WM_COMMAND, kOpenSystemMenuCommand, 0);
  }
  ISprite::StepAll(dt);
  D3DPlane::UpdateAll(dt);
  CMenu::Input(dt);
  menu2::CWidgets::GetInstance().Update(dt);
  CBalloon::ResetAll();
  if (device()) device()->BeginScene();

  step_processes(std::move(before), dt);

  // System flag 16: this frame ends without drawing and another one follows.
  if (Script::GetScenarioState().frameRequest) {
    Script::GetScenarioState().frameRequest = 0;
    end_scene();
    return;
  }

  // A headless run draws no pixels, but the picture of a frame that ends
  // with a save's snapshot is kept as the save's thumbnail: that frame is
  // drawn, and the copy taken, before the run goes back to drawing none.
  const bool drawn_for_snapshot = host::gpu::pixels_unseen() && Script::SnapshotDue();
  if (drawn_for_snapshot) host::gpu::set_pixels_unseen(false);

  // Draw. While no script runs, no process draws.
  if (Script::ScriptFrameScript(0) == nullptr) {
    if (device()) device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  } else if (CProcess* top = GetTopProcess(); top && top->visible) {
    top->Draw();
  }
  if (device()) set_overlay_states(device());
  D3DPlane::DrawAll();
  ISprite::DrawAll();
  // The operation guides a script shows stand over whichever scene is on
  // top, a battle too, so they are stepped and drawn here and not by the
  // scenario's own process, which draws only while it is on top.
  ostrel::Interface::step_operation_guides();
  CMenu::DrawAll();
  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  widgets.Frame();
  widgets.EndFrame();
  CBalloon::DrawAll();
  run_frame_callbacks();
  Script::ServeSnapshotRequest();
  if (drawn_for_snapshot) host::gpu::set_pixels_unseen(true);
  if (g_FpsWindowStart == 0.0) g_FpsWindowStart = measured;
  g_FixedStepRequest = 0;
  DrawFpsOverlay();
  count_frame(measured);
  CursorFrame(dt);
  const bool show = !g_Disguise || ostrel::system::system_screens().DrawDisguise();
  end_scene();

  if (!show) return;
  if (!device()) {
    print_log("D3D_Present %s", HResultToText(E_FAIL));
    return;
  }
  const HRESULT hr = device()->Present(nullptr, nullptr, nullptr, nullptr);
  if (FAILED(hr)) {
    log_fail(hr, "D3DApplication::Present");
    if (hr == D3DERR_DRIVERINTERNALERROR)
      g_D3DApplication->Reset(&g_PresentParameters);
    else
      print_log("D3D_Present %s", HResultToText(hr));
    return;
  }
  log_first_frame();
}

// The x87 precision scope of the original compiles to nothing here: x86-64
// and arm64 already compute doubles at 53 bits.
void RunFrame(bool real_frame) {
  PresentFrame(real_frame);
  if (Script::GetScenarioState().frameRequestCompanion) {
    Script::GetScenarioState().frameRequestCompanion = 0;
    PresentFrame(real_frame);
  }
}

int RunMessageLoop(HACCEL accelerators, long frame_limit, const std::function<void(long)>& before_frame) {
  long frames = 0;
  auto frame = [&] {
    if (before_frame) before_frame(frames + 1);
    RunFrame(true);
    ++frames;
    return frame_limit >= 0 && frames >= frame_limit;
  };
  if (frame_limit == 0) return 0;
  bool signal_taken = false;
  for (;;) {
    // Ctrl+C or SIGTERM: the quit of the menu, without its question.
    if (!signal_taken && host::sys::quit_signal() != 0) {
      signal_taken = true;
      print_log("Quit: signal %d", host::sys::quit_signal());
      PostMessageA(g_MainWindow, WM_APP_QUIT, 0, 0);
    }
    MSG msg;
    // A disguise holds the dialog mode but its frames go on, with no game
    // time: its drawing decides what the window shows.
    if ((!g_DialogMode || g_Disguise) && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (frame()) return 0;
      continue;
    }
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 0;
    if (!TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (g_DIApplication && g_DIApplication->TakeMouseButtonChange() && frame()) return 0;
  }
}
