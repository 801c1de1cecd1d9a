/*
 * Adds enemies to a floor in two ways: a starting batch that retries within a limit, and summons
 * that get one try each. Both hand callbacks to the spawners, which ask them about race or mutant
 * status, so the callbacks carry the batch's state between spawns. The mutant draws share stream 1
 * of the dungeon section, the starting count draws from trap_random, and sleep draws from the
 * unit's own engine; an added or dropped draw shifts the later results of that engine.
 */
#include "battle/populate/enemies.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "battle/unit/unit_memory.h"
#include "battle/populate/services.h"
#include "data/btText.h"
#include "battle/populate/spawners.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/random_draws.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// The floorinf row with this serial holds race ids in the columns where a floor's own row holds
// their weights.
constexpr std::int32_t kRaceRowSerial = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kSleepCondition = 0x24000019;
constexpr std::int32_t kUnlimited = 2147483647;

// The dungeon run's own engine: the mutant chances are drawn from it.
Xorshift::xorshift_t<32>& enemy_dungeon_engine() { return data::dungeon_section().get_for_update().stream(1); }

std::int32_t enemy_room_count(const system_t& world) {
  const stratum::implement_t* floor = world.stratum.model;
  return floor ? static_cast<std::int32_t>(floor->room_count()) : 0;
}

// Without a floor row the count is one less than the rooms but at least 1, so 6 rooms give 5. With
// a row, the signed bytes 94 and 95 are the bounds, and low is taken without a draw unless high is
// above it.
std::int32_t enemy_default_count(system_t& world) {
  const info::floorinf_t* row = world.current_floor.row;
  if (!row) return std::max(enemy_room_count(world) - 1, 1);
  const auto low = row_field<std::int8_t>(row, 94);
  const auto high = row_field<std::int8_t>(row, 95);
  if (low < high) return Xorshift::uniform_int({low, high}, world.trap_random);
  return low;
}

// The mutant chance of the scripts' reservation: 1 / p^(n + 1), with p moving
// from btConfig 114 at level btConfig 112 to btConfig 115 at btConfig 113.
double reserved_mutant_chance(std::uint32_t met, std::int32_t level) {
  auto& config = data::config_t::instance();
  const std::int32_t first = config.get_int(112, 1);
  const std::int32_t last = config.get_int(113, 55);
  const double p_first = config.get_double(114, 12.0);
  const double p_last = config.get_double(115, 6.0);
  // Equal end levels would divide by zero, so they count as the far end. With the defaults, level
  // 28 gives t = 27 / 54 = 0.5 and p = 9: a chance of 1/9 at met 0 and 1/81 at met 1.
  const double t = first == last ? 1.0
                                 : (static_cast<double>(level) - first) /
                                       (static_cast<double>(last) - static_cast<double>(first));
  double p = p_first == p_last ? p_first : p_first + (p_last - p_first) * t;
  // Levels outside the range are held at its ends: level 60 would give about 5.4 and is raised to
  // 6. The min and max are needed because p may fall with the level, and std::clamp wants its
  // lower bound first.
  p = std::clamp(p, std::min(p_first, p_last), std::max(p_first, p_last));
  return 1.0 / std::pow(p, static_cast<double>(met) + 1.0);
}

}  // namespace

