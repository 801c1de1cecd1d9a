/*
 * Turns one back-end event at a time into window and input state and into the Win32 messages a
 * window procedure expects. translate_event bundles the event, the state and the queue into a
 * translation_t and picks the handler by the number of the event's kind. A handler changes the
 * state first and queues afterwards, because queue_input and queue_raw stamp each message with the
 * modifiers the key table holds at that moment. Events must arrive in order: the press counter
 * ties text to the key press before it, and a mouse move may merge into the move queued last.
 */
#include "host/win/event_translation.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "host/text/text.h"
#include "host/ui/ui.h"

namespace host::win {
namespace {

// Reads the tracked key table, so the answer belongs to the event being translated and not to the
// moment the message is handled.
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

// Indexed by the event's button number, 0 to 4, and in the same order as kRawDown; on_mouse_button
// checks the range first.
const int kButtonVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};

// Relies on the Win32 numbering, where the release is the press plus 1 and the double click plus
// 2: WM_LBUTTONDOWN 0x201, WM_LBUTTONUP 0x202, WM_LBUTTONDBLCLK 0x203. A release ignores dblclk.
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

// Only the press flags: each release flag is the next bit up, so on_mouse_button shifts left by
// one (right button 0x0004 down, 0x0008 up).
const USHORT kRawDown[] = {RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_DOWN,
                          RI_MOUSE_BUTTON_4_DOWN, RI_MOUSE_BUTTON_5_DOWN};

// Shared ownership lets the queued message keep the report alive in its payload while lParam
// carries only the bare address.
std::shared_ptr<RAWINPUT> raw_mouse_report() {
  auto raw = std::make_shared<RAWINPUT>();
  *raw = RAWINPUT{};
  raw->header.dwType = RIM_TYPEMOUSE;
  raw->header.dwSize = sizeof(RAWINPUT);
  raw->mouse.usFlags = MOUSE_MOVE_RELATIVE;
  return raw;
}

// Button and wheel reports carry button flags, so later motion is not added to them.
bool is_motion_report(const MSG& m) {
  if (m.message != WM_INPUT || !m.payload) return false;
  const auto* raw = static_cast<const RAWINPUT*>(m.payload.get());
  return raw->mouse.usButtonFlags == 0;
}

// One event being translated: where its messages go and the state it changes.
struct translation_t {
  // The references let handlers change state and queue through a const translation_t; it must not
  // outlive the call that built it.
  const event_t& e;
  HWND hwnd;
  DWORD time;
  window_state_t& w;
  input_state_t& in;
  std::deque<MSG>& queue;

  void queue_input(UINT message, WPARAM wparam, LPARAM lparam, DWORD press = 0) const {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = time;
    m.press = press;
    m.modifiers = modifier_state(in);
    queue.push_back(std::move(m));
  }
  // The raw report goes just before the mouse message it comes with.
  void queue_raw(std::shared_ptr<RAWINPUT> raw) const {
    // The one test of raw_mouse that counts for the callers: they may build a report without
    // asking first, and it is dropped here.
    if (!in.raw_mouse) return;
    MSG m;
    m.hwnd = hwnd;
    m.message = WM_INPUT;
    m.wParam = 0;  // RIM_INPUT: the window had the focus
    // The address must be taken before the move below, which leaves raw empty.
    m.lParam = reinterpret_cast<LPARAM>(raw.get());
    m.payload = std::move(raw);
    m.time = time;
    m.modifiers = modifier_state(in);
    queue.push_back(std::move(m));
  }
  LPARAM client_size() const { return MAKELPARAM(w.width, w.height); }
};

// ---- the window ----

void on_shown(const translation_t& t) {
  t.w.visible = true;
  t.queue_input(WM_SIZE, t.w.iconic ? SIZE_MINIMIZED : SIZE_RESTORED, t.w.iconic ? 0 : t.client_size());
}

void on_hidden(const translation_t& t) { t.w.visible = false; }

void on_minimized(const translation_t& t) {
  t.w.iconic = true;
  // The stored width and height stay as they were, so that on_restored can report them again.
  t.queue_input(WM_SIZE, SIZE_MINIMIZED, 0);
}

void on_restored(const translation_t& t) {
  t.w.iconic = false;
  t.w.visible = true;
  t.queue_input(WM_SIZE, SIZE_RESTORED, t.client_size());
}

void on_maximized(const translation_t& t) {
  t.w.iconic = false;
  t.queue_input(WM_SIZE, SIZE_MAXIMIZED, t.client_size());
}

void on_resized(const translation_t& t) {
  t.w.width = t.e.width;
  t.w.height = t.e.height;
  // A size that arrives while minimised is only stored; the restore reports it.
  if (!t.w.iconic) t.queue_input(WM_SIZE, SIZE_RESTORED, MAKELPARAM(t.e.width, t.e.height));
}

void on_focus_gained(const translation_t& t) {
  // A repeated report of the focus queues nothing, so the program sees one pair of messages per
  // change.
  if (t.in.active) return;
  t.in.active = true;
  t.queue_input(WM_ACTIVATEAPP, TRUE, 0);
  t.queue_input(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, t.w.iconic ? 1 : 0), 0);
}

