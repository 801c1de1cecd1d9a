/*
 * Tests the SDL side of the window layer at two levels. The first tests call sdl_translate_event
 * and the size functions directly with hand-filled SDL events, so they need no window. The last
 * two install the SDL backend, create a real game window, push events into SDL's own queue and
 * watch what reaches the window procedure. Those two skip themselves when no SDL video is
 * available, and they shut the layer down before and after, because the backend is shared by the
 * whole process.
 */
#include "host/win/sdl/sdl_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "host/win/win.h"

namespace {

using host::win::event_t;
using host::win::sdl::sdl_translate_event;

// The default id 7 matches the window that the table test translates for; another id makes the
// event belong to a different window.
SDL_Event window_event(Uint8 which, Uint32 id = 7, Sint32 d1 = 0, Sint32 d2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = which;
  e.window.data1 = d1;
  e.window.data2 = d2;
  return e;
}

TEST(SdlWin, WindowEventsMapToLayerEvents) {
  const std::pair<Uint8, event_t::kind_t> rows[] = {
      {SDL_WINDOWEVENT_SHOWN, event_t::shown},
      {SDL_WINDOWEVENT_HIDDEN, event_t::hidden},
      {SDL_WINDOWEVENT_MINIMIZED, event_t::minimized},
      {SDL_WINDOWEVENT_RESTORED, event_t::restored},
      {SDL_WINDOWEVENT_MAXIMIZED, event_t::maximized},
      {SDL_WINDOWEVENT_FOCUS_GAINED, event_t::focus_gained},
      {SDL_WINDOWEVENT_FOCUS_LOST, event_t::focus_lost},
      {SDL_WINDOWEVENT_EXPOSED, event_t::exposed},
      {SDL_WINDOWEVENT_CLOSE, event_t::close_requested},
  };
  for (const auto& [which, kind] : rows) {
    SCOPED_TRACE(static_cast<int>(which));
    event_t out;
    ASSERT_TRUE(sdl_translate_event(window_event(which), 7, out));
    EXPECT_EQ(out.kind, kind);
    EXPECT_FALSE(sdl_translate_event(window_event(which, 8), 7, out));  // another window
  }
  event_t out;
  // For this event data1 and data2 are the new width and height.
  ASSERT_TRUE(sdl_translate_event(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 7, 800, 450), 7, out));
  EXPECT_EQ(out.kind, event_t::resized);
  EXPECT_EQ(out.width, 800);
  EXPECT_EQ(out.height, 450);
  // Quitting is never SDL's decision: only the close request reaches the game.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(sdl_translate_event(quit, 7, out));
}

