/*
 * Filters the units that each_acting_unit hands out by a minimum HP of 1. One walk looks for a
 * qualifying companion, the other passes data ids on.
 */
#include "battle/logic/companion_walks.h"

#include <memory>

#include "battle/btSystem.h"
#include "battle/unit/valet_unit.h"

namespace ostrel::battle::logic {

bool qualifying_companion(const unit::unit_t& unit) {
  if (unit.hp() < 1.0) return false;
  const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit);
  return (valet && valet->race_flag) || unit.has_passive(134);
}

bool any_companion_ready(system_t& world) {
  // The callback cannot end the walk; once found is true, the || merely skips the test for later
  // units.
  bool found = false;
  world.each_acting_unit(
      [&found](const std::shared_ptr<unit::unit_t>& u) { found = found || qualifying_companion(*u); }, false);
  return found;
}

void for_each_companion_alive(system_t& world, const std::function<void(std::int32_t data_id)>& function) {
  world.each_acting_unit(
      [&function](const std::shared_ptr<unit::unit_t>& u) {
        if (u->hp() >= 1.0) function(u->data_id());
      },
      false);
}

}  // namespace ostrel::battle::logic
