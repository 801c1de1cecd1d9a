/*
 * Feeds hand-built window events through host::win::translate_event and compares the Win32
 * messages it queues, with no live window behind them. Small builders make the events,
 * translate_all runs them in order, and the queue is reduced to message_t triples that can be
 * compared and printed. Window state, input state and queue belong to the caller and carry over
 * from event to event, so held keys, pressed buttons and the minimized state shape later messages.
 * One table covers the message sequences; the other tests look at the window state, the remaining
 * MSG fields and the merging of moves.
 */
#include "host/win/event_translation.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using host::win::event_t;
using host::win::input_state_t;
using host::win::window_state_t;

// An opaque value that is only passed on and compared. No window stands behind it, so it must not
// reach a call that needs a live one.
HWND const kWindow = reinterpret_cast<HWND>(0x10010);

// The MSG fields a table row compares. Time, press and modifiers take no part in that and are
// checked in a test of their own.
struct message_t {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  // Compares field by field, which lets EXPECT_EQ compare whole vectors of messages.
  bool operator==(const message_t&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// message_t. Without it a failing row would be printed as raw bytes.
void PrintTo(const message_t& m, std::ostream* os) {
  *os << std::hex << "{0x" << m.message << ", 0x" << m.wparam << ", 0x" << m.lparam << "}";
}

// The other fields keep whatever event_t starts with; the builders below set what their kind needs
// on top of that.
event_t ev(event_t::kind_t kind) {
  event_t e;
  e.kind = kind;
  return e;
}
event_t resized(int width, int height) {
  event_t e = ev(event_t::resized);
  e.width = width;
  e.height = height;
  return e;
}
// scan is stored uncut, so a row can pass 0x11E and check that just the low byte 0x1E reaches the
// message.
event_t key(event_t::kind_t kind, int vk, int scan, bool extended = false, bool repeat = false) {
  event_t e = ev(kind);
  e.vk = vk;
  e.scan = scan;
  e.extended = extended;
  e.repeat = repeat;
  return e;
}
// Takes UTF-8. The conversion to CP932 bytes is the translation's work, so rows state both
// encodings.
event_t text(const char* utf8) {
  event_t e = ev(event_t::text_input);
  e.text = utf8;
  return e;
}
// clicks is the running count of a press: 2 makes a double click, 3 a plain press again, 4 another
// double click. Rows for moves pass 0 as the button.
event_t mouse(event_t::kind_t kind, int button, int x, int y, int clicks = 1) {
  event_t e = ev(kind);
  e.button = button;
  e.x = x;
  e.y = y;
  e.clicks = clicks;
  return e;
}
// Borrows mouse() for the position. The button passed there must leave no trace: the expected
// wheel messages have 0 in the low word of wParam.
event_t wheel(int amount, int x, int y) {
  event_t e = mouse(event_t::mouse_wheel, event_t::left, x, y);
  e.wheel = amount;
  return e;
}

// A shown 640 x 360 window without the focus.
window_state_t shown_window(UINT class_style = CS_DBLCLKS) {
  window_state_t w;
  w.class_style = class_style;
  w.visible = true;
  // The shown, restored and maximized events carry no size of their own, so the 640 x 360 in their
  // expected WM_SIZE comes from here.
  w.width = 640;
  w.height = 360;
  return w;
}

// Returns everything in the queue, not just what these events added, so a caller that reuses a
// queue gets the earlier messages again. Since nothing is taken out between events, a move can
// still find the previous one and merge with it.
std::vector<message_t> translate_all(const std::vector<event_t>& events, window_state_t& w, input_state_t& in,
                                     std::deque<MSG>& queue) {
  // 7 is the time stamp; the test of the MSG fields expects to find it in each message.
  for (const event_t& e : events) host::win::translate_event(e, kWindow, 7, w, in, queue);
  std::vector<message_t> out;
  for (const MSG& m : queue) out.push_back({m.message, m.wParam, m.lParam});
  return out;
}

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// flags above. Scan code 0x1E gives 0x001E0001, and 0xC01E0001 with kReleased. The leading 1u
// keeps the arithmetic unsigned, so bit 31 is not spread as a sign where LPARAM is wider than 32
// bits.
constexpr LPARAM key_lp(int scan, DWORD bits = 0) { return static_cast<LPARAM>(1u | scan << 16 | bits); }
// kReleased sets bits 30 and 31 together, because a key that goes up was down before.
constexpr DWORD kExtended = 1u << 24, kAlt = 1u << 29, kWasDown = 1u << 30, kReleased = 3u << 30;

TEST(EventTranslation, EventsBecomeMessages) {
  const auto A = event_t::key_down;
  const auto R = event_t::key_up;
  // One row of the table. The expected list is complete: an empty one means that the events must
  // queue nothing, not that the result is ignored.
  struct case_t {
    const char* name;
    std::vector<event_t> events;
    std::vector<message_t> expected;
    // A row may end with its own style. The one that passes 0 shows that a click count of 2 then
    // stays a plain WM_LBUTTONDOWN.
    UINT class_style = CS_DBLCLKS;
  };
  // Key and button flags are running state, updated before the message is built: a press includes
  // its own button in the MK_ flags and a release no longer does. Alt follows the same rule for
  // its press, which is already a system key, yet its release is still sent as one. In the text
  // row, the three UTF-8 bytes after 'a' become the two CP932 bytes 0x8A and 0xBF, each in its own
  // WM_CHAR. In the last row, Shift held before the focus loss is forgotten, so pressing it again
  // lacks the was-down bit.
  const case_t cases[] = {
      // Window state.
      {"shown", {ev(event_t::shown)}, {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 360)}}},
      {"shown while minimized",
       {ev(event_t::minimized), ev(event_t::shown)},
       {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_SIZE, SIZE_MINIMIZED, 0}}},
      {"restored",
       {ev(event_t::minimized), ev(event_t::restored)},
       {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 360)}}},
      {"maximized", {ev(event_t::maximized)}, {{WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 360)}}},
      {"resized", {resized(800, 600)}, {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}}},
      {"resized while minimized is silent", {ev(event_t::minimized), resized(800, 600)},
       {{WM_SIZE, SIZE_MINIMIZED, 0}}},
      {"hidden and exposed change only state", {ev(event_t::hidden), ev(event_t::exposed)}, {}},
      {"close", {ev(event_t::close_requested)}, {{WM_CLOSE, 0, 0}}},
      // Activation.
      {"focus gained once",
       {ev(event_t::focus_gained), ev(event_t::focus_gained)},
       {{WM_ACTIVATEAPP, TRUE, 0}, {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0}}},
      {"focus gained and lost",
       {ev(event_t::focus_gained), ev(event_t::focus_lost)},
       {{WM_ACTIVATEAPP, TRUE, 0},
        {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0},
        {WM_ACTIVATEAPP, FALSE, 0}}},
      {"focus lost without focus", {ev(event_t::focus_lost)}, {}},
      {"focus gained while minimized",
       {ev(event_t::minimized), ev(event_t::focus_gained)},
       {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_ACTIVATEAPP, TRUE, 0}, {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0}}},
      // Keys.
      {"key down and up",
       {key(A, 'A', 0x1E), key(R, 'A', 0x1E)},
       {{WM_KEYDOWN, 'A', key_lp(0x1E)}, {WM_KEYUP, 'A', key_lp(0x1E, kReleased)}}},
      {"auto-repeat and a held key",
       {key(A, 'A', 0x1E), key(A, 'A', 0x1E, false, true), key(A, 'B', 0x30, false, true)},
       {{WM_KEYDOWN, 'A', key_lp(0x1E)},
        {WM_KEYDOWN, 'A', key_lp(0x1E, kWasDown)},
        {WM_KEYDOWN, 'B', key_lp(0x30, kWasDown)}}},
      {"extended key", {key(A, VK_LEFT, 0x4B, true)}, {{WM_KEYDOWN, VK_LEFT, key_lp(0x4B, kExtended)}}},
      {"scan code cut to a byte", {key(A, 'A', 0x11E)}, {{WM_KEYDOWN, 'A', key_lp(0x1E)}}},
      {"Alt and a key are system keys",
       {key(A, VK_MENU, 0x38), key(A, 'X', 0x2D), key(R, 'X', 0x2D), key(R, VK_MENU, 0x38)},
       {{WM_SYSKEYDOWN, VK_MENU, key_lp(0x38, kAlt)},
        {WM_SYSKEYDOWN, 'X', key_lp(0x2D, kAlt)},
        {WM_SYSKEYUP, 'X', key_lp(0x2D, kAlt | kReleased)},
        {WM_SYSKEYUP, VK_MENU, key_lp(0x38, kAlt | kReleased)}}},
      {"Ctrl+Alt is not a system key",
       {key(A, VK_CONTROL, 0x1D), key(A, VK_MENU, 0x38)},
       {{WM_KEYDOWN, VK_CONTROL, key_lp(0x1D)}, {WM_KEYDOWN, VK_MENU, key_lp(0x38, kAlt)}}},
      {"F10 is a system key", {key(A, VK_F10, 0x44)}, {{WM_SYSKEYDOWN, VK_F10, key_lp(0x44)}}},
      {"Return, Backspace, Tab and Escape make characters",
       {key(A, VK_RETURN, 0x1C), key(A, VK_BACK, 0x0E), key(A, VK_TAB, 0x0F), key(A, VK_ESCAPE, 0x01)},
       {{WM_KEYDOWN, VK_RETURN, key_lp(0x1C)},
        {WM_CHAR, VK_RETURN, key_lp(0x1C)},
        {WM_KEYDOWN, VK_BACK, key_lp(0x0E)},
        {WM_CHAR, VK_BACK, key_lp(0x0E)},
        {WM_KEYDOWN, VK_TAB, key_lp(0x0F)},
        {WM_CHAR, VK_TAB, key_lp(0x0F)},
        {WM_KEYDOWN, VK_ESCAPE, key_lp(0x01)},
        {WM_CHAR, VK_ESCAPE, key_lp(0x01)}}},
      {"but not with Alt",
       {key(A, VK_MENU, 0x38), key(A, VK_RETURN, 0x1C)},
       {{WM_SYSKEYDOWN, VK_MENU, key_lp(0x38, kAlt)}, {WM_SYSKEYDOWN, VK_RETURN, key_lp(0x1C, kAlt)}}},
      {"keys without a virtual key", {key(A, 0, 0x1E), key(A, 0x100, 0x1E)}, {}},
      // Text: one WM_CHAR per CP932 byte.
      {"text", {text("a\xE6\xBC\xA2")}, {{WM_CHAR, 'a', 1}, {WM_CHAR, 0x8A, 1}, {WM_CHAR, 0xBF, 1}}},
      // Mouse.
      {"moves are coalesced",
       {mouse(event_t::mouse_move, 0, 1, 2), mouse(event_t::mouse_move, 0, 10, 20)},
       {{WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)}}},
      {"left button",
       {mouse(event_t::mouse_down, event_t::left, 3, 4), mouse(event_t::mouse_move, 0, 5, 6),
        mouse(event_t::mouse_up, event_t::left, 5, 6)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 6)},
        {WM_LBUTTONUP, 0, MAKELPARAM(5, 6)}}},
      {"right and middle buttons",
       {mouse(event_t::mouse_down, event_t::right, 1, 1), mouse(event_t::mouse_down, event_t::middle, 1, 1)},
       {{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1)},
        {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, MAKELPARAM(1, 1)}}},
      {"extra buttons name themselves in the high word",
       {mouse(event_t::mouse_down, event_t::x1, 1, 1), mouse(event_t::mouse_up, event_t::x2, 1, 1)},
       {{WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), MAKELPARAM(1, 1)},
        {WM_XBUTTONUP, MAKEWPARAM(MK_XBUTTON1, XBUTTON2), MAKELPARAM(1, 1)}}},
      {"even clicks are double clicks",
       {mouse(event_t::mouse_down, event_t::left, 1, 1, 2), mouse(event_t::mouse_down, event_t::right, 1, 1, 3),
        mouse(event_t::mouse_down, event_t::x2, 1, 1, 4)},
       {{WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1)},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(1, 1)},
        {WM_XBUTTONDBLCLK, MAKEWPARAM(MK_LBUTTON | MK_RBUTTON | MK_XBUTTON2, XBUTTON2), MAKELPARAM(1, 1)}}},
      {"no double clicks without CS_DBLCLKS",
       {mouse(event_t::mouse_down, event_t::left, 1, 1, 2)},
       {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1)}},
       0},
      {"Shift and Ctrl in the mouse keys",
       {key(A, VK_SHIFT, 0x2A), key(A, VK_CONTROL, 0x1D), mouse(event_t::mouse_down, event_t::left, 1, 1)},
       {{WM_KEYDOWN, VK_SHIFT, key_lp(0x2A)},
        {WM_KEYDOWN, VK_CONTROL, key_lp(0x1D)},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(1, 1)}}},
      {"buttons out of range", {mouse(event_t::mouse_down, 5, 1, 1), mouse(event_t::mouse_down, -1, 1, 1)}, {}},
      {"wheel in 120ths of a notch",
       {wheel(120, 5, 6), wheel(-240, 7, 8), wheel(0, 1, 1)},
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(5, 6)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(-240)), MAKELPARAM(7, 8)}}},
      {"losing the focus releases keys and buttons",
       {ev(event_t::focus_gained), key(A, VK_SHIFT, 0x2A), mouse(event_t::mouse_down, event_t::left, 1, 1),
        ev(event_t::focus_lost), mouse(event_t::mouse_move, 0, 2, 2), key(A, VK_SHIFT, 0x2A)},
       {{WM_ACTIVATEAPP, TRUE, 0},
        {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0},
        {WM_KEYDOWN, VK_SHIFT, key_lp(0x2A)},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(1, 1)},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0},
        {WM_ACTIVATEAPP, FALSE, 0},
        {WM_MOUSEMOVE, 0, MAKELPARAM(2, 2)},
        {WM_KEYDOWN, VK_SHIFT, key_lp(0x2A)}}},
  };
  for (const case_t& c : cases) {
    // Names the row in a failure, since the assertion below is the same line for the whole table.
    SCOPED_TRACE(c.name);
    // State and queue are new for each row, so no row depends on the keys, focus or messages left
    // by another.
    window_state_t w = shown_window(c.class_style);
    input_state_t in;
    std::deque<MSG> queue;
    EXPECT_EQ(translate_all(c.events, w, in, queue), c.expected);
  }
}