// Some races may start asleep: the chance is the largest of their passive-84
// values, drawn from the unit's own seeded engine. The sleeper's actor takes
// its new look behind the spawn's presentation.
void apply_sleep_rule(system_t& world, const spawned_t& spawned) {
  unit::unit_t& u = *spawned.unit;
  if ((u.type & 0x0C) != 0 || (u.type & 0x0600) != 0) return;
  if (!u.has_passive(84)) return;
  const info::conditioninf_t* condition = fld_t<info::conditioninf_t>::instance().find(kSleepCondition);
  if (!condition) return;
  double p = -std::numeric_limits<double>::infinity();
  for (const auto& entry : u.passive_entries(84)) p = std::max(p, static_cast<double>(entry.first->value));
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&u);
  if (!npc) return;
  logic::ai_t& memory = npc->get_ai();
  // An existing pick is kept, so this draw continues its engine's sequence instead of starting it
  // again from the seed.
  if (!memory.pick) memory.pick = std::make_unique<logic::seeded_pick_t>(u);
  if (!Xorshift::chance(memory.pick->engine, p)) return;
  u.insert_modifier(*condition, kUnlimited);
  u.free_caches();
  print_log("battle: %s starts asleep", std::string(data::text_t::instance().find(1, u.data_id()).view()).c_str());
  const std::int32_t alias = row_field<std::int32_t>(u.data, 8);
  const std::int32_t actor_id = alias == 0x21FFFFFF ? u.data_id() : alias;
  if (Interface::interface_t* screen = world.interface)
    screen->push_after(spawned.handle, screen->make_modify_actor_callback(u.serial, actor_id));
}

// The fraction is cut off: 3 enemies get 5 + 4 = 9 attempts and 4 get 5 + 6 = 11. The result is 64
// bits wide because a count near 2^31 would overflow 32.
std::int64_t spawn_attempts(std::int32_t count) {
  return 5 + static_cast<std::int64_t>(std::trunc(1.5 * static_cast<double>(count)));
}

system_t::race_distributer_t& race_distributer(system_t& world) {
  if (!world.enemy_table) world.make_enemy_table();
  system_t::race_distributer_t& table = *world.enemy_table;
  const info::floorinf_t* row = world.current_floor.row;
  // A filled table is returned as it stands. One that found no positive weight stays empty, so the
  // next call reads the rows again.
  if (!table.entries.empty() || !row) return table;
  const info::floorinf_t* races = fld_t<info::floorinf_t>::instance().find(kRaceRowSerial);
  if (!races) return table;
  for (std::size_t column = 0; column < 16; ++column) {
    // Weight and race are paired by column, from offset 100 to offset 160 in both rows; moving one
    // side alone would give races the wrong weights.
    const std::size_t offset = 100 + 4 * column;
    const double weight = row_field<float>(row, offset);
    const std::int32_t race = saturate_to_int32(std::trunc(static_cast<double>(row_field<float>(races, offset))));
    if (weight > 0.0) table.entries.push_back({weight, race});
  }
  table.recompute();
  return table;
}

