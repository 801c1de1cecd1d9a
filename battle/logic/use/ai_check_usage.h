// Whether an effect row of a skill is worth using, and against whom, as the
// AI asks it before it commits to a skill: the gate on the row's two AI bits
// and its type code, the check of the row's action class from the table of
// action kinds, a per-row cache of each target's answer that lives for one
// action choice, the walk over the facings a use is weighed in, the one-target
// walk, and the usage test of one target built on them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// A facing in which a use is weighed, with the targets the use would reach
// from there (in the order the area search found them) and how many of them
// the checks counted.
struct direction_candidate_t {
  std::int32_t direction = 0;
  std::int32_t effective = 0;
  std::vector<std::shared_ptr<unit::unit_t>> targets;
};
using direction_candidates_t = std::vector<direction_candidate_t>;

// One row's answers by target (by identity); a target is checked at most
// once per row in one action choice.
using ai_check_cache_t = std::map<const unit::unit_t*, std::int32_t>;
// The caches of one action choice, by row.
using ai_check_caches_t = std::map<const info::skillinf_t*, ai_check_cache_t>;
// The facings some target spoiled.
using spoiled_set_t = std::set<std::int32_t>;

// One target asked on its own, and whether some row counted it.
struct target_probe_t {
  unit::unit_t* target = nullptr;
  bool counted = false;
};

// ---- the evaluator of the checks ----

// Weighs the row in every candidate's facing (the user is turned for the
// walk and turned back after it): each target's answer counts the candidate
// up (0), spoils its facing (1, noted in `vetoed` when one is given), or only
// makes the row usable (2); 3 is ignored. With `partition` the targets of a
// candidate with two or more are asked player side first (a stable copy).
// True when some target of some candidate gave an answer other than 3.
bool evaluate_ai_check(unit::unit_t& user, direction_candidates_t& candidates, const info::skillinf_t& record,
                       ai_check_cache_t& cache, ai_check_t check, spoiled_set_t* vetoed, bool partition);
// One target's answer: 3 for no target or one the row's relation mask
// excludes; else the cached answer, or the check's, which is cached.
std::int32_t ai_check_cached(unit::unit_t& user, unit::unit_t* target, const info::skillinf_t& record,
                             ai_check_cache_t& cache, ai_check_t check, std::int32_t first);
// The answer for the probe's target: 0 marks the probe counted, 1 notes the
// user's facing in `vetoed`; false only for 3.
bool ai_check_single(unit::unit_t& user, target_probe_t& probe, const info::skillinf_t& record,
                     ai_check_cache_t& cache, ai_check_t check, spoiled_set_t* vetoed);

// The check of a trap-placing row whose traps always find their place: every
// target counts.
std::int32_t add_trap_fr_ai_check(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& record,
                                  std::int32_t first);

// ---- the gate and the table ----

// The check the AI runs for the row, or null when the AI leaves the row out:
// the row's AI-ignore bit (byte 86 bit 5) is set, its AI-check bit (byte 85
// bit 4) is clear, its code lies outside 2 to 77, or its class has no check.
ai_check_t ai_check_for(const info::skillinf_t& record);
// The gate and the table, then the evaluator over the candidates with the
// row's check (the targets of a theft row asked player side first when the
// user carries hostile bit 1).
bool check_use_over_directions(unit::unit_t& user, direction_candidates_t& candidates,
                               const info::skillinf_t& record, ai_check_cache_t& cache, spoiled_set_t& spoiled);
// The gate and the table, then the probe's target asked once.
bool check_use_on_target(unit::unit_t& user, target_probe_t& probe, const info::skillinf_t& record,
                         ai_check_cache_t& cache, spoiled_set_t* spoiled);

// Every row of the skill (null rows skipped) over the candidates, with one
// spoiled set for all rows; afterwards each candidate of a spoiled facing
// counts 0. True when some row was usable.
bool use_usable_over_directions(unit::unit_t& user, direction_candidates_t& candidates,
                                const std::vector<const info::skillinf_t*>& records, ai_check_caches_t& caches);

// What the usage test of one target works with: whether the skill was
// usable in any facing, the user, the skill's rows and their caches.
struct usage_test_t {
  bool usable = false;
  unit::unit_t* user = nullptr;
  const std::vector<const info::skillinf_t*>* records = nullptr;
  ai_check_caches_t* caches = nullptr;
};
// A target passes when the skill was usable nowhere, when no row is usable
// on it, and otherwise exactly when some row counted it and none spoiled
// the user's facing.
bool use_usable_on_target(const usage_test_t& context, unit::unit_t& target);

}  // namespace ostrel::battle::logic