// The steps share one window state and build on each other, so their order matters.
TEST(EventTranslation, EventsChangeTheWindowState) {
  window_state_t w = shown_window();
  input_state_t in;
  std::deque<MSG> queue;
  translate_all({ev(event_t::hidden)}, w, in, queue);
  EXPECT_FALSE(w.visible);
  translate_all({ev(event_t::exposed)}, w, in, queue);
  EXPECT_TRUE(w.paint_pending);
  // The window is still hidden from the first step; minimizing sets iconic and must not make it
  // visible.
  translate_all({ev(event_t::minimized)}, w, in, queue);
  EXPECT_TRUE(w.iconic);
  EXPECT_FALSE(w.visible);
  // The new size is stored even while the window is minimized, although the table shows that no
  // WM_SIZE is queued for it then.
  translate_all({resized(800, 600)}, w, in, queue);
  EXPECT_EQ(800, w.width);
  EXPECT_EQ(600, w.height);
  translate_all({ev(event_t::restored)}, w, in, queue);
  EXPECT_FALSE(w.iconic);
  EXPECT_TRUE(w.visible);
  // Maximizing ends the minimized state too, without a restored event in between.
  translate_all({ev(event_t::minimized), ev(event_t::maximized)}, w, in, queue);
  EXPECT_FALSE(w.iconic);
}

