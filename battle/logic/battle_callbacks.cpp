/*
 * Supplies the callbacks through which passives, moves and unit changes report their effects.
 * Passive visitors write into state lent by their caller; those that gather return false
 * throughout, while lookups return true at their match. Unit changes have two parallel receivers:
 * one appends suborders to an existing order, the other appends separate orders to a list and aims
 * them at a scope of units. The remaining functions provide usage-rate counts by name, log lines
 * that share a flag with their holder, and player actions as closures to be run later.
 */
#include "battle/logic/battle_callbacks.h"

#include <algorithm>
#include <cstring>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/condition_actions.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/range_order_scopes.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_orders.h"
#include "battle/logic/valet_arrival.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {
namespace {

std::int32_t word_d(const info::passiveinf_t& entry) { return row_field<std::int32_t>(&entry, 28); }

// The entry's floats in order: the value, the factor, then the word at 40.
float entry_float(const info::passiveinf_t& entry, std::size_t index) {
  if (index == 0) return entry.value;
  if (index == 1) return entry.factor;
  if (index == 2) return row_field<float>(&entry, 40);
  // Any other index reads as 0, which the chance visitor below never keeps.
  return 0.0f;
}

constexpr std::int32_t stay_use = 0x10000082;
constexpr std::int32_t step_use = 0x10000081;

constexpr std::int32_t trap_kind = 4;
constexpr std::int32_t trap_woke_text = 158;
constexpr std::int32_t zone_text = 127;
constexpr std::int32_t contact_aura = 2;
// The aura that follows the unit's scale after a change of form.
constexpr std::int32_t size_aura = 5;
constexpr std::int32_t log_point = 8;

std::uint32_t count_traps(system_t& world, bool ignited_only) {
  std::uint32_t count = 0;
  for (const cell_index_t::entry_t& entry : world.cell_index.entries()) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
    if (!trap || !trap->data || row_field<std::int32_t>(trap->data, 20) != trap_kind) continue;
    // A trap with ext still set has not been ignited; the reveal callback clears it when it lights
    // the trap.
    if (!ignited_only || !trap->ext) ++count;
  }
  return count;
}

std::shared_ptr<unit::unit_t> shared_unit(unit::unit_t& unit) {
  // Gives null when no shared pointer owns the unit, so callers must test the result.
  return std::dynamic_pointer_cast<unit::unit_t>(unit.weak_from_this().lock());
}

// A unit larger than one cell is represented by the cell at its area's x0, y0.
stratum::grid_no own_cell(const unit::unit_t& unit) { return stratum::to_grid_no({unit.area.x0, unit.area.y0}); }

void mark_last_use(unit::player_unit_t& player, std::int32_t id) {
  pc_t& pc = player.get_pc();
  pc.use_id = id;
  // The record and flag are reset with the id so that they cannot go on describing an earlier use.
  pc.use_record = nullptr;
  pc.use_flag = false;
}

}  // namespace

bool passive_14_visitor_t::operator()(const info::passiveinf_t& entry) const {
  // Each entry adds at most args[1] and never lifts the running value above args[2]. From 95, with
  // a step of 10 and a limit of 100, the gain is 5; a further entry with the same limit adds
  // nothing.
  const double gain = std::min(static_cast<double>(entry.args[2]) - current, static_cast<double>(entry.args[1]));
  if (gain > 0.0) {
    current += gain;
    total += gain;
  }
  // The floor is lowered even by an entry that gave no gain.
  floor = std::min(floor, static_cast<double>(entry.args[0]));
  return false;
}

bool passive_135_visitor_t::operator()(const info::passiveinf_t& entry) const {
  // A condition the unit already has is left as it is, not applied anew.
  if (unit.find_condition(entry.args[0])) return false;
  if (const info::conditioninf_t* row = fld_t<info::conditioninf_t>::instance().find(entry.args[0]))
    apply_condition(unit, *row, 0, row_turns_marker, -1);
  return false;
}

bool passive_collect_b_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[1] == id) found.push_back(entry.args[0]);
  return false;
}

bool passive_store_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[0] != id) return false;
  use_field = entry.args[1];
  return true;
}

