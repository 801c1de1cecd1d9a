/*
 * Settles what follows when a unit falls: experience, devil points, youriki, money, drops and
 * passed-on conditions. process_defeat is the main path; it picks the steps by the kind of death
 * and the unit's side bits, and tells the caller of results through callbacks. The helpers share
 * the world's lists, its random engines and the program-wide player values, so the order of the
 * steps matters. The tuning constants are read from the configuration once and kept until
 * reset_defeat_constants. record_defeat_result stands apart and writes the result record of the
 * run, add_dp and drain_dp change the devil points themselves.
 */
#include "battle/logic/roster/defeat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <limits>
#include <optional>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "battle/btSystem.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_conditions.h"
#include "battle/rewards/defeat_rolls.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/btConfig.h"
#include "data/deviltry.h"
#include "data/dropped.h"
#include "data/dung2_record.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_rows.h"
#include "data/random_draws.h"
#include "data/unit_params.h"

namespace ostrel::battle::logic {
namespace {

// One program-wide slot; while it is empty, the next defeat_constants call reads the
// configuration.
std::optional<defeat_constants_t>& constants_slot() {
  static std::optional<defeat_constants_t> slot;
  return slot;
}

// The limit is a whole point, not zero: a unit with 0.5 HP counts as fallen.
bool stands(const unit::unit_t& u) { return u.hp() >= 1.0; }

// A unit row's exclusion bit (bit 2 of its byte 0x49).
bool excluded_row(const info::unitinf_t* row) { return row && ((row->flags72 >> 8) & 0x04u) != 0; }

// The devil points of a fall come from one of three sources: a special unit
// (hostile bit 2, or companion bits 2-3), the last boss of its group, or any
// other unit.
constexpr std::int32_t dp_source_plain = 48;
// These three numbers are the entries process_defeat passes to scaled_config_amount.
constexpr std::int32_t dp_source_special = 49;
constexpr std::int32_t dp_source_last_boss = 50;

// Whether the fall ends its group. The world records the group when it
// answers yes, so one fall asks it once and keeps the answer.
struct group_end_t {
  system_t& world;
  const unit::unit_t& unit;
  // Empty until the first question. dp_source and leave_floor_drops share one object, so the
  // second gets the kept answer instead of asking the world again.
  std::optional<bool> answer;
  bool operator()() {
    if (!answer) answer = battle::last_of_family(world, world.lyki_ids, unit);
    return *answer;
  }
};

// A special unit is settled before the group is asked about, so its fall does not make the world
// record the group here.
std::int32_t dp_source(const unit::unit_t& defeated, group_end_t& last) {
  if (special_unit(defeated)) return dp_source_special;
  if (last()) return dp_source_last_boss;
  return dp_source_plain;
}

// The top byte of the flags word. Without a row it is 0, so the row tests built on it answer
// false.
std::uint8_t row_byte_4b(const info::unitinf_t* row) { return row ? static_cast<std::uint8_t>(row->flags72 >> 24) : 0; }

// Everything the enemy carries falls beside it.
void drop_carried(system_t& world, unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_drop)& on_drop) {
  if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated))
    for (const data::item_t& item : enemy->take_carried()) drop_near(world, defeated, item, on_drop);
}

// A special enemy may leave one goods item: the floor's chance, then the
// goods weights of the balance table, both drawn from the world's item
// engine.
void drop_goods(system_t& world, unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_drop)& on_drop) {
  // The world's engine is used only on this line; the chance and the pick both draw from the local
  // one, so a failed chance moves the world's engine here exactly as far as a successful one.
  Xorshift::xorshift_t<64> draw = Xorshift::copy_then_step(world.item_random);
  if (!Xorshift::chance(draw, floor_goods_chance(world))) return;
  const std::int32_t id = data::config_weighted_pick(draw, false);
  const info::unitinf_t* row = id != 0 ? data::find_unit_row(id) : nullptr;
  if (!row) {
    print_log("defeat: unit %08X leaves no goods: %s", static_cast<unsigned>(defeated.serial),
              id == 0 ? "no goods weights configured" : "the picked item has no row");
    return;
  }
  drop_near(world, defeated, data::item_t(row, 0), on_drop);
}

