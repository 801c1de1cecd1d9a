#include "app/frame.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/frame_hooks.h"
#include "base/clock.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "core/core_hooks.h"
#include "core/process.h"
#include "host/gpu/d3d9.h"
#include "host/win/win.h"

double g_LastFrameTime = 0.0;
int g_DialogMode = 0;
int g_Paused = 0;
int g_Running = 1;
int g_FixedStepRequest = 0;
int g_TimeSkipFrames = 0;
int g_ScreenModeRequest = 0;
int g_SkipDraw = 0;
int g_FrameAgain = 0;
TDISGUISE* g_Disguise = nullptr;


double g_FpsWindowStart = 0.0;
unsigned g_FpsWindowFrames = 0;
unsigned g_FpsLastFrames = 0;
double g_FpsLastLength = 0.0;

std::list<FrameCallback> g_FrameCallbacks;

namespace {

constexpr double kMinStep = 1.0 / 990.0;
constexpr double kMaxStep = 1.0 / 15.0;
constexpr double kFixedStep = 1.0 / 30.0;
// The smallest positive normal double: an advancing frame never has a zero step.
constexpr double kTinyStep = 2.2250738585072014e-308;
constexpr WPARAM kOpenSystemMenuCommand = 41020;
constexpr UINT kScreenModeErrorMessage = WM_USER + 19;

template <class F, class... A>
void call(const F& f, A... args) {
  if (f) f(args...);
}

std::string top_name() {
  CProcess* top = GetTopProcess();
  return top && top->name ? std::string(top->name) : std::string();
}

bool device_ready(frame_hooks_t& h) { return h.has_device && h.has_device(); }

double read_clock(frame_hooks_t& h) { return h.get_time ? h.get_time() : GetTime(); }

void sleep_ms(frame_hooks_t& h, DWORD ms) {
  if (h.sleep)
    h.sleep(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void end_scene(frame_hooks_t& h) {
  if (!h.end_scene) return;
  const HRESULT hr = h.end_scene();
  if (FAILED(hr)) print_log("D3D_EndScene %s", HResultToText(hr));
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

void run_frame_callbacks(frame_hooks_t& h) {
  if (g_FrameCallbacks.empty()) return;
  if (ostrel::core::core_hooks().top_level_open()) return;
  for (auto it = g_FrameCallbacks.begin(); it != g_FrameCallbacks.end();) {
    if (it->function) {
      it->function(it->argument);
      ++it;
    } else {
      it = g_FrameCallbacks.erase(it);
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

FrameCallback& AddFrameCallback(int priority, void (*function)(void*), void* argument) {
  auto at = std::find_if(g_FrameCallbacks.begin(), g_FrameCallbacks.end(),
                         [priority](const FrameCallback& c) { return c.priority > priority; });
  return *g_FrameCallbacks.insert(at, FrameCallback{priority, argument, function});
}

void PresentFrame(bool real_frame) {
  frame_hooks_t& h = FrameHooks();
  std::string before = top_name();

  if (!g_DialogMode && g_Disguise) g_DialogMode = 1;

  // Measure the step.
  double t = read_clock(h);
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
    sleep_ms(h, 1);
    t = read_clock(h);
    base = (g_LastFrameTime == 0.0 || !g_Running || g_DialogMode) ? t : g_LastFrameTime;
    dt = t - base;
  }
  g_LastFrameTime = t;
  if (dt > 0.0) dt = std::clamp(dt, kMinStep, kMaxStep);

  if (!device_ready(h) || IsIconic(g_MainWindow) || !IsWindowVisible(g_MainWindow)) return;

  if (real_frame && !(dt > 0.0)) dt = kTinyStep;
  if (g_Paused || g_DialogMode || !real_frame) dt = 0.0;
  if (g_FixedStepRequest) {
    dt = kFixedStep;
    g_DialogMode = 1;
  }

  // Device state: a lost device skips the frame; anything else that is wrong
  // (or a pending request) switches the screen mode first.
  const HRESULT cooperative = h.test_cooperative_level ? h.test_cooperative_level() : S_OK;
  if (FAILED(cooperative) || g_ScreenModeRequest != 0) {
    if (cooperative == D3DERR_DEVICELOST) return;
    const int mode = g_ScreenModeRequest < 0   ? 1
                     : g_ScreenModeRequest > 0 ? 0
                     : g_Windowed              ? 0
                                               : 1;
    if (h.switch_screen_mode) {
      h.switch_screen_mode(mode);
    } else if (cooperative == D3DERR_DEVICENOTRESET) {
      // TODO: drop this branch once start-up installs the screen-mode switch,
      // which resets the device itself. Until then the device record's reset
      // brings the device back; a frame drawn on a device that still needs
      // one would only fail and log.
      call(h.reset_device);
      if (h.test_cooperative_level && FAILED(h.test_cooperative_level())) return;
    }
    ostrel::core::core_hooks().set_cursor_mode(4);
    if (g_ScreenModeRequest != 0) {
      g_ScreenModeRequest = 0;
      PostMessageA(g_MainWindow, kScreenModeErrorMessage, 0, mode);
    }
  }

  // Advance.
  ostrel::core::core_hooks_t& core = ostrel::core::core_hooks();
  core.advance_input_clock(dt);
  if (real_frame && core.poll_input(7))
    PostMessageA(g_MainWindow, WM_COMMAND, kOpenSystemMenuCommand, 0);
  call(h.update_sprites, dt);
  call(h.update_planes, dt);
  call(h.update_menus, dt);
  call(h.update_widgets, dt);
  call(h.reset_balloons);
  call(h.begin_scene);

  step_processes(std::move(before), dt);

  if (g_SkipDraw) {
    g_SkipDraw = 0;
    end_scene(h);
    return;
  }

  // Draw. While no script runs, no process draws.
  if (!h.scripts_running || !h.scripts_running()) {
    call(h.clear_black);
  } else if (CProcess* top = GetTopProcess(); top && top->visible) {
    top->Draw();
  }
  call(h.set_overlay_states);
  call(h.draw_planes);
  call(h.draw_sprites);
  call(h.draw_menus);
  call(h.frame_widgets);
  call(h.draw_balloons);
  run_frame_callbacks(h);
  call(h.capture_snapshot);
  if (g_FpsWindowStart == 0.0) g_FpsWindowStart = measured;
  g_FixedStepRequest = 0;
  call(h.draw_fps_overlay);
  count_frame(measured);
  call(h.update_cursor, dt);
  const bool show = !g_Disguise || !h.draw_disguise || h.draw_disguise();
  end_scene(h);

  if (!show) return;
  if (!device_ready(h) || !h.present) {
    print_log("D3D_Present %s", HResultToText(E_FAIL));
    return;
  }
  const HRESULT hr = h.present();
  if (FAILED(hr)) {
    log_fail(hr, "D3DApplication::Present");
    if (hr == D3DERR_DRIVERINTERNALERROR)
      call(h.reset_device);
    else
      print_log("D3D_Present %s", HResultToText(hr));
  }
}

// The x87 precision scope of the original compiles to nothing here: x86-64
// and arm64 already compute doubles at 53 bits.
void RunFrame(bool real_frame) {
  PresentFrame(real_frame);
  if (g_FrameAgain) {
    g_FrameAgain = 0;
    PresentFrame(real_frame);
  }
}

int RunMessageLoop(HACCEL accelerators, long frame_limit) {
  long frames = 0;
  auto frame = [&] {
    RunFrame(true);
    return frame_limit >= 0 && ++frames >= frame_limit;
  };
  if (frame_limit == 0) return 0;
  for (;;) {
    MSG msg;
    if (!g_DialogMode && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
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
    frame_hooks_t& h = FrameHooks();
    if (h.take_mouse_button_change && h.take_mouse_button_change() && frame()) return 0;
  }
}
