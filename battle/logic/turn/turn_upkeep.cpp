/*
 * Settles what the end of a turn does to each unit and hands the results back as orders appended
 * to the caller's list. The conditions advance first, the per-turn passives are then summed into a
 * turn_damage_t that also collects the log amounts, and push_death_check alone turns that summary
 * into a new HP, pop-ups and, below 1 HP, a defeat. The turn ends of player, valets and enemies
 * chain these steps in that order, so a condition that has just run out no longer heals or hurts.
 * World-wide states, step costs and trap regrowth hang on the player's turn end. The remaining
 * functions refresh the units between rounds and decide when enemies sleep or wake.
 */
#include "battle/logic/turn/turn_upkeep.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "battle/act/log_order.h"
#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/passive_visitors.h"
#include "battle/logic/range/range_concealment.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/roster/defeat.h"
#include "battle/logic/roster/defeat_presentation.h"
#include "battle/logic/roster/unit_change_orders.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/logic/use/use_side_effects.h"
#include "battle/populate/stops_traps.h"
#include "battle/stratum/grid.h"
#include "battle/unit/advance_conditions.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/master_tables.h"
#include "data/text_args.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// The condition ids that get a message or a rule of their own; they serve as keys of the heal and
// damage maps in apply_turn_passives.
constexpr std::int32_t poison = 0x24000001;
constexpr std::int32_t regen_condition = 0x24000004;
constexpr std::int32_t hug_condition = 0x24000007;
constexpr std::int32_t sleep_condition = 0x24000019;
// Negative keys share those maps with the condition ids. memory_key is tested against the unit's
// rest phase instead of its conditions.
constexpr std::int32_t reflected_key = -2;
constexpr std::int32_t memory_key = -3;
constexpr std::int32_t sounded_key = -4;
// A passive 44 entry with this key is passed over and scales nothing.
constexpr std::int32_t no_key = static_cast<std::int32_t>(0x80000000u);
constexpr double pop_spacing = 0.25;

