#include "battle/data_reset.h"

#include "battle/rewards/hit_table.h"
#include "data/reset_hooks.h"

namespace ostrel::battle {

namespace {

// The operation guide is drawn by the battle screen, which does not exist
// yet: there is no guide and no queue to clear.
void clear_operation_guide() {}

// The range and motion documents are read by the battle's ranges and
// motions, which do not exist yet: nothing holds a document to free.
void free_battle_documents() {}

}  // namespace

void install_reset_hooks() {
  data::reset_hooks_t& hooks = data::ResetHooks();
  hooks.clear_operation_guide = &clear_operation_guide;
  hooks.free_hit_table = &free_hit_table;
  hooks.free_battle_documents = &free_battle_documents;
}

}  // namespace ostrel::battle