bool passive_chance_t::operator()(const info::passiveinf_t& entry) const {
  const double p = entry_float(entry, index);
  // A chance of 1 or more is kept and one of 0 or less dropped without a draw, so the engine
  // advances only for chances in between. The list holds pointers to the entries and is valid only
  // as long as they are.
  if (p >= 1.0 || (p > 0.0 && engine.canonical() < p)) kept.push_back(&entry);
  return false;
}

bool passive_levels_t::operator()(const info::passiveinf_t& entry) const {
  // The level is the low 16 bits read as signed: 0x0001FFFF gives -1.
  const auto level = static_cast<std::int16_t>(entry.args[0] & 0xFFFF);
  auto& skills = fld_t<info::skillinf_t>::instance();
  for (const std::int32_t id : {entry.args[1], entry.args[2], word_d(entry)}) {
    // The first none value ends the entry's list, whereas an id without a skill row is merely
    // skipped.
    if (id == entry_none) break;
    if (!skills.find(id)) continue;
    auto [it, inserted] = levels.emplace(id, level);
    // When several entries name a skill the highest level wins: 3 and then 5 leaves 5.
    if (!inserted) it->second = std::max(it->second, level);
  }
  return false;
}

bool conditional_sum_t::operator()(const info::passiveinf_t& entry) const {
  // A 0 in args[0] requires no condition and a 0 in args[1] bars none, so an entry with both 0
  // always adds its value. If the same condition is both required and barring, the bar wins.
  const bool wanted = entry.args[0] == 0 || unit.find_condition(entry.args[0]);
  const bool barred = entry.args[1] != 0 && unit.find_condition(entry.args[1]);
  if (wanted && !barred) total += entry.value;
  return false;
}

double conditional_passive_sum(const unit::unit_t& unit, std::int32_t kind) {
  double total = 0.0;
  // The visitor adds into the local total, so the sum is complete once the walk returns.
  unit.for_each_passive(kind, conditional_sum_t{unit, total});
  return total;
}

bool passive_range_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[0] != id) return false;
  range = entry.args[1];
  // With flag_when_set the flag is true for a nonzero args[2]; without it the sense is reversed.
  flag = (entry.args[2] != 0) == flag_when_set;
  return true;
}

bool passive_25_mask_t::operator()(const info::passiveinf_t& entry) const {
  // These limit which bits an entry may clear: bits 3 to 5 of the first byte, plus bit 1 when
  // asked, and the low four of the second. An entry word of 0x01FF, without bit 1, turns the masks
  // 0xFF and 0x0F into 0xC7 and 0x0E.
  const std::uint8_t first = with_bit_1 ? 0x3Au : 0x38u;
  const std::uint8_t second = 0x0Fu;
  const auto word = static_cast<std::uint32_t>(entry.args[0]);
  const auto named_first = static_cast<std::uint8_t>(word & 0xFFu);
  const auto named_second = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
  mask[0] = static_cast<std::uint8_t>(mask[0] & ~(named_first & first));
  mask[1] = static_cast<std::uint8_t>(mask[1] & ~(named_second & second));
  return false;
}

bool passive_6_visitor_t::operator()(const info::passiveinf_t& entry) const {
  // An entry with the none value in args[1] applies to every element.
  if (entry.args[1] != entry_none && entry.args[1] != element) return false;
  // Kind 1 needs flag bit 0 and kind 3 needs flag bit 1; entries of other kinds are ignored.
  const bool counts = (entry.args[0] == 1 && (flags & 0x01u)) || (entry.args[0] == 3 && (flags & 0x02u));
  if (!counts) return false;
  // Negative and other factors are tracked apart and not summed: starting from zeros, -0.5, -0.2
  // and 0.3 leave a lowest of -0.5 and a highest of 0.3.
  const double v = entry.factor;
  if (v < 0.0)
    lowest = std::min(lowest, v);
  else
    highest = std::max(highest, v);
  return false;
}

