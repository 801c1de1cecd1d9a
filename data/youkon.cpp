/*
 * Clamps requested youkon and youriki values against balance constants, works out what a change
 * costs in money, and writes the result to the valet record, the two youriki maps or the player's
 * values. Setters return the change that took effect after clamping, which may be smaller than the
 * one asked for. The cost and step functions change nothing, so a caller can show a price before
 * buying. Arithmetic that could overflow runs in 64 bits and is clamped back to 32. In
 * try_raise_youriki_rank the two sides meet: a step is planned, checked against the valet's
 * youriki and the player's money, then written.
 */
#include "data/youkon.h"

#include <algorithm>
#include <limits>

#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/valets.h"

namespace ostrel::data {

namespace {

// Adds words 1 to 3; word 0 stays out of the sum.
std::int32_t youkon_sum_of(const valet_record_t& record) {
  const std::int64_t sum = static_cast<std::int64_t>(record.youkon[1]) + record.youkon[2] + record.youkon[3];
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int32_t clamp_to_int(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t cfg(std::int32_t id, std::int32_t fallback) { return config_t::instance().get_int(static_cast<std::uint32_t>(id), fallback); }

// An id without an entry reads as 0, which is why set_limited_entry can drop zero entries instead
// of storing them.
std::int32_t stored_or_zero(int_map_section& section, std::int32_t id) {
  const auto& map = section.get();
  const auto it = map.find(id);
  return it == map.end() ? 0 : it->second;
}

// Writes a youriki map entry (value or rank) against a limit.
std::int32_t set_limited_entry(int_map_section& section, std::int32_t id, std::int32_t current, std::int32_t value,
                               std::int32_t limit) {
  // The caller passes the current value, and the return is measured from it. When clamping leads
  // back to that value, the section is not opened for update at all.
  const std::int32_t now = limit_value(value, limit);
  if (now == current) return 0;
  auto& map = section.get_for_update();
  if (now != 0) {
    map[id] = now;
  } else {
    map.erase(id);
  }
  return clamp_to_int(static_cast<std::int64_t>(now) - current);
}

}  // namespace

std::int32_t limit_value(std::int32_t value, std::int32_t limit) { return value > limit ? limit : std::max(value, 0); }

// With a total of 50 and parts 10, 20 and 15, the sum is 45, so part 1 may reach 50 + 10 - 45 =
// 15: its own 10 plus the 5 still free.
std::int32_t youkon_word_limit(const valet_record_t& record, int index) {
  const std::int32_t total = cfg(177, 50);
  if (index == 4) return total;
  return clamp_to_int(static_cast<std::int64_t>(total) + record.youkon[index & 3] - youkon_sum_of(record));
}

std::int32_t set_youkon(std::int32_t value) {
  // Held at 0 or more, because limit_value would hand a negative limit back as the new value.
  const std::int32_t limit = std::max(cfg(176, 999), 0);
  const std::int32_t now = limit_value(value, limit);
  const std::int32_t old = ivalue(4);
  set_ivalue(4, now);
  return clamp_to_int(static_cast<std::int64_t>(now) - old);
}

std::int32_t valet_youkon(std::int32_t id, int index) {
  const valet_record_t* record = valet_record(id);
  if (!record || index < 0 || index > 4) return 0;
  return index == 4 ? youkon_sum_of(*record) : record->youkon[index];
}

youkon_words_t valet_youkon_words(std::int32_t id) {
  youkon_words_t out;
  if (const valet_record_t* record = valet_record(id)) std::copy(record->youkon, record->youkon + 4, out.words);
  return out;
}

std::int32_t valet_youkon_limit(std::int32_t id, int index) {
  const valet_record_t* record = valet_record(id);
  if (!record || index < 0 || index > 4) return 0;
  return youkon_word_limit(*record, index);
}

// Returns what was really added. With parts 10, 20 and 15 under a total of 50, adding 8 to part 1
// stops at its limit of 15 and returns 5. The record is opened for update after the checks, so a
// refused call marks nothing for saving.
std::int32_t add_valet_youkon(std::int32_t id, int index, std::int32_t amount) {
  if (amount == 0 || index < 0 || index > 3 || !valet_record(id)) return 0;
  valet_record_t& record = *valet_record_for_update(id);
  const std::int32_t old = record.youkon[index];
  const std::int32_t now =
      limit_value(clamp_to_int(static_cast<std::int64_t>(old) + amount), youkon_word_limit(record, index));
  record.youkon[index] = now;
  return clamp_to_int(static_cast<std::int64_t>(now) - old);
}

// Prices the rise that would remain after clamping, at constant 178 for each point. Lowering a
// part, or leaving it as it is, costs 0.
std::int32_t youkon_set_cost(const valet_record_t& record, int index, std::int32_t value) {
  if (index < 0 || index > 3) return 0;
  const std::int32_t now = limit_value(value, youkon_word_limit(record, index));
  const std::int64_t raised = static_cast<std::int64_t>(now) - record.youkon[index];
  if (raised <= 0) return 0;
  return clamp_to_int(std::max<std::int64_t>(static_cast<std::int64_t>(cfg(178, 0)) * raised, 0));
}

std::int32_t add_youkon_cost(std::int32_t id, int index, std::int32_t amount) {
  const valet_record_t* record = valet_record(id);
  if (amount == 0 || !record || index < 0 || index > 3) return 0;
  return youkon_set_cost(*record, index, clamp_to_int(static_cast<std::int64_t>(record->youkon[index]) + amount));
}

// The highest threshold of any rank, taken as a maximum so the constants need not rise with rank.
// Constant 187 is the number of ranks; with 3 ranks the ids read are 188, 190 and 192, the same
// ones youriki_rank_threshold reaches as 186 + 2 * rank.
std::int32_t youriki_limit() {
  const std::int32_t ranks = cfg(187, 0);
  if (ranks < 1) return 0;
  std::int32_t limit = 0;
  for (std::int32_t k = 0; k < ranks; ++k) limit = std::max(limit, cfg(188 + 2 * k, 0));
  return limit;
}

std::int32_t valet_youriki(std::int32_t id) { return stored_or_zero(game_sections().vyriki, id); }

std::int32_t set_valet_youriki(std::int32_t id, std::int32_t current, std::int32_t value) {
  return set_limited_entry(game_sections().vyriki, id, current, value, youriki_limit());
}

std::int32_t youriki_rank_threshold(std::int32_t rank) {
  if (rank <= 0 || rank > cfg(187, 0)) return 0;
  return cfg(186 + 2 * rank, 0);
}

std::int32_t valet_youriki_rank_limit(std::int32_t id) {
  const info::masterinf_t* row = fld_t<info::masterinf_t>::instance().find(id);
  if (!row) return 0;
  std::int32_t limit = 0;
  for (const info::skill_slot_t& slot : row->slots) {
    if (slot.skill_id == 0) continue;
    // A slot whose first level is 32767 allows ranks up to its end level. Another used slot sets
    // no bound of its own, which leaves the number of ranks as the limit below.
    const std::int32_t count = slot.first_level == 32767 ? slot.end_level : 32767;
    limit = std::max(limit, count);
  }
  return std::min(limit, cfg(187, 0));
}

std::int32_t valet_youriki_rank(std::int32_t id) { return stored_or_zero(game_sections().ryriki, id); }

std::int32_t set_valet_youriki_rank_from(std::int32_t id, std::int32_t current, std::int32_t rank) {
  return set_limited_entry(game_sections().ryriki, id, current, rank, valet_youriki_rank_limit(id));
}

std::int32_t set_valet_youriki_rank(std::int32_t id, std::int32_t rank) {
  if (id == 0) return 0;
  return set_valet_youriki_rank_from(id, valet_youriki_rank(id), rank);
}

// Plans a move between ranks without making it. Going from 1 to 3 needs the youriki threshold of
// rank 3 (constant 192) and costs the prices of ranks 2 and 3 together (constants 191 and 193). A
// target at or below the start walks no ranks and costs 0.
youriki_step_t youriki_rank_step(std::int32_t id, std::int32_t from, std::int32_t to) {
  youriki_step_t step;
  step.target = limit_value(to, valet_youriki_rank_limit(id));
  step.needed = cfg(186 + 2 * step.target, 0);
  if (from == step.target) {
    step.status = 0;
  } else {
    step.status = to == step.target ? 1 : -1;
  }
  std::int64_t cost = 0;
  // Ranks below -93 name no constant (their ids fall below 0) and add 0, so
  // a far negative start need not be walked rank by rank.
  for (std::int64_t r = std::max<std::int64_t>(static_cast<std::int64_t>(from) + 1, -93); r <= step.target; ++r) {
    cost += cfg(static_cast<std::int32_t>(187 + 2 * r), 0);
  }
  step.cost = clamp_to_int(cost);
  // Cost, needed value and target stay filled in when the step can't be afforded, so they can
  // still be shown.
  if (step.status != 0 && (ivalue(3) < step.cost || valet_youriki(id) < step.needed)) step.status = 0;
  return step;
}

youriki_step_t youriki_rank_step_to(std::int32_t id, std::int32_t to) {
  if (id == 0) return {};
  return youriki_rank_step(id, valet_youriki_rank(id), to);
}

youriki_step_t youriki_rank_step_by(std::int32_t id, std::int32_t amount) {
  if (id == 0) return {};
  const std::int32_t current = valet_youriki_rank(id);
  return youriki_rank_step(id, current, clamp_to_int(static_cast<std::int64_t>(current) + amount));
}

// Tests the target, youriki and money itself instead of reading the step's status. A request cut
// down by the rank limit therefore still goes through: asking for 5 ranks where 2 are left raises
// by 2 and charges for 2. Youriki has to reach the threshold but is not spent.
youriki_raise_t try_raise_youriki_rank(std::int32_t id, std::int32_t amount) {
  if (id == 0 || amount <= 0) return {};
  const std::int32_t current = valet_youriki_rank(id);
  const std::int32_t youriki = valet_youriki(id);
  const std::int32_t money = ivalue(3);
  const youriki_step_t step = youriki_rank_step_by(id, amount);
  if (!(current < step.target && step.needed <= youriki && step.cost <= money)) return {};
  set_valet_youriki_rank(id, step.target);
  set_ivalue(3, clamp_to_int(static_cast<std::int64_t>(money) - step.cost));
  return {1, true};
}

}  // namespace ostrel::data
