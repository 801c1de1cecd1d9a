/*
 * Carries one attack from the hit roll to the finished damage. The before hook queues the show of
 * the user's equipment, then compute_with runs for a target: it asks is_hit, gathers the value
 * through damage_value, and fills a damage_hit_t that apply_damage carries out. Dodge results are
 * kept in the target's flags, so a later question about the same target sees what an earlier one
 * rolled. Reflection swaps the two sides only after the value has been worked out against the
 * original target.
 */
#include "battle/logic/effects/hit/attack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/change_records.h"
#include "battle/logic/effects/hit/damage_formula.h"
#include "battle/logic/hit_rolls.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/effect_rows.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/text_args.h"
#include "data/unit_params.h"

namespace ostrel::battle::logic {

namespace {


// Stays at the largest value instead of overflowing, so a long fight cannot turn the counter
// negative.
void add_saturating(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

}  // namespace

roll_use_t attack_t::roll_use() const { return roll_use_of(*this); }


bool attack_t::is_hit(unit_status_t& target) {
  // Either note means that this target has already dodged, so it is missed again without a new
  // roll.
  if (target.flags[note_260] || target.flags[note_261]) return false;
  return memo_hit(target, [&] {
    // The mark goes in with its old value, and attack_missed may change all three fields. They are
    // written back on a hit too, because the next attack on this target starts from the mark.
    dodge_t dodge{target.flags[status_dodge_mark] != 0, false, false};
    const bool missed =
        attack_missed(*target.unit, attack_block_of(*record), roll_use(), [&] { return reflection(target); }, dodge);
    target.flags[status_dodge_mark] = dodge.mark;
    target.flags[note_260] = dodge.first;
    target.flags[note_261] = dodge.second;
    return !missed;
  });
}

// The user's weapon show: the first passive-58 entry (then passive-59, which
// wins) with an effect number whose item keys match what the user wears.
equipment_show_t equipment_show(const unit::unit_t& user) {
  equipment_show_t show;
  const data::equipment_filter_t worn = data::equipped_ids(data::game_sections().items.get(), user.data_id());
  // The break below leaves just the inner loop, so kind 59 is still searched after a match in 58
  // and overwrites it.
  for (std::int32_t kind : {58, 59}) {
    for (const auto& [p, count] : user.passive_entries(kind)) {
      const std::int32_t effect = p ? row_field<std::int32_t>(p, 32) : 0;
      if (effect == 0 || !data::signs_agree(worn, p->args)) continue;
      show.effect = effect;
      show.value = std::isnan(p->factor) ? 0.0 : static_cast<double>(p->factor);
      break;
    }
  }
  return show;
}

bool attack_t::global_before_compute(status_list_t&) {
  unit::unit_t& u = *user->unit;
  // The hook returns true on every path: having nothing to show must not stop the attack. An
  // attack with a carrier shows nothing.
  if (carrier || !order || !(u.has_passive(58) || u.has_passive(59))) return true;
  const equipment_show_t show = equipment_show(u);
  // The sign picks the kind of suborder and the size its number: -12 queues place effect 12, 12
  // queues unit motion 12.
  if (show.effect < 0) {
    auto so = std::make_unique<act::effect_so>();
    so->effect = -show.effect;
    so->param = static_cast<std::int32_t>(u.serial);
    so->area = u.area;
    so->offset = show.value;
    order->suborders.push_back(std::move(so));
  } else if (show.effect > 0) {
    auto so = std::make_unique<act::singly_so>();
    so->singly = show.effect;
    so->serial = u.serial;
    so->from = u.area;
    so->to = u.area;
    so->offset = show.value;
    order->suborders.push_back(std::move(so));
  }
  return true;
}

bool attack_t::compute_with(act::subject_t& subject, unit_status_t& target, const status_list_t& targets) {
  // A subject already below hit_hit ends the test first, so is_hit is not called and no dodge is
  // rolled.
  if (subject.hits < hit_hit || !is_hit(target)) {
    if (order) {
      order->rule_flag1 = order->rule_flag1 || target.flags[note_260];
      order->rule_flag2 = order->rule_flag2 || target.flags[note_261];
    }
    return false;
  }
  unit::unit_t& victim = *target.unit;
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&victim);
  // apply_damage sets spare_count when it holds a protected unit at 1 HP. From then on others'
  // attacks stop here, while the unit can still strike itself.
  if (is_protected(victim) && &victim != user->unit.get() && npc && npc->get_ai().spare_count != 0) return false;

