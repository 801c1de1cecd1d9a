#include "host/win/event_translation.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "host/text/text.h"

namespace host::win {
namespace {

BYTE modifier_state(const input_state_t& in) {
  BYTE m = 0;
  if (in.keys[VK_SHIFT]) m |= FSHIFT;
  if (in.keys[VK_CONTROL]) m |= FCONTROL;
  if (in.keys[VK_MENU]) m |= FALT;
  return m;
}

WORD mouse_key_state(const input_state_t& in) {
  WORD mk = 0;
  if (in.keys[VK_LBUTTON]) mk |= MK_LBUTTON;
  if (in.keys[VK_RBUTTON]) mk |= MK_RBUTTON;
  if (in.keys[VK_MBUTTON]) mk |= MK_MBUTTON;
  if (in.keys[VK_XBUTTON1]) mk |= MK_XBUTTON1;
  if (in.keys[VK_XBUTTON2]) mk |= MK_XBUTTON2;
  if (in.keys[VK_SHIFT]) mk |= MK_SHIFT;
  if (in.keys[VK_CONTROL]) mk |= MK_CONTROL;
  return mk;
}

const int kButtonVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};

UINT button_message(int button, bool down, bool dblclk) {
  UINT base;
  switch (button) {
    case event_t::right: base = WM_RBUTTONDOWN; break;
    case event_t::middle: base = WM_MBUTTONDOWN; break;
    case event_t::x1:
    case event_t::x2: base = WM_XBUTTONDOWN; break;
    default: base = WM_LBUTTONDOWN; break;
  }
  if (!down) return base + 1;
  return dblclk ? base + 2 : base;
}

const USHORT kRawDown[] = {RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_DOWN,
                          RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_5_DOWN};

std::shared_ptr<RAWINPUT> raw_mouse_report() {
  auto raw = std::make_shared<RAWINPUT>();
  *raw = RAWINPUT{};
  raw->header.dwType = RIM_TYPEMOUSE;
  raw->header.dwSize = sizeof(RAWINPUT);
  raw->mouse.usFlags = MOUSE_MOVE_RELATIVE;
  return raw;
}

bool is_motion_report(const MSG& m) {
  if (m.message != WM_INPUT || !m.payload) return false;
  const auto* raw = static_cast<const RAWINPUT*>(m.payload.get());
  return raw->mouse.usButtonFlags == 0;
}

}  // namespace