// What an enemy of the floor's count leaves besides its rewards: a kotodama
// offered by the scripts, else youkon, both noted for the scripts at the
// player; then what it picked up meanwhile, and a special enemy's goods.
void leave_floor_drops(system_t& world, unit::unit_t& defeated, group_end_t& last,
                       const decltype(defeat_callbacks_t::on_drop)& on_drop) {
  const bool special = special_unit(defeated);
  // Hostile bits 0x01 and 0x04 qualify, and so does a companion with party bits 0x0C through the
  // special test. A unit with the boss bit 0x02 alone leaves nothing here.
  if ((hostile_byte(defeated) & 0x05u) == 0 && !special) return;
  // The group is asked about only for a unit that is not special, because the answer is already
  // yes for the others.
  const bool boss_class = special || last();
  const std::uint32_t cell = drop_note_cell(world, defeated);
  if (const std::uint32_t id = battle::offer_kotodama(world, defeated.data_id(), boss_class); id != 0)
    data::dung2_section().pairs.push_back({static_cast<std::int32_t>(id), cell});
  else
    note_youkon_drop(world, boss_class, special, cell);
  // This row bit ends the drops here, so it holds back the goods of a special enemy as well as the
  // late carried items.
  if (keeps_late_carried(defeated.data)) return;
  drop_carried(world, defeated, on_drop);
  if ((hostile_byte(defeated) & 0x04u) != 0) drop_goods(world, defeated, on_drop);
}

// Step 8 of a fall: whether it earns devil points at all.
bool earns_dp(const unit::unit_t* killer, const unit::unit_t& defeated, const info::skillinf_t* row) {
  // Bit 0x01 in byte 82 of the skill's row denies the points whoever used it. A fall without a
  // killer still earns them, but a killer outside the party does not.
  if (row && (row_field<std::uint8_t>(row, 82) & 0x01u) != 0) return false;
  if (!is_hostile(defeated)) return false;
  if (killer && !is_party(*killer)) return false;
  return !excluded_row(defeated.data);
}

// The devil-point limits of the table (no table: no upper limit).
double dp_maximum() {
  const info::deviltry_table_t* table = unit::player_status::dp_table().get();
  return table ? static_cast<double>(table->max_group) : std::numeric_limits<double>::infinity();
}

// The level steps of one gainer: the experience, its level change, and at
// the newly reached cap the experience settled at what that level needs.
void gain_exp(unit::unit_t& gainer, unit::unit_t& defeated, std::int32_t share,
              const decltype(defeat_callbacks_t::on_exp)& on_exp,
              const decltype(defeat_callbacks_t::on_level)& on_level, bool& first) {
  if (share <= 0) return;
  // Reported before the cap is checked, so a gainer already at its cap still shows the share
  // although no experience is added.
  on_exp(gainer, defeated, share);
  const std::int32_t cap = gainer.level_cap();
  const std::int32_t old_level = gainer.level();
  if (old_level >= cap) return;
  const info::level_result_t result = gainer.add_exp(share);
  // Settled before the level callback, so on_level sees the gainer with its final experience at
  // the cap.
  if (gainer.level() >= cap) gainer.settle_exp(true);
  if (result.kind == 0) return;
  on_level(gainer, defeated, result, old_level, first);
  // The flag is shared by the player and all valets of one fall: only the first reported level
  // change is told it is the first.
  first = false;
}

