/*
 * Carries out a combination of hostile units and decides for the AI when to try one. The first
 * parameter of the record selects the mode: zero moves the partner next to the target, nonzero
 * replaces target and partner with one new unit that takes over their HP and passives. The state
 * is changed first, then the sub-orders and log lines are pushed, and in a merge the old units
 * leave the world's list last. The AI check maps a count to a chance, using hits taken for a merge
 * and a per-turn tally in the user's AI memory for a gathering.
 */
#include "battle/logic/effects/arrivals/combine_action.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/random_draws.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;
using unit_ptr = std::shared_ptr<unit::unit_t>;

// A merge removes this condition from the participants and does not hand its passives on to the
// merged unit.
constexpr std::int32_t cb_hold_condition = 0x24000007;
constexpr std::int32_t cb_gathered_text = 181;
constexpr std::int32_t cb_merged_text = 182;
constexpr std::int32_t cb_gathered_end_text = 218;


// Byte 0x46 bit 1 of the row: the unit takes no part in effects.




text_args_t gathered_line(const unit::unit_t& named, const unit::unit_t& first) {
  text_args_t text(cb_gathered_text, 0);
  unit::colored_name(text, named);
  text.set_narrow(text_args_t::str, first.display_name().c_str());
  return text;
}

// Gathers the partner beside the target: on the free cell nearest to the
// cell two steps from the target toward the partner; back on its own cell
// when there is none.
void gather(system_t& world, const unit::unit_t& target, unit::unit_t& partner) {
  const std::int32_t dir = effect_common::direction_between(target.area, partner.area);
  const point_t step = stratum::dir_offset(dir);
  // With the target at (10, 10) and a step of (1, 0), the search starts from (12, 10).
  const point_t aim{target.x + 2 * step.x, target.y + 2 * step.y};
  const point_t was = partner.cell();
  // The partner is taken off its cell before the search, and the old cell is remembered so that it
  // can be put back if no place is found.
  partner.move_to(stratum::none_point);
  placement_t request;
  request.kind = 1;
  request.size = partner.size;
  request.id = partner.data_id();
  request.battle = &world;
  // A negative direction cannot start the spiral, so it is raised to 0 for the search; below it
  // also leaves the partner's facing unchanged.
  const place_result_t found = find_place_spiral(aim, static_cast<std::uint32_t>(std::max(dir, 0)), request);
  if (!found.second) {
    partner.move_to(was);
    return;
  }
  partner.move_to(found.first);
  // The direction runs from target to partner, so the opposite one turns the partner back toward
  // the target: 6 becomes (6 + 4) % 8 = 2.
  if (dir >= 0) partner.dir = (dir + 4) % 8;
  push_changed_unit(std::static_pointer_cast<unit::unit_t>(partner.shared_from_this()));
}

}  // namespace

std::vector<unit_ptr> combine_partners(system_t& world, const info::skillinf_t& record) {
  const std::int32_t kind = effect_common::param(record, 1);
  for (const auto& [key, object] : world.units) {
    auto u = std::dynamic_pointer_cast<unit::unit_t>(object);
    if (!u || u->data_id() != kind || !is_hostile(*u) || u->hp() < 1.0) continue;
    // The first unit that matches decides. If it is no npc unit the result is empty, and later
    // units of the same kind are not tried, so the list holds one unit at most.
    if (!dynamic_cast<unit::npc_unit_t*>(u.get())) return {};
    return {u};
  }
  return {};
}

float combine_remap(const info::skillinf_t& record, float x) {
  const float r0 = effect_common::real(record, 0, std::numeric_limits<float>::quiet_NaN()), r1 = effect_common::real(record, 1, std::numeric_limits<float>::quiet_NaN()), r2 = effect_common::real(record, 2, std::numeric_limits<float>::quiet_NaN()), r3 = effect_common::real(record, 3, std::numeric_limits<float>::quiet_NaN());
  // Equal ends give a fixed chance whatever the count is.
  if (r2 == r3) return r2;
  // Equal real 0 and real 1 would divide by zero; t is then 1 and the result real 3. With reals 0,
  // 10, 0.1 and 0.5, a count of 5 gives 0.3 and a count of 20 gives 0.9, as nothing clamps it.
  const float t = r0 == r1 ? 1.0f : (x - r0) / (r1 - r0);
  return r2 + (r3 - r2) * t;
}

