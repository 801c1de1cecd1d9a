/*
 * Ties the player's unit to the saved game sections: hit points, conditions, level and experience
 * live in those records and not in the unit. Values derived from passives and equipment are kept
 * in cache words of the status record or in equipment_, filled on first request, and dropped when
 * a form or level change calls drop_level_caches. advance_conditions is the turn step, which moves
 * the unit's conditions, turn counters, floor traps and timed state flags on and reports the
 * outcome in one result. The player_status functions give direct access to the same records.
 */
#include "battle/unit/player_unit.h"

#include <algorithm>
#include <cfloat>

#include "battle/btSystem.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/deviltry.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/per_turn_record.h"
#include "data/status_record.h"
#include "interface/actor.h"

namespace ostrel::battle::unit {

namespace {

data::status_record_t& status() { return data::status_section().get(); }
// Hit points, conditions and the other real values are changed through this accessor; the cache
// words below are filled through status() even in const methods.
data::status_record_t& status_for_update() { return data::status_section().get_for_update(); }

// The cache words of the status record.
constexpr int kPassLimit = 0;
// This word uses -1 for "not computed", because 0 is a valid mask. The other two words use 0 for
// that, as their computed values are kept from being 0 or are replaced by no_override.
constexpr int kMask16 = 1;
constexpr int kOverride = 2;

// Counts every counting trap of the floor-object index down; a trap whose
// count ends leaves the index.
void tick_traps(system_t& world, advance_conditions_result_ex& result) {
  // Ended traps are collected first and erased after the loop, since erasing from the index while
  // walking its entries could break the walk.
  std::vector<std::uint32_t> ended;
  for (const cell_index_t::entry_t& entry : world.cell_index.entries()) {
    auto* trap = dynamic_cast<ltrap_t*>(entry.object.get());
    // Skips objects that are not traps and traps holding no_count. A count of 2 drops to 1 and is
    // reported as ticking; the next turn it reaches 0 and the trap is removed.
    if (!trap || trap->rem > 0x7FFFFFFE) continue;
    --trap->rem;
    if (trap->rem > 0) {
      result.ticking_traps.push_back(entry.object);
    } else {
      result.removed_traps.push_back(entry.object);
      result.removals = true;
      ended.push_back(trap->serial);
    }
  }
  for (const std::uint32_t serial : ended) world.cell_index.erase_serial(serial);
  if (!ended.empty()) world.cell_index.bump();
}

// One turn off every timed state flag; an entry that falls below 0 turns
// goes (tested before the step, so a saved INT_MIN cannot wrap).
void run_down_state_flags(system_t::state_t& state, advance_conditions_result_ex& result) {
  bool ran_out = false;
  auto& list = state.condition_list;
  for (auto it = list.begin(); it != list.end();) {
    // An entry saved with 2 turns goes to 1, then to 0, and is erased on the third call.
    if (it->first > 0) {
      --it->first;
      ++it;
      continue;
    }
    if (!ran_out) {
      ran_out = true;
      result.flags_changed = true;
      // Runs once, before the first erase, so previous_flags still includes the flags of the
      // entries about to go along with those that stay.
      for (const auto& [turns, flags] : list) result.previous_flags |= flags;
    }
    it = list.erase(it);
  }
  // The combined flags are rebuilt only after an entry has gone, as counting down alone does not
  // change them.
  if (ran_out) state.merge_flags();
}

}  // namespace

player_unit_t::player_unit_t(const unit_args_t& args) : unit_t(args) {}

logic::log_t& player_unit_t::get_log() { return get_pc(); }

void player_unit_t::flush_to_actor() {
  // The scope holder lives as long as the player's figure.
  if (pc && pc->entry_cell && system && system->interface) {
    if (std::shared_ptr<Interface::actor_t> actor = system->interface->actor(serial))
      actor->holds.push_back(pc->entry_cell);
  }
  unit_t::flush_to_actor();
}

// The player stands at the head of the chain: nothing comes before it, and chain_next leads to the
// first acting unit.
void player_unit_t::chain_previous(std::shared_ptr<unit_t>& out, bool) { out.reset(); }

void player_unit_t::chain_next(std::shared_ptr<unit_t>& out, bool alive_only) {
  out = system ? system->first_acting_unit(alive_only) : nullptr;
}

void player_unit_t::chain_run(chain_run_t& out) { party_run(*this, out); }

logic::pc_t& player_unit_t::get_pc() {
  if (!pc) pc = std::make_shared<logic::pc_t>();
  return *pc;
}

bool player_unit_t::slow_phase_now() {
  logic::pc_t& memory = get_pc();
  // The phase is cleared as soon as passive 27 is missing, so a phase set on an earlier turn does
  // not outlive the passive.
  if (!has_passive(27)) memory.slow_phase = false;
  return memory.slow_phase;
}

player_unit_t::~player_unit_t() = default;

std::int32_t player_unit_t::level() const { return data::pc_section().level; }
std::int32_t player_unit_t::record_level() const { return level(); }
std::int32_t player_unit_t::highest_level() const { return data::pc_section().best_level; }
std::int32_t player_unit_t::level_cap() const { return info::level_cap(0); }

// Leaves the level as it is; the player's level is changed through add_exp and
// player_status::set_level.
info::level_result_t player_unit_t::set_level(std::int32_t) { return {}; }

void player_unit_t::drop_level_caches() {
  equipment_.reset();
  data::invalidate_passives();
  free_caches();
}

info::level_result_t player_unit_t::add_exp(std::int32_t amount) {
  if (amount == 0) return {};
  info::level_record_t& record = data::pc_section();
  // Summed in 64 bits and then clamped, so a large gain stops at INT32_MAX and a loss stops at 0
  // instead of wrapping.
  const std::int64_t sum = static_cast<std::int64_t>(record.experience) + amount;
  record.experience = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, INT32_MAX));
  data::game_sections().pc.bytes_valid = 0;
  auto& table = fld_t<info::levelinf_t>::instance();
  std::size_t u = 0;
  // Finds the first row that needs more experience than the player has; the level is the index
  // before it, and at least 1. With thresholds 0, 0, 100 and 250 in rows 0 to 3, an experience of
  // 120 stops at row 3 and gives level 2. This relies on thresholds that never fall from row to
  // row.
  while (const info::levelinf_t* row = table.at(u)) {
    if (row->experience > record.experience) break;
    ++u;
  }
  const std::int32_t new_level = std::max<std::int32_t>(static_cast<std::int32_t>(u) - 1, 1);
  const info::level_result_t result = info::apply_level(record, new_level, level_cap(), 0);
  if (result.kind == 2) drop_level_caches();
  return result;
}