// The level table's bonus of a row (the double at its start); 0 for an
// empty table.
double level_bonus(std::int32_t difference) {
  auto& table = fld_t<info::levelinf_t>::instance();
  if (table.size() == 0) return 0.0;
  const auto last = static_cast<std::int32_t>(table.size()) - 1;
  // The index is held inside the table: with 30 rows, a difference of 40 reads row 29.
  const info::levelinf_t* row = table.at(static_cast<std::size_t>(std::clamp(difference, 0, last)));
  double bonus = 0.0;
  // The bonus sits in raw bytes of the row, so it is copied out instead of being read through a
  // cast pointer. A NaN or infinite bonus counts as 0.
  std::memcpy(&bonus, row->pad0, sizeof bonus);
  return std::isfinite(bonus) ? bonus : 0.0;
}

}  // namespace

const defeat_constants_t& defeat_constants() {
  auto& slot = constants_slot();
  if (!slot) {
    auto& config = data::config_t::instance();
    defeat_constants_t c;
    // Each member's own initial value is the fallback, so a missing entry keeps the default of the
    // structure.
    c.killer_share = config.get_double(21, c.killer_share);
    c.player_share = config.get_double(22, c.player_share);
    c.valet_share = config.get_double(23, c.valet_share);
    c.absent_share = config.get_double(24, c.absent_share);
    c.dp_drain = config.get_float(70, static_cast<float>(c.dp_drain));
    c.youriki_rolls = config.get_int(186, c.youriki_rolls);
    slot = c;
  }
  return *slot;
}

// This destroys the stored constants, so a reference taken from defeat_constants must not be used
// after it.
void reset_defeat_constants() { constants_slot().reset(); }

std::int32_t exp_share(double product) {
  // Written as a negated comparison so that NaN also gives 0. Any positive product gives at least
  // 1: 0.3 becomes 1.
  if (!(product > 0.0)) return 0;
  return std::max(saturate_to_int32(product), 1);
}

void split_exp(system_t& world, unit::unit_t* killer, unit::unit_t& defeated, double amount,
               const decltype(defeat_callbacks_t::on_exp)& on_exp,
               const decltype(defeat_callbacks_t::on_level)& on_level, bool& first) {
  // The floors carry no experience factor of their own yet: it counts 1.
  const double product = amount;
  if (!(product > 0.0)) return;
  const defeat_constants_t& c = defeat_constants();
  // For a boss (0x02) or a hostile form (0x04) the player and every standing valet get the full
  // amount, whoever struck last.
  const bool whole = (hostile_byte(defeated) & 0x06u) != 0;
  const bool by_player = killer && is_player(*killer);
  const bool by_valet = killer && (party_byte(*killer) & 0x02u) != 0;
  const std::int32_t whole_share = exp_share(product);
  // With a killer share of 1.0 and a player share of 0.5, 40 points give the player 40 for his own
  // kill and 20 for a kill by another.
  const std::int32_t player_share = whole ? whole_share : exp_share(product * (by_player ? c.killer_share : c.player_share));
  // Computed once for all valets: when one of them made the kill, each standing valet gets the
  // killer's share, not just the one that struck.
  const std::int32_t valet_share = whole ? whole_share : exp_share(product * (by_valet ? c.killer_share : c.valet_share));

  if (auto player = world.active_player(); player && stands(*player))
    gain_exp(*player, defeated, player_share, on_exp, on_level, first);
  // A copy: a level change may touch the world's lists.
  const auto valets = world.valets_by_id;
  for (const auto& [id, weak] : valets) {
    const auto valet = weak.lock();
    if (!valet || valet.get() == &defeated || !stands(*valet)) continue;
    gain_exp(*valet, defeated, valet_share, on_exp, on_level, first);
  }
}

// Up to a difference of 1 the value is the size of the base plus 1: base 10 gives 11. Above that,
// base 10 at difference 5 with no bonus gives 5 * 10 * 0.04 + 10 = 12, and one halving makes it 6.
// The result is rounded down and is at least 1, except that a NaN base gives 0.
double exp_value(double base, std::int32_t level_difference, std::int32_t halving) {
  if (std::isnan(base)) return 0.0;
  double value = 0.0;
  if (level_difference <= 1) {
    value = std::fabs(base) + 1.0;
  } else {
    value = std::ceil(level_difference * base * 0.04 + base + level_bonus(level_difference));
    if (halving > 0) value = std::ldexp(value, -std::min(halving, 1024));
    // A negative base makes the sum negative as a rule; the sign is turned so that the value
    // counts by its size.
    if (base < 0.0) value = -value;
  }
  return std::floor(std::max(value, 1.0));
}

