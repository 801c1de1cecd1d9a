// The AI as the world's rules carry it: the think of a unit the program moves
// and the one step of a unit, passed to the AI's own dispatch and step.
#pragma once

#include <cstdint>

#include "battle/logic/rules.h"

namespace ostrel::battle::logic {

class npc_ai_t : public ai_rules_t {
 public:
  // think_npc of battle/ai/enemy_think.h.
  std::int32_t think_npc(const think_args_t& args) override;
  // ai_step of battle/ai/ai_step.h.
  bool ai_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked, std::int32_t dir,
               bool no_deviation) override;
};

}  // namespace ostrel::battle::logic
