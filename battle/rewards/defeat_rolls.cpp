/*
 * Decides what a defeated unit yields: a kotodama, youkon or youriki. The rolls test the cheap
 * refusals first, such as limits and the world's switches for boss and ordinary drops, and reach
 * for a random stream only when the chance is really open. The youkon and youriki rolls share
 * draw_drop and take their chances from floor rows looked up through the difficulty record. A roll
 * of 0 means no drop, 1 an ordinary one and 2 a boss one, and youkon_amount reads that code again.
 */
#include "battle/rewards/defeat_rolls.h"

#include <algorithm>
#include <memory>

#include "battle/board/floor_rows.h"
#include "battle/btSystem.h"
#include "battle/rewards/kotodama.h"
#include "battle/rewards/script_number.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/random_draws.h"
#include "data/youkon.h"

namespace ostrel::battle {

namespace {

// Bosses drop for sure.
constexpr double kBossChance[2] = {100.0, 100.0};

constexpr std::uint32_t kFamilyCounted = 0x0200u;
constexpr std::uint32_t kBossClass = 0x0400u;
constexpr std::uint32_t kBossClassLow = 0x000Cu;

// `offsets` is a byte position inside the difficulty record; without such a record a null goes on
// to the lookup. Each caller passes its own cache, as the two kinds read different positions.
const info::floorinf_t* offset_row(system_t& world, std::size_t offsets, system_t::floor_cache_t& cache) {
  const auto* string = world.difficulty ? reinterpret_cast<const std::int8_t*>(world.difficulty) + offsets : nullptr;
  return offset_floor_record(world, string, cache);
}

// The chance of the pair (in percent) as a probability.
double pair_chance(const info::floorinf_t& row, bool boss, bool second) {
  if (boss) return kBossChance[second ? 1 : 0] * 0.01;
  // Ordinary chances are floats at offset 84 for the first roll and 88 for the second. A stored
  // 2.5 means 2.5 percent and becomes 0.025.
  const float f = row_field<float>(&row, second ? 88 : 84);
  return static_cast<double>(f) * 0.01;
}

// Steps 3 and 4 shared by youkon and youriki: true when the drop happens.
bool draw_drop(const info::floorinf_t& row, bool boss, bool second, int stream) {
  const double p = pair_chance(row, boss, second);
  data::dungeon_record_t& record = data::dungeon_section().get_for_update();
  // A certain or impossible drop draws no number, so the stream does not advance and later draws
  // from it are unaffected.
  if (p >= 1.0) return true;
  if (p > 0.0) {
    const double u = record.stream(stream).canonical();
    return u < p;
  }
  return false;
}

// Integer division groups ids by tens: 1230 to 1239 all give 1230.
std::int32_t family_base(std::int32_t id) { return id / 10 * 10; }

}  // namespace

const info::floorinf_t* youkon_floor_row(system_t& world) { return offset_row(world, 84, world.youkon_floor); }
const info::floorinf_t* youriki_floor_row(system_t& world) { return offset_row(world, 88, world.youriki_floor); }

// Works on the base of the ten that `n` falls in, so 57 asks about 50. A boss offers without a
// draw if its switch is on; an ordinary unit must also pass the configured chance.
std::uint32_t offer_kotodama(system_t& world, std::int32_t n, bool boss) {
  const std::int32_t base = n / 10 * 10;
  const script_number_t opened = read_script_number(get_opened_kotodama(battle_script_state(), base));
  // A failed call counts as opened: nothing is offered.
  if (!opened.ok || !opened.number || opened.value != 0.0) return 0;
  const std::uint32_t id = make_kotodama_id(static_cast<std::uint32_t>(base), 1);
  // An id without a text entry is not offered.
  if (data::text_t::instance().find(1, static_cast<std::int32_t>(id)).empty()) return 0;
  if (boss) return world.boss_kotodama ? id : 0;
  if (!world.zako_kotodama) return 0;
  const double p = data::config_t::instance().get_double(43, 0.0);
  data::dungeon_record_t& record = data::dungeon_section().get_for_update();
  return data::chance_below_31(p, record.stream(kKotodamaStream)) ? id : 0;
}

std::int32_t roll_youkon(system_t& world, bool boss, bool second) {
  const std::int32_t have = data::ivalue(4);
  // A negative setting is raised to 0, which refuses the drop as soon as the player has 0 or more.
  const std::int32_t limit = std::max(data::config_t::instance().get_int(176, 999), 0);
  if (have >= limit) return 0;
  if (!(boss ? world.boss_youkon : world.zako_youkon)) return 0;
  const info::floorinf_t* row = youkon_floor_row(world);
  if (!row) return 0;
  return draw_drop(*row, boss, second, kYoukonStream) ? 1 + (boss ? 1 : 0) : 0;
}

std::int32_t youkon_amount(system_t& world, std::int32_t roll) {
  if (roll == 0) return 0;
  const info::floorinf_t* row = youkon_floor_row(world);
  // Without a floor row a successful roll still yields 1.
  if (!row) return 1;
  return row_field<std::int8_t>(row, roll == 2 ? 93 : 92);
}

std::int32_t roll_youriki(system_t& world, std::uint32_t id, const unit::unit_t& unit, bool second) {
  if (id == 0) return 0;
  const info::unitinf_t* race = fld_t<info::unitinf_t>::instance().find(static_cast<std::int32_t>(id));
  if (!race || (row_field<std::uint8_t>(race, 73) & 0x04u) != 0) return 0;
  if (data::valet_youriki(static_cast<std::int32_t>(id)) >= data::youriki_limit()) return 0;
  // last_of_family stands last because it may record the family; the short circuit keeps units
  // already of boss class from doing so.
  const bool boss_class = (unit.type & kBossClass) != 0 || (unit.type & kBossClassLow) != 0 ||
                          last_of_family(world, world.lyriki_ids, unit);
  if (!(boss_class ? world.boss_youriki : world.zako_youriki)) return 0;
  const info::floorinf_t* row = youriki_floor_row(world);
  if (!row) return 0;
  return draw_drop(*row, boss_class, second, kYourikiStream) ? (boss_class ? 2 : 1) : 0;
}

// True when no other living member of the unit's family is left. For a race with flag 0x20 the
// family is then recorded in `families`, so later calls with the same set return false. A race
// without that flag, or a unit without a race, passes at once and records nothing.
bool last_of_family(system_t& world, std::set<std::int32_t>& families, const unit::unit_t& unit) {
  if ((unit.type & kFamilyCounted) == 0) return false;
  if (!unit.race || (row_field<std::uint8_t>(unit.race, 71) & 0x20u) == 0) return true;
  const std::int32_t base = family_base(unit.race->id);
  if (families.count(base) != 0) return false;
  for (const auto& [serial, object] : world.units) {
    const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
    if (!other || other == &unit || (other->type & 0xFFu) != 0 || !other->race) continue;
    // Health below 1 counts as defeated, so a member left with 0.5 does not hold the family open.
    if (family_base(other->race->id) == base && other->hp_capped() >= 1.0) return false;
  }
  families.insert(base);
  return true;
}

}  // namespace ostrel::battle