std::map<std::string, std::function<std::uint32_t()>> usage_rate_providers(system_t& world,
                                                                          const std::shared_ptr<unit::unit_t>& user) {
  // The values are worked out when a provider is called, not here. The closures refer to the
  // world, which must outlive the map, but share ownership of the user.
  std::map<std::string, std::function<std::uint32_t()>> providers;
  providers["distance"] = [&world, user]() -> std::uint32_t {
    const auto player = world.active_player();
    if (!player || !user) return 0;
    return static_cast<std::uint32_t>(area_distance(player->area, user->area));
  };
  providers["friendly-unit"] = [&world, user]() -> std::uint32_t {
    if (!user) return 0;
    // The party side takes precedence when both side bytes are set; a user on neither side has no
    // friends to count.
    const bool by_party = party_byte(*user) != 0;
    if (!by_party && hostile_byte(*user) == 0) return 0;
    std::uint32_t count = 0;
    for (const auto& [serial, object] : world.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      // A unit with less than 1 hit point is left out, so 0.5 does not count. The user is not
      // excluded and counts itself when it is in the world's list.
      if (!u || u->hp() < 1.0) continue;
      if ((by_party ? party_byte(*u) : hostile_byte(*u)) != 0) ++count;
    }
    return count;
  };
  providers["trap"] = [&world]() { return count_traps(world, false); };
  providers["ignited-trap"] = [&world]() { return count_traps(world, true); };
  return providers;
}

bool trap_reveal_t::operator()(unit::object_t& object) const {
  auto* trap = dynamic_cast<unit::ltrap_t*>(&object);
  // An already lit trap is passed over, so visiting it again adds neither a second suborder nor a
  // second line.
  if (!trap || !trap->ext) return false;
  trap->ext = false;
  auto lit = std::make_unique<act::ignite_actor_t>();
  lit->serial = trap->serial;
  lit->reveal = true;
  lit->with_sound = true;
  order.suborders.push_back(std::move(lit));
  text_args_t line(trap_woke_text, 0);
  unit::object_name(line, *trap);
  push_show_log_at(order, line.to_narrow(), log_point);
  return false;
}

bool zone_line_t::operator()(const unit::object_t& object) const {
  text_args_t line(zone_text, 0);
  unit::object_name(line, object);
  const std::int32_t kind = object.data_kind();
  // Kinds outside 3 to 11 set no colour.
  if (kind >= 6 && kind <= 11)
    line.set_col(text_args_t::item_colour);
  else if (kind >= 3 && kind <= 5)
    line.set_col(text_args_t::trap_colour);
  push_log_line(order, line.to_narrow());
  return true;
}

std::shared_ptr<bool> push_held_line(act::action_t& order, const std::string& text) {
  // Null tells the caller that no line was made.
  if (text.empty()) return nullptr;
  auto flag = std::make_shared<bool>(true);
  push_log_line(order, text);
  // The line just pushed is expected at the end of the suborders; the cast leaves a suborder of
  // another type alone. The line is handed the same flag that the caller receives.
  if (auto* line = dynamic_cast<act::show_log_t<0>*>(order.suborders.back().get())) line->suppress = flag;
  return flag;
}

void counter_notify_t::operator()() const {
  // Nothing happens unless both lines were made, both flags still read true and there is an order.
  if (!first || !second || !*first || !*second || !order) return;
  // Only this hold on the old flag is dropped; its value is not changed. The repeated line gets a
  // flag of its own.
  second.reset();
  text_args_t again(text, 0);
  unit::colored_name(again, unit);
  second = push_held_line(*order, again.to_narrow());
  // The listener runs only if a new line was made, while done is set either way.
  if (second && listener) listener();
  done = true;
}

bool show_area_in_order(act::action_t& order, const unit::unit_t& unit) {
  bool found = false;
  // The search does not stop at a match, so every record of the unit, including the user's, gets
  // the same final area. The answer tells the caller whether the order shows the unit at all.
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
    // Moves the order does not show are merged per unit: the first old area stays and only the new
    // one is updated, so A to B and then B to C is kept as A to C.
    auto [it, added] = moved->try_emplace(unit.serial, old_area, unit.area);
    if (!added) it->second.second = unit.area;
  }
  if (auto held = shared_unit(unit)) push_changed_unit(held);
}

