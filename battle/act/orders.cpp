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
  unit->move_to(saved);
  unit->dir = saved_dir;
}

show_hp_t::show_hp_t(const unit::unit_t& unit, double hp, double max_hp, std::int32_t danger, bool immediate)
    : kind_flags(unit.type), serial(unit.serial), hp(hp), max_hp(max_hp), danger(danger), immediate(immediate) {}

// The companion panels and the gauge sub-orders of a motion are built with
// their own parts of the screen; meanwhile they add nothing, and an order
// lets later orders of its units chain behind `after`.

void add_valet_cockpit_t::execute(handle_t& result, Interface::interface_t&, handle_t& after) { result = after; }


void show_hp_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_dp_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_consumed_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_levelup_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void show_valet_turn_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void add_valet_cockpit_so::run(Interface::interface_t&, stage_t&, const timing_t&) {}
void combine_t::run(Interface::interface_t&, stage_t&, const timing_t&) {}


}  // namespace ostrel::battle::act
