// The effects that move units across the floor: a planned walk of the user
// in its facing (type 51), a dash forward (type 20) and the knock-back of hit
// targets (type 21), whose pushed units hand their steps along a chain of
// the units they run into and take collision damage against units and
// walls. Beside them the swap test that the position exchange (type 49)
// and its AI check share, and the AI check of the knock-back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::act {
struct crash_record_t;
class pre_subject_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

// A unit held by a living holder (a holder itself is not held).
bool is_held(const unit::unit_t& unit);

// What one push simulation moved: the units it moved or tried to move (in
// the order they joined), each unit's area before its first move (by
// serial), and what stopped a unit (by serial; an empty unit is a wall).
struct push_state_t {
  std::vector<std::shared_ptr<unit::unit_t>> involved;
  std::map<std::uint32_t, std::pair<std::shared_ptr<unit::unit_t>, stratum::rect_t>> start_areas;
  std::map<std::uint32_t, std::shared_ptr<unit::unit_t>> walls;

  // Every unit of start_areas back on its start area.
  void put_back() const;
};
// Units that count as obstacles during a push although they have fallen.
using fallen_units_t = std::map<std::uint32_t, std::shared_ptr<unit::unit_t>>;

// Pushes the unit for real: max(p1, 1) steps (no more than the floor's
// larger side) away from the user's centre (p0 = 0) or along its facing; a
// unit it runs into takes over its remaining steps. The fallen units stand
// (HP 1, listed in the world) while it runs and are put back on every exit.
// The push direction, -1 when the two centres coincide.
std::int32_t push_simulation(const std::shared_ptr<unit::unit_t>& pushed, const info::skillinf_t& record,
                             const unit::unit_t& user, push_state_t& state, const fallen_units_t& fallen,
                             bool* moved = nullptr);

// The use a collision happens in: its order, its user, and the fallen units
// that later pushes of the use meet as obstacles.
struct collision_use_t {
  act::action_t* order = nullptr;
  const unit::unit_t* user = nullptr;
  fallen_units_t* fallen = nullptr;
  // The target's record, and the collision record made last.
  act::subject_t* subject = nullptr;
  act::pre_subject_t* last = nullptr;
};
// The damage of one collision on the unit: a share of its maximum HP
// (btConfig 65 to 68 by side, passive 7 scaling it), at least 1; its line
// and the on-hit cure follow. `pushing` marks the unit that pushed or hit a
// wall, `wall` a wall hit.
std::unique_ptr<act::crash_record_t> collision_damage(const collision_use_t& use, unit::unit_t& unit, bool pushing,
                                                      bool wall, std::int32_t facing);

struct walk_record_t;
// Carries a planned walk out at the end of its use: the user goes the
// record's distance along its facing from the start cell, and the
// companions that walked along go to their cells.
void execute_walk(unit::unit_t& user, const walk_record_t& walk);

// Effect type 51: plans a walk of the user along its facing, at most p0
// cells, and leaves the walk record on the user's snapshot for the turn.
class walk_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 20: the user dashes up to p0 cells forward; the player shoves
// aside a unit standing where it lands.
class dash_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// Effect type 21: every hit target is pushed away (p1 cells), colliding
// with units and walls; p2 turns the pushed targets around.
class knockback_t : public action_t, public has_global_after_compute_t {
 public:
  using action_t::action_t;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;
};

// The swap test: two different units, the target free to move, neither
// held, their areas touching, a one-cell user.
bool swap_allowed(const unit::unit_t& user, const unit::unit_t& target);
struct swap_cells_t {
  stratum::point_t user{0, 0};
  stratum::point_t target{0, 0};
  bool fits = false;
};
// Where the two would stand after the exchange, and whether both fit there
// (tested with both lifted off the grid, and put back afterwards).
swap_cells_t swap_cells(unit::unit_t& user, unit::unit_t& target);
// The exchange of type 49 asks for the same cells under this name.
inline swap_cells_t swap_corners(unit::unit_t& user, unit::unit_t& target) { return swap_cells(user, target); }

// Type 21: a valet's push that would take a unit out of the player's reach
// while the player needs it spoils the facing (1), else 0.
std::int32_t knockback_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                                std::int32_t first);
// Type 49: 0 when the user can change places with the candidate, else 2.
std::int32_t swap_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                           std::int32_t first);

}  // namespace ostrel::battle::logic
