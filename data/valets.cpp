/*
 * Holds the rules for stored valets: making their records, turning experience into levels, paying
 * for build-up and working out hit points. A record carries the current level and experience,
 * while the best experience sits apart in the bexp section under the same id. Build-up runs on the
 * best value: enter_best_state() puts it into the record, the level changes, and
 * leave_best_state() puts the current experience back, so the two calls belong together. Lookups
 * that only read use get(), and changes to a section go through get_for_update().
 */
#include "data/valets.h"

#include <algorithm>
#include <cfloat>
#include <limits>

#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/shared_operations.h"
#include "data/unit_params.h"
#include "data/youkon.h"

namespace ostrel::data {

namespace {

std::int32_t cached_valet_limit = 0;
// A separate flag lets any configured limit, even 0, count as already read.
bool valet_limit_cached = false;

// a + b without leaving the int32 range.
std::int32_t add_saturated(std::int32_t a, std::int32_t b) {
  // The sum is formed in 64 bits and then clamped: 2147483647 + 1 stays 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t map_value_or_zero(const std::map<std::int32_t, std::int32_t>& map, std::int32_t key) {
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

// A carried-over value: stored when not 0, else the entry goes.
void put_or_erase(int_map_section& section, std::int32_t id, std::int32_t value) {
  auto& map = section.get_for_update();
  if (value != 0) {
    map[id] = value;
  } else {
    map.erase(id);
  }
}

std::int32_t exp_threshold(std::int32_t level) { return fld_t<info::levelinf_t>::instance().exp_for(level); }

}  // namespace

// Null for id 0 and for a valet without a record. The pointer leads into the map and holds only
// while that entry stays there.
valet_record_t* valet_record(std::int32_t id) {
  if (id == 0) return nullptr;
  auto& map = game_sections().dvalet.get();
  const auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

// The same lookup for callers that will change the record; the section is taken for update even
// when the id turns out to be missing.
valet_record_t* valet_record_for_update(std::int32_t id) {
  if (id == 0) return nullptr;
  auto& map = game_sections().dvalet.get_for_update();
  const auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

// An existing record is returned untouched with false. This check comes before the build entry is
// looked at, so a repeated call cannot use up carried-over values. Id 0 or an id without a unit
// row gives an empty result.
valet_made_t create_valet_record(std::int32_t id, std::int32_t start_cap) {
  if (id == 0) return {};
  game_sections_t& s = game_sections();
  if (valet_record_t* existing = valet_record(id)) return {existing, false};
  const info::unitinf_t* row = find_unit_row(id);
  if (!row) return {};
  valet_record_t record;
  record.id = row->id;
  record.flag = no_youriki_mark(row);

  const std::int32_t build_key = info::race_number_value(id);
  if (build_key != 0) {
    auto& builds = s.build.get();
    const auto it = builds.find(build_key);
    if (it != builds.end()) {
      // Copied because the erase on the next line destroys the map's own entry.
      const build_entry_t entry = it->second;
      s.build.get_for_update().erase(build_key);
      for (int part = 1; part <= 3; ++part) {
        // The parts are filled in order, each limit being asked with the earlier parts already in
        // the record. A carried value of 50 with room for 30 is cut to 30.
        const std::int32_t room = youkon_word_limit(record, part);
        record.youkon[part] = std::max(0, std::min(entry.values[3 + part], room));
      }
      put_or_erase(s.bexp, id, entry.values[0]);
      put_or_erase(s.vyriki, id, entry.values[1]);
      put_or_erase(s.ryriki, id, entry.values[2]);
    }
  }

  valet_record_t& stored = s.dvalet.get_for_update()[id];
  stored = record;
  set_valet_level(stored, row->valet_min_level(), false);
  const std::int32_t start = std::max(start_cap, 1);
  // A start below the valet's minimum level still credits that level: with minimum 10 and start 1,
  // the record is first set to 10, that experience goes to bexp, and only then does the level drop
  // to 1. Reading the experience after the drop would lose it.
  if (start < row->valet_min_level()) {
    const std::int32_t remembered = stored.levels.experience;
    set_valet_level(stored, start, true);
    s.bexp.get_for_update()[id] = remembered;
  }
  return {&stored, true};
}

valet_made_t create_valet(std::int32_t id, std::int32_t start_cap) {
  const valet_made_t made = create_valet_record(id, start_cap);
  // The cvalet entry goes whether the record is new or was already there.
  if (made.record) game_sections().cvalet.get_for_update().erase(id);
  return made;
}

void set_valet_active(std::int32_t id, bool active) {
  auto& set = game_sections().avalet.get_for_update();
  if (active) {
    if (id != 0) set.insert(id);
  } else {
    set.erase(id);
  }
}

// Config 7 decides, config 8 stands in for it, and 99 is the last fallback. The answer is kept
// until reset_valet_max_level().
std::int32_t valet_max_level() {
  if (!valet_limit_cached) {
    config_t& config = config_t::instance();
    cached_valet_limit = config.get_int(7, config.get_int(8, 99));
    valet_limit_cached = true;
  }
  return cached_valet_limit;
}

void reset_valet_max_level() { valet_limit_cached = false; }

std::int32_t valet_level(std::int32_t id) {
  const valet_record_t* record = valet_record(id);
  return record ? record->levels.level : 0;
}

// Counts the rows whose threshold is met and takes one off, with 1 as the floor. With thresholds
// 0, 0, 100 and 300, an experience of 150 meets three rows and gives level 2.
std::int32_t level_reached(std::int32_t experience) {
  auto& levels = fld_t<info::levelinf_t>::instance();
  const info::levelinf_t* first = levels.begin();
  const info::levelinf_t* last = levels.end();
  std::int32_t count = 0;
  for (const info::levelinf_t* r = first; r != last; ++r) {
    if (r->experience <= experience) ++count;
  }
  return std::max(count - 1, 1);
}

std::int32_t remaining_exp(std::int32_t id) {
  const valet_record_t* record = valet_record(id);
  if (!record || record->levels.level >= valet_max_level()) return 0;
  const std::int32_t next = exp_threshold(record->levels.level + 1);
  // The largest int32 is treated as no further threshold, so nothing remains to be gained.
  if (next == 2147483647) return 0;
  return std::max(0, add_saturated(next, -record->levels.experience));
}

// The level build-up starts from: the one the best experience reaches, or the current one if
// higher. A valet at level 12 whose best experience reaches 30 gives 30, as long as the cap allows
// it.
std::int32_t valet_min_level(const valet_record_t& record) {
  const std::int32_t best = std::max(map_value_or_zero(game_sections().bexp.get(), record.id), 0);
  const std::int32_t reached = std::min(level_reached(best), info::level_cap(0));
  return std::max(reached, record.levels.level);
}

void raise_best_exp(const valet_record_t& record) {
  // Without this a valet with no experience would get an entry of 0.
  if (record.levels.experience == 0) return;
  auto& map = game_sections().bexp.get_for_update();
  const std::int32_t best = map_value_or_zero(map, record.id);
  map[record.id] = std::max(best, record.levels.experience);
}

void raise_best_exp_of(std::int32_t id) {
  if (const valet_record_t* record = valet_record(id)) raise_best_exp(*record);
}

info::level_result_t set_valet_level(valet_record_t& record, std::int32_t level, bool reset) {
  return info::apply_level(record.levels, level, valet_max_level(), reset ? 1 : 0);
}

// The level follows from the new total, not from the gain, so the old experience is added first.
info::level_result_t add_valet_exp(valet_record_t& record, std::int32_t amount) {
  return info::apply_experience(record.levels, add_saturated(record.levels.experience, amount), valet_max_level());
}

void normalise_valet_exp(valet_record_t& record, bool reset) { info::normalise_level(record.levels, reset ? 1 : 0); }

best_state_token_t enter_best_state(std::int32_t id, bool keep) {
  best_state_token_t token{id, keep, 0};
  valet_record_t* record = valet_record_for_update(id);
  if (!record) return token;
  // While the best value stands in the record, the token has the only copy of the current
  // experience.
  token.experience = record->levels.experience;
  const std::int32_t best = std::max(map_value_or_zero(game_sections().bexp.get(), id), 0);
  info::apply_experience(record->levels, best, info::level_cap(2));
  return token;
}

void leave_best_state(const best_state_token_t& token) {
  valet_record_t* record = valet_record_for_update(token.id);
  if (!record) return;
  // The best value has to be saved before the next step overwrites the record's experience with
  // the token's.
  if (token.keep) {
    auto& map = game_sections().bexp.get_for_update();
    map[token.id] = std::max(map_value_or_zero(map, token.id), record->levels.experience);
  }
  info::apply_experience(record->levels, std::max(token.experience, 0), info::level_cap(2));
}

// Entry k is the total price of k steps above `from`, so entry 0 is 0. If levels 4 to 6 cost 300,
// 200 and 100, going from 3 to 6 gives 0, 300, 500, 600; limited with money 550, the list stops at
// 500. It is empty when there is no level to climb.
std::vector<std::int32_t> build_up_costs(std::int32_t from, std::int32_t to, bool limited) {
  const std::vector<std::int32_t>& table = level_value_table();
  if (table.empty()) return {};
  const auto last = static_cast<std::int32_t>(table.size() - 1);
  from = std::max(from, 0);
  to = std::min(to, last);
  if (to < from || !(from < to && from < last)) return {};
  const std::int64_t money = ivalue(3);
  std::vector<std::int32_t> costs{0};
  std::int64_t total = 0;
  for (std::int32_t l = from + 1; l <= to; ++l) {
    total += table[static_cast<std::size_t>(l)];
    // The entries are int32, so the list ends before a total that would not fit; the 64-bit sum
    // makes this test reliable.
    if (total > INT32_MAX) break;
    if (limited && total > money) break;
    costs.push_back(static_cast<std::int32_t>(total));
  }
  return costs;
}

buildup_scope_t::buildup_scope_t(std::int32_t id) : id(id) {
  if (const valet_record_t* record = valet_record(id)) {
    // The copy must precede enter_best_state(), which changes these levels. Its token can be
    // dropped because the destructor restores the whole level record.
    saved = record->levels;
    entered = true;
    enter_best_state(id, false);
  }
}

buildup_scope_t::~buildup_scope_t() {
  if (!entered) return;
  if (valet_record_t* record = valet_record_for_update(id)) record->levels = saved;
}

std::int32_t valet_buildup_level(std::int32_t id) {
  const valet_record_t* record = valet_record(id);
  return record ? valet_min_level(*record) : 0;
}

std::vector<std::int32_t> valet_build_up_costs(std::int32_t id, bool limited) {
  const valet_record_t* record = valet_record(id);
  if (!record) return {};
  // Counting starts at valet_min_level(), so levels already reached by best experience are not
  // charged again.
  return build_up_costs(valet_min_level(*record), valet_max_level(), limited);
}

// Every refusal comes before enter_best_state(), so a refused build-up costs nothing and leaves
// the record as it was.
build_up_result_t build_up_valet(std::int32_t id, std::int32_t steps) {
  if (id == 0 || steps <= 0 || !valet_record(id)) return {};
  const std::vector<std::int32_t> costs = valet_build_up_costs(id, false);
  // The list also holds the entry for no steps, so the largest allowed number is one less than its
  // size.
  if (static_cast<std::size_t>(steps) >= costs.size()) return {};
  const std::int32_t cost = costs[static_cast<std::size_t>(steps)];
  const std::int32_t money = ivalue(3);
  if (money < cost) return {};

  const best_state_token_t token = enter_best_state(id, true);
  valet_record_t& record = *valet_record_for_update(id);
  const std::int32_t from = record.levels.level;
  const std::int32_t best_before = record.levels.best_level;
  // Experience beyond the current level's threshold is carried over: 1150 at a threshold of 1000
  // leaves 150 to add after the rise.
  const std::int32_t progress = std::max(add_saturated(record.levels.experience, -exp_threshold(from)), 0);
  const std::int32_t target = add_saturated(from, steps);
  set_valet_level(record, target, false);
  if (progress > 0) {
    add_valet_exp(record, progress);
    // The carried experience must not yield a level that was not paid for, so an overshoot is set
    // back to the target.
    if (record.levels.level > target) set_valet_level(record, target, false);
  }
  const std::int32_t limit = valet_max_level();
  if (from < limit && record.levels.level >= limit) normalise_valet_exp(record, true);
  set_ivalue(3, add_saturated(money, -cost));

  build_up_result_t result;
  const std::int32_t now = record.levels.level;
  if (now > from) {
    // Kind 2 means the earlier best level was passed, 1 a rise within it. From 30 to 32 with a
    // former best of 31 gives 2.
    result.kind = now > best_before ? 2 : 1;
  } else if (now < from) {
    result.kind = -1;
  }
  result.best_before = best_before;
  result.best_after = record.levels.best_level;
  result.done = true;
  // Comes last because it replaces the experience in the record, while the result above needs the
  // built-up levels.
  leave_best_state(token);
  return result;
}

bool raise_to_best_level(std::int32_t id) {
  valet_record_t* record = valet_record_for_update(id);
  if (!record) return false;
  const std::int32_t best = std::max(map_value_or_zero(game_sections().bexp.get(), id), 0);
  // Taking the larger value means the experience passed on is never below the present one.
  info::apply_experience(record->levels, std::max(record->levels.experience, best), info::level_cap(0));
  return true;
}

// Plain growth only: neither passives nor the config factor of unit_params_at_level() enter here.
// The floor of 1 holds for any row.
double unit_hp_at_level(const info::unitinf_t& row, std::int32_t level) {
  const param_block_t base{row.params[0], row.params[1], row.params[2], row.params[3]};
  const info::growinf_t* grow = fld_t<info::growinf_t>::instance().find(row.grow_id);
  const param_block_t params = grow ? grow_params(level, base, *grow) : base;
  return std::max(params[0], 1.0);
}

double valet_hp_max(std::int32_t id) {
  const info::unitinf_t* row = find_unit_row(id);
  if (!row) return 1.0;
  const valet_record_t* record = valet_record(id);
  // A valet not yet stored is measured at its minimum level.
  return unit_hp_at_level(*row, record ? record->levels.level : row->valet_min_level());
}

double valet_status_value(std::int32_t id) {
  status_record_t& status = status_section().get();
  const auto it = status.valets.find(id);
  // DBL_MAX stands for no stored hit points; the smaller of it and valet_hp_max() is then the full
  // amount.
  if (it == status.valets.end()) return DBL_MAX;
  return it->second.get().hit_points;
}

void set_valet_status_value(std::int32_t id, double value) {
  status_section_t& section = status_section();
  status_record_t& status = section.get_for_update();
  // Indexing creates the entry when the valet has none yet.
  status.valets[id].get_for_update().hit_points = value;
}

double valet_value_at_rank(std::int32_t id, double value) {
  return valet_value_with_passives(value, id, valet_level(id), valet_youriki_rank(id));
}

}  // namespace ostrel::data