double unit_exp_base(const info::unitinf_t& row) { return row_field<float>(&row, 4); }

// The difference is taken against the floor's level, not the gainer's: a level 12 unit on a level
// 10 floor has a difference of 2, wherever the party stands.
double defeat_exp_value(system_t& world, const unit::unit_t& unit) {
  if (!unit.data) return 0.0;
  // Subtracted in 64 bits, so extreme levels cannot overflow before the result is saturated.
  const std::int64_t difference =
      static_cast<std::int64_t>(unit.level()) - static_cast<std::int64_t>(world.floor_record.level);
  const double value = exp_value(unit_exp_base(*unit.data), saturate_to_int32(static_cast<double>(difference)), 0);
  // The event floors scale their experience by their own settings.
  switch (world.floor_record.serial) {
    case 0x25100008:
    case 0x25100009:
      return value * data::config_t::instance().get_double(155, 1.0);
    case 0x2510000A:
      return value * data::config_t::instance().get_double(156, 1.0);
    default:
      return value;
  }
}

// Each entry of passive 125 names a unit id in args[0] and a condition row in args[1]; every other
// unit with that id is offered the condition. The callbacks wait until all entries are done, so a
// unit that took two conditions gets one call with both rows.
void pass_conditions_on(system_t& world, unit::unit_t& defeated,
                        const decltype(defeat_callbacks_t::on_conditions)& on_conditions) {
  auto& conditions = fld_t<info::conditioninf_t>::instance();
  // Receivers by serial, each with the rows it took and its ids before.
  struct taken_t {
    // Shared ownership keeps the receiver alive until its callback, even if a condition removes it
    // from the world's map.
    std::shared_ptr<unit::unit_t> unit;
    std::vector<const info::conditioninf_t*> rows;
    std::vector<std::int32_t> before;
  };
  std::map<std::uint32_t, taken_t> taken;
  for (const auto& [entry, count] : defeated.passive_entries(125)) {
    if (!entry) continue;
    const info::conditioninf_t* row = conditions.find(entry->args[1]);
    if (!row) continue;
    // A copy: the conditions may change the world's lists.
    const auto units = world.units.map();
    for (const auto& [serial, object] : units) {
      auto u = std::dynamic_pointer_cast<unit::unit_t>(object);
      if (!u || u.get() == &defeated || u->data_id() != entry->args[0]) continue;
      // Read before each attempt but stored only at the first condition that takes hold, so the
      // callback gets the ids from before all of them.
      const std::vector<std::int32_t> before = u->sorted_keys();
      if (!apply_condition(*u, *row, 0, row_turns_marker, 0).changed) continue;
      auto [it, fresh] = taken.try_emplace(u->serial);
      if (fresh) {
        it->second.unit = u;
        it->second.before = before;
      }
      it->second.rows.push_back(row);
    }
  }
  for (auto& [serial, t] : taken) on_conditions(defeated, *t.unit, t.rows, t.unit->sorted_keys(), t.before);
}