TEST(EventTranslation, MessagesCarryWindowTimePressAndModifiers) {
  window_state_t w = shown_window();
  input_state_t in;
  std::deque<MSG> queue;
  // Three events give four messages, because the Return press also queues its character.
  translate_all({key(event_t::key_down, VK_SHIFT, 0x2A), key(event_t::key_down, VK_RETURN, 0x1C), text("a")}, w,
                in, queue);
  ASSERT_EQ(4u, queue.size());
  for (const MSG& m : queue) {
    EXPECT_EQ(kWindow, m.hwnd);
    EXPECT_EQ(7u, m.time);
    // This includes the Shift press's own message, so the modifiers are read after the key has
    // been recorded as down.
    EXPECT_EQ(FSHIFT, m.modifiers);
  }
  EXPECT_EQ(1u, queue[0].press);
  EXPECT_EQ(2u, queue[1].press);
  EXPECT_EQ(2u, queue[2].press);  // the character of the Return press
  EXPECT_EQ(2u, queue[3].press);  // text belongs to the latest press

  // Text of a press an accelerator took is dropped.
  queue.clear();
  // Press 2 is the latest one, so marking it as swallowed makes the following text belong to a
  // taken press.
  in.swallowed_press = in.press;
  translate_all({text("b")}, w, in, queue);
  EXPECT_TRUE(queue.empty());

  // Key presses are numbered from 1 again after the counter wraps.
  in.press = 0xFFFFFFFF;
  // The counter stands at its highest value and goes on to 1, so a real press is not numbered 0.
  translate_all({key(event_t::key_down, 'A', 0x1E)}, w, in, queue);
  ASSERT_EQ(1u, queue.size());
  EXPECT_EQ(1u, queue[0].press);
}

// Moves are merged only when they are for the same window; otherwise the older window would lose
// its position.
TEST(EventTranslation, AMoveIsNotMergedWithAnotherWindowsMove) {
  window_state_t w = shown_window();
  input_state_t in;
  // The single element is value-initialized, so its lParam starts at 0 and any merge would show
  // there.
  std::deque<MSG> queue(1);
  queue[0].hwnd = reinterpret_cast<HWND>(0x20020);
  queue[0].message = WM_MOUSEMOVE;
  translate_all({mouse(event_t::mouse_move, 0, 1, 2)}, w, in, queue);
  ASSERT_EQ(2u, queue.size());
  EXPECT_EQ(0, queue[0].lParam);
  EXPECT_EQ(MAKELPARAM(1, 2), queue[1].lParam);
}

}  // namespace
