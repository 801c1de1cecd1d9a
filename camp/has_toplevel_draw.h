// Drawing over everything else in the frame: while an object of this kind
// lives, the frame calls its draw_toplevel after the scene (a per-frame
// callback of priority 0, placed after every entry of priority 0 or less).
#pragma once

#include "core/noncopyable.h"

namespace ostrel::camp {

class has_toplevel_draw_t : ostrel::noncopyable {
 public:
  has_toplevel_draw_t();
  // The frame's entry for this hook is cleared (and dropped by the frame).
  virtual ~has_toplevel_draw_t();
  virtual void draw_toplevel() = 0;
};

}  // namespace ostrel::camp
