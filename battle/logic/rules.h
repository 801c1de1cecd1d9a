// What the battle asks of its rules through the world: the action rules of a
// use and the AI that moves the units the program drives. Each part is a
// class whose bodies are neutral: they do nothing and answer what a battle
// without them answers (nothing cached, no unit moved), so the battle runs
// with whatever exists. A battle world holds one object of each part beside
// its facade; make_rules gives a new world the AI of battle/ai, and tests give
// a world a recording double.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/installed.h"
#include "battle/battle_fwd.h"

namespace ostrel::battle {

class system_t;

}  // namespace ostrel::battle

namespace ostrel::battle::logic {

using orders_t = std::vector<std::shared_ptr<act::order_t>>;
// A unit's pass limit with its flag.
using pass_limit_t = std::pair<std::int32_t, bool>;

// The action rules of a use.
class action_rules_t {
 public:
  virtual ~action_rules_t() = default;

  // Empties the rules' cached table (a step of the clearing of the game data).
  virtual void clear_rule_cache();
};

// What the turn hands a think: the unit's move kind, the focus (the player),
// the phase (1 to 4) and whether it may act and move; `force` only for
// valets (a valet already acted this turn: the party calls wait).
struct think_args_t {
  orders_t& orders;
  std::shared_ptr<act::action_t>* action = nullptr;
  unit::unit_t& unit;
  std::int32_t kind = 0;
  unit::unit_t* player = nullptr;
  std::int32_t phase = 1;
  bool may_act = true;
  bool may_move = true;
  bool force = false;
};

// The AI as the turn code reaches it: the think of a unit the program moves
// in its phase of a turn, and the one step by which a unit the AI drives (or
// the player's step command) moves a cell. The AI of battle/ai fills it; the
// neutral body moves no unit.
class ai_rules_t {
 public:
  virtual ~ai_rules_t() = default;

  // The unit's share of the turn: 0 nothing done, -1 moved (or chose to
  // stay), else the result of the action it chose.
  virtual std::int32_t think_npc(const think_args_t& args);
  // Moves the unit one cell in the direction (or where its passives turn it)
  // and appends the move order; false when nothing moved.
  virtual bool ai_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked,
                       std::int32_t dir, bool no_deviation);
};

// The rules a battle world holds: one object of each part, never null.
struct rules_t {
  std::shared_ptr<action_rules_t> actions;
  std::shared_ptr<ai_rules_t> ai;
};

// The rules of a new battle world: the neutral action rules and the AI of
// battle/ai, which makes them (battle/ai/npc_ai.cpp), being the one folder
// that sees both.
rules_t make_rules();

// Where a new battle world takes its rules from: make_rules, unless a test
// installs a maker of recording doubles (the test main puts this one back
// after every test).
class rules_maker_t {
 public:
  // make_rules is this class's own; tests install makers of doubles.
  static constexpr bool kOwnBodiesAreReal = true;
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