// Adds in 64 bits because signed overflow is undefined: INT32_MAX plus 1 stays INT32_MAX instead
// of wrapping to a negative number.
std::int32_t add_saturated(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Sorted and without duplicates, so the same set of conditions gives the same list however it is
// stored. A unit without a condition list gives an empty one.
std::vector<std::int32_t> condition_list_of(const unit::unit_t& u) {
  std::vector<std::int32_t> ids;
  if (const data::condition_list_t* list = u.conditions())
    for (const auto& [kind, entry] : *list) ids.push_back(entry.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// A log line aimed by the acting-unit rule.
void push_line(orders_t& orders, unit::unit_t* acting, const unit::unit_t& unit, const std::string& text) {
  push_log_line_order(orders, acting, unit, basic_string_t(std::string_view(text)));
}

// The unit's name as the program's log shows it.
std::string plain_name(const unit::unit_t& unit) {
  return std::string(data::text_t::instance().find(1, unit.data_id()).view());
}

// A line of btText group 2 naming the unit.
std::string named_line(std::int32_t id, const unit::unit_t& unit, std::int32_t variant = 0) {
  text_args_t text(id, variant);
  unit::colored_name(text, unit);
  return text.to_narrow();
}

// A world-wide line: untargeted without an acting unit.
void push_world_line(orders_t& orders, unit::unit_t* acting, const std::string& text) {
  if (text.empty()) return;
  auto line = make_log_order(basic_string_t(std::string_view(text)));
  if (acting) target_order(*line, acting, *acting);
  orders.push_back(std::move(line));
}

// Only aims the order; the caller still fills in the fields of its type and pushes it.
template <class Order>
std::shared_ptr<Order> aimed(unit::unit_t* acting, const unit::unit_t& unit) {
  auto order = std::make_shared<Order>();
  target_order(*order, acting, unit);
  return order;
}

// The rate of an entry of the per-turn passives for a side index (0 to 2).
float side_rate(const info::passiveinf_t& entry, int side) {
  // The three rates are consecutive floats in the row, at bytes 28, 32 and 36 for the indices 0, 1
  // and 2.
  return row_field<float>(&entry, 28 + 4 * static_cast<std::size_t>(side));
}
// Read as unsigned, the amount cannot be negative, so the sign of amount times rate comes from the
// rate alone: a positive rate heals, a negative one hurts.
double entry_amount(const info::passiveinf_t& entry) { return static_cast<std::uint32_t>(entry.args[1]); }

// The 0x02 bit is tested first, so a unit that has it gets index 2 even if is_hostile holds for it
// as well.
int side_index(const unit::unit_t& unit) {
  if ((hostile_byte(unit) & 0x02u) != 0) return 2;
  return is_hostile(unit) ? 1 : 0;
}

bool floor_event_running() { return data::dungeon_section().get().floor_event != -1; }

// Null when no attacker was noted (serial 0), when the attacker has already left the world, or
// when that serial is not a unit. Callers must accept a defeat without a killer.
unit::unit_t* killer_of(system_t& world, unit::unit_t& unit) {
  if (!unit.ai || unit.ai->attacker == 0) return nullptr;
  const auto found = world.units.find(static_cast<std::int32_t>(unit.ai->attacker));
  if (found == world.units.end()) return nullptr;
  return dynamic_cast<unit::unit_t*>(found->second.get());
}

// Does nothing for a unit that is not an npc_unit_t, such as the player.
void update_concealment(unit::unit_t& unit, orders_t& orders, unit::unit_t* acting) {
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) update_visibility(*npc, orders, {1, acting});
}

}  // namespace

// ---- the advance ----

std::int32_t state_flag_end_message(std::uint32_t before, std::uint32_t now) {
  // Only one message is given per change, and 0x100 wins: from 0x104 to 0 the answer is 89, and
  // the end of 0x4 goes unannounced. A result of 0 means that neither flag ended.
  if ((before & 0x100u) != 0 && (now & 0x100u) == 0) return 89;
  if ((before & 0x4u) != 0 && (now & 0x4u) == 0) return 87;
  return 0;
}

void push_state_flag_orders(system_t& world, orders_t& orders, unit::unit_t* acting, std::uint32_t before,
                            std::uint32_t now) {
  if (const std::int32_t id = state_flag_end_message(before, now)) {
    const std::string text = text_args_t(id, 0).to_narrow();
    push_world_line(orders, acting, text);
  }
  // The marker goes out even when no message was due, because flags can also change without one of
  // the two announced flags ending. It carries the world's combined flags, not the argument now.
  auto marker = std::make_shared<act::upd_marker_t>();
  if (acting) target_order(*marker, acting, *acting);
  marker->with_value = true;
  marker->value = static_cast<std::int32_t>(world.state.combined);
  orders.push_back(std::move(marker));
}

// Each trap's actor is deleted before the line that names it. The trap object is still held by the
// list, so its name can be read after it has left the floor.
void push_trap_removals(orders_t& orders, unit::unit_t* acting,
                        const std::vector<std::shared_ptr<unit::lower_t>>& removed) {
  for (const auto& trap : removed) {
    if (!trap) continue;
    auto erase = std::make_shared<act::del_unit_actor_t>();
    erase->unit = trap->serial;
    erase->units = {trap->serial};
    erase->target = trap->serial;
    orders.push_back(std::move(erase));
    text_args_t text(36, 0);
    unit::object_name(text, *trap);
    push_world_line(orders, acting, text.to_narrow());
  }
}

void apply_advance_result(unit::unit_t& unit, orders_t& orders, unit::unit_t* acting, bool skip) {
  // Runs before the conditions advance and also when skip is set; skip holds back only the advance
  // and its orders.
  if (unit.has_passive(135)) unit.for_each_passive(135, kept_condition_t{unit});
  if (skip) return;
  const auto result = unit.advance_conditions();
  if (!result) return;
  if (result->changed) {
    push_unit_change_orders(orders, unit, result->previous, condition_list_of(unit), {}, acting);
    push_actor_condition_order(orders, acting, unit, condition_list_of(unit), {});
  }
  // Only the extended result carries world-wide changes. With a plain result, or a unit outside a
  // world, the work ends here.
  const auto* ex = dynamic_cast<const unit::advance_conditions_result_ex*>(result.get());
  if (!ex || !unit.system) return;
  if (ex->flags_changed) {
    std::uint32_t now = 0;
    // The flags in force are the union of the bits of every state still listed: entries with 0x4
    // and 0x100 give 0x104. A flag therefore ends only when the last state carrying it is gone.
    for (const auto& [turns, bits] : unit.system->state.condition_list) now |= bits;
    push_state_flag_orders(*unit.system, orders, acting, ex->previous_flags, now);
  }
  if (ex->removals) push_trap_removals(orders, acting, ex->removed_traps);
  for (const auto& trap : ex->ticking_traps) {
    if (!trap) continue;
    auto footer = std::make_shared<act::footer_t>();
    if (acting) target_order(*footer, acting, *acting);
    // Set after target_order, so that the footer points at the trap and not at the acting unit.
    footer->target = trap->serial;
    footer->text = trap->display_name();
    orders.push_back(std::move(footer));
  }
}

// Unlike the turn functions this one returns no orders: it merges the world's flags and, if the
// combined value moved, runs the marker at once. An unchanged value costs no presentation.
void refresh_player_state(unit::player_unit_t& player) {
  if (!player.system) return;
  system_t& world = *player.system;
  orders_t orders;
  const std::uint32_t before = world.state.combined;
  world.state.merge_flags();
  if (world.state.combined != before) {
    auto marker = std::make_shared<act::upd_marker_t>();
    target_order(*marker, nullptr, player);
    marker->with_value = true;
    marker->value = static_cast<std::int32_t>(world.state.combined);
    orders.push_back(std::move(marker));
  }
  if (!orders.empty()) act::run_orders_now(world.interface, orders);
}

// ---- the HP changes ----

std::int32_t round_turn_amount(double total) { return saturate_to_int32(std::round(total)); }

void push_turn_heal(unit::unit_t& unit, turn_damage_t& summary, orders_t& orders, unit::unit_t* acting, double total,
                    std::int32_t text_id) {
  // Written as a negation so that NaN leaves here along with zero and negative totals.
  if (!(total > 0.0)) return;
  // A heal that exists is worth at least 1: 0.2 rounds to 0 and is raised to 1.
  const std::int32_t amount = std::max(1, round_turn_amount(total));
  summary.total = add_saturated(summary.total, amount);
  summary.amounts.push_back(amount);
  // Text 0 heals silently: the amount is already in the summary and will get its pop-up, but no
  // line is logged.
  if (text_id == 0) return;
  // Variants are further lines of the same message, logged from 0 up to the first empty one, with
  // 16 as the limit.
  for (std::int32_t variant = 0; variant < 16; ++variant) {
    text_args_t text(text_id, variant);
    unit::colored_name(text, unit);
    text.set_num(amount);
    const std::string line = text.to_narrow();
    if (line.empty()) break;
    push_line(orders, acting, unit, line);
  }
}

// The mirror image of push_turn_heal: total must be negative, and NaN or zero adds nothing. The
// text id picks not only the line but also the effect that goes with it. Flash and shake are
// gathered as maxima in the summary, so a weaker value never replaces a stronger one.
void push_turn_damage(unit::unit_t& unit, turn_damage_t& summary, orders_t& orders, unit::unit_t* acting,
                      double total, std::int32_t text_id, std::int32_t cause_kind, std::int64_t cause_value) {
  if (!(total < 0.0)) return;
  if (text_id == 209) {
    auto mirror = std::make_shared<act::mirror_t>();
    if (unit.system)
      for (const auto& [serial, object] : unit.system->units)
        if (object) mirror->units.push_back(static_cast<std::uint32_t>(serial));
    mirror->target = unit.serial;
    mirror->carried = unit.data_id();
    mirror->area = {unit.area.x0, unit.area.y0, unit.area.x1, unit.area.y1};
    orders.push_back(std::move(mirror));
    summary.flash = std::max(summary.flash, 0.5);
  } else if (text_id == 211) {
    // The sound only for a unit the camera shows.
    if (unit.system && unit.system->interface &&
        unit.system->interface->in_camera_view({unit.area.x0, unit.area.y0, unit.area.x1, unit.area.y1}))
      push_se_speak_order(orders, acting, unit, basic_string_t(std::string_view("sb024")));
  } else if (text_id == 197) {
    push_se_speak_order(orders, acting, unit, basic_string_t(std::string_view("sc016")));
  } else if (text_id == 24) {
    summary.shake = std::max(summary.shake, 0.05);
  }
  // Kind -1 means that no cause is noted yet. The first damage pushed keeps the place, so the
  // order of the calls in apply_turn_passives decides which cause is remembered.
  if (summary.first_cause.kind == -1) summary.first_cause = {cause_kind, cause_value};
  // A loss that exists costs at least 1: -0.3 rounds to 0 and becomes -1.
  const std::int32_t amount = std::min(-1, round_turn_amount(total));
  summary.total = add_saturated(summary.total, amount);
  summary.amounts.push_back(amount);
  text_args_t text(text_id, 0);
  unit::colored_name(text, unit);
  // The line shows the loss as a positive number. INT32_MIN has no positive counterpart in 32
  // bits, so it is shown as INT32_MAX.
  text.set_num(amount == INT32_MIN ? INT32_MAX : -amount);
  push_line(orders, acting, unit, text.to_narrow());
}

// Fills the summary and logs the lines but leaves the HP alone; push_death_check applies the
// result. Heals and damage are kept per condition until the end, because poison, the floor's cap
// and passive 44 change single entries. Their order counts: the cap comes before the passive 44
// factors, so a factor of 3 can still turn a capped -1 into -3.
void apply_turn_passives(unit::unit_t& unit, turn_damage_t& summary, orders_t& orders, unit::unit_t* acting,
                         std::uint32_t parts, bool skip) {
  if (skip) return;
  std::map<std::int32_t, double> heal, damage;
  // A rest phase above 0 lets the memory_key entries count, even for a unit without conditions.
  // unit_turn_step is what sets and clears it.
  const std::int32_t kept = unit.get_log().rest_phase;
  const data::condition_list_t* conditions = unit.conditions();
  if ((parts & turn_part_passives) != 0 && ((conditions && !conditions->empty()) || kept > 0)) {
    const int side = side_index(unit);
    for (const std::int32_t kind : {22, 23, 74}) {
      // An entry counts once, however many of the unit's items carry it.
      for (const auto& held : unit.passive_entries(kind)) {
        const info::passiveinf_t* entry = held.first;
        const std::int32_t key = entry->args[0];
        const bool counts = key == memory_key ? kept > 0 : unit.find_condition(key);
        if (!counts) continue;
        // Still a share of the base HP, not points: an amount of 5 at a rate of 0.01 gives 0.05,
        // and at -0.01 it gives -0.05 and lands in the damage map.
        const double value = entry_amount(*entry) * side_rate(*entry, side);
        if (!(value != 0.0)) continue;
        auto& map = value > 0.0 ? heal : damage;
        // Further entries of the same condition add up, so 0.02 and 0.05 give 0.07. For memory_key
        // only the strongest counts, so the same two give 0.05.
        const auto [it, made] = map.try_emplace(key, value);
        if (made) continue;
        if (key != memory_key)
          it->second += value;
        else
          it->second = value > 0.0 ? std::max(it->second, value) : std::min(it->second, value);
      }
    }
  }
  if (!heal.empty() || !damage.empty()) {
    // NaN marks a base not fetched yet. Once set it stays in the summary, so later steps of this
    // turn reckon with the same maximum HP.
    if (std::isnan(summary.base)) summary.base = unit.max_hp();
    // Turns shares into points: 0.05 of a base of 200 becomes 10.
    for (auto& [key, value] : heal) value *= summary.base;
    for (auto& [key, value] : damage) value *= summary.base;
  }
  // A holder's damage to the unit it holds and the floor's damage under the
  // unit add nothing: no record keeps a hold's damage entries nor a floor
  // object's per-turn damage (docs/seams.md).
  if (const auto found = damage.find(poison); found != damage.end()) {
    // Passive 124 turns poison into healing: subtracting a damage of -10 adds 10 to the heal
    // entry, which starts at 0 if there was none. It is tested before passive 76, which merely
    // cancels the damage.
    if (unit.has_passive(124)) {
      heal[poison] -= found->second;
      damage.erase(found);
    } else if (unit.has_passive(76)) {
      damage.erase(found);
    }
  }
  // With this floor flag each damage entry of a party unit costs at most 1 point: -12 becomes -1,
  // while -0.4 stays. The cap is per entry, so two conditions can still cost 2 together.
  if (unit.system && (unit.system->floor_settings.flags & 0x10u) != 0 && is_party(unit))
    for (auto& [key, value] : damage) value = std::max(value, -1.0);
  // The factors of one key are summed before they are applied: two of 0.25 make 0.5 and halve a
  // damage of -10 to -5. A negative sum of -0.5 turns the same damage into a heal of 5. The rate
  // is read at index 0 for every unit, unlike the entries above.
  if (unit.has_passive(44)) {
    std::map<std::int32_t, double> factors;
    for (const auto& [entry, count] : unit.passive_entries(44))
      if (entry->args[0] != no_key) factors[entry->args[0]] += entry_amount(*entry) * side_rate(*entry, 0);
    for (const auto& [key, factor] : factors) {
      const auto found = damage.find(key);
      if (found == damage.end()) continue;
      const double product = found->second * factor;
      if (factor < 0.0) {
        heal[key] += product;
        damage.erase(found);
      } else {
        found->second = product;
      }
    }
  }
  // The entries are gathered by message: poison and regen_condition have lines of their own, the
  // kept heal has none, and all other conditions share one line and one pop-up.
  double heal_other = 0, heal_poison = 0, heal_regen = 0, heal_kept = 0;
  for (const auto& [key, value] : heal) {
    if (key == poison)
      heal_poison += value;
    else if (key == regen_condition)
      heal_regen += value;
    else if (key == memory_key)
      heal_kept += value;
    else
      heal_other += value;
  }
  double hurt_other = 0, hurt_poison = 0, hurt_hug = 0, hurt_sounded = 0, hurt_reflected = 0;
  for (const auto& [key, value] : damage) {
    if (key == poison)
      hurt_poison += value;
    else if (key == hug_condition)
      hurt_hug += value;
    else if (key == sounded_key)
      hurt_sounded += value;
    else if (key == reflected_key)
      hurt_reflected += value;
    else
      hurt_other += value;
  }
  // While nothing hurts the unit this turn its heals say what they add, in
  // the order they are shown: a unit at full HP is told of no regeneration
  // and sees no pop-up. Against a hurt the heals offset the loss in full.
  if (damage.empty() && !heal.empty()) {
    // With a base of 100 and 95 HP the room is 5: heals of 3 and 4 become 3 and 2, and whatever
    // follows becomes 0 and is dropped by push_turn_heal.
    double room = std::max(0.0, summary.base - unit.hp_within(summary.base));
    for (double* h : {&heal_other, &heal_poison, &heal_regen, &heal_kept}) {
      *h = std::min(*h, room);
      room -= *h;
    }
  }
  // The order of these calls is the order of the log lines and of the pop-ups, and it settles
  // first_cause, for which reflected damage comes first.
  push_turn_damage(unit, summary, orders, acting, hurt_reflected, 209, 5, 0);
  push_turn_heal(unit, summary, orders, acting, heal_other, 26);
  push_turn_heal(unit, summary, orders, acting, heal_poison, 207);
  push_turn_heal(unit, summary, orders, acting, heal_regen, 171);
  push_turn_heal(unit, summary, orders, acting, heal_kept, 0);
  push_turn_damage(unit, summary, orders, acting, hurt_other, 23, 3, 0);
  push_turn_damage(unit, summary, orders, acting, hurt_poison, 24, 1, 0);
  push_turn_damage(unit, summary, orders, acting, hurt_hug, 197, 1, 0);
  push_turn_damage(unit, summary, orders, acting, hurt_sounded, 211, 5, 0);
}

// ---- deaths and world-wide states ----

// The HP the turn's changes start from: the stored HP capped at the base
// (a full HP is stored as the largest double, which no change would move),
// with the whole steps the step counter has gathered.
double hp_for_base(unit::unit_t& unit, double base) {
  // The counter itself is handed over, so the steps are used up here; call this once for each
  // change of HP.
  return unit.hp_within(base) + unit::take_whole_steps(unit.general);
}

// Returns true when the unit died. It has then left world.units, and its defeat line and animation
// are in the orders; revealing it and settling the defeat remain for the caller.
bool push_death_check(orders_t& orders, unit::unit_t& unit, turn_damage_t& summary, unit::unit_t* acting) {
  if (std::isnan(summary.base)) summary.base = unit.max_hp();
  const double old_hp = unit.hp();
  double hp = hp_for_base(unit, summary.base) + summary.total;
  const bool protect = unit.system && (unit.system->floor_settings.flags & 0x04u) != 0 && is_party(unit);
  // On a floor with this flag a party unit cannot fall below 1 HP. The total is rewritten to what
  // was really lost: from 8 HP a loss of 20 leaves 1, and the total becomes -7. The single amounts
  // keep their size for the pop-ups.
  if (protect && hp < 1.0) {
    hp = 1.0;
    summary.total = saturate_to_int32(1.0 - old_hp);
  }
  if (hp != old_hp) {
    unit.set_hp(hp, hp > old_hp);
    push_change_hp_order(orders, acting, unit);
  }
  // One pop-up for each amount, started 0.25 apart so that they do not cover each other: the third
  // has a delay of 0.5.
  for (std::size_t i = 0; i < summary.amounts.size(); ++i) {
    push_pop_hp_order(orders, acting, unit, summary.amounts[i]);
    if (auto* pop = dynamic_cast<act::pop_hp_t*>(orders.back().get())) pop->delay = pop_spacing * static_cast<double>(i);
  }
  // Any HP below a whole point is death, so 0.4 left is not survival.
  if (unit.hp() >= 1.0) return false;
  // Erasing may drop the world's last reference while the unit is still read below, so the caller
  // must hold an owning pointer of its own.
  if (unit.system) unit.system->units.erase(static_cast<std::int32_t>(unit.serial));
  // Bit 0x40 of byte 69 suppresses the defeat line. Otherwise party units get 139; for others, bit
  // 0x02 of byte 70 chooses 184 over the usual 140.
  if ((row_field<std::uint8_t>(unit.data, 69) & 0x40u) == 0) {
    const std::int32_t id = is_party(unit) ? 139 : (row_field<std::uint8_t>(unit.data, 70) & 0x02u) != 0 ? 184 : 140;
    push_line(orders, acting, unit, named_line(id, unit));
  }
  if ((row_field<std::uint8_t>(unit.data, 70) & 0x20u) != 0) {
    auto speak = aimed<act::speak_t>(acting, unit);
    speak->voices = std::make_shared<Interface::voice_list_t>(Interface::voice_list_t{{unit.data_id(), 1, 16}});
    orders.push_back(std::move(speak));
  }
  auto dead = aimed<act::dead_anime_t>(acting, unit);
  dead->target = unit.serial;
  orders.push_back(std::move(dead));
  // Comes after the erase, so the defeated unit is no longer listed among the world's units when
  // the clean-up runs.
  if ((hostile_byte(unit) & 0x02u) != 0) push_last_enemy_cleanup_orders(orders, unit, acting, 0.0);
  return true;
}

namespace {

// A line of btText group 2 naming the active player.
std::string player_line(system_t& world, std::int32_t id) {
  // Without an active player the name is left unfilled, but the line is still returned.
  text_args_t text(id, 0);
  if (const auto player = world.active_player()) unit::colored_name(text, *player);
  return text.to_narrow();
}

}  // namespace

// Each call uses up one turn of the stop: a count of 3 survives two calls and ends on the third.
// The slot is emptied before the orders are made, so the end is announced once.
void push_time_stop_end(system_t& world, orders_t& orders, unit::unit_t* acting) {
  auto& slot = world.state.stop_the_world;
  if (!slot) return;
  if (--slot->count > 0) return;
  slot.reset();
  auto order = std::make_shared<act::restore_the_world_t>();
  order->chain = false;
  order->sync = true;
  order->flag = false;
  orders.push_back(std::move(order));
  push_world_line(orders, acting, player_line(world, 297));
}

// Works like push_time_stop_end, except that the slot holds the remaining turns directly.
void push_loss_end(system_t& world, orders_t& orders, unit::unit_t* acting) {
  auto& slot = world.state.loss;
  if (!slot) return;
  if (--*slot > 0) return;
  slot.reset();
  auto order = std::make_shared<act::show_loss_t>();
  order->chain = false;
  order->sync = true;
  order->on = false;
  orders.push_back(std::move(order));
  push_world_line(orders, acting, player_line(world, 252));
}

void apply_level_result(system_t& world, orders_t& orders, unit::unit_t* killer, unit::unit_t& defeated) {
  process_defeat(world, killer, defeated, nullptr, fall_death_kind, outcome_callbacks(world, orders, nullptr, false));
}

// ---- the turn ends ----

namespace {

// A value of the opposite sign wipes what was gathered instead of being offset against it: 700 and
// then -50 gives -50, not 650. Zero changes nothing.
void add_step_value(std::int32_t& counter, std::int32_t v) {
  if ((v < 0 && counter > 0) || (v > 0 && counter < 0)) counter = 0;
  counter = add_saturated(counter, v);
}

void speak_words(orders_t& orders, unit::unit_t& unit, std::int32_t kind) {
  auto speak = aimed<act::speak_t>(nullptr, unit);
  speak->voices = std::make_shared<Interface::voice_list_t>(Interface::voice_list_t{{unit.data_id(), 1, kind}});
  orders.push_back(std::move(speak));
}

}  // namespace

// With the default settings a player at level 40 has a rate of 0.5 * (200 - 40) = 80, so a base of
// 100 adds 8000 to the counter. Levels that would make the rate negative add nothing. Positive
// passive 92 values add to the multiplier: two of 0.5 double the gain.
void step_regeneration(unit::player_unit_t& player, double base) {
  data::config_t& config = data::config_t::instance();
  const double r = config.get_double(104, 0.5) *
                   (config.get_int(102, 200) - config.get_double(103, 1.0) * static_cast<double>(player.level()));
  double s = 1.0;
  for (const auto& [entry, count] : player.passive_entries(92))
    if (entry->value > 0.0f) s += entry->value;
  add_step_value(player.general, saturate_to_int32(std::max(r, 0.0) * base * s));
}

// The loss is negative: with the default rate, a base of 100 and a factor of 2 give 0.05 * 100 *
// -1000 * 2 = -10000. The return value is that step, not the counter after it.
std::int32_t accumulate_step_value(unit::unit_t& unit, double base, std::int32_t factor) {
  const std::int32_t v =
      saturate_to_int32(data::config_t::instance().get_double(97, 0.05) * base * -1000.0 * static_cast<double>(factor));
  add_step_value(unit.general, v);
  return v;
}

// Charges the player for a step and moves its step counter, whose whole steps push_death_check
// later turns into HP. It must therefore run before that check and with the same summary, whose
// base it may set.
void player_tp_step(unit::player_unit_t& player, orders_t& orders, turn_damage_t& summary) {
  if (!player.system) return;
  system_t& world = *player.system;
  logic::pc_t& memory = player.get_pc();
  // Read before the flag is set: a call that finds it unset only sets it and then leaves without
  // charging anything, unless the negative rule below applies first.
  const bool stepped = memory.stepped;
  memory.stepped = true;
  std::int32_t& rule = world.state.turn_stop;
  // A negative turn_stop is settled here once: it becomes 1 and the gathered cost is cleared, with
  // no charge this turn. In player_turn_end any nonzero value also cancels a net heal.
  if (rule < 0) {
    rule = 1;
    data::set_ivalue(25, 1);
    world.step_accumulator = 0;
    return;
  }
  if (!stepped || player.has_passive(24) || player.hp() < 1.0) return;
  if (std::isnan(summary.base)) summary.base = player.max_hp();
  data::config_t& config = data::config_t::instance();
  const std::int32_t tp_word = unit::player_status::tp();
  // c is the configured mark, limited by the tp left and never negative. It is stored for the next
  // turn, while o is the mark of the turn before.
  std::int32_t c = std::max(0, config.get_int(3, 1));
  c = tp_word < 0 ? 0 : std::min(c, tp_word);
  auto& mark = data::dung2_section().first_value;
  const std::int32_t o = mark;
  mark = c;
  const bool doubled = world.mode_byte != 2 && world.step_factor != 0;
  // f multiplies the HP loss: 2 while steps are doubled, plus 1 when no tp is left and the mark
  // has not risen. At 0 there is no loss.
  std::int32_t f = doubled ? 2 : 0;
  const std::int32_t tp_now = unit::player_status::tp_limit();
  if (tp_now <= 0) {
    if (o >= c) {
      ++f;
      world.step_accumulator = 0;
    }
  } else if (o < c) {
    world.step_accumulator = 0;
  } else if ((world.floor_settings.flags & 0x20u) == 0) {
    // With the defaults a step costs 20 and a heavy one 30 against a threshold of 200, so one tp
    // goes every 10 steps, or every 7 heavy ones.
    std::int32_t cost = config.get_int(98, 20);
    if (world.heavy_step) cost = add_saturated(cost, config.get_int(99, 10));
    for (const auto& [entry, count] : player.passive_entries(10)) {
      const std::int64_t grown = static_cast<std::int64_t>(cost) + static_cast<std::int64_t>(entry->args[1]) * count;
      // args[1] changes the cost once per copy, and args[0] is the lowest cost the entry allows:
      // from 20, two copies of -5 with a minimum of 5 give 10. Entries work on the running cost,
      // one after another.
      cost = std::max(entry->args[0], static_cast<std::int32_t>(std::clamp<std::int64_t>(grown, INT32_MIN, INT32_MAX)));
    }
    // The floor scales the cost, never below its minimum step.
    const auto scaled = [&](double rate) {
      return std::max(world.floor_settings.min_step, saturate_to_int32(std::trunc(cost * (1.0 + rate))));
    };
    // Both scalings work on the cost as it then stands, so they compound: 20 raised by half is 30,
    // and by half again 45.
    if ((world.floor_settings.map_flags & 0x400u) != 0) cost = scaled(config.get_double(100, 0.0));
    if (world.floor_settings.step_cost_rate != 0.0f) cost = scaled(world.floor_settings.step_cost_rate);
    world.step_accumulator = add_saturated(world.step_accumulator, cost);
    if (world.step_accumulator >= config.get_int(101, 200)) {
      // What exceeds the threshold is dropped, not carried over: 210 also goes back to 0.
      world.step_accumulator = 0;
      const std::int32_t t = tp_now;
      unit::player_status::set_tp(t - 1);
      const std::int32_t n = unit::player_status::tp_limit();
      auto change = aimed<act::change_tp_t>(nullptr, player);
      change->target = player.serial;
      change->tp = unit::player_status::tp();
      change->tp_max = unit::player_status::tp_max();
      orders.push_back(std::move(change));
      // Comparing the value before and after makes each warning sound only on the step that
      // crosses its limit: from 21 to 20 speaks, from 20 to 19 does not.
      if (n <= 0 && t > 0) speak_words(orders, player, 34);
      if ((n <= 10 && t > 10) || (n <= 20 && t > 20)) speak_words(orders, player, 33);
    }
  }
  // Doubled steps bring no regeneration. Any loss is added last, so by the sign rule of
  // add_step_value it replaces a positive counter rather than being softened by it.
  if (!doubled) step_regeneration(player, summary.base);
  if (f > 0) accumulate_step_value(player, summary.base, f);
}

void push_trap_regrowth(system_t& world, unit::unit_t& player, orders_t& orders, unit::unit_t* acting) {
  data::dungeon_record_t& record = data::dungeon_section().get();
  if (!player.has_passive(14)) {
    // Losing the passive forgets the waiting time; a player who gains it again starts from turn 0
    // instead of an old date.
    record.regrowth_turn = 0;
    return;
  }
  // Nothing grows until the world's turn reaches the stored one.
  if (static_cast<std::int64_t>(record.regrowth_turn) > static_cast<std::int64_t>(world.ex_turn)) return;
  // The entries raise the floor's trap count toward their ceiling c by at
  // most b each; the smallest a is the wait until the next regrowth.
  double current = 0.0;
  for (const cell_index_t::entry_t& entry : world.cell_index.entries())
    if (dynamic_cast<const unit::ltrap_t*>(entry.object.get())) current += 1.0;
  double total = 0.0;
  double wait = std::numeric_limits<double>::infinity();
  player.for_each_passive(14, trap_regrowth_t{current, total, wait});
  // At least one turn passes between regrowths. The infinite start value saturates to the largest
  // integer, and the sum is kept in 64 bits and capped. The date is stored before the count is
  // tested, so a full floor also waits for the next turn due.
  const std::int64_t next = static_cast<std::int64_t>(world.ex_turn) + std::max(1, saturate_to_int32(wait));
  record.regrowth_turn = static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX));
  const std::int32_t count = saturate_to_int32(std::trunc(total));
  if (count <= 0) return;
  // The new traps show when the token is released; the floor's free room
  // cells bound how many find a place.
  present_handle_t token;
  // Stays empty when there is no interface or container; the traps are still added, but no discard
  // order follows.
  if (world.interface && world.interface->container()) token = world.interface->container()->push();
  if (add_initial_trap(world, nullptr, count, false, false, false, token) == 0 || !token) return;
  // The order takes over the token, so the token lives on after this function and is released with
  // the order.
  auto discard = std::make_shared<act::discard_t>(std::vector<std::shared_ptr<void>>{std::move(token)});
  target_order(*discard, acting, player);
  orders.push_back(std::move(discard));
}

