// A unit's figure outside the battle screen (the camp's unit views): the
// unit's sprite file playing its standing loop in screen space, bobbing when
// its actor row says the unit floats. No definitions, motions or shadow.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu/x/d3dx_math.h"

namespace ostrel::core {
class core_t;
}
namespace gameid {
enum RACE_ID : std::int32_t;
}

namespace ostrel::Interface {

// What the caller holds of a figure: it fades it. Dropping the last
// reference takes the figure off the screen.
class puppet_t {
 public:
  virtual ~puppet_t() = default;
  // The opacity 0..1, rounded to the nearest byte.
  virtual void set_alpha(double alpha) = 0;
  virtual void draw() = 0;
};

// The figure of the race's actor row drawn at `position` (design pixels,
// moved by the row's camp offsets times the scale) in the core's draw
// container at `priority`; null for a race without a row or whose row is no
// sprite. A missing sprite file gives a figure that draws nothing.
std::shared_ptr<puppet_t> load_puppet(core::core_t& core, gameid::RACE_ID race, const D3DXVECTOR2& position,
                                      float scale, std::int32_t priority, double alpha);

}  // namespace ostrel::Interface
