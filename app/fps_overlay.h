// The diagnostic overlay in the top-left corner of the game area: frame rate,
// screen size and mode, display formats and the cursor position.
#pragma once

#include <string>

#include "host/gpu/d3d9_types.h"

// The overlay switch, off at start; the window command for Shift+I flips it.
extern int g_FpsOverlay;

// Draws the overlay while the switch is on (the frame calls it after the
// per-frame callbacks). Skipped silently when its font cannot be made.
void DrawFpsOverlay();

// The values the overlay shows.
struct fps_overlay_values_t {
  unsigned frames = 0;   // frame count of the last measuring window
  double seconds = 0;    // its length
  bool recording = false;  // Scroll Lock toggled on
  int width = 0, height = 0;  // the game's screen size
  bool full_screen = false;
  UINT refresh_rate = 0;
  D3DFORMAT display_format = D3DFMT_UNKNOWN;
  D3DFORMAT depth_format = D3DFMT_UNKNOWN;
  long cursor_x = 0, cursor_y = 0;
};
// The overlay's four lines, CR LF between them.
std::string FpsOverlayText(const fps_overlay_values_t& values);