// Nothing at all happens to the player while a floor event runs. Otherwise the order matters:
// conditions and world states end first, the passives then see what is left, and the step counter
// is moved before it is looked at.
void player_turn_end(system_t& world, orders_t& orders, unit::unit_t* acting) {
  if (floor_event_running()) return;
  const auto player = world.active_player();
  if (!player) return;
  apply_advance_result(*player, orders, acting, false);
  push_time_stop_end(world, orders, acting);
  push_loss_end(world, orders, acting);
  push_trap_regrowth(world, *player, orders, acting);
  turn_damage_t summary;
  apply_turn_passives(*player, summary, orders, acting, turn_part_all, false);
  player_tp_step(*player, orders, summary);
  // A net heal is cancelled, but a net loss still stands. Lines already logged and the single
  // amounts are not withdrawn.
  if ((world.state.turn_stop != 0 || player->has_passive(82)) && summary.total > 0) summary.total = 0;
  // Looks at a copy, so the whole steps stay in the player's counter for push_death_check to take.
  std::int32_t counter = player->general;
  if (unit::take_whole_steps(counter) == 0 && !summary.changed()) return;
  if (push_death_check(orders, *player, summary, acting)) {
    reveal_unit(orders, *player);
    record_defeat_result(world, *player, nullptr, nullptr, fall_death_kind);
  }
}

