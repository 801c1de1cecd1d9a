/*
 * Drives the headless window layer with injected input, posted messages and a manual clock, then
 * checks what message retrieval, the window procedure and the state queries report. Many tests
 * push events and call drain(), which dispatches what is waiting and returns the messages the
 * procedure saw, in order. Tests that need their own replies install a handler, and the
 * accelerator tests use a loop that translates before it dispatches. Key, button and window state
 * carries over between steps, so the order of pushes and drains within a test matters.
 */
#include "host/win/win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "host/win/headless/headless_win.h"
#include "tests/host/win/win_fixture.h"

namespace win_test {
namespace {

using host::win::event_t;
using host::win::headless::push_event;

// The five sources are set up in exactly the reverse of the expected order, so order of arrival
// cannot explain the result. The timer is due first, at 10 of the 20 ms advanced, yet comes last;
// the message posted last comes first.
TEST_F(WinTest, RetrievalOrderIsPostedInputQuitPaintTimer) {
  SetTimer(main, 5, 10, nullptr);
  host::win::headless::advance_ms(20);
  InvalidateRect(main, nullptr, FALSE);
  PostQuitMessage(3);
  push_event(key(event_t::key_down, 'A', 0x1E));
  PostMessageA(main, WM_USER + 1, 1, 2);

  std::vector<UINT> order;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
    }
    if (m.message == WM_TIMER) break;  // reported again one interval later
    DispatchMessageA(&m);              // the default procedure validates the paint
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));
}

TEST_F(WinTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  PostMessageA(main, WM_USER + 1, 0, 0);
  PostMessageA(other, WM_USER + 2, 0, 0);
  MSG m;
  // PM_NOREMOVE leaves the message queued, so the next peek can find the same one.
  ASSERT_TRUE(PeekMessageA(&m, other, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 2);
  // Equal bounds select a single message number. The null window accepts messages for either
  // window, and the older message for main is passed over but stays queued.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
  EXPECT_FALSE(PeekMessageA(&m, other, 0, 0, PM_REMOVE));
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WinTest, PostFromAnotherThreadWakesABlockedGetAndOwnsItsPayload) {
  // The get below has to block in real time until the other thread posts; nobody would move a
  // manual clock meanwhile.
  host::win::headless::set_manual_clock(false);
  struct request_t {
    std::string text;
  };
  // Watches the payload's lifetime without prolonging it.
  std::weak_ptr<request_t> watch;
  std::thread poster([&] {
    EXPECT_TRUE(host::win::headless::wait_for_waiter(10000)) << "the main thread blocks in GetMessageA";
    auto request = std::make_shared<request_t>(request_t{"hello"});
    // Taken before the post, because the move leaves request empty.
    watch = request;
    PostMessagePayload(main, WM_USER + 17, 0, std::move(request));
  });
  {
    MSG m;
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    poster.join();
    EXPECT_EQ(m.message, WM_USER + 17);
    ASSERT_NE(m.lParam, 0);
    EXPECT_EQ(reinterpret_cast<request_t*>(m.lParam)->text, "hello");
    // The payload lives as long as the retrieved MSG. Here m is still in scope, so the pointer in
    // lParam is valid; once the block has ended, the weak pointer has expired.
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());

  // An undelivered message frees its payload with its window.
  auto lost = std::make_shared<request_t>();
  watch = lost;
  PostMessagePayload(other, WM_USER + 17, 0, std::move(lost));
  DestroyWindow(other);
  EXPECT_TRUE(watch.expired());
}

// The handler calls itself through SendMessageA with wparam counting down from 4 to 0. Each level
// adds 1 to the result of the one below, so the outermost call returns 5 and the depth reaches 5,
// which works only if each send returns after its handler has run.
TEST_F(WinTest, SendMessageIsSynchronousAndReentrant) {
  int depth = 0, max_depth = 0;
  handler() = [&](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_USER + 1) return DefWindowProcA(hwnd, msg, wp, lp);
    ++depth;
    max_depth = std::max(max_depth, depth);
    LRESULT r = wp == 0 ? 1 : 1 + SendMessageA(hwnd, WM_USER + 1, wp - 1, 0);
    --depth;
    return r;
  };
  EXPECT_EQ(SendMessageA(main, WM_USER + 1, 4, 0), 5);
  EXPECT_EQ(max_depth, 5);

  // Starts at -1 so that the 0 checked below must come from the call. Had the handler run for the
  // other thread, wparam 0 would have given 1.
  std::atomic<LRESULT> off_thread{-1};
  std::thread([&] { off_thread = SendMessageA(main, WM_USER + 1, 0, 0); }).join();
  EXPECT_EQ(off_thread.load(), 0);
  EXPECT_EQ(max_depth, 5);
}