void translate_event(const event_t& e, HWND hwnd, DWORD time, window_state_t& w, input_state_t& in,
                     std::deque<MSG>& queue) {
  const auto queue_input = [&](UINT message, WPARAM wparam, LPARAM lparam, DWORD press = 0) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = time;
    m.press = press;
    m.modifiers = modifier_state(in);
    queue.push_back(std::move(m));
  };
  // The raw report goes just before the mouse message it comes with.
  const auto queue_raw = [&](std::shared_ptr<RAWINPUT> raw) {
    if (!in.raw_mouse) return;
    MSG m;
    m.hwnd = hwnd;
    m.message = WM_INPUT;
    m.wParam = 0;  // RIM_INPUT: the window had the focus
    m.lParam = reinterpret_cast<LPARAM>(raw.get());
    m.payload = std::move(raw);
    m.time = time;
    m.modifiers = modifier_state(in);
    queue.push_back(std::move(m));
  };
  const LPARAM size = MAKELPARAM(w.width, w.height);
  switch (e.kind) {
    case event_t::shown:
      w.visible = true;
      queue_input(WM_SIZE, w.iconic ? SIZE_MINIMIZED : SIZE_RESTORED, w.iconic ? 0 : size);
      break;
    case event_t::hidden:
      w.visible = false;
      break;
    case event_t::minimized:
      w.iconic = true;
      queue_input(WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case event_t::restored:
      w.iconic = false;
      w.visible = true;
      queue_input(WM_SIZE, SIZE_RESTORED, size);
      break;
    case event_t::maximized:
      w.iconic = false;
      queue_input(WM_SIZE, SIZE_MAXIMIZED, size);
      break;
    case event_t::resized:
      w.width = e.width;
      w.height = e.height;
      if (!w.iconic) queue_input(WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.width, e.height));
      break;
    case event_t::focus_gained:
      if (in.active) break;
      in.active = true;
      queue_input(WM_ACTIVATEAPP, TRUE, 0);
      queue_input(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w.iconic ? 1 : 0), 0);
      break;
    case event_t::focus_lost:
      if (!in.active) break;
      in.active = false;
      // Keys and buttons released while another window had the focus never
      // come back as events.
      std::fill(std::begin(in.keys), std::end(in.keys), false);
      queue_input(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w.iconic ? 1 : 0), 0);
      queue_input(WM_ACTIVATEAPP, FALSE, 0);
      break;
    case event_t::exposed:
      w.paint_pending = true;
      break;
    case event_t::close_requested:
      queue_input(WM_CLOSE, 0, 0);
      break;
    case event_t::key_down:
    case event_t::key_up: {
      if (e.vk <= 0 || e.vk > 0xFF) break;
      const bool down = e.kind == event_t::key_down;
      const bool was_down = in.keys[e.vk];
      if (e.vk != VK_MENU || down) in.keys[e.vk] = down;
      const bool alt = in.keys[VK_MENU];
      if (!down) in.keys[e.vk] = false;
      LPARAM lp = 1 | ((e.scan & 0xFF) << 16) | (e.extended ? 1 << 24 : 0) | (alt ? 1 << 29 : 0);
      if (down && (e.repeat || was_down)) lp |= 1 << 30;
      if (!down) lp |= static_cast<LPARAM>(3u << 30);
      const bool sys = (alt && !in.keys[VK_CONTROL]) || e.vk == VK_F10 || (!down && e.vk == VK_MENU);
      UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      DWORD press = 0;
      if (down) {
        if (++in.press == 0) in.press = 1;
        press = in.press;
      }
      queue_input(message, static_cast<WPARAM>(e.vk), lp & 0xFFFFFFFF, press);
      // The keys that produce control characters on Windows but no text
      // event here.
      if (down && !alt && (e.vk == VK_RETURN || e.vk == VK_BACK || e.vk == VK_TAB || e.vk == VK_ESCAPE))
        queue_input(WM_CHAR, static_cast<WPARAM>(e.vk), lp & 0xFFFFFFFF, press);
      break;
    }
    case event_t::text_input: {
      if (in.press != 0 && in.press == in.swallowed_press) break;
      const std::string bytes = host::text::utf8_to_cp932(e.text);
      for (unsigned char c : bytes) queue_input(WM_CHAR, c, 1, in.press);
      break;
    }
    case event_t::mouse_move: {
      in.mouse_x = e.x;
      in.mouse_y = e.y;
      const LPARAM pos = MAKELPARAM(e.x, e.y);
      if (!queue.empty() && queue.back().message == WM_MOUSEMOVE && queue.back().hwnd == hwnd) {
        queue.back().wParam = mouse_key_state(in);
        queue.back().lParam = pos;
        // Its motion report, when there is one, takes the motion too.
        if (queue.size() >= 2 && is_motion_report(queue[queue.size() - 2])) {
          auto* raw = static_cast<RAWINPUT*>(queue[queue.size() - 2].payload.get());
          raw->mouse.lLastX += e.dx;
          raw->mouse.lLastY += e.dy;
        } else if (in.raw_mouse && (e.dx != 0 || e.dy != 0)) {
          MSG move = std::move(queue.back());
          queue.pop_back();
          auto raw = raw_mouse_report();
          raw->mouse.lLastX = e.dx;
          raw->mouse.lLastY = e.dy;
          queue_raw(std::move(raw));
          queue.push_back(std::move(move));
        }
        break;
      }
      if (e.dx != 0 || e.dy != 0) {
        auto raw = raw_mouse_report();
        raw->mouse.lLastX = e.dx;
        raw->mouse.lLastY = e.dy;
        queue_raw(std::move(raw));
      }
      queue_input(WM_MOUSEMOVE, mouse_key_state(in), pos);
      break;
    }
    case event_t::mouse_down:
    case event_t::mouse_up: {
      if (e.button < 0 || e.button > 4) break;
      const bool down = e.kind == event_t::mouse_down;
      in.keys[kButtonVk[e.button]] = down;
      in.mouse_x = e.x;
      in.mouse_y = e.y;
      auto raw = raw_mouse_report();
      raw->mouse.usButtonFlags = static_cast<USHORT>(down ? kRawDown[e.button] : kRawDown[e.button] << 1);
      queue_raw(std::move(raw));
      const bool dblclk = down && (w.class_style & CS_DBLCLKS) && e.clicks >= 2 && e.clicks % 2 == 0;
      WPARAM wp = mouse_key_state(in);
      if (e.button >= event_t::x1) wp = MAKEWPARAM(wp, e.button == event_t::x1 ? XBUTTON1 : XBUTTON2);
      queue_input(button_message(e.button, down, dblclk), wp, MAKELPARAM(e.x, e.y));
      break;
    }
    case event_t::mouse_wheel: {
      if (e.wheel == 0) break;
      auto raw = raw_mouse_report();
      raw->mouse.usButtonFlags = RI_MOUSE_WHEEL;
      raw->mouse.usButtonData = static_cast<USHORT>(static_cast<short>(e.wheel));
      queue_raw(std::move(raw));
      queue_input(WM_MOUSEWHEEL, MAKEWPARAM(mouse_key_state(in), static_cast<short>(e.wheel)), MAKELPARAM(e.x, e.y));
      break;
    }
  }
}

}  // namespace host::win
