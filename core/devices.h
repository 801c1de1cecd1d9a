// The main window, the input object and the device of the device record as
// the scene cores (and the layers above them) use them: each call goes
// straight to the object and does nothing, or answers a neutral value, while
// the object does not exist, so a core runs headless. Tests replace the
// objects themselves (the headless window and input back ends, the null GPU
// device), not these calls.
#pragma once

#include <cstdint>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"

namespace ostrel::core {

// ---- Main window ----
// True while the main window is the active window (or there is none yet).
bool main_window_active();
bool is_main_window(HWND hwnd);
// Posts to the main window; nothing without one.
void post_to_main_window(UINT message, WPARAM wparam, LPARAM lparam);
// The mouse in the main window's client pixels (0, 0 without a window);
// false when the position cannot be read.
bool cursor_client_position(int& x, int& y);

// ---- Input object ----
// How many new polls the frame's input record took: a core takes input once
// per new poll.
std::uint32_t poll_serial();
// Moves the input record's clock on; callers add the step before polling.
void advance_input_clock(double dt);
// Polls the devices of `mode` (7: every device) for a pass of the core's own
// and hands the poll to the input record, counted; true when pad button
// index 9 has just gone down. The frame polls the same way itself.
bool poll_input(int mode);
// Refreshes the mouse buttons so that a click from before does not reach a
// new scene; the record takes the poll uncounted.
void poll_mouse_buttons();
// Left or right Ctrl, or pad button index 1 of a pad the pad test accepts.
bool ctrl_or_pad_held();
// The fast-forward binding on top of the action binding stack held: its key
// or that key's left/right twin, or its pad button of a chosen pad; with an
// empty stack the default, ctrl_or_pad_held.
bool fast_forward_held();

// ---- Device ----
// The device viewport and the back-buffer size, in pixels.
struct viewport_t {
  int left = 0;
  int top = 0;
  int right = 1280;
  int bottom = 720;
  int width = 1280;
  int height = 720;
};

// A cleared rectangle (x1, y1, x2, y2) as the device takes it.
using clear_rect_t = D3DRECT;

// The default viewport without a device.
viewport_t viewport();
// Presentation without waiting for the vertical retrace.
bool vsync_off();
void clear(std::uint32_t count, const clear_rect_t* rects, std::uint32_t flags, std::uint32_t color, float z,
           std::uint32_t stencil);
// Also kept as the application object's world transform.
void set_world_transform(const D3DMATRIX& matrix);
// Sampler 0's filters; false (outputs untouched) without a device.
bool get_sampler_filters(std::uint32_t& min_filter, std::uint32_t& mag_filter);
void set_sampler_filters(std::uint32_t min_filter, std::uint32_t mag_filter);

}  // namespace ostrel::core
