/*
 * Lets an actor be built from a unit's recorded place even if the unit has since moved on, and
 * fills show_hp_t from a unit and the figures given with it.
 */
#include "battle/act/orders.h"

#include <exception>

#include "base/log_print.h"
#include "battle/act/run_context.h"
#include "battle/act/suborders.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::act {

void base_add_unit_actor_t::with_unit_placed(const std::function<void(unit::unit_t&)>& add) const {
  const std::shared_ptr<unit::unit_t> unit = place.unit.lock();
  if (!unit) return;
  const stratum::point_t saved{unit->area.x0, unit->area.y0};
  const std::int32_t saved_dir = unit->dir;
  unit->move_to({place.x, place.y});
  unit->dir = place.dir;
  try {
    add(*unit);
  } catch (const std::exception& e) {
    print_log("ostrel::battle::act: adding the actor of unit 0x%08X failed: %s", unit->serial, e.what());
  } catch (...) {
    print_log("ostrel::battle::act: adding the actor of unit 0x%08X failed", unit->serial);
  }
  // Both catch blocks fall through to here, so the unit gets its cell and facing back after a
  // failure too; the caller learns of it only through the log.
  unit->move_to(saved);
  unit->dir = saved_dir;
}

show_hp_t::show_hp_t(const unit::unit_t& unit, double hp, double max_hp, std::int32_t danger, bool immediate)
    : kind_flags(unit.type), serial(unit.serial), hp(hp), max_hp(max_hp), danger(danger), immediate(immediate) {}

}  // namespace ostrel::battle::act
