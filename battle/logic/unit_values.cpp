/*
 * Translates the small value kinds of effect records into reads and writes on unit snapshots, live
 * units and the player's shared status. value_of_kind does the general reading, and action_value
 * puts the maxima of kind 27 in front of it. set_value writes kinds 23 to 26, and
 * note_resource_change records changes of 24 to 26 for display. The rest answers passive and trap
 * questions, collects the units moved during a use, and keeps a held unit on its holder.
 */
#include "battle/logic/unit_values.h"

#include <cmath>
#include <limits>

#include "base/float_cast.h"
#include "battle/act/participants.h"
#include "battle/btSystem.h"
#include "battle/logic/action.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/unit/hug.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/deviltry.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace unit_values_detail {

// This is the active player of the snapshot's world, which need not be the snapshot's own unit. A
// missing unit or system gives null.
std::shared_ptr<unit::player_unit_t> active_player_of(const unit_status_t& s) {
  return s.unit && s.unit->system ? s.unit->system->active_player() : nullptr;
}

double player_dp_max(const unit_status_t& s) {
  const auto player = active_player_of(s);
  return player ? static_cast<double>(unit::player_status::maxima(*player).dp) : 0.0;
}

}  // namespace unit_values_detail

using namespace unit_values_detail;

double value_of_kind(const unit_status_t& a, const unit_status_t& b, std::int32_t kind, double input) {
  // Swapping the snapshots and taking off 13 maps B's kinds onto A's: 14 becomes 1 and 26 becomes
  // 13. The result lies in 1 to 13, so the call recurses once at most.
  if (kind >= 14 && kind <= 26) return value_of_kind(b, a, kind - 13, input);
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
      return a.params[static_cast<std::size_t>(kind - 1)] + a.bonus[static_cast<std::size_t>(kind - 1)];
    // Kind 5 asks the live unit for its maximum, while kind 6 reads the one held in the snapshot;
    // the two can differ during a use.
    case 5:
      return a.unit ? a.unit->max_hp() : 0.0;
    case 6:
      return a.max_hp;
    // MP and TP come from the player's status whatever the snapshot's unit is, so kind 20 reads
    // the same value as kind 7.
    case 7:
      return unit::player_status::mp_max();
    case 8:
      return unit::player_status::tp_max();
    case 9:
      return player_dp_max(a);
    case 10:
      return a.capped_hp();
    case 11:
      return unit::player_status::mp_limit();
    case 12:
      return unit::player_status::tp_limit();
    case 13:
      return active_player_of(a) ? static_cast<double>(unit::player_status::dp()) : 0.0;
    case 27:
      return input;
    case 28:
      return a.unit ? a.unit->level() : 0;
    default:
      return 0.0;
  }
}

double action_value(const action_t& action, const unit_status_t& target, std::int32_t kind, std::int32_t m,
                    double fallback) {
  // The action's user is dereferenced here, so it must be set for kinds other than 27; the
  // fallback then serves as the input of value_of_kind.
  if (kind != 27) return value_of_kind(*action.user, target, kind, fallback);
  if (m == 23) return target.max_hp;
  if (target.unit && is_player(*target.unit)) {
    if (m == 24) return unit::player_status::mp_max();
    if (m == 25) return unit::player_status::tp_max();
    if (m == 26) return player_dp_max(target);
  }
  return fallback;
}

// The result tells whether the kind was HP on an existing unit, not whether something changed: MP,
// TP and DP answer false even when written.
bool set_value(double value, unit_status_t& target, std::int32_t kind) {
  if (!target.unit) return false;
  if (kind == 23) {
    if (target.unit->set_hp_capped(value, false, target.max_hp)) target.max_hp = target.unit->max_hp();
    return true;
  }
  const bool player = is_player(*target.unit);
  if (player && kind == 24) unit::player_status::set_mp(saturate_to_int32(value));
  if ((player || is_companion(*target.unit)) && kind == 25) unit::player_status::set_tp(saturate_to_int32(value));
  if (player && kind == 26) unit::player_status::set_dp(static_cast<float>(value));
  return false;
}