TEST_F(WinTest, ARangeOfKeyboardMessagesCanBeRemoved) {
  push_event(key(event_t::key_down, 'Z', 0x2C));
  auto text = ev(event_t::text_input);
  text.text = "z";
  push_event(text);
  auto move = ev(event_t::mouse_move);
  move.x = 5;
  push_event(move);
  push_event(key(event_t::key_up, 'Z', 0x2C));
  PostMessageA(main, WM_USER + 3, 0, 0);

  MSG m;
  // The range takes in key presses, key releases and characters, so the three keyboard events are
  // thrown away. The mouse move queued between them stays, and so does the posted message, which
  // the later drain retrieves first.
  while (PeekMessageA(&m, main, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  std::vector<UINT> rest;
  for (auto& s : drain()) rest.push_back(s.message);
  EXPECT_EQ(rest, (std::vector<UINT>{WM_USER + 3, WM_MOUSEMOVE}));
}

// Adds an accelerator table and a message loop that offers it each message before dispatch. What
// loop() returns therefore holds both the commands made from matched keys and the messages that
// matched nothing.
class AcceleratorTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // The modifier flags are part of the match: 'I' needs Shift and F4 needs Alt.
    const ACCEL entries[] = {{FVIRTKEY | FALT, VK_F4, 41003},
                             {FVIRTKEY, VK_F6, 41020},
                             {FVIRTKEY | FSHIFT, 'I', 41016},
                             {FVIRTKEY, VK_RETURN, 41099}};
    table = CreateAcceleratorTableA(entries, 4);
  }
  void TearDown() override {
    DestroyAcceleratorTable(table);
    WinTest::TearDown();
  }
  // The program's message loop over what is waiting now.
  std::vector<seen_t> loop() {
    seen().clear();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A matched message has already been turned into a WM_COMMAND for the window, so it must not
      // be dispatched as a key press as well.
      if (!TranslateAcceleratorA(m.hwnd, table, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    return std::exchange(seen(), {});
  }
  // Text is an event of its own, separate from the key press, so a test can queue it right behind
  // the press or only after the press has been handled.
  void type(const char* utf8) {
    auto e = ev(event_t::text_input);
    e.text = utf8;
    push_event(e);
  }
  HACCEL table = nullptr;
};

TEST_F(AcceleratorTest, AMatchedKeyBecomesACommandAndItsTextIsSwallowed) {
  push_event(key(event_t::key_down, VK_SHIFT, 0x2A));
  push_event(key(event_t::key_down, 'I', 0x17));
  type("I");
  auto got = loop();
  ASSERT_EQ(got.size(), 2u);  // Shift down, the command
  // The high word 1 in wparam marks a command that came from an accelerator; a menu would give 0.
  // The text "I" left no WM_CHAR.
  EXPECT_EQ(got[1], (seen_t{main, WM_COMMAND, MAKEWPARAM(41016, 1), 0}));

  // The same key without Shift is plain text.
  push_event(key(event_t::key_up, VK_SHIFT, 0x2A));
  push_event(key(event_t::key_down, 'I', 0x17));
  type("i");
  got = loop();
  // Shift up, the key press, the character.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
  EXPECT_EQ(got[2], (seen_t{main, WM_CHAR, 'i', 1}));

  // Text that arrives after its key press was translated is dropped too.
  push_event(key(event_t::key_down, VK_F6, 0x40));
  EXPECT_EQ(loop(), (std::vector<seen_t>{{main, WM_COMMAND, MAKEWPARAM(41020, 1), 0}}));
  // The press was handled in an earlier loop() call, so the layer must remember across calls that
  // its text is to be dropped.
  type("x");
  EXPECT_TRUE(loop().empty());

  // Enter's control character goes with its key press.
  push_event(key(event_t::key_down, VK_RETURN, 0x1C));
  EXPECT_EQ(loop(), (std::vector<seen_t>{{main, WM_COMMAND, MAKEWPARAM(41099, 1), 0}}));
}

TEST_F(AcceleratorTest, AltF4IsASystemKeyThatMatchesWithAlt) {
  push_event(key(event_t::key_down, VK_MENU, 0x38));
  push_event(key(event_t::key_down, VK_F4, 0x3E));
  auto got = loop();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[1], (seen_t{main, WM_COMMAND, MAKEWPARAM(41003, 1), 0}));
  // Without Alt, F4 matches nothing.
  push_event(key(event_t::key_up, VK_MENU, 0x38));
  push_event(key(event_t::key_down, VK_F4, 0x3E));
  got = loop();
  // Alt's release is still a system key message, but F4 after it is an ordinary one.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SYSKEYUP);
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
}

// The low word is the repeat count, the scan code starts at bit 16, and bits 24, 29, 30 and 31
// stand for extended, Alt held, previously down and released. Releasing 'A' under Alt gives
// 0xE01E0001: bits 31, 30 and 29 make 0xE0000000, scan 0x1E adds 0x001E0000, and the count adds 1.
TEST_F(WinTest, KeyMessagesPackRepeatScanAndTransitionBits) {
  struct row_t {
    event_t::kind_t kind;
    int vk;
    int scan;
    bool extended;
    bool repeat;
    UINT message;
    // Rows with bit 31 set are cast from an unsigned constant, so a 64-bit LPARAM holds them
    // zero-extended, as a positive number.
    LPARAM lparam;
  };
  // The rows share key state and must stay in this order. The Alt press leaves Alt held, which
  // turns the next two 'A' rows into system keys with bit 29 set, and the last row lets it go. F10
  // is a system key even without Alt, so its bit 29 stays clear.
  const row_t rows[] = {
      {event_t::key_down, 'A', 0x1E, false, false, WM_KEYDOWN, 0x001E0001},
      {event_t::key_down, 'A', 0x1E, false, true, WM_KEYDOWN, 0x401E0001},
      {event_t::key_up, 'A', 0x1E, false, false, WM_KEYUP, static_cast<LPARAM>(0xC01E0001u)},
      {event_t::key_down, VK_LEFT, 0x4B, true, false, WM_KEYDOWN, 0x014B0001},
      {event_t::key_up, VK_LEFT, 0x4B, true, false, WM_KEYUP, static_cast<LPARAM>(0xC14B0001u)},
      {event_t::key_down, VK_F10, 0x44, false, false, WM_SYSKEYDOWN, 0x00440001},
      {event_t::key_up, VK_F10, 0x44, false, false, WM_SYSKEYUP, static_cast<LPARAM>(0xC0440001u)},
      {event_t::key_down, VK_MENU, 0x38, false, false, WM_SYSKEYDOWN, 0x20380001},
      {event_t::key_down, 'A', 0x1E, false, false, WM_SYSKEYDOWN, 0x201E0001},
      {event_t::key_up, 'A', 0x1E, false, false, WM_SYSKEYUP, static_cast<LPARAM>(0xE01E0001u)},
      {event_t::key_up, VK_MENU, 0x38, false, false, WM_SYSKEYUP, static_cast<LPARAM>(0xE0380001u)},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(testing::Message() << "vk " << r.vk << " kind " << r.kind);
    auto e = key(r.kind, r.vk, r.scan);
    e.extended = r.extended;
    e.repeat = r.repeat;
    push_event(e);
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (seen_t{main, r.message, static_cast<WPARAM>(r.vk), r.lparam}));
  }
  EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
}