bool combine_t::compute(act::subject_t& subject, unit_status_t& status) {
  unit::unit_t& target = *status.unit;
  system_t* world = target.system;
  if (!world || subject.hits < hit_hit || target.hp() < 1.0 || effect_common::unaffected(target) || !is_hostile(target)) return false;
  // The combined kind must exist in both modes, even though a gathering does not create it.
  const info::unitinf_t* combined = data::find_unit_row(effect_common::param(*record, 2));
  if (!combined) return false;
  const std::vector<unit_ptr> partners = combine_partners(*world, *record);
  if (partners.empty()) return false;
  // The target comes first, and the log lines below rely on that when they use front() as the name
  // gathered around. When the target is itself the partner found, it stays the only participant.
  std::vector<unit_ptr> participants{status.unit};
  for (const unit_ptr& p : partners)
    if (p != status.unit) participants.push_back(p);

  const bool merge = effect_common::param(*record, 0) != 0;
  unit_ptr made;
  if (!merge) {
    for (const unit_ptr& p : partners)
      if (p != status.unit) gather(*world, target, *p);
  } else {
    // The new unit takes the target's cell, direction and level. It is made before any participant
    // is changed, so a failed creation returns with the old units as they were.
    made = create_enemy_unit(*world, *combined, target.cell(), target.dir, 0, target.level(),
                             (hostile_byte(target) & 0x02u) != 0, false, false, nullptr, false, nullptr)
               .unit;
    if (!made) return false;
    carry_hostile_bits_1_2(*made, target);
    for (const unit_ptr& p : participants)
      if (p->find_condition(cb_hold_condition)) {
        // The condition ids are taken before the removal, because the change pushed to the order
        // is described by the lists before and after.
        const std::vector<std::int32_t> before = effect_common::condition_ids_of(*p);
        if (p->remove_condition(cb_hold_condition).changed && order)
          push_unit_change(*order, *p, before, effect_common::condition_ids_of(*p));
      }
    double hp = 0.0;
    // Each unit's HP is capped at its maximum and rounded down before adding: 30.7 of 50 and 60 of
    // 40 give 30 + 40 = 70.
    for (const unit_ptr& p : participants) hp += std::floor(std::min(p->hp(), p->max_hp()));
    // HP below 1 counts as not standing throughout this code, so the merged unit gets at least 1.
    hp = std::max(hp, 1.0);
    made->set_hp(hp, false);
    if (order)
      order->suborders.push_back(std::make_unique<act::show_hp_t>(*made, made->hp(), made->max_hp(),
                                                                   made->in_danger() ? 1 : 0, false));
    data::passive_map_t merged;
    // Starts from the new unit's own passives, so that the set handed to set_passives holds them
    // beside those of the participants.
    if (const data::passive_map_ptr own = made->passives()) merged = *own;
    bool copied = false;
    for (const unit_ptr& p : participants)
      if (const data::passive_map_ptr theirs = p->passives())
        for (const auto& [kind, entry] : *theirs) {
          // Passives owned by the hold condition are left out, or the merged unit would carry what
          // was just removed from the participants.
          if (entry.first.owner_id == cb_hold_condition) continue;
          merged.emplace(kind, entry);
          copied = true;
        }
    if (copied) {
      const std::vector<std::int32_t> before = effect_common::condition_ids_of(*made);
      made->set_passives(merged);
      if (order) push_unit_change(*order, *made, before, effect_common::condition_ids_of(*made));
    }
  }

  if (order) {
    for (const unit_ptr& p : participants) {
      if (p == status.unit) continue;
      std::unique_ptr<act::split_t> split;
      // Only a gathering needs the split data. The partner's cell and direction are read after
      // gather() ran, so they are its new ones.
      if (!merge) {
        split = std::make_unique<act::split_t>();
        split->unit_cell = p->cell();
        split->unit_face = p->dir;
        split->partner_cell = target.cell();
        split->partner_face = target.dir;
      }
      order->suborders.push_back(make_combine(p->serial, 0, p->dir, p->dir, target.serial, 0, 0, nullptr,
                                              std::move(split)));
    }
    auto marker = std::make_unique<act::update_marker_t>();
    marker->with_value = false;
    order->suborders.push_back(std::move(marker));
  }
  // While the tally is negative, the gathering branch of combine_ai_check returns ai_usable for
  // this user without counting or drawing.
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(user->unit.get())) npc->get_ai().turn_tally = -1;

  if (order) {
    if (!merge) {
      // A target that was its own partner has nobody gathered around it, so no line is written.
      if (participants.size() > 1) {
        effect_common::add_line<7>(*order, gathered_line(*participants.back(), *participants.front()));
        effect_common::add_line<7>(*order, text_args_t(cb_gathered_end_text, 0));
      }
    } else {
      for (const unit_ptr& p : participants) {
        if (p == status.unit) continue;
        auto line = std::make_unique<act::show_log_t<0>>(
            basic_string_t(gathered_line(*p, *participants.front()).to_narrow()), std::weak_ptr<void>{}, 0);
        line->log_serial = show_log_serial;
        order->suborders.push_back(std::move(line));
      }
      text_args_t text(cb_merged_text, 0);
      unit::colored_name(text, *made);
      effect_common::add_line<7>(*order, text);
    }
  }
  if (merge) {
    // The units leave the world's list only now; `participants` still holds them, so they live
    // until this method returns.
    for (const unit_ptr& p : participants) world->units.erase(static_cast<std::int32_t>(p->serial));
    push_changed_unit(made);
  }
  return true;
}