void note_resource_change(act::gauges_t& record, std::int32_t kind, double new_value, double change,
                          double old_value) {
  if (kind < 24 || kind > 26) return;
  act::gauge_entry_t& g = kind == 24 ? record.mp : kind == 25 ? record.tp : record.dp;
  std::int32_t maximum = 0;
  switch (kind) {
    case 24:
      maximum = unit::player_status::mp_max();
      break;
    case 25:
      maximum = unit::player_status::tp_max();
      break;
    default: {
      // The DP maximum comes from the DP table's max_group, and is 0 while no table is present.
      const info::deviltry_table_t* table = unit::player_status::dp_table().get();
      maximum = table ? table->max_group : 0;
      break;
    }
  }
  // The sum saturates instead of wrapping.
  const std::int32_t sum =
      saturate_to_int32(static_cast<double>(static_cast<std::int64_t>(g.total) + saturate_to_int32(change)));
  // The amount passed on is what still fits. With a total of 2147483000 and a change of 1000, the
  // sum stops at 2147483647 and 647 is added.
  act::update_gauge(g, saturate_to_int32(old_value), saturate_to_int32(new_value), maximum, sum - g.total);
}

bool passive_source_t::has(std::int32_t kind) const {
  // An item's map wins by being set, even when it is empty; the unit's own passives are not
  // consulted then.
  if (item_passives) return item_passives->find(kind) != item_passives->end();
  return unit && unit->has_passive(kind);
}

std::map<const info::passiveinf_t*, std::int32_t> passive_source_t::entries(std::int32_t kind) const {
  if (item_passives) return data::passives_of(kind, *item_passives, nullptr);
  return unit ? unit->passive_entries(kind) : std::map<const info::passiveinf_t*, std::int32_t>{};
}

bool passive_source_t::any_entry(std::int32_t kind, const data::passive_predicate_t& predicate) const {
  if (item_passives) return data::any_passive_in(kind, *item_passives, predicate);
  return unit && unit->for_each_passive(kind, predicate);
}

bool on_trap_cell(unit_status_t& status) {
  if (!status.unit) return false;
  unit::unit_t& u = *status.unit;
  const stratum::point_t origin{u.x, u.y};
  unit_status_t::trap_cache_t& cache = status.trap_cache;
  if (cache.valid && cache.origin == origin) return cache.result;
  cache.origin = origin;
  cache.valid = true;
  // Stored before the early return, so a unit larger than one cell, or one without a system, also
  // has its answer cached for this origin.
  cache.result = false;
  if (u.area.x1 - u.area.x0 > 1 || u.area.y1 - u.area.y0 > 1 || !u.system) return false;
  u.system->cell_index.refresh();
  cache.result = u.system->cell_index.any_at(stratum::to_grid_no(origin), [](const cell_index_t::object_ptr& o) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(o.get());
    return trap && row_field<std::int32_t>(trap->data, 20) == 5;
  });
  return cache.result;
}

// One list serves the whole program. Its shared pointers keep the units alive until the list is
// emptied, and a unit pushed twice stands in it twice.
std::vector<std::shared_ptr<unit::unit_t>>& changed_units() {
  static std::vector<std::shared_ptr<unit::unit_t>> list;
  return list;
}

void push_changed_unit(const std::shared_ptr<unit::unit_t>& unit) { changed_units().push_back(unit); }

void follow_holder(unit::unit_t& holder, const unit_moved_t& moved) {
  const std::shared_ptr<unit::hug_t>& relation = holder.hug.hug;
  const auto held = unit::hug_t::lock_held(relation);
  if (!held) return;
  relation->holder_cell = {holder.x, holder.y};
  stratum::point_t target{holder.x, holder.y};
  if (row_field<std::int32_t>(holder.data, 0x10) > 1) {
    const stratum::float_point_t centre = stratum::rect_centre(relation->area());
    float best = std::numeric_limits<float>::infinity();
    // The area's far edges are exclusive. The strict comparison keeps the first of equal cells,
    // row by row: for the area 0 to 2 both ways and a centre of (2, 0.5), cells (1, 0) and (1, 1)
    // tie and (1, 0) is taken.
    for (std::int32_t y = holder.area.y0; y < holder.area.y1; ++y) {
      for (std::int32_t x = holder.area.x0; x < holder.area.x1; ++x) {
        const float dx = static_cast<float>(x) - centre.x;
        const float dy = static_cast<float>(y) - centre.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
          best = d;
          target = {x, y};
        }
      }
    }
  }
  // By now the relation already has the holder's new cell, so leaving early skips just the held
  // unit's move and the callback.
  if (held->x == target.x && held->y == target.y) return;
  // Copied before the move, because the callback needs the rectangle the unit has left.
  const stratum::rect_t old = held->area;
  held->move_to(target);
  if (moved) moved(*held, old);
}

}  // namespace ostrel::battle::logic