void player_unit_t::settle_exp(bool reset) {
  info::level_record_t& record = data::pc_section();
  if (reset) record.experience = 0;
  auto& table = fld_t<info::levelinf_t>::instance();
  const std::int32_t lo = table.exp_for(record.level);
  const std::int32_t hi = table.exp_for(record.level + 1);
  // The highest experience that still belongs to the current level: with lo 100 and hi 250 it is
  // 249. Where the next threshold is not above lo, the result is lo itself, so the range is never
  // empty.
  const std::int32_t c = std::max(lo, hi - 1);
  if (record.experience > c) record.experience = c;
  // After a reset the experience is 0, and this lifts it to the level's own threshold; the level
  // itself is not touched.
  if (record.experience < lo) record.experience = lo;
  record.best_level = std::max(record.best_level, record.level);
  data::game_sections().pc.bytes_valid = 0;
}

std::int32_t player_unit_t::effective_sub_id() const {
  data::item_list_t& items = data::game_sections().items.get();
  // The item equipped for the current data id decides, through its master row; without such an
  // item or row, the unit's own sub id is used.
  const auto it = items.find_equipped(data_id());
  if (it != items.end() && it->master) return row_field<std::int32_t>(it->master, 4);
  return sub_id();
}

double player_unit_t::hp() const { return status().hit_points; }

bool player_unit_t::set_hp_capped(double value, bool heal, double) { return set_hp(value, heal); }

bool player_unit_t::set_hp(double value, bool) {
  double v = value;
  const info::difficultyinf_t* difficulty = system ? system->difficulty : nullptr;
  // Under a difficulty with flag 0x04 the stored value cannot fall below 1, so setting 0 stores
  // 1.0. Callers that need the real outcome have to read hp() afterwards.
  if (difficulty && (difficulty->flags & 0x04) != 0 && v < 1.0) v = 1.0;
  status_for_update().hit_points = v;
  return false;
}

