// The window's messages while the story is the top process: the pointer
// hovering the scene's links, the keys and clicks that choose, cancel and
// walk between them, and the wheel. The window procedure offers every
// message here first; the frame's own input (the advance, the skip keys) is
// read from the input record by the process's step, not from these messages.
#include <cstdint>
#include <vector>

#include "core/surroundings_service.h"
#include "host/win/win.h"
#include "host/win/win_types.h"
#include "scenario/Links.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/ScriptProcess.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/LinkLayers.h"

namespace Script {

namespace {

constexpr std::int64_t kWheelNotch = 120;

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

// A link wait is running and the backlog is closed.
bool LinksListeningAny(const ScenarioState& s) {
  return s.linkWaitActive && !CBacklog::GetInstance().IsOpen();
}

// A click or Enter chooses the focused link.
void Decide(const ScenarioState& s) {
  if (LinksListeningAny(s) && s.hoveredLink >= 0 && static_cast<std::size_t>(s.hoveredLink) < LinkList().size())
    ChooseLink(s.hoveredLink);
}

// A right click, Escape or Space cancels a cancelable link wait.
void Cancel(ScenarioState& s) {
  if (!LinksListeningAny(s) || !s.linkCancelable) return;
  ChooseLink(-1);
  --s.linkWaitPending;
}

// ... and there are links to answer.
bool LinksListening(const ScenarioState& s) {
  return LinksListeningAny(s) && !LinkList().empty();
}

// The link under the pointer takes the focus: the old group leaves hover
// and the new one enters it, unless the two links are of one group; the
// link markers then follow the focus.
void FollowPointer(ScenarioState& s, LPARAM lparam) {
  if (!LinksListening(s)) return;
  const POINT cursor{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  const std::int32_t found = LinkAt(cursor);
  if (found != s.hoveredLink) {
    const std::vector<LinkRecord>& links = LinkList();
    const auto groupOf = [&](std::int32_t i) {
      return i >= 0 && static_cast<std::size_t>(i) < links.size() ? &links[static_cast<std::size_t>(i)].group
                                                                    : nullptr;
    };
    const std::int32_t* oldGroup = groupOf(s.hoveredLink);
    const std::int32_t* newGroup = groupOf(found);
    if (!(oldGroup && newGroup && *oldGroup == *newGroup)) {
      UnhoverLinkGroup();
      HoverLinkGroup(found);
    }
    ostrel::core::surroundings_service().set_cursor_mode(1);
  }
  s.hoveredLink = found;
  RefreshLinkMarkers();
}

// The arrows move the pointer onto the link on that side of the focused
// link (or of the pointer); the pointer's move then moves the focus.
void WalkLinks(HWND hwnd, ScenarioState& s, WPARAM key) {
  if (!LinksListening(s)) return;
  POINT origin{};
  bool hasOrigin = LinkPosition(s.hoveredLink, &origin) &&
                   FindSpriteLayer(LinkList()[static_cast<std::size_t>(s.hoveredLink)].layerName.c_str());
  if (!hasOrigin && GetActiveWindow() == hwnd && GetCursorPos(&origin) && ScreenToClient(hwnd, &origin))
    hasOrigin = true;
  POINT to{};
  if (!LinkPosition(LinkByArrow(key, hasOrigin ? &origin : nullptr), &to)) return;
  const POINT client = to;
  ClientToScreen(hwnd, &to);
  SetCursorPos(to.x, to.y);
  ostrel::core::surroundings_service().set_cursor_mode(1);
  PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
}

}  // namespace

int CScriptProcess::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (ScenarioHooks().dialog_mode()) return 1;
  ScenarioState& s = GetScenarioState();
  switch (message) {
    case WM_MOUSEMOVE:
      if (s.ignoreNextMove) {
        s.ignoreNextMove = 0;
        return 0;
      }
      ostrel::core::surroundings_service().set_cursor_mode(1);
      FollowPointer(s, lparam);
      return 0;
    case WM_LBUTTONDOWN:
      if (!s.inputDisabled) Decide(s);
      return 0;
    case WM_RBUTTONDOWN:
      if (!s.inputDisabled) Cancel(s);
      return 0;
    case WM_KEYDOWN:
      // While input is disabled every key is taken without effect.
      if (s.inputDisabled) return 0;
      switch (wparam) {
        case VK_RETURN: Decide(s); return 0;
        case VK_ESCAPE:
        case VK_SPACE: Cancel(s); return 0;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: WalkLinks(hwnd, s, wparam); return 0;
        default: return 1;
      }
    case WM_MOUSEWHEEL:
      Wheel(hwnd, wparam);
      return 0;
    default: return 1;
  }
}

}  // namespace Script