void unit_change_into_order_t::level_change(const info::level_result_t& result, const basic_string_t& text) const {
  // The record copies the unit's values as they stand now, so the change must already have been
  // made when this is called.
  auto shown = std::make_unique<act::show_levelup_t>();
  shown->kind_flags = static_cast<std::uint8_t>(unit->type & 0xFFu);
  shown->serial = unit->serial;
  shown->area = unit->area;
  shown->level = unit->level();
  shown->hp = unit->hp_capped();
  shown->max_hp = unit->max_hp();
  shown->danger = unit->in_danger() ? 1 : 0;
  shown->levels_gained = result.kind;
  shown->pop_flag = true;
  order.suborders.push_back(std::move(shown));
  if (!text.empty()) push_show_log_at(order, std::string(text.view()), log_point);
}

void unit_change_into_order_t::aura(bool flag) const {
  push_change_aura_so(order.suborders, unit->serial, contact_aura, unit->passive_rate_119(), flag);
}

void unit_change_into_order_t::moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const {
  if (!moved_unit) return;
  // The unit is reported as changed in either case; the flag only decides whether the end record
  // and the new area also go into the order.
  push_changed_unit(moved_unit);
  if (!flag) return;
  auto end = std::make_unique<act::end_hug_so>();
  end->serial = moved_unit->serial;
  end->x = moved_unit->area.x0;
  end->y = moved_unit->area.y0;
  end->dir = moved_unit->dir;
  order.suborders.push_back(std::move(end));
  show_area_in_order(order, *moved_unit);
}

void unit_change_into_order_t::changed(bool) const { push_changed_unit(unit); }

namespace {

// The new look of the unit with its footer, as both look changes carry it.
template <class Record>
void fill_look(Record& record, const unit::unit_t& unit, const changed_look_t& look,
               const act::footer_value_t& footer) {
  // Serves the suborder and the order alike, which therefore must keep the same names for these
  // fields.
  record.serial = unit.serial;
  record.area = unit.area;
  record.look = look.look;
  record.look_value = look.scale;
  record.look_flag = look.scaled;
  record.marker = look.marker;
  record.footer = footer;
}

}  // namespace

void unit_change_into_order_t::footer(const changed_look_t& look, const act::footer_value_t& footer) const {
  // Three suborders go out in a fixed sequence: hit points, look, then the aura that depends on
  // the scale.
  order.suborders.push_back(
      std::make_unique<act::show_hp_t>(*unit, unit->hp(), unit->max_hp(), unit->in_danger() ? 1 : 0, false));
  auto modify = std::make_unique<act::modify_actor_s>();
  fill_look(*modify, *unit, look, footer);
  modify->look_flag2 = look.disguise_shown;
  order.suborders.push_back(std::move(modify));
  push_change_aura_so(order.suborders, unit->serial, size_aura, unit->passive_rate_119(), look.scaled);
}

void unit_change_into_order_t::log(const basic_string_t& text, std::int32_t timing, bool) const {
  if (!text.empty()) push_show_log_at(order, std::string(text.view()), timing);
}

namespace {

// Aims an order of the list at the scope's units, or at the unit alone.
void aim_order(act::toppable_t& order, const unit::unit_t& unit, const std::vector<unit::unit_t*>* scope) {
  // The order is first aimed at the unit alone and that list is replaced if a scope is given. A
  // null scope thus means the unit itself, but an empty scope leaves no units at all.
  target_order(order, nullptr, unit);
  if (!scope) return;
  order.units.clear();
  for (const unit::unit_t* u : *scope)
    if (u) order.units.push_back(u->serial);
}

std::vector<std::uint32_t> scope_serials(const unit::unit_t& unit, const std::vector<unit::unit_t*>* scope) {
  // Follows the same rule as aim_order for null and empty scopes, and skips null entries likewise.
  if (!scope) return {unit.serial};
  std::vector<std::uint32_t> serials;
  for (const unit::unit_t* u : *scope)
    if (u) serials.push_back(u->serial);
  return serials;
}

}  // namespace

void unit_change_orders_t::level_change(const info::level_result_t&, const basic_string_t& text) const {
  // Here a level change yields only its text line, and nothing when the text is empty.
  if (!text.empty()) orders.push_back(make_log_order(scope_serials(*unit, scope), text, 0.0));
}

