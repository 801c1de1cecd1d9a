// The list menus' input: the active menu's keys, pad, pointer and wheel once
// per frame, and the pointer's moves over every menu.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/log_print.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/surroundings_service.h"
#include "host/input/input_types.h"
#include "ui/balloon.h"
#include "ui/list_menu/list_menu.h"
#include "ui/list_menu/list_menu_state.h"
#include "ui/ui_hooks.h"

namespace {

using ui::list_menu_detail::menu_key_t;
using ui::list_menu_detail::Shared;

bool MenuAlive(const CMenu* m) {
  const auto& list = Shared().menus;
  return std::find(list.begin(), list.end(), m) != list.end();
}

bool PointIn(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

using ostrel::input_info::frame_input_t;

// The keyboard's key, the first found in a fixed order; Up and Down also ask
// for the pointer to follow the cursor bar once.
menu_key_t KeyboardKey(const frame_input_t& in, CMenu& menu) {
  struct held_t {
    BYTE code;
    menu_key_t key;
  };
  static constexpr held_t kHeld[] = {{DIK_UP, menu_key_t::up},       {DIK_NUMPAD8, menu_key_t::up},
                                     {DIK_DOWN, menu_key_t::down},   {DIK_NUMPAD2, menu_key_t::down},
                                     {DIK_LEFT, menu_key_t::left},   {DIK_NUMPAD4, menu_key_t::left},
                                     {DIK_RIGHT, menu_key_t::right}, {DIK_NUMPAD6, menu_key_t::right},
                                     {DIK_PRIOR, menu_key_t::page_up}, {DIK_NEXT, menu_key_t::page_down}};
  for (const held_t& h : kHeld)
    if (in.key_down(h.code)) {
      if (h.key == menu_key_t::up || h.key == menu_key_t::down) menu.flags |= CMenu::kPointerOnce;
      return h.key;
    }
  static constexpr held_t kPressed[] = {{DIK_RETURN, menu_key_t::decide}, {DIK_NUMPADENTER, menu_key_t::decide},
                                        {DIK_ESCAPE, menu_key_t::cancel}, {DIK_BACK, menu_key_t::cancel},
                                        {DIK_SPACE, menu_key_t::cancel}};
  for (const held_t& h : kPressed)
    if (in.key_pressed(h.code)) return h.key;
  return menu_key_t::none;
}

// The pad's stick and buttons over what the keyboard gave.
void PadKey(const frame_input_t& in, CMenu& menu, menu_key_t& key) {
  if (!in.settings.has_pad) return;
  const double d = 0.9 * static_cast<double>(in.settings.threshold);
  double x = in.now.dir_x, y = in.now.dir_y;
  if (std::fabs(x) < d / 2) x = 0;
  if (std::fabs(y) < d / 2) y = 0;
  if (x != 0 && y != 0) (std::fabs(x) >= std::fabs(y) ? y : x) = 0;
  if (key == menu_key_t::none) {
    if (x < -d) key = menu_key_t::left;
    else if (x > d) key = menu_key_t::right;
  }
  if (y < -d || y > d) {
    key = y < -d ? menu_key_t::up : menu_key_t::down;
    menu.flags |= CMenu::kPointerOnce;
  }
  for (int b = 0; b < 8; ++b) {
    if (!in.pad_pressed(b)) continue;
    switch (b) {
      case 0: case 3: key = menu_key_t::decide; break;
      case 1: case 2: key = menu_key_t::cancel; break;
      case 4: case 6: key = menu_key_t::page_up; menu.flags |= CMenu::kPointerOnce; break;
      default: key = menu_key_t::page_down; menu.flags |= CMenu::kPointerOnce; break;
    }
  }
}

bool IsArrow(menu_key_t k) {
  return k == menu_key_t::up || k == menu_key_t::down || k == menu_key_t::left || k == menu_key_t::right;
}

int ListHeight(const CMenu& m) { return m.listRect.bottom - m.listRect.top; }
int MaxScroll(const CMenu& m) { return std::max(m.autoHeight - ListHeight(m), 0); }

// A move of the cursor by delta rows; when the cursor stays, the list scrolls.
void MoveOrScroll(CMenu& m, int delta) {
  const int before = m.current;
  m.MoveCursor(delta);
  if (!MenuAlive(&m) || m.current != before) return;
  const long long scroll = static_cast<long long>(m.scroll) + static_cast<long long>(delta) * m.rowHeight;
  m.scroll = static_cast<int>(std::clamp<long long>(scroll, 0, MaxScroll(m)));
}

// The pointer over the main window this frame.
struct pointer_t {
  int x = -1;
  int y = -1;
  bool valid = false;
  // The key came from holding the button on a scroll arrow.
  bool gave_key = false;
  // A click on a cursor row that lies beyond the items.
  bool click_beyond_items = false;
};

// The mouse buttons: a left click on the cursor row decides, one on a scroll
// arrow or the thumb starts a drag, one elsewhere on a menu without cursor
// or a modal one is offered to the menu; holding the button on the arrow it
// went down on scrolls; the right button cancels. False when the frame ends
// here (the menu answered the click or went away).
bool ButtonKey(const frame_input_t& in, CMenu& m, pointer_t& p, menu_key_t& key) {
  ui::list_menu_detail::shared_t& st = Shared();
  int part = 0;
  if (p.valid)
    part = PointIn(m.upArrow, p.x, p.y) ? 1 : PointIn(m.downArrow, p.x, p.y) ? 2 : PointIn(m.thumb, p.x, p.y) ? 3 : 0;
  const bool leftNow = in.mouse_down(0);
  const bool leftNew = in.mouse_pressed(0);
  bool held = leftNow && !leftNew;
  if (leftNew && p.valid && !m.items.empty()) {
    st.dragOffset = p.y - m.thumb.top;
    st.drag = part;
    RECT row{};
    const bool onRow = part == 0 && m.GetItemRect(&row, -1) && PointIn(row, p.x, p.y);
    if (onRow && (m.current < 0 || static_cast<std::size_t>(m.current) >= m.items.size())) {
      // The cursor row is gone (a creator removed items behind the menu's
      // back): the click is dropped (and said once for the menu).
      p.click_beyond_items = true;
    } else if (onRow) {
      if (!(m.items[static_cast<std::size_t>(m.current)]->flags & (CMenuItem::kSkipped | CMenuItem::kNoDecide)))
        key = menu_key_t::decide;
    } else {
      if ((m.flags & (CMenu::kNoCursor | CMenu::kModal)) && (m.Notify(1, -1) != 0 || !MenuAlive(&m))) return false;
      held = true;
    }
  }
  if (held && p.valid) {
    if (st.drag == 1 && part == 1) key = menu_key_t::up, p.gave_key = true;
    else if (st.drag == 2 && part == 2) key = menu_key_t::down, p.gave_key = true;
  }
  if (!leftNow) st.drag = 0;
  if (in.mouse_pressed(1)) key = menu_key_t::cancel;
  return true;
}

// The wheel, by whole notches of what the frames gathered. False when the
// menu went away.
bool WheelNotches(CMenu& m, int threshold) {
  const int a = m.wheel;
  if (a <= threshold && a >= -threshold) return true;
  const int step = std::max(ui::list_menu_detail::WheelStep(), 1);
  int steps = std::max((std::abs(a) + threshold) / step, 1);
  if (a > threshold) steps = -steps;
  if (m.Notify(13, steps) == 0 && MenuAlive(&m)) {
    const long long scroll = static_cast<long long>(m.scroll) + static_cast<long long>(m.rowHeight) * steps;
    m.scroll = static_cast<int>(std::clamp<long long>(scroll, INT32_MIN, INT32_MAX));
    m.flags |= CMenu::kPointerOnce;
  }
  if (!MenuAlive(&m)) return false;
  const int base = ui::list_menu_detail::WheelBase();
  m.wheel = a > threshold ? -base : base;
  return true;
}

// Dragging the thumb sets the scroll from the pointer and takes no key.
void ThumbDrag(CMenu& m, const pointer_t& p, menu_key_t& key) {
  const int frameHeight = m.frameRect.bottom - m.frameRect.top;
  const int track = frameHeight - (m.thumb.bottom - m.thumb.top);
  if (track > 0) {
    const double share =
        std::clamp(static_cast<double>(p.y - Shared().dragOffset - m.frameRect.top) / track, 0.0, 1.0);
    int scroll = static_cast<int>(share * MaxScroll(m));
    if (!(m.flags & CMenu::kSmooth) && m.rowHeight > 0) scroll = scroll / m.rowHeight * m.rowHeight;
    m.scroll = std::clamp(scroll, 0, MaxScroll(m));
  }
  key = menu_key_t::none;
}

// Key repeat: a held key fires again after the first delay, then at the
// interval; deciding never repeats.
menu_key_t RepeatKey(const frame_input_t& in, menu_key_t key, double dt) {
  ui::list_menu_detail::shared_t& st = Shared();
  if (key == menu_key_t::none) {
    st.lastKey = menu_key_t::none;
  } else if (key == st.lastKey && key != menu_key_t::decide) {
    st.repeat -= dt;
    if (st.repeat > 0) return menu_key_t::none;
    const double interval = in.settings.repeat_interval;
    if (interval > 0)
      while (st.repeat <= 0) st.repeat += interval;
    else
      st.repeat = 0;
  } else {
    st.lastKey = key;
    st.repeat = in.settings.first_delay;
  }
  return key;
}

// What the key does to the menu.
void ActOnKey(CMenu& m, menu_key_t key, bool fromPointer) {
  const int rows = m.rowHeight > 0 ? ListHeight(m) / m.rowHeight : 0;
  switch (key) {
    case menu_key_t::cancel:
      if (!(m.flags & CMenu::kInert)) m.Notify(2, m.current);
      break;
    case menu_key_t::decide:
      if (!m.items.empty() && m.current >= 0 && static_cast<std::size_t>(m.current) < m.items.size() &&
          !(m.items[static_cast<std::size_t>(m.current)]->flags & (CMenuItem::kSkipped | CMenuItem::kNoDecide)) &&
          !(m.flags & CMenu::kInert))
        m.Notify(1, m.current);
      break;
    case menu_key_t::up:
    case menu_key_t::down: {
      const bool up = key == menu_key_t::up;
      if (fromPointer && (m.Notify(up ? 11 : 12, m.current) != 0 || !MenuAlive(&m))) break;
      if (m.Notify(up ? 9 : 10, m.current) != 0 || !MenuAlive(&m)) break;
      int delta = up ? -1 : 1;
      if ((m.flags & CMenu::kPageJump) && m.rowHeight > 0)
        delta = up ? m.scroll / m.rowHeight - m.current - 1 : rows + m.scroll / m.rowHeight - m.current;
      MoveOrScroll(m, delta);
      break;
    }
    case menu_key_t::page_up:
    case menu_key_t::page_down: {
      const bool up = key == menu_key_t::page_up;
      if (m.Notify(up ? 5 : 6, m.current) != 0 || !MenuAlive(&m)) break;
      MoveOrScroll(m, up ? -rows : rows);
      break;
    }
    case menu_key_t::left: m.Notify(7, m.current); break;
    case menu_key_t::right: m.Notify(8, m.current); break;
    case menu_key_t::none: break;
  }
}

// The tooltip of the cursor row: made once the delay ran out, dropped when
// tooltips are off or the active menu is inert or hidden.
void UpdateTip(CMenu& m) {
  ui::list_menu_detail::shared_t& st = Shared();
  CMenu* active = st.active;
  if (!st.balloon) {
    if (ui::BalloonEnable() && !m.items.empty() && st.delay <= 0 && m.current >= 0 &&
        static_cast<std::size_t>(m.current) < m.items.size() && m.items[static_cast<std::size_t>(m.current)]->tip &&
        m.listRect.right > m.listRect.left && m.listRect.bottom > m.listRect.top &&
        !(m.flags & (CMenu::kInert | CMenu::kHidden)))
      st.balloon = CBalloon::Create((m.listRect.left + m.listRect.right) / 2,
                                    m.listRect.top + m.current * m.rowHeight - m.scroll,
                                    m.items[static_cast<std::size_t>(m.current)]->tip);
  } else if (!ui::BalloonEnable() || (active && (active->flags & (CMenu::kInert | CMenu::kHidden)))) {
    st.balloon->Destroy();
    st.balloon = nullptr;
  }
}

}  // namespace

void CMenu::Input(double dt) {
  ui::list_menu_detail::shared_t& st = Shared();
  if (st.menus.empty()) return;
  st.blink += dt;
  st.delay = std::max(st.delay - dt * 1000.0, 0.0);
  for (CMenu* menu : st.menus) menu->flags &= ~kDrawn;
  CMenu* m = st.active;
  if (!m) return;
  const frame_input_t& in = ostrel::input_info::frame_input();

  // Keys and pad; a key held since a menu closed on its release is let go first.
  menu_key_t key = menu_key_t::none;
  if (in.connected) {
    key = KeyboardKey(in, *m);
    PadKey(in, *m, key);
  }
  int& latch = ListMenuEnv().key_release_latch;
  if (key == menu_key_t::none) latch = 0;
  else if (latch) return;

  // The pointer and the wheel.
  pointer_t pointer;
  pointer.valid = ostrel::core::main_window_active() && ostrel::core::cursor_client_position(pointer.x, pointer.y);
  const int threshold = ui::list_menu_detail::WheelThreshold();
  const bool wheel = ostrel::input_info::wheel_enabled() && threshold > 0;
  if (in.connected && wheel) {
    if (m->flags & (kInert | kHidden | kNoCursor)) m->wheel = ui::list_menu_detail::WheelBase();
    else m->wheel += in.now.wheel;
  }
  if (in.connected && !ButtonKey(in, *m, pointer, key)) return;
  if (pointer.click_beyond_items && !m->outOfRangeLogged_) {
    m->outOfRangeLogged_ = true;
    print_log("CMenu::Input: %s", "a click on a cursor row beyond the items is ignored");
  }
  if (wheel && !WheelNotches(*m, threshold)) return;
  m->scroll = std::clamp(m->scroll, 0, MaxScroll(*m));
  if (st.drag == 3 && pointer.valid) ThumbDrag(*m, pointer, key);

  key = RepeatKey(in, key, dt);
  if (!(m->flags & (kPointerFollows | kPointerOnce)) || st.drag != 0) {
    if (key != menu_key_t::none) ui::SetCursorTarget(-1, -1);
  } else if (IsArrow(key)) {
    m->flags |= kMovePointer;
  }

  ActOnKey(*m, key, pointer.gave_key);
  if (!MenuAlive(m)) return;
  UpdateTip(*m);
  m->frameTime = dt;
  if (m->Notify(17, m->current) == 0 && MenuAlive(m)) m->frameTime = 0.0;
}

void CMenu::MouseMove(int x, int y) {
  ui::list_menu_detail::shared_t& st = Shared();
  if (st.menus.empty()) return;
  const auto onParts = [x, y](const CMenu* m) {
    return PointIn(m->upArrow, x, y) || PointIn(m->downArrow, x, y) || PointIn(m->thumb, x, y);
  };
  CMenu* active = st.active;
  CMenu* target = nullptr;
  if (active && (PointIn(active->frameRect, x, y) || onParts(active))) {
    target = active;
  } else {
    for (CMenu* m : st.menus)
      if ((!active || m->level >= active->level) && !(m->flags & (kInert | kNoCursor)) &&
          (PointIn(m->frameRect, x, y) || onParts(m))) {
        target = m;
        break;
      }
  }
  if (!target) return;
  const intptr_t where = static_cast<intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
  target->Notify(PointIn(target->frameRect, x, y) ? 3 : 4, where);
  if (!MenuAlive(target)) return;
  active = st.active;
  if (!active || (target->flags & (kInert | kNoCursor)) || target->items.empty() ||
      (target != active && (active->flags & kModal)) || !PointIn(target->listRect, x, y))
    return;
  const long long row = (static_cast<long long>(y) - target->listRect.top + target->scroll) / std::max(target->rowHeight, 1);
  const bool valid = row >= 0 && row < static_cast<long long>(target->items.size());
  if (valid && (target->items[static_cast<std::size_t>(row)]->flags & CMenuItem::kSkipped)) return;
  const int before = target->current;
  if (valid) target->current = static_cast<int>(row);
  if (target != active) {
    active->Notify(14, -1);
    if (!MenuAlive(target)) return;
  }
  if (target == active && target->current == before) {
    target->Activate();
    return;
  }
  target->Activate();
  if (!MenuAlive(target)) return;
  target->Notify(14, target->current);
  if (MenuAlive(target)) target->ResetTip();
}

// The window's messages reach the menus here: the pointer moving over them,
// and the window going away, which takes the shared frame pictures with it.
LRESULT CMenu::WindowMessage(HWND, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ReleaseFrameImages();
  } else if (message == WM_MOUSEMOVE && !Shared().menus.empty()) {
    ostrel::core::surroundings_service().set_cursor_mode(1);
    MouseMove(static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF));
  }
  return 0;
}