// Without full, the valet neither steps nor advances its conditions, and only the passives are
// applied. A defeated valet is hidden instead of going through process_defeat.
void valet_turn_end(system_t&, unit::unit_t& valet, orders_t& orders, unit::unit_t* acting, std::int32_t,
                    bool full) {
  turn_damage_t summary;
  if (full) {
    npc_turn_step(valet);
    update_concealment(valet, orders, acting);
    apply_advance_result(valet, orders, acting, false);
  }
  apply_turn_passives(valet, summary, orders, acting, turn_part_all, false);
  if (!summary.changed()) return;
  if (push_death_check(orders, valet, summary, acting)) {
    reveal_unit(orders, valet);
    push_dead_to_hide(orders, valet, fall_death_kind);
  }
}

// The on_enemy order comes first, before anything the enemy's turn end shows. A floor event holds
// back the follower reset, the sleep check and the concealment update, but not the conditions, the
// passives or a death from them.
void enemy_turn_end(system_t& world, unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting, std::int32_t) {
  auto on = std::make_shared<act::on_enemy_t>();
  if (acting) target_order(*on, acting, *acting);
  orders.push_back(std::move(on));
  npc_turn_step(enemy);
  if (!floor_event_running()) {
    if (enemy.ai) enemy.ai->followers.clear();
    // Checked before the conditions advance, so an enemy woken here goes into the advance and the
    // passives already awake.
    if (enemy.has_passive(84)) enemy_wake_check(enemy, orders, acting);
    update_concealment(enemy, orders, acting);
  }
  apply_advance_result(enemy, orders, acting, false);
  turn_damage_t summary;
  apply_turn_passives(enemy, summary, orders, acting, turn_part_all, false);
  if (!summary.changed()) return;
  if (push_death_check(orders, enemy, summary, acting)) {
    reveal_unit(orders, enemy);
    apply_level_result(world, orders, killer_of(world, enemy), enemy);
  }
}

