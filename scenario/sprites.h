// The scenario's sprite layer as the frame drives it before the layer
// exists: the screen-space sprites' animation step and their draw pass, one
// class whose bodies are neutral (no sprite steps or draws), reached through
// sprites(). The sprite layer derives it when it lands; no caller changes.
#pragma once

#include "base/installed.h"

namespace Script {

class sprites_t {
 public:
  virtual ~sprites_t() = default;

  // Advances every sprite that is not a scene-space sprite by dt and clears
  // its drawn-in-this-frame mark; once per frame, before the planes.
  virtual void StepAll(double dt) { (void)dt; }
  // Draws every visible screen-space sprite with an image that has not been
  // drawn yet this frame, and marks it drawn; after the planes.
  virtual void DrawAll() {}
};

inline ostrel::installed_t<sprites_t>& sprites_slot() {
  static ostrel::installed_t<sprites_t> slot;
  return slot;
}
// The installed sprite layer, or the neutral one.
inline sprites_t& sprites() { return sprites_slot().get(); }

}  // namespace Script
