// The door through which the turn hands every unit the program moves by
// itself to the AI: its body is the AI's dispatch (think_npc of
// battle/ai/enemy_think.h). A battle world holds it beside its other rules
// (rules_t of battle/logic/rules.h), so that the turn's tests can journal the
// AI turns in its place.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"
#include "battle/logic/rules.h"

namespace ostrel::battle::logic {

class ai_rules_t {
 public:
  virtual ~ai_rules_t() = default;

  // One AI unit's share of a phase: 0 it did nothing, -1 it moved (or
  // passed), above 0 it acted (2: offer it a second turn without acting).
  virtual std::int32_t think_npc(system_t& world, orders_t& orders, const std::shared_ptr<act::action_t>& action,
                                 unit::unit_t& unit, std::int32_t mode, unit::unit_t* focus, std::int32_t step,
                                 bool allow_act, bool allow_move, bool force);
};

}  // namespace ostrel::battle::logic
