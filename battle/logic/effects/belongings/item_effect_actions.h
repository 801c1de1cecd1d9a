// The effects on the player's belongings, the floor's detection state and
// the floor objects: each works once per use, in its before hook, on the
// whole floor rather than on one target (only the removal also hides
// targets). Beside them the detection effect's check for the AI.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// Effect type 78: the item the use names (the context's aux4 id at its aux5
// index) turns into a kind drawn from the rows marked for it.
class sweets_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 14: the first single item the user holds of category p1 rises
// by p0 refinement, up to btConfig 10.
class refine_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 15: the passive p0 is appended to every weapon the user holds
// (nothing while p1 is 0).
class append_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 16: the detection bits p0 on, for p1 turns or for good; p2
// sets the map level.
class detector_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 67: the detection bits p0 off, for good and in every timed
// detection.
class jamming_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 17: the run is left; the world's exit waits for the use's
// presentation.
class retreat_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 18: burns goods of the player (and, when p0 is 0, of the
// enemies among the targets that carry some).
class cremation_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 19: floor objects of the kinds p0 allows are removed; with
// p0 bit 1 the ordinary units it hits are hidden.
class remove_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
};

// The detection state of a world: the layer the floor's own detections go
// to (the other fixed layers belong to the difficulty, the saved battle and
// the debug switches).
std::uint32_t& floor_detection_layer(system_t& world);

// The AI's check of a detection row: usable but not counted when every bit
// it would turn on already is.
std::int32_t detector_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
