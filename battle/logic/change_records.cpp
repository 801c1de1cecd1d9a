#include "battle/logic/change_records.h"

#include <memory>

#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

void record_hp_change(act::unit_t& record, const unit_status_t& target, double change, double new_hp,
                      bool kept_alive, double old_hp) {
  const std::int32_t danger = target.unit && target.unit->in_danger() ? 1 : 0;
  act::update_hp(record, change, danger, old_hp, new_hp, target.max_hp);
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
  moves[serial] = {old_area, unit->area};
  push_changed_unit(unit);
}

}  // namespace ostrel::battle::logic
