// One command of the player becomes one battle turn: the player's action,
// the queued reactions, the phases in which valets and enemies act (with
// re-arms for extra actions), floor spawns and the turn end. Nothing is
// drawn: the turn hands back its complete list of presentation orders.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/logic/rules.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

struct use_context_t;
struct use_request_t;
struct turn_context_t;

// Written by the player's action: 1 asks for the weapon-flick follow-up.
enum class FLICK_WEAPON : std::int32_t { none = 0, flick = 1 };

// The player's action: appends its orders, may set the presentation order
// of its use and the flick; true when the player really acted.
using player_action_t = std::function<bool(orders_t& orders, std::shared_ptr<act::action_t>& action,
                                           FLICK_WEAPON& flick)>;

// One phase entry: step 1 to 3 are handed to the AI, 4 re-arms units for an
// extra action; group 0 valets, 1 valets' extra action, 2 enemies, 3
// enemies' extra action.
struct phase_entry_t {
  std::int32_t step;
  std::int32_t group;
};
// Eleven entries walked in order, then the one entry (0, 0) used alone when
// the others are skipped.
extern const std::array<phase_entry_t, 12> turn_phase_table;

// A drain of the request queue runs at most this many queued uses (two
// units that counter each other would otherwise never stop).
inline constexpr std::size_t queued_use_cap = 256;
// Repeats of one phase entry beyond the unit count plus this are cut.
inline constexpr std::size_t entry_repeat_margin = 16;

// A turn in which the player uses the skill or item of the context.
orders_t use_turn(unit::unit_t& unit, bool no_world_turn, use_context_t& use);
// A turn in which the player strikes with its plain strike row.
orders_t strike_turn(unit::unit_t& unit, bool no_world_turn);
// The turn itself: the action runs unless it is empty or no_player is set.
orders_t run_turn(unit::unit_t& unit, const player_action_t& player_action, bool skip_others, bool no_player);

// The player's action of one use, and of a use made twice.
player_action_t use_action(unit::unit_t& unit, use_context_t& use);
player_action_t double_use_action(unit::unit_t& unit, use_context_t& use);

// The record and direction from which a queued use reaches its target: the
// current direction, else the nearest turn to either side (unless the user's
// direction is locked); none when it cannot be used.
std::optional<std::pair<const info::skillinf_t*, std::int32_t>> choose_use_direction(unit::unit_t& user,
                                                                                     unit::unit_t& target,
                                                                                     const info::skillinf_t* record);
// Runs one queued use; true when it ran.
bool run_queued_use(turn_context_t& turn, const use_request_t& request);

}  // namespace ostrel::battle::logic
