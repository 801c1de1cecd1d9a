#include "battle/world/data_reset.h"

#include "battle/rewards/dungeon_events.h"
#include "battle/logic/rules.h"
#include "battle/rewards/hit_table.h"
#include "data/reset_hooks.h"
#include "interface/operation_guide.h"

namespace ostrel::battle {

namespace {

// The range and motion documents are read by the battle's ranges and
// motions, which do not exist yet: nothing holds a document to free.
void free_battle_documents() {}

}  // namespace

void install_reset_hooks() {
  data::reset_hooks_t& hooks = data::ResetHooks();
  hooks.clear_operation_guide = &Interface::release_operation_guides;
  hooks.free_hit_table = &free_hit_table;
  hooks.free_battle_documents = &free_battle_documents;
  hooks.clear_rule_cache = &logic::clear_running_rule_cache;
  hooks.clear_dungeon_events = &clear_dungeon_events;
}

}  // namespace ostrel::battle