void roll_youriki(system_t& world, unit::unit_t& defeated, bool second,
                  const decltype(defeat_callbacks_t::on_youriki)& on_youriki) {
  const bool boss = (hostile_byte(defeated) & 0x02u) != 0;
  // Only the fall of a boss lets fallen valets roll too; for other units each valet must still
  // stand.
  if (!boss && world.valets_by_id.empty()) return;
  const std::int32_t rolls = defeat_constants().youriki_rolls;
  for (auto it = world.valets_by_id.begin(); it != world.valets_by_id.end();) {
    const auto valet = it->second.lock();
    if (!valet) {
      // Entries whose valet is gone are removed from the world's own list on the way.
      it = world.valets_by_id.erase(it);
      continue;
    }
    const std::int32_t id = it->first;
    // The id is copied and the iterator moved on first, so the rolls and the callback below do not
    // rely on this entry any more.
    ++it;
    if (!boss && !stands(*valet)) continue;
    std::int32_t total = 0;
    for (std::int32_t n = 0; n < rolls; ++n)
      if (battle::roll_youriki(world, static_cast<std::uint32_t>(id), defeated, second) != 0) ++total;
    // One call per valet with the number of successful rolls: three rolls with two successes
    // report 2, and none at all reports nothing.
    if (total > 0) on_youriki(id, defeated, total);
  }
}

// Without a table, or when the points would not move, the returned value is the current one and
// changed keeps its initial state.
dp_gain_t add_dp(double amount) {
  dp_gain_t gain;
  const float current = unit::player_status::dp();
  gain.value = current;
  const info::deviltry_table_t* table = unit::player_status::dp_table().get();
  if (!table) return gain;
  const double maximum = table->max_group;
  double rate = 1.0;
  if (!table->ratios.empty()) {
    // The ratio belongs to the first key above the current points. With keys 100 and 200, 100
    // points already use the entry of 200, and 250 points, past every key, use the last one.
    const auto band = table->ratios.upper_bound(saturate_to_int32(current));
    rate = band != table->ratios.end() ? band->second : table->ratios.rbegin()->second;
  }
  // A negative stock counts as 0 before the gain is added, and the sum stops at the table's
  // maximum.
  const double next = std::min(std::max<double>(current, 0.0) + amount * rate, maximum);
  if (!(next != static_cast<double>(current))) return gain;
  const std::int32_t old_value = saturate_to_int32(current);
  std::vector<const info::skillinf_t*> reachable;
  auto& skills = fld_t<info::skillinf_t>::instance();
  for (const info::slot_ref_t& entry : table->entries) {
    const info::skillinf_t* skill = entry.slot ? skills.find(entry.slot->skill_id) : nullptr;
    // Keeps only skills whose threshold lies above the old points. Going from 90 to 120 with
    // thresholds 90, 100 and 150 reports just the one at 100: 90 was reached before, 150 is still
    // out of reach.
    if (skill && skill->group > old_value) reachable.push_back(skill);
  }
  gain.value = static_cast<float>(std::clamp(next, 0.0, maximum));
  unit::player_status::set_dp(gain.value);
  const std::int32_t new_value = saturate_to_int32(gain.value);
  for (const info::skillinf_t* skill : reachable)
    if (skill->group <= new_value) gain.skills.push_back(skill->id);
  gain.changed = true;
  return gain;
}

// Only standing valets with the race flag or passive 134 cause a drain, and it is one fixed amount
// however many there are. With none, the points stay untouched.
dp_drain_t drain_dp(system_t& world) {
  dp_drain_t drain;
  drain.value = unit::player_status::dp();
  std::vector<std::shared_ptr<unit::unit_t>> bound;
  for (const auto& [id, weak] : world.valets_by_id) {
    const auto valet = weak.lock();
    if (!valet || !stands(*valet)) continue;
    const auto* v = dynamic_cast<const unit::valet_unit_t*>(valet.get());
    if ((v && v->race_flag) || valet->has_passive(134)) bound.push_back(valet);
  }
  if (bound.empty()) return drain;
  const double next = static_cast<double>(drain.value) - defeat_constants().dp_drain;
  // NaN (a NaN drain) keeps nothing: 0.
  drain.value = static_cast<float>(std::isnan(next) ? 0.0 : std::clamp(next, 0.0, dp_maximum()));
  unit::player_status::set_dp(drain.value);
  drain.applied = true;
  // The valets are handed over only when less than one point remains: 5 points less a drain of 5
  // list them, 8 less 5 do not.
  if (drain.value < 1.0f) drain.valets = std::move(bound);
  return drain;
}