// A merge weighs the hits taken by candidate and partner, a gathering the turns on which this
// check ran for the user. In both, a successful draw gives ai_counted and a failed one ai_usable.
std::int32_t combine_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                              std::int32_t first) {
  if (!is_hostile(candidate) || !data::find_unit_row(effect_common::param(record, 2)) || !candidate.system) return ai_usable;
  data::dungeon_record_t& dungeon = data::dungeon_section().get_for_update();
  if (effect_common::param(record, 0) != 0) {
    const std::vector<unit_ptr> partners = combine_partners(*candidate.system, record);
    if (partners.empty()) return ai_usable;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&candidate);
    if (!npc) return ai_counted;
    // Summed in 64 bits, so that adding several 32-bit counters cannot overflow.
    std::int64_t hits = npc->get_ai().hits_taken;
    // The candidate may itself be the partner found; it is skipped here because its hits are
    // already in the sum.
    for (const unit_ptr& p : partners)
      if (auto* other = dynamic_cast<unit::npc_unit_t*>(p.get()); other && p.get() != &candidate)
        hits += other->get_ai().hits_taken;
    const float p = combine_remap(record, static_cast<float>(hits));
    return data::chance_below_31(p, dungeon.use_rng()) ? ai_counted : ai_usable;
  }
  // In a gathering only a `first` of 0 goes on to the tally and the draw; 1 gives ai_counted at
  // once and other values ai_usable.
  if (first == 1) return ai_counted;
  if (first != 0) return ai_usable;
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&user);
  if (!npc) return ai_usable;
  ai_t& memory = npc->get_ai();
  if (memory.turn_tally < 0) return ai_usable;
  const std::uint32_t turn = user.system ? user.system->en_turn : 0;
  // The check can run several times in a turn, and the remembered turn lets the tally rise once
  // only. The draw below is still made on every call.
  if (memory.tally_turn != turn) {
    memory.tally_turn = turn;
    if (memory.turn_tally < std::numeric_limits<std::int32_t>::max()) ++memory.turn_tally;
  }
  const float p = combine_remap(record, static_cast<float>(memory.turn_tally));
  return data::chance_below_31(p, dungeon.use_rng()) ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
