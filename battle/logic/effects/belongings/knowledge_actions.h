// What a side knows: an enemy learns the floor (its memory of cells and
// exits turned round), the player's side forgets the floor map and the traps
// it found, or the party forgets which of its items are identified.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// Effect type 25: a hit npc unit's memory of cells and exits is inverted.
class rev_log_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// Effect type 27: the map, the detections and the found traps are
// forgotten, unless the floor forbids it.
class forget_map_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 29: a friendly target's party forgets which items are
// identified (all of them, or down to a limit).
class forget_item_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// The AI's check of a forgetting row: the candidate counts when it is a
// friendly unit whose party holds an identified item; undecided items are
// decided as unidentified on the way.
std::int32_t forget_item_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
