#include "battle/world/data_reset.h"

#include <memory>

#include "battle/rewards/dungeon_events.h"
#include "battle/logic/rules.h"
#include "battle/rewards/hit_table.h"
#include "data/reset_service.h"
#include "interface/operation_guide.h"

namespace ostrel::battle {

namespace {

// The range and motion documents are read by the battle's ranges and
// motions, which do not exist yet: nothing holds a document to free, so that
// step keeps its neutral body.
class battle_reset_service_t final : public data::reset_service_t {
 public:
  void clear_operation_guide() override { Interface::release_operation_guides(); }
  void free_hit_table() override { battle::free_hit_table(); }
  void clear_rule_cache() override { logic::clear_running_rule_cache(); }
  void clear_dungeon_events() override { battle::clear_dungeon_events(); }
};

}  // namespace

void install_reset_service() { data::reset_service_slot().install(std::make_shared<battle_reset_service_t>()); }

}  // namespace ostrel::battle