bool unit_change_orders_t::fallen() const {
  // The party bit is tested before hostility, so a unit with both is handled as a valet; a unit
  // with neither reports false.
  if (has_party_bit_1(*unit)) return valet_fallen(world, orders, *unit, *unit, scope);
  if (is_hostile(*unit)) return enemy_fallen(world, orders, *unit, *unit, scope);
  return false;
}

void unit_change_orders_t::aura(bool flag) const {
  auto aura = std::make_shared<act::change_aura_t>();
  // Aiming fills the units list; the target set next names the unit whose aura changes, which need
  // not be in that list.
  aim_order(*aura, *unit, scope);
  aura->target = unit->serial;
  aura->aura = contact_aura;
  aura->aura_value = unit->passive_rate_119();
  aura->aura_flag = flag;
  orders.push_back(std::move(aura));
}

void unit_change_orders_t::moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const {
  if (!moved_unit) return;
  // The player is left out here because player_moved runs its own scoped handling. For others the
  // present cell is passed twice, since the move is already done.
  if (!is_player(*moved_unit)) {
    const stratum::grid_no cell = own_cell(*moved_unit);
    npc_moved_after_step(world, orders, *moved_unit, cell, cell);
  }
  if (!flag) return;
  auto end = std::make_shared<act::end_hug_t>();
  aim_order(*end, *moved_unit, scope);
  end->target = moved_unit->serial;
  end->x = moved_unit->area.x0;
  end->y = moved_unit->area.y0;
  end->dir = moved_unit->dir;
  orders.push_back(std::move(end));
}

void unit_change_orders_t::footer(const changed_look_t& look, const act::footer_value_t& footer) const {
  // Mirrors the suborder form in the same sequence, as three separate orders that are each aimed
  // at the scope.
  auto hp = std::make_shared<act::change_hp_t>();
  aim_order(*hp, *unit, scope);
  hp->target = unit->serial;
  hp->hp.after = unit->hp();
  hp->hp.max = unit->max_hp();
  hp->hp.danger = unit->in_danger() ? 1 : 0;
  hp->area = unit->area;
  hp->is_player = (party_byte(*unit) & 0x01u) != 0;
  hp->is_valet = (party_byte(*unit) & 0x02u) != 0;
  orders.push_back(std::move(hp));
  auto modify = std::make_shared<act::modify_actor_t>();
  aim_order(*modify, *unit, scope);
  modify->target = unit->serial;
  fill_look(*modify, *unit, look, footer);
  modify->quiet = look.disguise_shown;
  // Shown to the scope's units, the change waits while the actor is busy.
  modify->force = scope == nullptr;
  orders.push_back(std::move(modify));
  auto aura = std::make_shared<act::change_aura_t>();
  aim_order(*aura, *unit, scope);
  aura->target = unit->serial;
  aura->aura = size_aura;
  aura->aura_value = unit->passive_rate_119();
  aura->aura_flag = look.scaled;
  orders.push_back(std::move(aura));
}

void unit_change_orders_t::player_moved(bool) const {
  // Does nothing for a unit that is not a player unit.
  auto* player = dynamic_cast<unit::player_unit_t*>(unit.get());
  if (!player) return;
  const stratum::grid_no cell = own_cell(*player);
  run_scoped(world, orders, *player, cell, cell, false, true);
}

void unit_change_orders_t::log(const basic_string_t& text, std::int32_t, bool) const {
  if (!text.empty()) orders.push_back(make_log_order(scope_serials(*unit, scope), text, 0.0));
}

player_action_t stay_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t value) {
  // The closure shares ownership of the player, so it may run after the caller has let go. It
  // notes the use first, then adds an order carrying the given value as its direction.
  return [player, value](orders_t& orders, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    mark_last_use(*player, stay_use);
    auto still = std::make_shared<act::still_t>();
    still->serial = player->serial;
    still->dir = value;
    orders.push_back(std::move(still));
    return false;
  };
}

player_action_t step_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t direction) {
  return [player, direction](orders_t& orders, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    mark_last_use(*player, step_use);
    // A direction of 9 or more only marks the use and takes no step.
    if (direction < 9) rules_of(*player).ai->ai_step(orders, *player, 0, 0, direction, false);
    return false;
  };
}

}  // namespace ostrel::battle::logic
