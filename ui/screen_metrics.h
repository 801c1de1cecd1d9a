// Screen figures the menus and balloons read; start-up sets them once the
// back buffer's size is known.
#pragma once

#include "host/base/win_types.h"

namespace ui {

struct screen_metrics_t {
  RECT screen_rect{0, 0, 1280, 720};  // the visible screen area
  double screen_scale = 1.0;          // min(width / 1280, height / 720)
  int default_text_height = 25;       // the text height of tooltip balloons
};

screen_metrics_t& ScreenMetrics();

}  // namespace ui