TEST(SdlWin, KeysMapToVirtualKeysAndScanCodes) {
  struct row_t {
    SDL_Scancode code;
    int vk;
    int scan;
    bool extended;
  };
  // Several rows differ only by details that are easy to lose. Keypad Enter shares VK_RETURN and
  // scan code 0x1C with the main Return key, so the extended flag is what tells them apart. Right
  // Shift gives the plain VK_SHIFT and is known by scan code 0x36, without the flag, while right
  // Ctrl does carry it.
  const row_t rows[] = {
      {SDL_SCANCODE_A, 'A', 0x1E, false},       {SDL_SCANCODE_Z, 'Z', 0x2C, false},
      {SDL_SCANCODE_0, '0', 0x0B, false},       {SDL_SCANCODE_1, '1', 0x02, false},
      {SDL_SCANCODE_F1, VK_F1, 0x3B, false},    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
      {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
      {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
      {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
      {SDL_SCANCODE_UP, VK_UP, 0x48, true},     {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
      {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
      {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
      {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(SDL_GetScancodeName(r.code));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = 3;
    e.key.keysym.scancode = r.code;
    // SDL marks an auto-repeated press this way; it must arrive as the event's repeat flag.
    e.key.repeat = 1;
    event_t out;
    ASSERT_TRUE(sdl_translate_event(e, 3, out));
    EXPECT_EQ(out.kind, event_t::key_down);
    EXPECT_EQ(out.vk, r.vk);
    EXPECT_EQ(out.scan, r.scan);
    EXPECT_EQ(out.extended, r.extended);
    EXPECT_TRUE(out.repeat);
    // Only the type changes, so the release goes through with the same scan code and window.
    e.type = SDL_KEYUP;
    ASSERT_TRUE(sdl_translate_event(e, 3, out));
    EXPECT_EQ(out.kind, event_t::key_up);
  }
}

TEST(SdlWin, MouseAndTextMapWithClicksAndWheelSteps) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = 1;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.clicks = 2;
  e.button.x = 12;
  e.button.y = 34;
  event_t out;
  ASSERT_TRUE(sdl_translate_event(e, 1, out));
  EXPECT_EQ(out.kind, event_t::mouse_down);
  EXPECT_EQ(out.button, event_t::right);
  EXPECT_EQ(out.clicks, 2);
  EXPECT_EQ(out.x, 12);

  // SDL_Event is a union, so it is cleared before each new kind; otherwise bytes of the button
  // event would be read as wheel fields.
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = 1;
  e.wheel.y = -1;
  // Both the whole and the precise step are set, so the result does not hinge on which of them is
  // read. One step down gives -1 x 120 = -120.
  e.wheel.preciseY = -1.0f;
  ASSERT_TRUE(sdl_translate_event(e, 1, out));
  EXPECT_EQ(out.wheel, -120);
  // A flipped wheel reports the opposite sign, so the same -1 now has to come out as 120.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  ASSERT_TRUE(sdl_translate_event(e, 1, out));
  EXPECT_EQ(out.wheel, 120);
  e.wheel.y = 0;
  e.wheel.preciseY = 0.0f;
  // A wheel event without movement is not passed on.
  EXPECT_FALSE(sdl_translate_event(e, 1, out));

  e = SDL_Event{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = 1;
  // One character in three UTF-8 bytes, which fit SDL's fixed text array with their terminator.
  // The text must come through unchanged; this step does no conversion to CP932.
  std::strcpy(e.text.text, "\xE3\x81\x82");
  ASSERT_TRUE(sdl_translate_event(e, 1, out));
  EXPECT_EQ(out.kind, event_t::text_input);
  EXPECT_EQ(out.text, "\xE3\x81\x82");
}

// A window larger than the display's work area is shown smaller with its
// aspect kept; positions on it map back to the game's units.
TEST(SdlWin, AClientAreaTooLargeForTheDisplayShrinksWithItsAspect) {
  struct row_t {
    int width, height, work_width, work_height, shown_width, shown_height;
  };
  // The smaller of the two scales wins. For 1280 x 720 on 800 x 570 they are 800/1280 = 0.625 and
  // 570/720 = 0.79, so the height becomes 720 x 0.625 = 450. On 640 x 300 the height is tighter:
  // 1280 x 300/720 = 533.3, shown as 533. A window that fits is not enlarged.
  const row_t rows[] = {
      {1280, 720, 1920, 1050, 1280, 720},  // fits: its own size
      {1280, 720, 1280, 720, 1280, 720},   // exactly
      {1280, 720, 800, 570, 800, 450},     // 800 x 600 less a panel: width decides
      {1280, 720, 640, 300, 533, 300},     // a short screen: height decides
      {1280, 720, 0, 0, 1280, 720},        // no work area known: left alone
      {0, -5, 100, 100, 1, 1},             // never below one pixel
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.width << "x" << r.height << " on " << r.work_width << "x" << r.work_height);
    const host::win::sdl::client_fit_t fit =
        host::win::sdl::fit_client_area(r.width, r.height, r.work_width, r.work_height);
    EXPECT_EQ(fit.width, r.shown_width);
    EXPECT_EQ(fit.height, r.shown_height);
  }
  using host::win::sdl::to_game_units;
  using host::win::sdl::to_shown_units;
  // The arguments are the position, the shown length and the game's length: 400 x 1280/800 = 640.
  EXPECT_EQ(to_game_units(400, 800, 1280), 640);
  EXPECT_EQ(to_game_units(799, 800, 1280), 1278);
  // -3 x 1.6 = -4.8 must give -5; cutting toward zero would give -4.
  EXPECT_EQ(to_game_units(-3, 800, 1280), -5);  // a drag outside the window keeps its side
  EXPECT_EQ(to_game_units(17, 1280, 1280), 17);
  EXPECT_EQ(to_shown_units(640, 800, 1280), 400);
  // The last game unit, 1279 x 0.625 = 799.4, lands on the last shown pixel and not past it.
  EXPECT_EQ(to_shown_units(1279, 800, 1280), 799);
}

// The whole path on SDL's off-screen driver: a pushed SDL event comes out of
// the queue as a Win32 message for the game window, and a post from another
// thread ends a blocked wait.
std::vector<UINT> g_got;
// DefWindowProcA would destroy the window on WM_CLOSE, so the message is answered here and the
// window is still there for the check at the end. The record is a global because a window
// procedure is a plain function without captures.
LRESULT sdl_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  g_got.push_back(msg);
  return msg == WM_CLOSE ? 0 : DefWindowProcA(h, msg, wp, lp);
}

TEST(SdlWin, PushedSdlEventsReachTheWindowProcedure) {
  host::win::shutdown();
  // Null means that SDL could not provide video here, which skips the test instead of failing it.
  auto backend = host::win::create_sdl_backend();
  if (!backend) GTEST_SKIP() << "SDL video is not available";
  ASSERT_TRUE(host::win::install_backend(std::move(backend)));
  WNDCLASSA wc{};
  wc.lpfnWndProc = &sdl_proc;
  wc.lpszClassName = "sdl_test";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "sdl_test", "t", WS_CAPTION, 0, 0, 320, 200, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(host::win::sdl::sdl_main_window(), nullptr);
  EXPECT_EQ(host::win::native_window(hwnd), host::win::sdl::sdl_main_window());
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  // Creating the window sends messages of its own. They are dispatched first and then forgotten,
  // so that only the two test messages are counted.
  g_got.clear();

  // The event must name the id of the live window, since events for other windows are dropped.
  SDL_Event e = window_event(SDL_WINDOWEVENT_CLOSE, SDL_GetWindowID(host::win::sdl::sdl_main_window()));
  SDL_PushEvent(&e);
  std::thread poster([hwnd] { PostMessageA(hwnd, WM_USER + 5, 0, 0); });
  // Exactly two messages are expected, and asking for a third would block with nothing left to end
  // the wait.
  for (int i = 0; i < 2 && GetMessageA(&m, nullptr, 0, 0) > 0; ++i) DispatchMessageA(&m);
  poster.join();
  // The posting thread may run before or after the close event is fetched. Sorting removes that
  // order; WM_CLOSE has the lower number.
  std::sort(g_got.begin(), g_got.end());
  EXPECT_EQ(g_got, (std::vector<UINT>{WM_CLOSE, WM_USER + 5}));
  EXPECT_TRUE(IsWindow(hwnd));
  host::win::shutdown();
}

// On the off-screen driver's display: a game window twice the work area's
// size is shown inside it, and a pointer over the shown window arrives in
// the game's units.
std::vector<std::pair<UINT, LPARAM>> g_mouse;
// Records just the two messages the test may look at and handles everything as usual.
LRESULT mouse_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN) g_mouse.emplace_back(msg, lp);
  return DefWindowProcA(h, msg, wp, lp);
}

TEST(SdlWin, APointerOverAShrunkWindowArrivesInTheGamesUnits) {
  host::win::shutdown();
  auto backend = host::win::create_sdl_backend();
  if (!backend) GTEST_SKIP() << "SDL video is not available";
  ASSERT_TRUE(host::win::install_backend(std::move(backend)));
  SDL_Rect work{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &work), 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = &mouse_proc;
  wc.lpszClassName = "sdl_fit_test";
  RegisterClassA(&wc);
  // Twice as wide as the work area, so shrinking is certain. On a work area of 1024 x 768 the game
  // would ask for 2048 x 1024 and be shown at 1024 x 512.
  const int width = 2 * work.w, height = work.w;  // 2:1
  HWND hwnd = CreateWindowExA(0, "sdl_fit_test", "t", WS_CAPTION, 0, 0, width, height, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  SDL_Window* shown = host::win::sdl::sdl_main_window();
  int w = 0, h = 0;
  SDL_GetWindowSize(shown, &w, &h);
  EXPECT_LE(w, work.w);
  EXPECT_LE(h, work.h);
  // Shown sizes are whole pixels, so the ratio can be slightly off 2.
  EXPECT_NEAR(static_cast<double>(w) / h, 2.0, 0.02);
  RECT client{};
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, width);  // the game keeps its own size
  EXPECT_EQ(client.bottom, height);

  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  g_mouse.clear();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(shown);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  // Different fractions across and down, so swapped axes would not go unnoticed.
  e.button.x = w / 2;
  e.button.y = h / 4;
  SDL_PushEvent(&e);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_FALSE(g_mouse.empty());
  // The press is the last message recorded; a move may come before it.
  EXPECT_EQ(g_mouse.back().first, static_cast<UINT>(WM_LBUTTONDOWN));
  // One shown pixel covers at least two game units, so halving and rounding may shift the result a
  // little.
  EXPECT_NEAR(GET_X_LPARAM(g_mouse.back().second), width / 2, 2);
  EXPECT_NEAR(GET_Y_LPARAM(g_mouse.back().second), height / 4, 2);
  host::win::shutdown();
}

}  // namespace