bool special_unit(const unit::unit_t& u) {
  return (hostile_byte(u) & 0x04u) != 0 || (party_byte(u) & 0x0Cu) != 0;
}

bool treasure_row(const info::unitinf_t* row) { return (row_byte_4b(row) & 0x01u) != 0; }
bool keeps_late_carried(const info::unitinf_t* row) { return (row_byte_4b(row) & 0x02u) != 0; }
bool droppable_item(const info::unitinf_t* row) { return (row_byte_4b(row) & 0x04u) != 0; }

void drop_treasure(system_t& world, unit::unit_t& defeated, std::int32_t death_kind,
                   const decltype(defeat_callbacks_t::on_drop)& on_drop) {
  // Death kind 6 leaves no treasure, just as it brings no rewards in process_defeat.
  if (death_kind == 6 || excluded_row(defeated.data)) return;
  auto& config = data::config_t::instance();
  data::dungeon_record_t& record = data::dungeon_section().get_for_update();
  // The chance and the pick share this local engine, taken from the treasure stream of the dungeon
  // record, so the chance must be drawn first to keep the sequence.
  Xorshift::xorshift_t<32> draw = Xorshift::copy_then_step(record.stream(data::stream_word::treasure));
  if (!data::chance_below(draw, config.get_double(152, 0.0))) return;
  const double goods_weight = config.get_double(153, 1.0);
  std::vector<Xorshift::weighted_entry_t<const info::unitinf_t*>> candidates;
  double total = 0.0;
  const std::int32_t difficulty = row_field<std::int32_t>(world.difficulty, 0);
  const auto level = saturate_to_int32(static_cast<double>(world.current_floor.level));
  for (const auto& entry : info::item_candidates(level, difficulty).entries) {
    const info::unitinf_t* row = data::find_unit_row(entry.value);
    if (!droppable_item(row)) continue;
    // Only kind 6 rows are scaled: a weight of 10 with a factor of 0.5 counts as 5 against the
    // unscaled weights of the other kinds.
    const double weight = row->kind == 6 ? entry.weight * goods_weight : entry.weight;
    // A NaN or negative factor leaves the candidate out rather than
    // poisoning the total.
    if (!(weight > 0.0)) continue;
    candidates.push_back({weight, row});
    // The total has to be the sum of exactly the kept candidates, since the pick is given both.
    total += weight;
  }
  const info::unitinf_t* const* picked =
      Xorshift::pick_weighted<const info::unitinf_t*>(draw, candidates, total);
  if (!picked) {
    print_log("defeat: treasure unit %08X leaves nothing: the floor has no droppable item",
              static_cast<unsigned>(defeated.serial));
    return;
  }
  drop_near(world, defeated, data::item_t(*picked, 0), on_drop);
}

// The note names the cell at the centre of the player's area; the fallen unit's own area serves
// only when there is no active player.
std::uint32_t drop_note_cell(system_t& world, const unit::unit_t& defeated) {
  const auto player = world.active_player();
  const stratum::rect_t& area = player ? player->area : defeated.area;
  return static_cast<std::uint32_t>(stratum::float_to_grid_no(stratum::rect_centre(area)));
}

bool note_youkon_drop(system_t& world, bool boss, bool second, std::uint32_t cell) {
  const std::int32_t count = battle::youkon_amount(world, battle::roll_youkon(world, boss, second));
  if (count <= 0) return false;
  data::dung2_record& record = data::dung2_section();
  // The entry gets the running total as well as this drop's count. The sum is made in double and
  // saturated, so a full counter stays at its limit instead of wrapping.
  record.set_entry(saturate_to_int32(static_cast<double>(record.fourth_value) + count), cell, count);
  return true;
}

