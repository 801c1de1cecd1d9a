// A window and the font it was given: the holder makes the font from a
// logical font scaled to the window's display, hands it over with
// WM_SETFONT, and takes it back and deletes it before giving another or
// when it goes. The fake editor's text, the loading dialog and the
// preference pages each keep one.
#pragma once

#include "host/ui/ui.h"

class window_font_t {
 public:
  window_font_t() = default;
  ~window_font_t() { release(); }
  window_font_t(const window_font_t&) = delete;
  window_font_t& operator=(const window_font_t&) = delete;

  // Releases the font given before, then, when `window` is a window, gives
  // it `description` at `point_size` times the display's vertical scale.
  // 1 when the window has its new font, 0 otherwise.
  int set(HWND window, const LOGFONTA& description, int point_size);
  // The font given before goes back (to a window still alive) and is deleted.
  void release();

  HFONT font() const { return font_; }

 private:
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
};
