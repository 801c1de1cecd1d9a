// The heads-up display's own state as the rest of the screen asks for it:
// the light that model figures draw under, and the companion panels a unit
// leaves when its actor goes. The displayed numbers follow their targets
// through follow_value_t.
#pragma once

#include <cstdint>
#include <limits>

namespace ostrel::Interface {

// The light figures are drawn under: whether one is switched on, the
// device's light index and the ambient colour to use meanwhile.
struct light_query_t {
  bool active = false;
  std::int32_t light_index = -1;
  std::uint32_t ambient = 0;
};

class cockpit_t {
 public:
  // No light is switched on until the cockpit keeps one.
  light_query_t light_query() const { return {}; }
  // The companion panel of the unit goes with its actor (there are no
  // panels yet, so nothing changes).
  void remove_valet(std::uint32_t serial);
};

// A displayed number that moves toward its target a little every step.
class follow_value_t {
 public:
  // Stores the target. A value never set jumps to it (true when the shown
  // integer changed); `immediate` makes the next step arrive (true);
  // otherwise the value starts moving (false).
  bool set(std::int32_t target, bool immediate);
  // Moves toward the target; true when the shown integer changed.
  bool step(double dt);

  std::int32_t target = static_cast<std::int32_t>(0x80000000u);
  double current = std::numeric_limits<double>::quiet_NaN();
  bool moving = false;
};

}  // namespace ostrel::Interface
