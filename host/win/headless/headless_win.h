// The headless back end of the message layer: no operating-system window; its
// event queue is fed by the test, its clock can be driven by hand, and opened
// addresses and cursor changes are recorded instead of shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/win/win_backend.h"

namespace host::win::headless {

// These act on the running back end and return false (doing nothing) when it
// is not the headless one.

// Queues an event as if the window system had sent it; wakes a waiting
// GetMessageA. Any thread.
bool push_event(const event_t& event);
// Waits until a thread is blocked in the back end's wait (a GetMessageA
// with nothing to take); false after `timeout_ms`. Any thread.
bool wait_for_waiter(int timeout_ms);
// With the manual clock, time moves only through advance_ms and through
// waits with a time limit (a wait then moves the clock to its end at once),
// so timer tests are exact and instant.
bool set_manual_clock(bool manual);
bool advance_ms(std::uint64_t ms);
// Addresses handed to the opener, oldest first.
std::vector<std::string> opened_urls();
bool clear_opened_urls();
// What the window was asked to show as its cursor, oldest first: "cursor
// IDC_ARROW" (IDC_CROSS, IDC_HAND, none, picture) when the cursor changes,
// "picture 32 x 32, hot spot 3, 4" when the device gives it a picture.
std::vector<std::string> cursor_journal();
bool clear_cursor_journal();
// How the window shows, oldest first, a line each time it changes: "full
// screen" or "window", and "on top" or "not on top" (above every other
// window or among them).
std::vector<std::string> window_journal();
// Whether SetCursorPos may move the pointer (true at start); false stands for
// a window system that forbids it.
bool set_pointer_warp(bool supported);
// Plays a window manager whose frame is `left` and `top` pixels wide on
// those sides: the frame's corner goes where the window is asked to go, and
// the window's place is read back from there.
bool set_window_frame(int left, int top);
// The dots per inch the display reports (96 at start); 0 stands for a
// display that reports none.
bool set_display_dpi(float horizontal, float vertical);

}  // namespace host::win::headless