// A check outside the valet's own turn: it asks for the floor part only, has no acting unit and
// does not advance conditions.
void push_death_check_valet(system_t&, unit::unit_t& valet, orders_t& orders) {
  turn_damage_t summary;
  apply_turn_passives(valet, summary, orders, nullptr, turn_part_floor, false);
  if (!summary.changed()) return;
  if (push_death_check(orders, valet, summary, nullptr)) {
    reveal_unit(orders, valet);
    push_dead_to_hide(orders, valet, fall_death_kind);
  }
}

// spawn_locked is handed on as skip, which leaves the summary as it was made.
void push_death_check_enemy(system_t& world, unit::unit_t& enemy, orders_t& orders, bool spawn_locked) {
  turn_damage_t summary;
  apply_turn_passives(enemy, summary, orders, nullptr, turn_part_floor, spawn_locked);
  if (!summary.changed()) return;
  if (push_death_check(orders, enemy, summary, nullptr)) {
    reveal_unit(orders, enemy);
    apply_level_result(world, orders, killer_of(world, enemy), enemy);
  }
}

// ---- the round's refresh ----

void npc_turn_step(unit::unit_t& unit) {
  // The step is marked even for a unit without an AI, which then has nothing more to advance.
  unit.get_log().stepped = true;
  if (!unit.ai) return;
  ai_t& ai = *unit.ai;
  if (ai.countdown > 0) --ai.countdown;
  // Both generators move on once per step whether or not a number was drawn, so their state
  // depends on the steps taken as well.
  ai.action_rng.step();
  ai.spare_rng.step();
  if (is_valet(unit)) ai.followers.clear();
}