// The three UTF-8 bytes of the kana become two Shift-JIS bytes, 0x82 and 0xA0, and each byte is a
// message of its own with the lead byte first. A receiver has to join the pair itself.
TEST_F(WinTest, TextBecomesOneCharacterMessagePerCodePageByte) {
  auto e = ev(event_t::text_input);
  e.text = "A\xE3\x81\x82";  // "A" and HIRAGANA LETTER A
  push_event(e);
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_CHAR, 'A', 1},
                                          {main, WM_CHAR, 0x82, 1},
                                          {main, WM_CHAR, 0xA0, 1}}));
}

TEST_F(WinTest, WindowEventsBecomeSizeActivationPaintAndCloseMessages) {
  // The default procedure destroys the window on WM_CLOSE, so the handler answers that one itself
  // to keep main alive for the later checks.
  handler() = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    return msg == WM_CLOSE ? 0 : DefWindowProcA(h, msg, wp, lp);
  };
  push_event(ev(event_t::minimized));
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_SIZE, SIZE_MINIMIZED, 0}}));
  EXPECT_TRUE(IsIconic(main));
  push_event(ev(event_t::restored));
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 360)}}));
  EXPECT_FALSE(IsIconic(main));

  // Losing focus reports the window before the application; gaining it reports the application
  // first.
  push_event(ev(event_t::focus_lost));
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_ACTIVATE, WA_INACTIVE, 0},
                                          {main, WM_ACTIVATEAPP, FALSE, 0}}));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  push_event(ev(event_t::focus_gained));
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_ACTIVATEAPP, TRUE, 0},
                                          {main, WM_ACTIVATE, WA_ACTIVE, 0}}));
  EXPECT_EQ(GetForegroundWindow(), main);

  auto size = ev(event_t::resized);
  size.width = 800;
  size.height = 450;
  // The paint arrives after the close request although the exposure was pushed before it, because
  // a paint is produced only once no input is waiting.
  push_event(size);
  push_event(ev(event_t::exposed));
  push_event(ev(event_t::close_requested));
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 450)},
                                          {main, WM_CLOSE, 0, 0},
                                          {main, WM_PAINT, 0, 0}}));
  EXPECT_TRUE(IsWindow(main));  // a close request is only a question

  // Hiding the window gives up the foreground and showing it takes the foreground back, without a
  // focus event being pushed.
  ShowWindow(main, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(main));
  drain();
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  ShowWindow(main, SW_SHOWNORMAL);
  drain();
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(host::win::native_window(main), nullptr);  // no system window when headless
  ShowWindow(main, SW_MINIMIZE);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(IsIconic(main));
  RECT rc;
  // Minimizing changes neither the visible flag nor the stored client size, which is still the 800
  // by 450 of the resize.
  ASSERT_TRUE(GetClientRect(main, &rc));
  EXPECT_EQ(rc.right, 800);
  EXPECT_EQ(rc.bottom, 450);
}