void on_focus_lost(const translation_t& t) {
  if (!t.in.active) return;
  t.in.active = false;
  // Keys and buttons released while another window had the focus never
  // come back as events.
  std::fill(std::begin(t.in.keys), std::end(t.in.keys), false);
  // The keys are already cleared, so both messages carry no modifiers. The order mirrors the gain:
  // window first, then application.
  t.queue_input(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, t.w.iconic ? 1 : 0), 0);
  t.queue_input(WM_ACTIVATEAPP, FALSE, 0);
}

// Only a flag: several exposures before the next paint collapse into one.
void on_exposed(const translation_t& t) { t.w.paint_pending = true; }

// A window whose system menu has Close greyed hears no close request.
void on_close_requested(const translation_t& t) {
  if (host::ui::close_allowed(t.hwnd)) t.queue_input(WM_CLOSE, 0, 0);
}

// ---- the keyboard ----

void on_key(const translation_t& t) {
  const event_t& e = t.e;
  input_state_t& in = t.in;
  if (e.vk <= 0 || e.vk > 0xFF) return;
  const bool down = e.kind == event_t::key_down;
  // Must be read before the table changes; bit 30 of lParam needs the earlier state.
  const bool was_down = in.keys[e.vk];
  // An Alt release leaves its entry set for the next line, so that the message still gets the Alt
  // bit; the entry is cleared right after, before the message takes its modifiers.
  if (e.vk != VK_MENU || down) in.keys[e.vk] = down;
  const bool alt = in.keys[VK_MENU];
  if (!down) in.keys[e.vk] = false;
  // Repeat count 1, scan code in bits 16 to 23, extended key in bit 24, Alt in bit 29. A press of
  // scan code 0x1E without Alt gives 0x001E0001, its release 0xC01E0001.
  LPARAM lp = 1 | ((e.scan & 0xFF) << 16) | (e.extended ? 1 << 24 : 0) | (alt ? 1 << 29 : 0);
  if (down && (e.repeat || was_down)) lp |= 1 << 30;
  if (!down) lp |= static_cast<LPARAM>(3u << 30);
  // Ctrl with Alt counts as an ordinary key. The last test keeps the release of Alt a system key
  // even while Ctrl is held.
  const bool sys = (alt && !in.keys[VK_CONTROL]) || e.vk == VK_F10 || (!down && e.vk == VK_MENU);
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  DWORD press = 0;
  if (down) {
    // Repeats get a new number too. On wrapping, 0 is skipped because it means that no key was
    // pressed yet.
    if (++in.press == 0) in.press = 1;
    press = in.press;
  }
  t.queue_input(message, static_cast<WPARAM>(e.vk), lp & 0xFFFFFFFF, press);
  // The keys that produce control characters on Windows but no text
  // event here.
  if (down && !alt && (e.vk == VK_RETURN || e.vk == VK_BACK || e.vk == VK_TAB || e.vk == VK_ESCAPE))
    t.queue_input(WM_CHAR, static_cast<WPARAM>(e.vk), lp & 0xFFFFFFFF, press);
}

void on_text_input(const translation_t& t) {
  // The test for 0 lets text through before the first key press, when both numbers are still 0.
  if (t.in.press != 0 && t.in.press == t.in.swallowed_press) return;
  const std::string bytes = host::text::utf8_to_cp932(t.e.text);
  // One message per CP932 byte: a two-byte character such as 0x82 0xA0 becomes two WM_CHAR.
  // Unsigned bytes keep values from 0x80 up from turning negative.
  for (unsigned char c : bytes) t.queue_input(WM_CHAR, c, 1, t.in.press);
}

// ---- the mouse ----

void on_mouse_move(const translation_t& t) {
  const event_t& e = t.e;
  input_state_t& in = t.in;
  std::deque<MSG>& queue = t.queue;
  in.mouse_x = e.x;
  in.mouse_y = e.y;
  const LPARAM pos = MAKELPARAM(e.x, e.y);
  // Only the newest message is considered, so a click or key queued between two moves keeps its
  // place.
  if (!queue.empty() && queue.back().message == WM_MOUSEMOVE && queue.back().hwnd == t.hwnd) {
    queue.back().wParam = mouse_key_state(in);
    queue.back().lParam = pos;
    // Its motion report, when there is one, takes the motion too.
    if (queue.size() >= 2 && is_motion_report(queue[queue.size() - 2])) {
      auto* raw = static_cast<RAWINPUT*>(queue[queue.size() - 2].payload.get());
      // Positions replace each other but motion adds up: moves of 3 and then 2 leave one
      // WM_MOUSEMOVE at the last position and a report of 5.
      raw->mouse.lLastX += e.dx;
      raw->mouse.lLastY += e.dy;
    } else if (in.raw_mouse && (e.dx != 0 || e.dy != 0)) {
      // The waiting move has no report of its own. It is taken off and put back so that the new
      // report lands in front of it.
      MSG move = std::move(queue.back());
      queue.pop_back();
      auto raw = raw_mouse_report();
      raw->mouse.lLastX = e.dx;
      raw->mouse.lLastY = e.dy;
      t.queue_raw(std::move(raw));
      queue.push_back(std::move(move));
    }
    return;
  }
  if (e.dx != 0 || e.dy != 0) {
    auto raw = raw_mouse_report();
    raw->mouse.lLastX = e.dx;
    raw->mouse.lLastY = e.dy;
    t.queue_raw(std::move(raw));
  }
  t.queue_input(WM_MOUSEMOVE, mouse_key_state(in), pos);
}

