// The effects that put units on new cells without a path: the user changes
// places with a target (type 49), or every living companion is put on a
// cell planned around the player (type 55), in a row behind and beside it
// or in a column ahead, or back where the party's saved placement had it.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "battle/logic/range/range_table.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

// Effect type 49: the user and the target exchange cells; p0 = 0 turns the
// user toward the target, p1 adds a dash to the user's presentation.
class swap_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

  // The cells a use of the row would move units to, for the preview of the
  // use's area: for type 55 the companions' planned cells around the active
  // player (nothing on the floor changes). False when there are none.
  static bool collect_cells(const info::skillinf_t& row, std::set<stratum::grid_no>& out);
};

// Where the planner puts one companion.
struct placement_record_t {
  std::int32_t dir = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};
using placements_t = std::map<std::int32_t, placement_record_t>;

// The restore mode's parameter: back to the party's saved placement.
inline constexpr std::int32_t restore_placement = 0x220000FB;

// The candidate cells of a repositioning row for the player: the effect
// cells of a copy of the row that covers the floor around the player by
// the row's p0, sorted by y, then x.
offset_list_t repos_candidate_cells(unit::unit_t& player, const info::skillinf_t& row);

// Plans the companions' cells around the player (by serial) from the
// candidate cells (unused in restore mode); every companion it touched is
// back on its cell and facing when it returns, on every exit. False when a
// normal plan has no cells.
bool repos_valet_plan(system_t& world, unit::unit_t& player, const info::skillinf_t& row,
                      const offset_list_t& cells, placements_t& out);

// Effect type 55: the before hook plans, the compute puts each planned
// target on its cell, the after hook stamps the companions' memories.
class repos_valet_t : public action_t, public has_global_before_compute_t, public has_global_after_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;
  void global_after_compute(status_list_t& targets, std::int32_t level) override;

  placements_t placements;
};

}  // namespace ostrel::battle::logic
