// What the battle asks of its AI: the share of a phase of every unit the
// program moves by itself, and the one step by which such a unit (or the
// player's step command) moves a cell. The bodies are neutral: nobody thinks
// and nobody steps, so a turn runs whole without an AI. A battle world holds
// the AI beside its other rules (rules_t of battle/logic/rules.h); the AI
// derives this class when it lands.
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
  // One step of the unit in the direction (the caller's move kind, whether
  // marked cells are avoided, and whether the direction may not deviate);
  // the move order it makes joins the list.
  virtual void ai_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked,
                       std::int32_t direction, bool no_deviation);
};

}  // namespace ostrel::battle::logic