double floor_goods_chance(const system_t& world) {
  const std::uint32_t code = world.floor_record.serial;
  // Maps 0x25100008 to 1, 0x25100009 to 2 and 0x2510000A to 3; every other floor uses entry 0. The
  // settings must therefore hold at least four chances.
  const std::size_t index = code >= 0x25100008u && code <= 0x2510000Au ? code - 0x25100007u : 0;
  return world.floor_settings.goods_chance[index];
}

void pay_reward(unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_reward)& on_reward) {
  auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated);
  if (!enemy) return;
  unit::race_data_t& block = enemy->race_data();
  if (!block.reward_granted || block.reward <= 0) return;
  const std::int32_t amount = block.reward;
  // Emptied before the money is counted, and even when the purse is full, so a second call for the
  // same enemy pays nothing.
  block.reward = 0;
  block.encoded_valid = false;
  const std::int64_t held = std::max(data::ivalue(3), 0);
  const std::int64_t cap = data::config_t::instance().get_int(9, 99999999);
  // Added in 64 bits and then capped. With 99999990 held, a reward of 50 and a cap of 99999999,
  // the new amount is 99999999 and the callback reports the 9 really gained.
  const std::int64_t next = std::min(cap, held + amount);
  if (next <= held) return;
  data::set_ivalue(3, static_cast<std::int32_t>(next));
  on_reward(defeated, static_cast<std::int32_t>(next - held));
}

// The item's own row is used first, then a lookup by its id. If there is no row, no free place or
// no object made, the item is not dropped and on_drop is not called.
void drop_near(system_t& world, unit::unit_t& defeated, const data::item_t& item,
               const decltype(defeat_callbacks_t::on_drop)& on_drop) {
  const info::unitinf_t* row = item.master ? item.master : data::find_unit_row(item.id);
  if (!row) return;
  placement_t request;
  request.kind = row->kind;
  request.size = row_field<std::int32_t>(row, 16);
  request.id = row->id;
  request.battle = &world;
  // The search starts at the corner cell of the fallen unit's area and takes its facing along.
  const place_result_t place =
      find_place_near({defeated.area.x0, defeated.area.y0}, static_cast<std::uint32_t>(defeated.dir), request, 0);
  if (!place.second) return;
  auto [object, node] = put_item(world, row, place.first, item, nullptr, true);
  if (!object) return;
  // The last argument shares ownership of the new object, so the callback can keep it alive by
  // holding on to it.
  on_drop(defeated, *object, node, std::shared_ptr<void>(object));
}

void record_defeat_result(system_t& world, unit::unit_t& dying, unit::unit_t* killer, const info::unitinf_t* cause,
                          std::int32_t death_kind) {
  if (auto player = world.active_player()) player->flush_to_actor();
  data::result_record_t& record = data::result_section();
  // Anything but -1 means a result is already recorded, so the first one stands. The player is
  // flushed before this test and thus on later calls too.
  if (record.result != -1) return;
  record.result = 3;
  record.boss_alive = false;
  for (const auto& weak : world.bosses)
    if (const auto boss = weak.lock(); boss && stands(*boss)) record.boss_alive = true;
  std::uint32_t flags = 0;
  std::int32_t id = 0;
  // Packs both side bytes into one set: party bits 0x03 stay, hostile 0x01 becomes 0x04, 0x04
  // becomes 0x08 and 0x02 becomes 0x10. A hostile byte of 0x05 gives 0x0C.
  auto class_bits = [](std::uint8_t party, std::uint8_t hostile) {
    std::uint32_t bits = party & 0x03u;
    if (hostile & 0x01u) bits |= 0x04u;
    if (hostile & 0x04u) bits |= 0x08u;
    if (hostile & 0x02u) bits |= 0x10u;
    return bits;
  };
  // A killer takes precedence over the cause row. Bit 0x40 marks a fall by the unit's own hand, by
  // a cause with its own id, or with neither killer nor cause.
  if (killer) {
    id = killer->data_id();
    if (killer == &dying) flags |= 0x40u;
    flags |= class_bits(party_byte(*killer), hostile_byte(*killer));
  } else if (cause) {
    id = cause->id;
    if (id == dying.data_id()) flags |= 0x40u;
  } else {
    flags |= 0x40u;
  }
  // These three ids are not stored: the record gets 0 and bit 0x40 instead, while class bits
  // already set stay.
  if (id == 10 || id == 20 || id == 30) {
    id = 0;
    flags |= 0x40u;
  }
  // Kinds 1, 4 and 5 replace bit 0x40 with a bit of their own, and kind 3 forces 0x40. A fall with
  // flags 0x41 and kind 4 is stored as 0x81.
  switch (death_kind) {
    case 1:
      flags = (flags & ~0x40u) | 0x20u;
      break;
    case 3:
      flags |= 0x40u;
      break;
    case 4:
      flags = (flags & ~0x40u) | 0x80u;
      break;
    case 5:
      flags = (flags & ~0x40u) | 0x100u;
      break;
    default:
      break;
  }
  record.value = id;
  record.flags = flags;
}

