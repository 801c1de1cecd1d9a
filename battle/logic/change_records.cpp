/*
 * Writes the outcome of a use into the order's participant records, matching units to records by
 * serial. HP changes go to any participant, resource changes only into a target's gauges. Moves
 * update the area in the matching records and then queue the unit through push_changed_unit. The
 * two predicates at the end change nothing and only answer whether a reaction cue applies.
 */
#include "battle/logic/change_records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

namespace {

// Null when no shared_ptr owns the unit any more, so callers must test the result.
std::shared_ptr<unit::unit_t> shared_unit(unit::unit_t& unit) {
  return std::dynamic_pointer_cast<unit::unit_t>(unit.weak_from_this().lock());
}

}  // namespace

void record_hp_change(act::unit_t& record, const unit_status_t& target, double change, double new_hp,
                      bool kept_alive, double old_hp) {
  const std::int32_t danger = target.unit && target.unit->in_danger() ? 1 : 0;
  act::update_hp(record, change, danger, old_hp, new_hp, target.max_hp);
  // Fractions count as fallen: 0.4 HP sets the mark, and a later higher value does not clear it
  // here.
  if (new_hp < 1.0) record.doa = 1;
  if (kept_alive) record.hp->full = true;
}

void record_change(act::unit_t& record, const unit_status_t& target, std::int32_t kind, double new_value,
                   double change, bool kept_alive, double old_value) {
  if (kind == 23) {
    record_hp_change(record, target, change, new_value, kept_alive, old_value);
    return;
  }
  if (kind < 24 || kind > 26) return;
  auto* subject = dynamic_cast<act::subject_t*>(&record);
  if (!subject) return;
  // Created on the first resource change, then reused so that several kinds collect in one set of
  // gauges.
  if (!subject->gauges) subject->gauges = std::make_unique<act::gauges_t>();
  note_resource_change(*subject->gauges, kind, new_value, change, old_value);
}

act::subject_t& find_or_add_subject(act::action_t& order, const unit_status_t& status) {
  const std::uint32_t serial = status.unit->serial;
  for (act::subject_t& subject : order.targets)
    if (subject.serial == serial) return subject;
  return order.targets.emplace_back(*status.unit);
}

void on_unit_moved(act::action_t& order, unit_moves_t& moves, const std::shared_ptr<unit::unit_t>& unit,
                   const stratum::rect_t& old_area) {
  const std::uint32_t serial = unit->serial;
  for (act::subject_t& subject : order.targets)
    if (subject.serial == serial) subject.area_after = unit->area;
  if (order.user.serial == serial) order.user.area_after = unit->area;
  // Overwrites the earlier entry: moves A to B, then B to C, leave B and C.
  moves[serial] = {old_area, unit->area};
  push_changed_unit(unit);
}

bool show_area_in_order(act::action_t& order, const unit::unit_t& unit) {
  bool found = false;
  for (act::subject_t& subject : order.targets)
    if (subject.serial == unit.serial) {
      subject.area_after = unit.area;
      found = true;
    }
  if (order.user.serial == unit.serial) {
    order.user.area_after = unit.area;
    found = true;
  }
  return found;
}

void holder_moved_t::operator()(unit::unit_t& unit, const stratum::rect_t& old_area) const {
  const bool shown = order && show_area_in_order(*order, unit);
  if (!shown && moved) {
    // try_emplace leaves an existing entry alone, so A to B, then B to C, ends as A and C.
    auto [it, added] = moved->try_emplace(unit.serial, old_area, unit.area);
    if (!added) it->second.second = unit.area;
  }
  if (auto held = shared_unit(unit)) push_changed_unit(held);
}

bool speaks(const act::unit_t* record) { return record && (row_field<std::uint8_t>(record->data, 70) & 0x20) != 0; }

bool crosses_low_hp(double before, double after, double max_hp) {
  // The negated test also rejects a NaN maximum.
  if (!(max_hp > 0.0) || std::isnan(before) || std::isnan(after)) return false;
  // The clamp keeps the integer conversion in range. With a maximum of 200, falling from 50 to
  // 41.9 gives 25 and 20, a crossing; starting at 41 gives 20, so none.
  const auto percent = [&](double hp) { return static_cast<std::int64_t>(std::clamp(hp / max_hp * 100.0, -1e9, 1e9)); };
  return percent(after) < 21 && percent(before) >= 21;
}

}  // namespace ostrel::battle::logic