  // The current HP as the rules read it (capped at the snapshot's
  // maximum): a full HP is stored as the largest double, from which a hit
  // would take nothing.
  const double target_hp = target.capped_hp();
  const std::int32_t reflected = reflection(target);
  const attack_block_t block = attack_block_of(*record);

  damage_input_t in;
  in.record = record;
  in.use = roll_use();
  in.defender = &target;
  in.hp = target_hp;
  in.floor = floor_damage_of(system);
  in.reflected = reflected != 0;
  in.item = use ? use->item.get() : nullptr;
  in.carrier = carrier;
  in.proxy_row = use ? use->proxy : nullptr;
  if (system) in.proxy_level = static_cast<std::int32_t>(system->floor_record.level);

  // A pile-up gathers the party units standing right beside the target;
  // their shares roll nothing.
  double total = 0.0;
  bool piled = false;
  bool special = block.special;
  if (block.p1 & 0x10u) {
    for (const unit_status_t* other : targets) {
      if (!other || !other->unit || other->unit->serial == victim.serial) continue;
      if (!(party_byte(*other->unit) & 0x02u)) continue;
      const auto& a = other->unit->area;
      const auto& t = victim.area;
      // Compares the corner cells and takes the larger of the two offsets. Seen from (5,5), a unit
      // at (6,4) is 1 away and joins in, one at (7,5) is 2 away and does not.
      if (std::max(std::abs(a.x0 - t.x0), std::abs(a.y0 - t.y0)) != 1) continue;
      in.attacker = other;
      in.source = passive_source_t{nullptr, other->unit.get()};
      const damage_output_t share = damage_value(in);
      total += share.value;
      special = share.special;
      piled = true;
    }
  }
  // Stays at its defaults when shares were summed, since critical and decisive are taken only from
  // the user's own roll below.
  damage_output_t out;
  // Without a neighbour to join in, a pile-up row falls back to the user's own damage, with its
  // rolls.
  if (!piled) {
    in.attacker = user;
    in.source = passive_source_t{nullptr, user->unit.get()};
    in.with_subject = true;
    in.with_action = true;
    out = damage_value(in);
    total = out.value;
    special = out.special;
    if (out.critical) subject.hits = hit_critical;
  }

  if (out.decisive && (block.p1 & 0x80u) && use && use->item && order) {
    text_args_t text(240, 0);
    unit::colored_name(text, victim);
    text.set_item(*use->item);
    push_log_line(*order, text.to_narrow());
  }
  // Counts for the struck NPC even if the damage is then reflected. The count feeds the thresholds
  // and chances that triggers() reads for passive 48.
  if (total > 0.0 && npc) add_saturating(npc->get_ai().hits_taken);

  damage_hit_t hit;
  hit.damage = total;
  hit.action = this;
  hit.special = special;
  hit.decisive = out.decisive;
  subject.decisive = out.decisive;
  hit.critical = out.critical;
  hit.flag = order && (order->voice_flags & 0x04);
  hit.reflected = reflected != 0;
  // The user becomes the victim here, so the HP to subtract from, the passives and the record
  // change sides together. Mixing them would take one unit's damage from the other's HP.
  if (hit.reflected) {
    subject.reflected = true;
    hit.victim = user;
    hit.source = &victim;
    hit.source_status = &target;
    hit.passives = passive_source_t{nullptr, &victim};
    hit.record = order ? &order->user : nullptr;
    hit.hp = user->capped_hp();
  } else {
    hit.victim = &target;
    hit.source = user->unit.get();
    hit.source_status = user;
    hit.passives = passive_source_t{nullptr, user->unit.get()};
    hit.record = &subject;
    hit.hp = target_hp;
  }
  return apply_damage(hit);
}

std::int32_t attack_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record) {
  const attack_block_t block = attack_block_of(record);
  // Bit 0x08 of p2 exempts a row from the charm rule.
  if ((party_byte(user) & 0x02u) && !(block.p2 & 0x08u) && candidate.find_condition(unit::unit_t::condition_charmed))
    return ai_spoiled;
  if (((record.flags84 & 0x80u) || (record.flags80 & 0x40u)) && user.hug.engaged()) return ai_spoiled;
  return ai_counted;
}

}  // namespace ostrel::battle::logic
