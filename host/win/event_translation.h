// The mapping of back-end events to Win32 messages, the same for every back
// end: the window and input state it reads and changes, and the input
// messages it queues.
#pragma once

#include <deque>

#include "host/base/win_types.h"
#include "host/win/win_backend.h"
#include "host/win/win_types.h"

namespace host::win {

// The game window as its events leave it.
struct window_state_t {
  UINT class_style = 0;
  bool visible = false;
  bool iconic = false;
  bool paint_pending = false;
  int width = 0;
  int height = 0;
};

// What key and mouse messages are made from.
struct input_state_t {
  bool active = false;         // the game window has the focus
  bool keys[256] = {};         // by virtual key, mouse buttons included
  DWORD press = 0;             // the number of the latest key press (0: none yet)
  DWORD swallowed_press = 0;   // a press whose characters an accelerator took
  bool raw_mouse = false;      // WM_INPUT is queued for mouse events
  int mouse_x = 0;             // the last client position the events reported
  int mouse_y = 0;
};

// Turns one event of the game window hwnd into window and input state and
// appends its messages to the queue, stamped with time. A mouse move
// replaces a move of the same window still waiting at the end of the queue,
// as on Windows.
void translate_event(const event_t& e, HWND hwnd, DWORD time, window_state_t& window, input_state_t& input,
                     std::deque<MSG>& queue);

}  // namespace host::win
