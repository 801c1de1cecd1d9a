// The effects that lay new traps on the floor when a unit uses a skill, all
// in the use's before hook: type 59 in up to four square rings around the
// user with kinds drawn from the constant table, type 63 on a share of the
// floor's free room cells with the one trap row the record names, and type
// 66 on a share of the free room cells with kinds drawn from the use's
// "deliverable" table. Every trap of a use holds the use's spawn token,
// which the order releases when the use is shown.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/action.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

class add_trap_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
};

// The base of the traps laid on the free room cells.
class add_trap_b_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
};

class add_trap_fr_t : public add_trap_b_t {
 public:
  using add_trap_b_t::add_trap_b_t;
  bool global_before_compute(status_list_t& targets) override;
};

class add_trap_ex_t : public add_trap_b_t {
 public:
  using add_trap_b_t::add_trap_b_t;
  bool global_before_compute(status_list_t& targets) override;
};

// The room cells that are floor, not the player's and free of floor
// objects, room by room, rows top to bottom; shuffled with the engine. With
// the number of floor cells of all rooms.
std::pair<std::vector<stratum::grid_no>, std::int32_t> collect_free_room_cells(system_t& world,
                                                                               Xorshift::xorshift_t<64>& engine);

// The AI's check of type 59: with the record's AI flag clear, worth using
// while the floor holds counted traps and all of them are dormant; with it
// set, while there are none or one is ignited.
std::int32_t add_trap_usage_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record,
                                  std::int32_t first);

}  // namespace ostrel::battle::logic
