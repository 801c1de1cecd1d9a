/*
 * Pairs one font with one window; set begins with release, so the earlier font is gone even when
 * the new one cannot be made.
 */
#include "system/window_font.h"

#include "base/sys_helpers.h"
#include "host/win/win.h"

int window_font_t::set(HWND window, const LOGFONTA& description, int point_size) {
  release();
  if (!window || !IsWindow(window)) return 0;
  LOGFONTA font = description;
  // The fraction is cut: 13 points at a scale of 1.5 give 19.
  font.lfHeight = static_cast<LONG>(static_cast<float>(point_size) * GetWindowDpiScale(window).y);
  font_ = CreateFontIndirectA(&font);
  if (!font_) return 0;
  window_ = window;
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  return 1;
}

void window_font_t::release() {
  if (!font_) return;
  // The window must not keep drawing with a font that is gone.
  if (IsWindow(window_)) SendMessageA(window_, WM_SETFONT, 0, TRUE);
  DeleteFont(font_);
  font_ = nullptr;
  window_ = nullptr;
}
