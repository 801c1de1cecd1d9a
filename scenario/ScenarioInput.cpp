// The window's messages while the story is the top process: the pointer, the
// story's keys and the wheel. The window procedure offers every message here
// first; the frame's own input (the advance, the skip keys) is read from the
// input record by the process's step, not from these messages.
#include <cstdint>

#include "core/core_hooks.h"
#include "host/win/win.h"
#include "host/win/win_types.h"
#include "scenario/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/ScriptProcess.h"

namespace Script {

namespace {

constexpr std::int64_t kWheelNotch = 120;

// A key the story consumes: the decide, cancel and arrow keys.
bool StoryKey(WPARAM key) {
  switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return true;
    default: return false;
  }
}

// The wheel's notches become Up and Down keys for the window. The gathered
// movement keeps what is left of a notch; it is summed in 64 bits, so that
// no run of messages can overflow it.
void Wheel(HWND hwnd, WPARAM wparam) {
  ScenarioState& s = GetScenarioState();
  s.wheelAccumulator += GET_WHEEL_DELTA_WPARAM(wparam);
  if (s.wheelAccumulator <= -kWheelNotch) {
    PostMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 1);
    s.wheelAccumulator = -(-s.wheelAccumulator % kWheelNotch);
  } else if (s.wheelAccumulator >= kWheelNotch) {
    PostMessageA(hwnd, WM_KEYDOWN, VK_UP, 1);
    s.wheelAccumulator %= kWheelNotch;
  }
}

}  // namespace

int CScriptProcess::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  if (ScenarioHooks().dialog_mode()) return 1;
  ScenarioState& s = GetScenarioState();
  switch (message) {
    case WM_MOUSEMOVE:
      if (s.ignoreNextMove) {
        s.ignoreNextMove = 0;
        return 0;
      }
      ostrel::core::core_hooks().set_cursor_mode(1);
      // TODO: the links of a scene (the link under the pointer taking the
      // focus, the link markers fading) come with the sprite layers the links
      // name.
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // TODO: a click chooses the focused link, or cancels a cancelable
      // link wait, once the links are built; while input is disabled it is
      // taken without effect.
      return 0;
    case WM_KEYDOWN:
      // While input is disabled every key is taken without effect.
      if (s.inputDisabled) return 0;
      // TODO: Enter, Escape, Space and the arrows choose, cancel and move
      // between the links once they are built.
      return StoryKey(wparam) ? 0 : 1;
    case WM_MOUSEWHEEL:
      Wheel(hwnd, wparam);
      return 0;
    default: return 1;
  }
}

}  // namespace Script