void on_mouse_button(const translation_t& t) {
  const event_t& e = t.e;
  if (e.button < 0 || e.button > 4) return;
  const bool down = e.kind == event_t::mouse_down;
  // Set before the messages are made: a press includes its own MK_ flag, a release does not.
  t.in.keys[kButtonVk[e.button]] = down;
  t.in.mouse_x = e.x;
  t.in.mouse_y = e.y;
  auto raw = raw_mouse_report();
  raw->mouse.usButtonFlags = static_cast<USHORT>(down ? kRawDown[e.button] : kRawDown[e.button] << 1);
  t.queue_raw(std::move(raw));
  // Every even click is a double click: clicks 1, 2, 3, 4 give down, double, down, double. Without
  // CS_DBLCLKS they are all plain presses.
  const bool dblclk = down && (t.w.class_style & CS_DBLCLKS) && e.clicks >= 2 && e.clicks % 2 == 0;
  WPARAM wp = mouse_key_state(t.in);
  if (e.button >= event_t::x1) wp = MAKEWPARAM(wp, e.button == event_t::x1 ? XBUTTON1 : XBUTTON2);
  t.queue_input(button_message(e.button, down, dblclk), wp, MAKELPARAM(e.x, e.y));
}

void on_mouse_wheel(const translation_t& t) {
  const event_t& e = t.e;
  if (e.wheel == 0) return;
  auto raw = raw_mouse_report();
  raw->mouse.usButtonFlags = RI_MOUSE_WHEEL;
  // Passing through short keeps the sign in the 16 bits: -120 is stored as 0xFF88.
  raw->mouse.usButtonData = static_cast<USHORT>(static_cast<short>(e.wheel));
  t.queue_raw(std::move(raw));
  t.queue_input(WM_MOUSEWHEEL, MAKEWPARAM(mouse_key_state(t.in), static_cast<short>(e.wheel)), MAKELPARAM(e.x, e.y));
}

using handler_t = void (*)(const translation_t&);

struct handler_entry_t {
  event_t::kind_t kind;
  handler_t handler;
};

// One handler per event kind, looked up by the kind itself.
constexpr handler_entry_t kHandlers[] = {
    {event_t::shown, on_shown},
    {event_t::hidden, on_hidden},
    {event_t::minimized, on_minimized},
    {event_t::restored, on_restored},
    {event_t::maximized, on_maximized},
    {event_t::resized, on_resized},
    {event_t::focus_gained, on_focus_gained},
    {event_t::focus_lost, on_focus_lost},
    {event_t::exposed, on_exposed},
    {event_t::close_requested, on_close_requested},
    {event_t::key_down, on_key},
    {event_t::key_up, on_key},
    {event_t::text_input, on_text_input},
    {event_t::mouse_move, on_mouse_move},
    {event_t::mouse_down, on_mouse_button},
    {event_t::mouse_up, on_mouse_button},
    {event_t::mouse_wheel, on_mouse_wheel},
};

// Runs at compile time. The size test takes mouse_wheel as the last kind, so it must stay last in
// the enumeration, and a new kind needs its entry at the matching place.
constexpr bool every_kind_in_its_place() {
  for (std::size_t i = 0; i < std::size(kHandlers); ++i)
    if (static_cast<std::size_t>(kHandlers[i].kind) != i) return false;
  return std::size(kHandlers) == event_t::mouse_wheel + 1;
}
static_assert(every_kind_in_its_place(), "one handler per event kind, in the order of event_t::kind_t");

}  // namespace

void translate_event(const event_t& e, HWND hwnd, DWORD time, window_state_t& w, input_state_t& in,
                     std::deque<MSG>& queue) {
  // A negative kind becomes a huge number here, so the single comparison covers both ends of the
  // table.
  const auto kind = static_cast<std::size_t>(e.kind);
  if (kind >= std::size(kHandlers)) return;
  kHandlers[kind].handler(translation_t{e, hwnd, time, w, in, queue});
}

}  // namespace host::win
