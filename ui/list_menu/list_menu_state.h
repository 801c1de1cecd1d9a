// The program-wide state of the list menus, shared by the files that make,
// drive and draw them.
#pragma once

#include <list>

#include "host/base/win_types.h"
#include "host/text/font_raster.h"

class CMenu;
struct CBalloon;

namespace ui::list_menu_detail {

// The key of one frame's input, after the keyboard, the pad and the pointer.
enum class menu_key_t { none, up, down, left, right, page_up, page_down, decide, cancel };

struct shared_t {
  std::list<CMenu*> menus;  // oldest first
  CMenu* active = nullptr;
  CBalloon* balloon = nullptr;  // the tooltip of the active menu
  double delay = 0.0;           // milliseconds until the tooltip shows
  double blink = 0.0;           // seconds, the cursor bar's pulse
  int drag = 0;                 // 0 none, 1 up arrow, 2 down arrow, 3 thumb
  int dragOffset = 0;
  menu_key_t lastKey = menu_key_t::none;
  double repeat = 0.0;
  LOGFONTA defaultFont{};
  int textSize = 25;
};

shared_t& Shared();

// The input device's wheel figures: the threshold beyond which the wheel
// steps, the movement of one step and the value the accumulator returns to.
int WheelThreshold();
int WheelStep();
int WheelBase();

}  // namespace ui::list_menu_detail