void unit_turn_step(unit::unit_t& unit) {
  log_t& memory = unit.get_log();
  // Alternates: a nonzero phase goes back to 0, and from 0 it takes the state of passive 28. With
  // that passive active the memory_key entries thus count every other step.
  memory.rest_phase = memory.rest_phase != 0 ? 0 : unit.passive_28_state();
  npc_turn_step(unit);
}

void round_refresh(system_t& world) {
  ++show_log_serial;
  // Only memories already made: a memory is made on first use.
  for (const auto& [serial, object] : world.units) {
    const auto* u = unit_cast<unit::unit_t>(object.get());
    if (!u) continue;
    if (u->ai)
      u->ai->reset();
    else if (u->pc)
      u->pc->reset();
    else if (u->log)
      u->log->reset();
  }
  // From phase 0 the player takes the full step. From any other phase only the phase may be
  // cleared, and then neither the stepped mark nor the generators are touched here.
  if (const auto player = world.active_player()) {
    log_t& memory = player->get_log();
    if (memory.rest_phase == 0)
      unit_turn_step(*player);
    else if (player->passive_28_state() != 0)
      memory.rest_phase = 0;
  }
  world.first_turn_flag = true;
  world.second_turn_flag = true;
}

// The refresh shows nothing, so the list is empty.
orders_t after_move_pass(system_t& world) {
  round_refresh(world);
  return {};
}