void player_unit_t::attack_profile(attack_profile_t& out, std::int32_t& second) const {
  std::int32_t& cached = status().cached[kOverride];
  // The word holds 0 while undecided, no_override once the search found nothing, or else the id of
  // the overriding attack. The negative answer is cached too, which saves the search on later
  // calls.
  if (cached == 0) {
    std::int32_t id = no_override;
    if (has_passive(58)) {
      data::item_list_t& items = data::game_sections().items.get();
      const data::equipment_filter_t filter = data::equipped_ids(items, data_id());
      for (const auto& [row, count] : passive_entries(58)) {
        // The first passive 58 row whose args agree with the equipped ids wins, so the order of
        // the entries matters.
        if (data::signs_agree(filter, row->args)) {
          id = row_field<std::int32_t>(row, 28);
          break;
        }
      }
    }
    cached = id;
  }
  if (cached != no_override) {
    // An override replaces the unit's whole profile; the passive 86 rows are gathered anew on each
    // call, as only the id is cached.
    passive_rows_t rows;
    for (const auto& [row, count] : passive_entries(86)) rows.insert(row);
    out = {0, cached, std::move(rows), 0, 0};
    second = 0x220000F0;
    return;
  }
  unit_t::attack_profile(out, second);
}

bool player_unit_t::has_attack_override() const {
  const std::int32_t cached = status().cached[kOverride];
  // A decided cache word answers at once; while it is still 0, the answer comes from the main
  // attack profile.
  if (cached != 0) return cached != no_override;
  return attack_profile_main().own_attack == 0;
}

std::pair<std::int32_t, bool> player_unit_t::pass_limit() const {
  // Passive 29 is tested outside the cache and gives the pair {0, true}, whatever limit is stored.
  if (has_passive(29)) return {0, true};
  std::int32_t& cached = status().cached[kPassLimit];
  if (cached == 0) {
    // The lower bound of 2 also keeps the cached value from ever being 0, which means "not
    // computed". With last_value 3 and passive 65 rows of 1 and 5, the limit is 5.
    std::int32_t v = std::max(2, system ? system->state.last_value : 0);
    for (const auto& [row, count] : passive_entries(65)) v = std::max(v, row->args[0]);
    cached = v;
  }
  return {cached, false};
}

std::unique_ptr<advance_conditions_result_t> player_unit_t::advance_conditions() {
  auto result = std::make_unique<advance_conditions_result_ex>();
  advance_unit_conditions(*result);
  if (system) {
    ++system->ex_turn;
    // ex_turn counts each turn taken here, tw_turn only those during which last_value is not 0.
    if (system->state.last_value != 0) ++system->tw_turn;
  }
  data::set_ivalue(32, data::ivalue(32) + 1);
  data::per_turn_record().clear_per_turn_set();
  logic::pc_t& memory = get_pc();
  // With the passive active the phase flips every turn, false, true, false; without it the phase
  // is forced back to false.
  memory.slow_phase = passive_27_state() != 0 && !memory.slow_phase;
  if (!system) return result;
  // Trap counts stand still while last_value is not 0. This is tested before the state flags run
  // down, so the turn is judged by the state it began with.
  if (system->state.last_value == 0) tick_traps(*system, *result);
  run_down_state_flags(system->state, *result);
  return result;
}

void player_unit_t::passive_bonus(data::param_block_t& out, const data::param_block_t& base) const {
  unit_t::passive_bonus(out, base);
  out[0] += data::dungeon_section().get().real_value;
}

const data::param_block_t& player_unit_t::cached_bonus(const data::param_block_t& base) const {
  // Equipment changes invalidate the passives, so their count stamps the cache.
  const std::uint32_t stamp = data::passive_change_count;
  // The bonus depends on base as well, so both the stamp and base must match. The returned
  // reference points into the cache and must not be kept across a rebuild or a call that resets
  // equipment_.
  if (!equipment_ || equipment_->stamp != stamp || equipment_->base != base) {
    auto cache = std::make_unique<equipment_cache_t>();
    cache->stamp = stamp;
    cache->base = base;
    cache->bonus = data::equipment_params(base, data_id(), data::game_sections().items.get(), nullptr, false);
    equipment_ = std::move(cache);
  }
  return equipment_->bonus;
}

void player_unit_t::equipment_bonus(data::param_block_t& out, const data::param_block_t& base) const {
  // Overwrites out with the whole bonus, whereas apply_equipment adds to what is there, and only
  // for the first four parameters.
  out = cached_bonus(base);
}

void player_unit_t::apply_equipment(data::param_block_t& inout, const data::param_block_t& base) const {
  const data::param_block_t& bonus = cached_bonus(base);
  for (int i = 0; i < 4; ++i) inout[i] += bonus[i];
}

