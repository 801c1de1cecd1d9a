/*
 * Runs the AI's usage checks for the rows of a skill and gathers their answers by facing or for
 * one target. ai_check_for gates a row and fetches its check; ai_check_cached asks it or repeats a
 * stored answer; the walks add up the counted targets and note spoiled facings. The caller keeps
 * the caches through one action choice, while the spoiled set spans all rows of one call, so one
 * row can cancel what another counted.
 */
#include "battle/logic/use/ai_check_usage.h"

#include <algorithm>

#include "battle/logic/sides.h"
#include "battle/logic/use/action_factory.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t first_checked_code = 2;
constexpr std::int32_t last_checked_code = 77;
// A theft asks the player first: a hostile thief spoils no facing on the
// others before it met the player.
constexpr std::int32_t theft_code = 37;

bool relation_admits(const info::skillinf_t& record, const unit::unit_t& target) {
  return info::passive_flags_match(row_field<std::uint32_t>(&record, 72), party_byte(target), hostile_byte(target));
}

// What the first target of a facing leaves for the later ones.
void note_first(std::int32_t& first, std::int32_t answer) {
  // Only the first applicable answer sets it: counted gives 1, the other two answers give 2.
  if (first == 0) first = answer == ai_counted ? 1 : 2;
}

}  // namespace

std::int32_t ai_check_cached(unit::unit_t& user, unit::unit_t* target, const info::skillinf_t& record,
                             ai_check_cache_t& cache, ai_check_t check, std::int32_t first) {
  if (!target || !relation_admits(record, *target)) return ai_not_applicable;
  // The cached answer wins whatever the user's facing or `first` is now, so a target reached from
  // two facings keeps the answer from the earlier one. Targets excluded above leave no entry.
  if (const auto it = cache.find(target); it != cache.end()) return it->second;
  const std::int32_t answer = check(user, *target, record, first);
  cache.emplace(target, answer);
  return answer;
}

bool evaluate_ai_check(unit::unit_t& user, direction_candidates_t& candidates, const info::skillinf_t& record,
                       ai_check_cache_t& cache, ai_check_t check, spoiled_set_t* vetoed, bool partition) {
  const std::int32_t facing = user.dir;
  bool usable = false;
  for (direction_candidate_t& candidate : candidates) {
    // The check is given the user, so the user faces the candidate's way while it runs.
    user.dir = candidate.direction;
    std::vector<std::shared_ptr<unit::unit_t>> sorted;
    const std::vector<std::shared_ptr<unit::unit_t>>* targets = &candidate.targets;
    if (partition && candidate.targets.size() >= 2) {
      // Sorting a copy leaves the candidate's own target order as the area search gave it; the
      // stable partition keeps the order within both groups.
      sorted = candidate.targets;
      std::stable_partition(sorted.begin(), sorted.end(), [](const auto& t) { return t && is_player(*t); });
      targets = &sorted;
    }
    // `first` starts anew in each facing; only the cache carries answers over.
    std::int32_t first = 0;
    for (const auto& target : *targets) {
      const std::int32_t answer = ai_check_cached(user, target.get(), record, cache, check, first);
      if (answer == ai_not_applicable) continue;
      usable = true;
      if (answer == ai_counted) ++candidate.effective;
      if (answer == ai_spoiled && vetoed) vetoed->insert(candidate.direction);
      note_first(first, answer);
    }
  }
  user.dir = facing;
  return usable;
}

bool ai_check_single(unit::unit_t& user, target_probe_t& probe, const info::skillinf_t& record,
                     ai_check_cache_t& cache, ai_check_t check, spoiled_set_t* vetoed) {
  const std::int32_t answer = ai_check_cached(user, probe.target, record, cache, check, 0);
  if (answer == ai_not_applicable) return false;
  if (answer == ai_counted) probe.counted = true;
  if (answer == ai_spoiled && vetoed) vetoed->insert(user.dir);
  return true;
}

std::int32_t add_trap_fr_ai_check(unit::unit_t&, unit::unit_t&, const info::skillinf_t&, std::int32_t) {
  return ai_counted;
}

ai_check_t ai_check_for(const info::skillinf_t& record) {
  if ((row_field<std::uint8_t>(&record, 86) & 0x20u) != 0) return nullptr;
  if ((row_field<std::uint8_t>(&record, 85) & 0x10u) == 0) return nullptr;
  if (record.effect_type < first_checked_code || record.effect_type > last_checked_code) return nullptr;
  return ai_checks().find(record.effect_type);
}

bool check_use_over_directions(unit::unit_t& user, direction_candidates_t& candidates,
                               const info::skillinf_t& record, ai_check_cache_t& cache, spoiled_set_t& spoiled) {
  const ai_check_t check = ai_check_for(record);
  if (!check) return false;
  const bool partition = record.effect_type == theft_code && (hostile_byte(user) & 0x02u) != 0;
  return evaluate_ai_check(user, candidates, record, cache, check, &spoiled, partition);
}

bool check_use_on_target(unit::unit_t& user, target_probe_t& probe, const info::skillinf_t& record,
                         ai_check_cache_t& cache, spoiled_set_t* spoiled) {
  const ai_check_t check = ai_check_for(record);
  if (!check) return false;
  return ai_check_single(user, probe, record, cache, check, spoiled);
}

bool use_usable_over_directions(unit::unit_t& user, direction_candidates_t& candidates,
                                const std::vector<const info::skillinf_t*>& records, ai_check_caches_t& caches) {
  spoiled_set_t spoiled;
  bool usable = false;
  for (const info::skillinf_t* record : records) {
    if (!record) continue;
    // caches[record] makes an empty cache the first time a row is seen. Two rows that count the
    // same target raise `effective` by 2.
    if (check_use_over_directions(user, candidates, *record, caches[record], spoiled)) usable = true;
  }
  // Runs after the last row, since a later row may spoil a facing that earlier rows counted: 3
  // counted targets and one spoiling answer leave 0.
  for (direction_candidate_t& candidate : candidates)
    if (spoiled.count(candidate.direction) != 0) candidate.effective = 0;
  return usable;
}

bool use_usable_on_target(const usage_test_t& context, unit::unit_t& target) {
  if (!context.usable || !context.user || !context.records || !context.caches) return true;
  target_probe_t probe{&target, false};
  spoiled_set_t spoiled;
  bool any = false;
  for (const info::skillinf_t* record : *context.records) {
    if (!record) continue;
    if (check_use_on_target(*context.user, probe, *record, (*context.caches)[record], &spoiled)) any = true;
  }
  if (!any) return true;
  // Answers that were neither counted nor spoiled also fail here, as nothing set `counted`.
  return probe.counted && spoiled.empty();
}

}  // namespace ostrel::battle::logic