// ---- sleep and wake ----

bool enemy_wake(unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting) {
  // Taken before the removal, because the change orders need the conditions of both moments. An
  // enemy that was not asleep gives false and no orders.
  const std::vector<std::int32_t> before = condition_list_of(enemy);
  if (!enemy.remove_condition(sleep_condition).changed) return false;
  // Waking has no battle line of its own: the program's log says it.
  print_log("battle: %s wakes up", plain_name(enemy).c_str());
  push_unit_change_orders(orders, enemy, before, condition_list_of(enemy), {}, acting);
  return true;
}

bool try_wake(unit::unit_t& unit, unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting) {
  // The enemy itself is left out, or it would count as its own neighbour and never stay asleep.
  if (&unit == &enemy || !is_adjacent_area(unit.area, enemy.area)) return false;
  return enemy_wake(enemy, orders, acting);
}

// Stops at the first unit that wakes the enemy; there is nothing left to wake after that.
bool wake_neighbours(const std::vector<std::shared_ptr<unit::unit_t>>& units, unit::unit_t& enemy, orders_t& orders,
                     unit::unit_t* acting) {
  for (const auto& unit : units)
    if (unit && try_wake(*unit, enemy, orders, acting)) return true;
  return false;
}

namespace {

// The list shares ownership, so its units stay alive even if the world drops one while the list is
// in use.
std::vector<std::shared_ptr<unit::unit_t>> world_units(system_t& world) {
  std::vector<std::shared_ptr<unit::unit_t>> out;
  for (const auto& [serial, object] : world.units)
    if (auto u = unit_cast<unit::unit_t>(object)) out.push_back(std::move(u));
  return out;
}

// How far a sleeper notices others: nothing when blind (passive 29), else
// the balance margin.
std::int32_t sight_margin(const unit::unit_t& enemy) {
  return enemy.has_passive(29) ? 0 : data::config_t::instance().get_int(89, 2);
}

// Diagonal steps count as one: offsets of 3 and 1 give a distance of 3, and a diagonal neighbour
// is at 1.
std::int32_t chebyshev(stratum::point_t a, stratum::point_t b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Whether the enemy may fall asleep now: alone in its room, nobody within
// its sight, nothing keeping it up, nothing under it, away from the room's
// cells, and its passive-84 chance drawn.
bool may_fall_asleep(system_t& world, unit::unit_t& enemy) {
  const stratum::implement_t* floor = world.stratum.model;
  if (!floor) return false;
  const stratum::point_t corner{enemy.area.x0, enemy.area.y0};
  // The unit's first corner stands for its whole area. Outside any room the answer is -1, and the
  // enemy does not fall asleep there.
  const std::int32_t room = floor->room_of(stratum::to_grid_no(corner));
  if (room == -1) return false;
  const near_rule_t sight{sight_margin(enemy), false};
  const auto player = world.active_player();
  if (player && unit_in_room_or_near(enemy, *player, room, sight)) return false;
  for (const auto& u : world_units(world))
    if (u.get() != &enemy && unit_in_room_or_near(enemy, *u, room, sight)) return false;
  if (const data::condition_list_t* list = enemy.conditions())
    for (const auto& [kind, entry] : *list)
      if (const info::conditioninf_t* row = data::find_condition_row(entry.id); row && (row->flags & 0x04u) != 0)
        return false;
  if (world.cell_index.any_in(enemy.area, [](const cell_index_t::object_ptr&) { return true; })) return false;
  for (const stratum::grid_no cell : floor->group_at(room))
    if (chebyshev(stratum::from_grid_no(cell), corner) <= 1) return false;
  // The highest chance among the entries counts; they are not added up.
  float p = 0.0f;
  for (const auto& [entry, count] : enemy.passive_entries(84)) p = std::max(p, entry->factor);
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&enemy);
  if (!npc) return false;
  // The draw comes last, so an enemy ruled out by an earlier test does not use up a random number.
  // The generator is made on first need and then kept, so later draws continue its sequence.
  ai_t& ai = npc->get_ai();
  if (!ai.pick) ai.pick = std::make_unique<seeded_pick_t>(enemy);
  return Xorshift::chance(ai.pick->engine, p);
}

}  // namespace

