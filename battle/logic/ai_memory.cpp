/*
 * Picks the source by unit kind: npc units answer through get_ai, others lend the pointer they
 * hold.
 */
#include "battle/logic/ai_memory.h"

#include "battle/logic/unit_cast.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {

ai_t* ai_memory(unit::unit_t& unit) {
  if (auto* npc = unit_cast<unit::npc_unit_t>(&unit)) return &npc->get_ai();
  return unit.ai.get();
}

}  // namespace ostrel::battle::logic