TEST_F(WinTest, MouseEventsCarryButtonsDoubleClicksAndWheelSteps) {
  auto move = ev(event_t::mouse_move);
  move.x = 10, move.y = 20;
  push_event(move);
  // A negative y is packed as 16 bits, so -2 becomes 0xFFFE in the high word and has to be read
  // back as signed.
  move.x = 11, move.y = -2;
  push_event(move);  // coalesced with the first
  auto down = ev(event_t::mouse_down);
  down.x = 11, down.y = 21;
  push_event(down);
  auto up = ev(event_t::mouse_up);
  push_event(up);
  // The click count alone turns the second press into WM_LBUTTONDBLCLK. That press is never
  // released, so the X button and wheel messages below still carry MK_LBUTTON.
  down.clicks = 2;
  push_event(down);
  auto xdown = ev(event_t::mouse_down);
  xdown.button = event_t::x2;
  push_event(xdown);
  auto wheel = ev(event_t::mouse_wheel);
  // Two wheel steps of 120 toward the user. As a WORD, -240 is 0xFF10 in the high half of wparam.
  wheel.wheel = -240;
  wheel.x = 300, wheel.y = 400;
  push_event(wheel);
  const WPARAM both = MK_LBUTTON | MK_XBUTTON2;
  EXPECT_EQ(drain(),
            (std::vector<seen_t>{
                {main, WM_MOUSEMOVE, 0, MAKELPARAM(11, -2)},
                {main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, 21)},
                {main, WM_LBUTTONUP, 0, 0},
                {main, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(11, 21)},
                {main, WM_XBUTTONDOWN, MAKEWPARAM(both, XBUTTON2), 0},
                {main, WM_MOUSEWHEEL, MAKEWPARAM(both, static_cast<WORD>(-240)), MAKELPARAM(300, 400)},
            }));
}

// A click on a menu or a dialog drawn over the game (the press taken, the
// release after the menu has closed) reaches neither the window nor the
// button state the game polls; a click on the game itself still does.
bool g_pointer_over_menu = false;

