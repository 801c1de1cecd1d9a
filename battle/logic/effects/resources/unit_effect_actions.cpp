/*
 * Computes small effects that land on different units: the sacrifice changes the target, while the
 * zone, the step request and the absorption act for the user. The absorption carries state between
 * calls: each compute adds to a running total, which the after hook turns into one log line and
 * then resets. Changes are made first and reported afterwards, and log lines are left out when
 * there is no order.
 */
#include "battle/logic/effects/resources/unit_effect_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/btSystem.h"
#include "battle/logic/change_records.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t ue_sacrifice_text = 28;
constexpr std::int32_t ue_sacrifice_party_text = 129;
constexpr std::int32_t ue_zone_text = 128;
constexpr std::int32_t ue_recovered_text = 26;
constexpr unsigned ue_sacrifice_variable = 25;
// The smallest int32 serves as a marker in p1 of absorb_t: it selects the damage taken instead of
// a value kind.
constexpr std::int32_t ue_damage_kind = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t ue_hp_kind = 23;




}  // namespace

// ---- sacrifice ----

bool sacrifice_t::compute(act::subject_t& subject, unit_status_t& target) {
  unit::unit_t& u = *target.unit;
  if (subject.hits < hit_hit || u.hp() < 1.0 || effect_common::unaffected(u)) return false;
  const double before = u.hp();
  // Down to the last point: the smallest normal loss even at 1 HP.
  const double d = std::max(before - 1.0000000000000002, std::numeric_limits<double>::min());
  set_value(before - d, target, ue_hp_kind);
  record_hp_change(subject, target, -d, u.hp(), false, before);
  if (order) {
    text_args_t text = effect_common::named_line(ue_sacrifice_text, u);
    text.set_num(1);
    effect_common::add_line<4>(*order, text);
    const bool cues = (row_field<std::uint8_t>(u.data, 0x46) & 0x20u) != 0;
    // Byte 81 is 0x51, so this is the same bit that silences the loss cues in repair_t::compute.
    const bool quiet_row = (row_field<std::uint8_t>(record, 81) & 0x20u) != 0;
    if (d > 0.0 && cues && (order->voice_flags & 0x01u) && !quiet_row) subject.voices.push_back(12);
  }
  // The state and the variable are set even without an order; only the extra line depends on one.
  if (is_party(u)) {
    if (u.system) u.system->state.sacrifice = -1;
    data::set_ivalue(ue_sacrifice_variable, 1);
    if (order) effect_common::add_line<4>(*order, effect_common::named_line(ue_sacrifice_party_text, u));
  }
  return true;
}

// ---- zone ----

bool zone_in_area(system_t& world, const stratum::rect_t& area, std::int32_t zone_id) {
  bool found = false;
  world.cell_index.any_in_rect(area, [&found, zone_id](const cell_index_t::object_ptr& object) {
    // Every object tested overwrites found, so the answer is right only because the search ends at
    // the first match.
    found = object && object->data_id() == zone_id;
    return found;
  });
  return found;
}

bool add_zone_t::is_hit(unit_status_t& target) {
  const unit::unit_t& me = *user->unit;
  // Without a system the search is skipped and the hit can stand, but compute then refuses it.
  if (me.system && zone_in_area(*me.system, me.area, effect_common::param(*record, 0))) return false;
  return memo_hit(target, [] { return true; });
}

bool add_zone_t::compute(act::subject_t& subject, unit_status_t&) {
  unit::unit_t& me = *user->unit;
  if (subject.hits < hit_hit || !me.system) return false;
  const info::unitinf_t* row = data::find_unit_row(effect_common::param(*record, 0));
  if (!row) return false;
  if (const auto made = put_lower(*me.system, row, me.cell(), 0, 0, nullptr)) {
    if (order) {
      order->suborders.push_back(std::make_unique<act::discard_object_t>(3, made));
      text_args_t text = effect_common::named_line(ue_zone_text, me);
      text.set_col(L"[]");
      effect_common::add_line<4>(*order, text);
    }
    return true;
  }
  zone_in_area(*me.system, me.area, effect_common::param(*record, 0));
  return false;
}

// ---- step request ----

bool req_step_t::compute(act::subject_t&, unit_status_t& target) {
  system_t* world = user->unit->system;
  const bool robbed = target.flags[status_stolen_from] != 0 || target.flags[status_taken_from] != 0;
  // The theft flags must already be on the target's snapshot, so the stealing effect has to
  // compute before this one. The request goes on the user's snapshot, not the target's.
  if (robbed && world && !world->any_alive()) user->flags[status_step_request] = 1;
  return true;
}

// ---- absorption ----

bool absorb_t::compute(act::subject_t& subject, unit_status_t& target) {
  unit::unit_t& u = *target.unit;
  const std::int32_t flags = effect_common::param(*record, 0);
  // Bit 1 of p0 waives the need for a hit, and bit 0 admits a target below 1 HP. Unaffected units
  // are refused whatever the bits say.
  if (effect_common::unaffected(u) || (!(flags & 0x02) && subject.hits < hit_hit)) return false;
  if (!(flags & 0x01) && u.hp() < 1.0) return false;
  const float factor = effect_common::real(*record, 0, 1.0f);
  double amount = 0.0;
  if (effect_common::param(*record, 1) == ue_damage_kind) {
    if (!(target.damage_taken > 0.0)) return false;
    amount = static_cast<double>(factor) * target.damage_taken;
  } else {
    amount = static_cast<double>(factor) * value_of_kind(target, target, effect_common::param(*record, 1), 0.0) +
             static_cast<double>(effect_common::real(*record, 1, 0.0f));
  }
  // A quarter of 30 damage is 7.5 and gives 7; a fiftieth is 0.6 and is lifted to 1.
  amount = std::max(std::floor(amount), 1.0);
  if (!std::isfinite(amount)) amount = std::numeric_limits<std::int32_t>::max();

  unit::unit_t& me = *user->unit;
  const double before = me.hp();
  if (me.set_hp_capped(before + amount, true, me.max_hp())) user->max_hp = me.max_hp();
  // Read back from the unit, so a gain cut short by the maximum counts only for what arrived: 7
  // offered at 60 of 65 HP adds 5 to the total.
  const double applied = me.hp() - before;
  if (order) record_hp_change(order->user, *user, applied, me.hp(), false, before);
  total += applied;
  return true;
}

void absorb_t::global_after_compute(status_list_t&, std::int32_t) {
  if (total > 0.0 && order && order->user.hp) {
    text_args_t text = effect_common::named_line(ue_recovered_text, *user->unit);
    text.set_num(saturate_to_int32(std::trunc(total)));
    effect_common::add_line<4>(*order, text);
  }
  // Cleared even when no line was written; otherwise the next use of this object would report the
  // old gain again.
  total = 0.0;
}

}  // namespace ostrel::battle::logic