bool add_initial_enemies(system_t& world, std::int32_t kind, std::int32_t count) {
  if (count == floor_decides_count) count = enemy_default_count(world);
  if (count < 1) return false;
  // No more enemies than the floor has cells to stand on: a larger count (a
  // script's 2^31 - 1) would only spend its attempts, each one failing, and
  // without a floor there is no cell to try at all.
  const stratum::implement_t* floor = world.stratum.model;
  count = std::min(count, floor ? floor->walkable_count() : 0);
  if (count < 1) return false;

  // The number of coming rule calls that must answer true. For kind 2 a single draw settles the
  // whole batch, with a number too large to run out.
  std::int32_t forced = 0;
  if (kind == 1) {
    forced = 1;
  } else if (kind == 2) {
    const double p = data::config_t::instance().get_double(79, 0.1);
    forced = data::chance_below(enemy_dungeon_engine(), p) ? 2147483647 : 0;
  }
  bool reserved = kind != 1 && world.mutant_reserved != 0;

  shared_cells_t cells;
  if (kind == 2) {
    const std::int32_t radius = data::ivalue(22) != 0 ? 3 : 1;
    cells = populate::placement_cells(world, radius, false, false, false);
    drop_unit_cells(world, *cells);
  }
  unit_id_set_t ids;
  // Fixed before the rule can raise count, so a reserved mutant adds an enemy to the goal but no
  // attempt.
  const std::int64_t attempts = spawn_attempts(count);

  // Forced mutants are used up first. A race without an entry in the kill section leaves the
  // reservation open for a later enemy; once a race passes that test the reservation is spent for
  // this batch, even if the draw fails. The draw comes before the captureinf lookup, so the engine
  // advances whether or not that row exists.
  const mutant_rule_t mutant_rule = [&](std::int32_t race) {
    if (forced > 0) {
      --forced;
      return true;
    }
    if (!reserved) return false;
    if (data::game_sections().kill.get().count(race) == 0) return false;
    reserved = false;
    const auto met = static_cast<std::uint32_t>(data::dungeon_section().get().first_value);
    const double p = reserved_mutant_chance(met, static_cast<std::int32_t>(world.current_floor.level));
    const bool drawn = data::chance_below(enemy_dungeon_engine(), p);
    if (!drawn || !fld_t<info::captureinf_t>::instance().find(race)) return false;
    // The mutant comes on top of the floor's enemies.
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    ++data::dungeon_section().get_for_update().first_value;
    return true;
  };

  std::int32_t placed = 0;
  for (std::int64_t attempt = 0; attempt < attempts && placed < count; ++attempt) {
    // The list holds free cells only, and each placed enemy takes its cell
    // off it: once it is empty, no further attempt can place one, however
    // many the count asked for (a second call on a full floor ends at once).
    if (cells && cells->empty()) break;
    // Rises from 0 towards 1 as the batch fills: for a count of 4 the values are 0, 0.5, 0.71 and
    // 0.87.
    const double balance = std::sqrt(static_cast<double>(placed) / static_cast<double>(count));
    spawned_t out;
    spawn_enemy(world, out, stratum::none_point, mutant_rule, &ids, cells, balance);
    if (!out.unit) continue;
    // A unit that came without a presentation handle gets no sleep draw.
    if (out.handle) apply_sleep_rule(world, out);
    if (++placed >= count) return true;
  }
  return placed > 0;
}

std::vector<std::shared_ptr<unit::unit_t>> spawn_units(system_t& world, stratum::point_t near, std::int32_t area,
                                                       std::int32_t count, std::int32_t /*reserved*/, bool force,
                                                       float mutant_chance) {
  // 0 is undecided, 1 open and -1 closed. The first call decides for the whole batch, so its own
  // summons are not counted: with a limit of 6 and 5 hostile units, a batch of 3 can still end at
  // 8.
  std::int32_t gate_state = 0;
  const summon_gate_t gate = [&](distributer_t<void>& table) -> std::int32_t {
    if (gate_state == 0) {
      if (force) {
        gate_state = 1;
      } else {
        std::int64_t hostile = 0;
        for (const auto& [serial, object] : world.units) {
          const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
          if (!u || (u->type & 0x0500) == 0) continue;
          if ((row_field<std::uint8_t>(u->data, 70) & 0x02) != 0) continue;
          if (u->hp() >= 1.0) ++hostile;
        }
        // Under the default rounding mode halves go to the even number, so 2.5 becomes 2. Without
        // a floor the limit is 0 and the gate closes.
        const double limit = std::nearbyint(data::config_t::instance().get_double(88, 1.0) *
                                            static_cast<double>(enemy_room_count(world)));
        gate_state = static_cast<double>(hostile) < limit ? 1 : -1;
      }
    }
    return gate_state == 1 ? table.pick(0) : 0;
  };
  // A chance at or beyond either end is answered without a draw and leaves the engine where it
  // was.
  const summon_mutant_t mutant = [mutant_chance] {
    if (mutant_chance <= 0.0f) return false;
    if (mutant_chance >= 1.0f) return true;
    return static_cast<double>(mutant_chance) > enemy_dungeon_engine().canonical();
  };

  std::vector<std::shared_ptr<unit::unit_t>> summons;
  shared_cells_t cells;
  for (std::int32_t i = 0; i < count; ++i) {
    // A failed summon is not tried again, so the returned list may be shorter than count or empty.
    spawned_t out;
    spawn_summon(world, out, near, area, gate, mutant, cells, 0.75);
    if (out.unit) summons.push_back(out.unit);
  }
  return summons;
}

}  // namespace ostrel::battle
