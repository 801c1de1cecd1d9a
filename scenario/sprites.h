// The scenario's sprite layer as the frame drives it: the free-running
// sprites' animation step and their draw pass, reached through sprites() so
// that a test can journal the frame's order with a double of its own.
#pragma once

#include "base/installed.h"

namespace Script {

class sprites_t {
 public:
  virtual ~sprites_t() = default;

  // Advances every sprite that no owner steps by dt (ISprite::StepAll); with
  // dt 0 only clears the drawn marks. Once per frame, before the planes.
  virtual void StepAll(double dt);
  // Draws every sprite marked for automatic drawing that no owner drew this
  // frame (ISprite::DrawAll); after the planes.
  virtual void DrawAll();
};

inline ostrel::installed_t<sprites_t>& sprites_slot() {
  static ostrel::installed_t<sprites_t> slot;
  return slot;
}
// The installed sprite layer, or the program's own.
inline sprites_t& sprites() { return sprites_slot().get(); }

}  // namespace Script
