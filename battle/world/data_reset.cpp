/*
 * Connects the game data's clearing steps to the battle's tables and caches: the installed service
 * forwards its calls to the release functions of the battle modules.
 */
#include "battle/world/data_reset.h"

#include <memory>

#include "battle/act/motion_table.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/rules.h"
#include "battle/rewards/dungeon_events.h"
#include "battle/rewards/hit_table.h"
#include "data/reset_service.h"
#include "interface/operation_guide.h"

namespace ostrel::battle {

namespace {

class battle_reset_service_t final : public data::reset_service_t {
 public:
  void clear_operation_guide() override { Interface::release_operation_guides(); }
  // The battle:: prefix reaches the free function; the bare name would find this override and call
  // itself without end.
  void free_hit_table() override { battle::free_hit_table(); }
  // The range and motion tables are read again on their next look-up.
  void free_battle_documents() override {
    logic::forget_range_table();
    act::forget_motion_table();
  }
  void clear_rule_cache() override { logic::clear_running_rule_cache(); }
  void clear_dungeon_events() override { battle::clear_dungeon_events(); }
};

}  // namespace

void install_reset_service() { data::reset_service_slot().install(std::make_shared<battle_reset_service_t>()); }

}  // namespace ostrel::battle
