/*
 * Builds the functions that the turn later runs for a plain stay or step. Both hold a shared
 * pointer to the player, so the unit lives as long as the function does, and both overwrite the
 * last use before they touch the order list.
 */
#include "battle/logic/turn/player_actions.h"

#include <memory>
#include <utility>

#include "battle/act/orders.h"
#include "battle/logic/rules.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t stay_use = 0x10000082;
constexpr std::int32_t step_use = 0x10000081;

// Record and flag are reset together with the id, so nothing of an earlier skill use is left
// beside the id of a stay or step.
void mark_last_use(unit::player_unit_t& player, std::int32_t id) {
  pc_t& pc = player.get_pc();
  pc.use_id = id;
  pc.use_record = nullptr;
  pc.use_flag = false;
}

}  // namespace

player_action_t stay_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t value) {
  return [player, value](orders_t& orders, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    mark_last_use(*player, stay_use);
    auto still = std::make_shared<act::still_t>();
    still->serial = player->serial;
    still->dir = value;
    orders.push_back(std::move(still));
    return false;
  };
}

player_action_t step_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t direction) {
  return [player, direction](orders_t& orders, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    mark_last_use(*player, step_use);
    if (direction < 9) rules_of(*player).ai->ai_step(orders, *player, 0, 0, direction, false);
    return false;
  };
}

}  // namespace ostrel::battle::logic
