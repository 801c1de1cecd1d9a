// The script functions of the battle's rewards: the kotodama and youkon
// pop-ups, the summons announcement, the reward laid out around a point and
// the floor's win event the script asks for.
#include <algorithm>
#include <cstdint>

#include "battle/btSystem.h"
#include "battle/rewards/floor_events.h"
#include "battle/rewards/kotodama.h"
#include "battle/rewards/popups.h"
#include "battle/rewards/reward_items.h"
#include "battle/unit/player_unit.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using script::bind::optional;

// Script positions are grid positions minus 2; none stays none, and a
// position past the integers stays at their end (off the grid, where the
// reward finds no cell).
std::int32_t GridCoordinate(double value) {
  const std::int32_t v = script::bind::to_int32(value);
  return v == INT32_MIN ? v : static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{v} + 2, INT32_MAX));
}

void PopupKotodama(double base, double grade, optional<bool> log) {
  const std::int32_t g = script::bind::to_int32(grade);
  if (g == 0) return;
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  if (!world) return;
  const auto player = world->active_player();
  if (!player) return;
  const std::uint32_t id = ostrel::battle::make_kotodama_id(static_cast<std::uint32_t>(script::bind::to_int32(base)), g);
  ostrel::battle::popup_kotodama(*world, id, log.value_or(false), player->cell());
}

void PopupYoukon(double amount, optional<bool> log) {
  if (!(amount >= 1.0)) return;
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  if (!world) return;
  const auto player = world->active_player();
  if (!player) return;
  ostrel::battle::popup_youkon(*world, script::bind::to_int32(amount), log.value_or(false), player->cell());
}

void AddedSummons() {
  if (ostrel::battle::system_t* world = ostrel::battle::running_system()) ostrel::battle::on_summons_added(*world);
}

std::int32_t AddRewardItem(double x, double z, double dir, double extra, double kotodama) {
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  if (!world) return 0;
  return ostrel::battle::add_reward_items(*world, {GridCoordinate(x), GridCoordinate(z)}, script::bind::to_int32(dir),
                                          static_cast<float>(extra), script::bind::to_int32(kotodama));
}

// The win event is raised once no hostile unit is left, checked at the
// main node's next player phase.
bool ReserveWinEvent() {
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  if (!world) return false;
  world->win_state = 2;
  return true;
}

}  // namespace

void script_api::RegisterRewardFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_BTL_PopupKotodama", PopupKotodama);
  SCRIPT_FUNCTION(L, "_BTL_PopupYoukon", PopupYoukon);
  SCRIPT_FUNCTION(L, "BTL_AddedSummons", AddedSummons);
  SCRIPT_FUNCTION(L, "_BTL_AddRewardItem", AddRewardItem);
  SCRIPT_FUNCTION(L, "_BTL_ReserveWinEvent", ReserveWinEvent);
}
