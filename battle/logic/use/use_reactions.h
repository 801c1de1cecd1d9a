// The steps of a use that follow its computes: the counters, reaction uses
// and follow uses its targets and bystanders queue on the world, and the
// costs the user pays.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct use_context_t;
struct unit_status_t;

// A reaction skill a target may answer with, from its passive-140 entry.
struct reaction_candidate_t {
  const info::passiveinf_t* entry = nullptr;
  std::int32_t skill = 0;
  float rate = 0.0f;
};

// Takes out the candidates the unit may not use now (passives 117, 87 and
// 122); the rest keep their order.
void filter_reactions(unit::unit_t& unit, std::vector<reaction_candidate_t>& candidates);
// Whether the unit may react with the skill by the entry's memory mode.
bool reaction_allowed(unit::unit_t& unit, std::int32_t skill, std::int32_t mode);

// The per-use memo of follow tables by the follower's data id.
struct follow_cache_t {
  // (position class, row) to the largest reach.
  std::map<std::int32_t, std::map<std::pair<std::int32_t, const info::skillinf_t*>, std::int32_t>> tables;
};

// The counter or reaction of one target and the follow uses of the floor.
struct target_reaction_args_t {
  std::shared_ptr<unit::unit_t> user;
  std::shared_ptr<unit::unit_t> target;
  const use_context_t* use = nullptr;
  // The target's area when the use started.
  stratum::rect_t area_at_start{};
  // How much the use took from the target (above 0: damaged).
  double change = 0.0;
  follow_cache_t* follows = nullptr;
};
void queue_target_reactions(const target_reaction_args_t& args);

// The costs of the use's main row for a valet or the player.
void pay_use_costs(act::action_t& order, unit::unit_t& user, const info::skillinf_t& main_row,
                   std::int32_t use_state, bool is_player, bool is_valet_like);

// The voice a TP payment from `before` to `after` speaks (0: none).
std::int32_t tp_voice(std::int32_t before, std::int32_t after);

}  // namespace ostrel::battle::logic
