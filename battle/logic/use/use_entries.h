// How uses start and the small decisions the engine of a use takes from
// outside its body: the per-use lists, the entry points of the turn and the
// battle's game-state interface, the turn flags of a use, how many thrown
// items break, the follow-up decision and the death of a target.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/use_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct use_context_t;
struct unit_status_t;

// Starts a new use: both use counters of the "dung2" record count one on,
// its per-use flag and entries are cleared, and the player's set of units hit
// this use is emptied.
void clear_use_lists(unit::player_unit_t* player);
void clear_use_lists(system_t& world);

// A use of the turn: counts the log serial on and runs the engine with the
// whole area and the use message. -1 when the use moved the unit, else 1
// when it had an effect and 0 when not.
std::int32_t run_unit_use(order_list_t& orders, const std::shared_ptr<unit::unit_t>& unit, use_context_t& use,
                          const use_turn_flags_t* turn_flags, std::uint8_t turned);
// A use of a skill row by the battle's game-state interface.
std::int32_t run_row_use(order_list_t& orders, const std::shared_ptr<unit::unit_t>& unit,
                         const info::skillinf_t& row, std::uint8_t turned);

// The use of a floor object's own skill row on the player who set it off:
// the object stands behind the use (its serial and record as the trap link,
// its record as the source of the use's values) and the player, standing in
// its area, is its one target. Without `fired` the use shows but takes no
// effect. The result is -1 when the use moved the player away, else 1 when
// it had an effect and 0 when not; the orders are the use's presentation.
struct object_use_t {
  order_list_t orders;
  std::int32_t result = 0;
};
object_use_t run_object_use(std::uint32_t serial, const info::unitinf_t* record, const info::skillinf_t& row,
                            bool fired, const std::shared_ptr<unit::unit_t>& player);

// The turn flags of a use by the unit.
use_turn_flags_t use_turn_flags(const unit::unit_t& unit, const use_context_t& use);

// How many of `count` thrown or dropped items break.
std::int32_t break_count(std::int32_t count);

// What the engine writes into the follow-up slot: 1 when the user may act
// again at once, else 0.
std::int32_t follow_up_decision(const use_context_t& use, const unit_status_t& user,
                                const std::vector<unit_status_t*>& targets, const info::skillinf_t& row);

// The deaths of one use.
struct death_context_t {
  std::vector<std::shared_ptr<unit::unit_t>> dead;
  bool foe_died = false;
  bool friend_died = false;
  system_t* world = nullptr;
  // The use's order, which a fallen enemy's settlement joins.
  act::action_t* order = nullptr;
  const info::skillinf_t* row = nullptr;
  const info::skillinf_t* main_row = nullptr;
};

// The death of a target whose subject reads fallen: writes the death kind,
// lists the unit, takes it out of the world and settles the fall by its
// class: the player's result record, a valet leaving the active set, an
// enemy's settlement joining the use's order.
// False when the unit lives (or was settled already).
bool settle_death(death_context_t& deaths, act::subject_t& subject, unit::unit_t& user,
                  const std::shared_ptr<unit::unit_t>& target, bool forced, bool answered);

}  // namespace ostrel::battle::logic