bool player_unit_t::change_data(const info::unitinf_t* row, bool flag, std::int32_t) {
  // The cache drop is handed to change_form as a callback, because the bonuses and passives
  // computed for the old row do not fit the new one.
  return change_form(row, flag, 0x04u, [this] { drop_level_caches(); });
}

data::passive_map_ptr player_unit_t::passives() const {
  // A map written for this unit takes precedence over the shared one.
  return written_passives_ ? written_passives_ : data::passive_multimap();
}

const data::condition_list_t* player_unit_t::conditions() const { return &status().conditions; }

data::condition_list_t& player_unit_t::conditions_for_update() { return status_for_update().conditions; }

void player_unit_t::passive_32_ids(std::vector<std::int32_t>& out) const {
  unit_t::passive_32_ids(out);
  // While the floor condition has bit 0x400, one more id follows the unit's own.
  if (system && (system->floor_condition & 0x400u) != 0) out.push_back(0x2400001E);
}

void player_unit_t::free_caches() {
  equipment_.reset();
  data::invalidate_passives();
  unit_t::free_caches();
}

std::int32_t player_unit_t::passive_16_mask() const {
  std::int32_t& cached = status().cached[kMask16];
  if (cached == -1) {
    std::int32_t mask = 0;
    // The rows are combined bit by bit: args of 1 and 4 give 5. Without any passive 16 the mask is
    // 0, and that is cached as well.
    for (const auto& [row, count] : passive_entries(16)) mask |= row->args[0];
    cached = mask;
  }
  return cached;
}

namespace player_status {

bool set_hp(player_unit_t& player, double value) { return player.set_hp(value, false); }
void set_mp(std::int32_t value) { status_for_update().magic_points = value; }
void set_tp(std::int32_t value) { status_for_update().second_value = value; }
void set_dp(float value) { status_for_update().real_value = value; }
std::int32_t mp() { return status().magic_points; }
std::int32_t tp() { return status().second_value; }
float dp() { return status().real_value; }
// With a limit of 50, a stored 70 reads as 50 and a stored -3 as 0; the record itself is not
// changed.
std::int32_t mp_within(std::int32_t limit) { return mp() > limit ? limit : std::max(mp(), 0); }
std::int32_t tp_within(std::int32_t limit) { return tp() > limit ? limit : std::max(tp(), 0); }
float dp_within(float limit) {
  const float v = dp();
  if (v > limit) return limit;
  return v < 0.0f ? 0.0f : v;
}
std::int32_t mp_max() {
  const auto& vars = data::ivalue_section();
  // A section too short to hold variable 14 gives a maximum of 0.
  return vars.size() > 14 ? vars[14] : 0;
}
std::int32_t tp_max() {
  auto& config = data::config_t::instance();
  const std::int32_t cap = config.get_int(4, 1);
  // Added in 64 bits so that the two parts cannot overflow. With 90 from the configuration, 20
  // from the dungeon and a cap of 100 the result is 100; a negative sum gives 0.
  const std::int64_t b = static_cast<std::int64_t>(config.get_int(3, 1)) + data::dungeon_section().get().value_i;
  if (b > cap) return cap;
  return static_cast<std::int32_t>(std::max<std::int64_t>(b, 0));
}
std::int32_t mp_limit() { return mp_within(mp_max()); }
std::int32_t tp_limit() { return tp_within(tp_max()); }

info::deviltry_table_holder& dp_table() {
  static info::deviltry_table_holder holder;
  return holder;
}

void reset_dp_table() { dp_table().reset(info::deviltry_table(99)); }

maxima_t maxima(const player_unit_t& player) {
  const info::deviltry_table_t* table = dp_table().get();
  // While the holder has no table, the last maximum is 0, so reset_dp_table has to run before that
  // value means anything.
  return {player.max_hp(), mp_max(), tp_max(), table ? static_cast<float>(table->max_group) : 0.0f};
}

info::level_result_t set_level(player_unit_t& player, std::int32_t level) {
  info::level_record_t& record = data::pc_section();
  const info::level_result_t result = info::apply_level(record, level, player.level_cap(), 0);
  data::game_sections().pc.bytes_valid = 0;
  // Only result kind 2 drops the caches, the same test as in add_exp.
  if (result.kind == 2) player.drop_level_caches();
  return result;
}

}  // namespace player_status

}  // namespace ostrel::battle::unit