// True means that the enemy is asleep afterwards, either still or newly; false means that it is
// awake, was just woken or has no world. A sleeper is woken by an adjacent player first, then by
// any other adjacent unit, and an enemy woken here is not tested for sleep again in the same call.
bool enemy_wake_check(unit::unit_t& enemy, orders_t& orders, unit::unit_t* acting) {
  if (!enemy.system) return false;
  system_t& world = *enemy.system;
  if (enemy.find_condition(sleep_condition)) {
    const auto player = world.active_player();
    if (player && is_adjacent_area(player->area, enemy.area) && enemy_wake(enemy, orders, acting)) return false;
    return !wake_neighbours(world_units(world), enemy, orders, acting);
  }
  if (!may_fall_asleep(world, enemy)) return false;
  const info::conditioninf_t* row = data::find_condition_row(sleep_condition);
  if (!row) return false;
  const std::vector<std::int32_t> before = condition_list_of(enemy);
  // The insertion can be refused; then the enemy stays awake and nothing is logged or shown.
  if (!enemy.insert_modifier(*row, 0x7FFFFFFF).changed) return false;
  print_log("battle: %s falls asleep", plain_name(enemy).c_str());
  push_unit_change_orders(orders, enemy, before, condition_list_of(enemy), {}, acting);
  return true;
}

}  // namespace ostrel::battle::logic