// The devil-point step and the later drops share the group answer, and the conditions come last,
// after all rewards and drops. The defeated unit must stay valid throughout, as every step and
// callback reads it.
void process_defeat(system_t& world, unit::unit_t* killer, unit::unit_t& defeated, const info::skillinf_t* row,
                    std::int32_t death_kind, const defeat_callbacks_t& callbacks) {
  if (defeated.has_passive(131)) callbacks.on_dark();
  defeated.flush_to_actor();
  // A treasure unit ends here: it gives no experience, points, money or conditions, only its
  // possible treasure.
  if (treasure_row(defeated.data)) {
    drop_treasure(world, defeated, death_kind, callbacks.on_drop);
    return;
  }
  group_end_t last{world, defeated, std::nullopt};
  const bool boss = (hostile_byte(defeated) & 0x02u) != 0;
  // A boss, or any unit on a floor of kind 5, leaves where it fell for the
  // scripts: two cells up and left of its centre, and its facing.
  if (boss || ((world.floor_record.floor_word >> 16) & 0xFFu) == 5) {
    data::set_ivalue(19, (defeated.area.x0 + defeated.area.x1) / 2 - 2);
    data::set_ivalue(20, (defeated.area.y0 + defeated.area.y1) / 2 - 2);
    data::set_ivalue(21, defeated.dir);
  }
  // Kind 6 skips everything in this block and goes straight to the passed-on conditions.
  if (death_kind != 6) {
    if (!boss) data::game_sections().kill.get_for_update().insert(defeated.data_id());
    // Experience, youriki and money come only with kinds below 3; devil points and drops come with
    // every kind but 6.
    if (death_kind < 3) {
      bool first = true;
      double amount = defeat_exp_value(world, defeated);
      if (amount > 0.0) {
        double rate = 1.0;
        if (auto player = world.active_player())
          for (const auto& [entry, count] : player->passive_entries(15))
            if (entry) rate += count * static_cast<double>(entry->value);
        amount *= rate;
      }
      split_exp(world, killer, defeated, amount, callbacks.on_exp, callbacks.on_level, first);
      if (killer && is_party(*killer)) roll_youriki(world, defeated, false, callbacks.on_youriki);
      pay_reward(defeated, callbacks.on_reward);
    }
    if (earns_dp(killer, defeated, row)) {
      const std::int32_t dp = world.scaled_config_amount(dp_source(defeated, last));
      if (dp != 0) callbacks.on_dp(dp);
    }
    drop_carried(world, defeated, callbacks.on_drop);
    // A unit that joined the party during the fight leaves nothing more.
    if (!(defeated.ai && defeated.ai->newcomer)) leave_floor_drops(world, defeated, last, callbacks.on_drop);
  }
  pass_conditions_on(world, defeated, callbacks.on_conditions);
}

}  // namespace ostrel::battle::logic