TEST_F(WinTest, PressesTheMenusTakeNeverReachTheGame) {
  host::win::set_pointer_taken([] { return g_pointer_over_menu; });
  auto down = ev(event_t::mouse_down);
  auto up = ev(event_t::mouse_up);
  auto wheel = ev(event_t::mouse_wheel);
  wheel.wheel = 120;
  g_pointer_over_menu = true;
  push_event(down);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  push_event(wheel);
  EXPECT_TRUE(drain().empty());
  g_pointer_over_menu = false;  // the item chosen, the menu closed
  // The release is judged by its press, not by where the pointer is now: the flag is already
  // false, yet nothing arrives.
  push_event(up);
  EXPECT_TRUE(drain().empty()) << "the release belongs to the taken press";
  push_event(down);
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_LBUTTONDOWN, MK_LBUTTON, 0}}));
  EXPECT_NE(GetAsyncKeyState(VK_LBUTTON), 0);
  // The reverse case. The game received the press, so it must receive the release too, or it would
  // go on seeing the button as held.
  g_pointer_over_menu = true;  // a menu opened while the game's button is held
  push_event(up);
  EXPECT_EQ(drain(), (std::vector<seen_t>{{main, WM_LBUTTONUP, 0, 0}}));
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  // Takes out the callback and resets the flag, which is a global and would keep its value into
  // later tests.
  host::win::set_pointer_taken(nullptr);
  g_pointer_over_menu = false;
}

// The scheme is matched without regard to case, but the form counts too: https needs its two
// slashes, mailto needs an address, and a line break rejects the whole string.
TEST_F(WinTest, OnlyWebAndMailAddressesAreOpened) {
  struct row_t {
    const char* url;
    bool opens;
  };
  const row_t rows[] = {
      {"https://example.org/page?a=1", true}, {"HTTP://example.org", true},
      {"mailto:support@example.org", true},   {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},          {"/usr/bin/xterm", false},
      {"https:example.org", false},            {"https://example.org/\nrm", false},
      {"mailto:", false},                      {"", false},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.url);
    // Empties the log so that the size checked below counts this row's open_url call alone.
    host::win::headless::clear_opened_urls();
    EXPECT_EQ(host::win::open_url(r.url), r.opens);
    EXPECT_EQ(host::win::headless::opened_urls().size(), r.opens ? 1u : 0u);
    const INT_PTR shell = reinterpret_cast<INT_PTR>(
        ShellExecuteA(main, nullptr, r.url, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success as a value above 32.
    EXPECT_EQ(shell > 32, r.opens);
  }
}

TEST_F(WinTest, AnyRectangleFindsAMonitor) {
  // The extremes are chosen to strain the arithmetic: with a 32-bit LONG, hi - lo is 4294967295,
  // which does not fit in a LONG. The first case also has its right edge left of its left edge.
  constexpr LONG lo = std::numeric_limits<LONG>::min(), hi = std::numeric_limits<LONG>::max();
  const struct {
    const char* name;
    RECT rect;
  } cases[] = {
      {"reversed extremes", {hi, hi, lo, lo}},
      {"the whole plane", {lo, lo, hi, hi}},
      {"far right", {hi, 0, hi, 10}},
      {"far up left", {lo, lo, lo, lo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(MonitorFromRect(&c.rect, MONITOR_DEFAULTTONEAREST), nullptr);
    EXPECT_NE(MonitorFromRect(&c.rect, MONITOR_DEFAULTTOPRIMARY), nullptr);
  }
}

TEST_F(WinTest, DestroyingAWindowSendsDestroyAndForgetsItsMessagesAndTimers) {
  std::vector<UINT> got;
  handler() = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    // Collected here because recording_proc leaves the destroy messages out of seen().
    if (h == other) got.push_back(msg);
    return DefWindowProcA(h, msg, wp, lp);
  };
  SetTimer(other, 1, 5, nullptr);
  PostMessageA(other, WM_USER, 0, 0);
  EXPECT_TRUE(DestroyWindow(other));
  EXPECT_FALSE(IsWindow(other));
  EXPECT_FALSE(PostMessageA(other, WM_USER, 0, 0));
  // Ten intervals of the 5 ms timer. Neither WM_TIMER nor the WM_USER posted before the
  // destruction may show up in got.
  host::win::headless::advance_ms(50);
  drain();
  EXPECT_EQ(got, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  // The class name is found in a different letter case, and main has survived the loss of the
  // other window.
  EXPECT_EQ(FindWindowA("WIN_TEST", "main"), main);
}

}  // namespace
}  // namespace win_test
