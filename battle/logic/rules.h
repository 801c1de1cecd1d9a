// What the battle asks of its rules: the action rules of a use and the
// condition steps, beside the one door through which the player's commands
// become turns (run_player_command, which is built). Each part is a
// class whose bodies are neutral: they do nothing and answer what a battle
// without rules answers (not handled, no target, no orders), so the battle
// runs with whatever exists. A battle world holds one object of each part
// beside its facade; the real rules derive these classes when they land
// (make_rules then makes them), and tests give a world a recording double.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/installed.h"
#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::inputter {
struct state_t;
}

namespace ostrel::battle {

class system_t;
class main_t;

}  // namespace ostrel::battle

namespace ostrel::battle::logic {

struct scoped_t;
struct unit_status_t;
struct use_context_t;

using orders_t = std::vector<std::shared_ptr<act::order_t>>;
// A unit's pass limit with its flag.
using pass_limit_t = std::pair<std::int32_t, bool>;

// A command of the player that becomes one turn: a move or a still turn in a
// direction (a still turn with -1 keeps the facing), the plain strike, the
// use of a context, or the next step of a multi-step action (follow; with
// no_player the turn runs without an action of the player).
struct player_command_t {
  enum class KIND : std::int32_t { move = 1, still = 2, strike = 3, use = 4, follow = 5 };
  KIND kind = KIND::still;
  std::int32_t direction = -1;
  use_context_t* use = nullptr;
  bool no_player = false;
};

// The player's door into the turn code: one command of the player as one
// turn. The turn sequencer runs it (the AI's units think inside it through
// think_npc of battle/ai/enemy_think.h), its orders play at once, and the
// node records the player's last action and, except after a follow step,
// consumes the input and checks the floor's end. The held flag is the player's (take_held_flag).
void run_player_command(main_t& node, unit::player_unit_t& player, bool held, inputter::state_t& input,
                        const player_command_t& command);

// The action rules of a use.
class action_rules_t {
 public:
  virtual ~action_rules_t() = default;

  // Empties the rules' cached table (a step of the clearing of the game data).
  virtual void clear_rule_cache();
};

// The condition steps (the changes of a unit's conditions are built in
// battle/logic/condition_changes.h and called directly).
class condition_rules_t {
 public:
  virtual ~condition_rules_t() = default;
};

// The rules a battle world holds: one object of each part, never null.
struct rules_t {
  std::shared_ptr<action_rules_t> actions;
  std::shared_ptr<condition_rules_t> conditions;
};

// The rules of a new battle world (the neutral parts until the real ones
// exist).
rules_t make_rules();

// Where a new battle world takes its rules from: make_rules, unless a test
// installs a maker of recording doubles (the test main puts this one back
// after every test).
class rules_maker_t {
 public:
  virtual ~rules_maker_t() = default;
  virtual rules_t make(system_t& world);
};
inline installed_t<rules_maker_t>& rules_maker_slot() {
  static installed_t<rules_maker_t> slot;
  return slot;
}

// Empties the cached table of the running world's rules (a step of the
// clearing of the game data, filled in by start-up); the table lives with
// the rules, so without a world there is nothing to empty.
void clear_running_rule_cache();

// The rules of the unit's world; a unit outside any world (made by a test)
// gets neutral rules.
const rules_t& rules_of(const unit::object_t& unit);

}  // namespace ostrel::battle::logic
