// Script functions of the battle's life: creating, running and releasing the
// battle world, its visibility and activity, the switches the scripts set on
// a running world, the floor's weather queries, what the scripts read of the
// player and the units, and the items, puppets and music they hand the world.
#include <limits>

#include "battle/btSystem.h"
#include "battle/logic/roster/actor_setup.h"
#include "battle/logic/sides.h"
#include "battle/populate/stops_traps.h"
#include "battle/save/battle_save.h"
#include "battle/stratum/grid_types.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/world/camera_looks.h"
#include "battle/world/floor_setup.h"
#include "battle/world/lifecycle.h"
#include "battle/world/player_placement.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "data/script_bodies.h"
#include "data/shared_operations.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::battle::running_system;
using ostrel::battle::system_t;

bool Initialize(script::bind::optional<bool> resumed) {
  return ostrel::battle::initialize(resumed.value_or(false), true);
}

void Initialized() { ostrel::battle::initialized(); }
bool Run() { return ostrel::battle::run(); }
void Release() { ostrel::battle::release(); }
void SetVisible(bool visible) { ostrel::battle::set_visible(visible); }
bool IsVisible() { return ostrel::battle::is_visible(); }
void SetActive(bool active, bool hold) { ostrel::battle::set_active(active, hold); }
bool IsActive() { return ostrel::battle::is_active(); }

// A switch of the running world: set, and true; false without a world.
template <bool system_t::*Field, bool Value>
bool Switch() {
  system_t* world = running_system();
  if (!world) return false;
  world->*Field = Value;
  return true;
}

bool BossGrabCanceller() {
  system_t* world = running_system();
  if (!world) return false;
  world->boss_kotodama = world->boss_youkon = world->boss_youriki = false;
  return true;
}

bool ReserveMutant() {
  system_t* world = running_system();
  if (!world) return false;
  if (world->mutant_reserved == 0) world->mutant_reserved = 1;
  return true;
}

bool IsFinishAsSoonAsPossible() {
  const system_t* world = running_system();
  return world && world->finish_asap;
}

std::int32_t GetRoomSizeX() {
  const system_t* world = running_system();
  return world ? world->floor_record.width : 0;
}

std::int32_t GetRoomSizeZ() {
  const system_t* world = running_system();
  return world ? world->floor_record.height : 0;
}

// The floor condition word: byte 0 the weather, byte 1 flags.
std::uint32_t FloorCondition() {
  const system_t* world = running_system();
  return world ? world->floor_condition : 0;
}

bool IsRainFloor() { return (FloorCondition() & 0xFFu) == 1; }
bool IsSnowFloor() { return (FloorCondition() & 0xFFu) == 2; }
bool IsAccelHungry() { return (FloorCondition() & 0x0400u) != 0; }

bool LoadStratum(script::bind::optional<bool> reload) {
  system_t* world = running_system();
  return world && ostrel::battle::load_stratum(*world, reload.value_or(false));
}

bool LoadRawStratum(std::int32_t room_key, script::bind::optional<const char*> stage,
                    script::bind::optional<bool> reload) {
  system_t* world = running_system();
  const char* name = stage.value_or(nullptr);
  return world && ostrel::battle::load_stratum_by_room(*world, 0, room_key, name ? name : "", 2, reload.value_or(false));
}

std::int32_t GetOppositeDir(std::int32_t x, std::int32_t z, std::uint32_t unit_id) {
  return ostrel::battle::facing_dir_to_player(x, z, unit_id);
}

bool LookPlayer(float time) {
  system_t* world = running_system();
  return world && ostrel::battle::look_player(*world, time);
}

// The active player of the running world, or null.
std::shared_ptr<ostrel::battle::unit::player_unit_t> ActivePlayer() {
  system_t* world = running_system();
  return world ? world->active_player() : nullptr;
}

// The player's cell in script positions (the grid minus 2); none without a
// world or player.
std::int32_t GetPlayerX() {
  const auto player = ActivePlayer();
  return player ? player->cell().x - 2 : ostrel::stratum::none;
}

std::int32_t GetPlayerZ() {
  const auto player = ActivePlayer();
  return player ? player->cell().y - 2 : ostrel::stratum::none;
}

std::int32_t GetPlayerDir() {
  const auto player = ActivePlayer();
  return player ? player->dir : -1;
}

// The units that count as enemies, alive or not.
std::int32_t GetEnemyCount() {
  const system_t* world = running_system();
  if (!world) return 0;
  std::int32_t count = 0;
  for (const auto& entry : world->units) {
    const auto* unit = dynamic_cast<const ostrel::battle::unit::unit_t*>(entry.second.get());
    if (unit && ostrel::battle::logic::is_hostile(*unit)) ++count;
  }
  return count;
}

// Until the first turn is over the floor counts as holding enemies, so a
// script that waits for the floor to be cleared does not end it before the
// enemies have come.
bool IsStayEnemy() {
  const system_t* world = running_system();
  if (!world) return false;
  if (world->pc_turn <= 1) return true;
  for (const auto& entry : world->units) {
    const auto* unit = dynamic_cast<const ostrel::battle::unit::unit_t*>(entry.second.get());
    if (unit && ostrel::battle::logic::is_hostile(*unit) && unit->hp() >= 1.0) return true;
  }
  return false;
}

// A copy of the target item on the floor; the selection stays.
bool AddSelectItem(std::int32_t x, std::int32_t z) {
  system_t* world = running_system();
  const ostrel::data::item_t* item = ostrel::data::selected_item();
  return world && item && ostrel::battle::add_floor_item(*world, *item, x, z);
}

// The enemy takes the target item, and the selection is dropped. An enemy
// that already carries something takes no more unless its hostile byte
// allows it (bit 0x02).
bool CarryEnemy(std::int32_t serial) {
  system_t* world = running_system();
  if (!world) return false;
  const auto it = world->units.find(serial);
  auto* enemy = it == world->units.end() ? nullptr
                                         : dynamic_cast<ostrel::battle::unit::enemy_unit_t*>(it->second.get());
  if (!enemy) return false;
  if ((ostrel::battle::logic::hostile_byte(*enemy) & 0x02u) == 0 && !enemy->race_data().carried.empty())
    return false;
  const ostrel::data::item_t* item = ostrel::data::selected_item();
  if (!item) return false;
  enemy->carry(*item);
  ostrel::data::unselect_item();
  return true;
}

// Loads the unit's puppet now, so that it appears later without a pause.
void PreLoad(std::int32_t id) {
  system_t* world = running_system();
  if (!world) return;
  const ostrel::info::unitinf_t* row = ostrel::data::find_unit_row(id);
  if (row && world->interface) world->interface->preload(ostrel::battle::actor_id_of(row));
}

// The music a resumed run plays again.
void StoreMusicNo(std::int32_t number) {
  if (!running_system()) return;
  ostrel::data::dungeon_section().get_for_update().music_number = number;
}

bool IsStopTheWorld() {
  const system_t* world = running_system();
  return world && world->state.stop_the_world != nullptr;
}

// Degrees to radians in single precision; NaN stays NaN.
float Radians(script::bind::optional<float> degrees) {
  return degrees.value_or(std::numeric_limits<float>::quiet_NaN()) * 0.017453292f;
}

float OrNaN(script::bind::optional<float> value) { return value.value_or(std::numeric_limits<float>::quiet_NaN()); }

bool LookBoss(std::int32_t target, float x, float y, float z, script::bind::optional<float> yaw,
              script::bind::optional<float> pitch, script::bind::optional<float> distance,
              script::bind::optional<float> view, script::bind::optional<float> effect,
              script::bind::optional<float> time) {
  system_t* world = running_system();
  return world && ostrel::battle::look_boss(*world, target, x, y, z, Radians(yaw), Radians(pitch), OrNaN(distance),
                                            Radians(view), OrNaN(effect), OrNaN(time));
}

// The party's placement at a script position; false without a world.
bool SetPlayer(std::int32_t x, std::int32_t z, std::int32_t dir) { return ostrel::battle::script_set_player(x, z, dir); }

bool RestoreData() { return ostrel::battle::restore_data(); }
bool HasRestore() { return ostrel::battle::has_restore(); }

}  // namespace

void script_api::RegisterBattleFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_BTL_Initialize", Initialize);
  SCRIPT_FUNCTION(L, "BTL_Initialized", Initialized);
  SCRIPT_FUNCTION(L, "_BTL_Run", Run);
  SCRIPT_FUNCTION(L, "_BTL_Release", Release);
  SCRIPT_FUNCTION(L, "BTL_SetVisible", SetVisible);
  SCRIPT_FUNCTION(L, "BTL_IsVisible", IsVisible);
  SCRIPT_FUNCTION(L, "_BTL_SetActive", SetActive);
  SCRIPT_FUNCTION(L, "BTL_IsActive", IsActive);
  SCRIPT_FUNCTION(L, "_BTL_ZakoKotodamaCanceller", (Switch<&system_t::zako_kotodama, false>));
  SCRIPT_FUNCTION(L, "_BTL_ZakoYoukonCanceller", (Switch<&system_t::zako_youkon, false>));
  SCRIPT_FUNCTION(L, "_BTL_ZakoYourikiCanceller", (Switch<&system_t::zako_youriki, false>));
  SCRIPT_FUNCTION(L, "_BTL_BossGrabCanceller", BossGrabCanceller);
  SCRIPT_FUNCTION(L, "BTL_ReserveZako", (Switch<&system_t::zako_reserved, true>));
  SCRIPT_FUNCTION(L, "BTL_ReserveMutant", ReserveMutant);
  SCRIPT_FUNCTION(L, "BTL_FinishAsSoonAsPossible", (Switch<&system_t::finish_asap, true>));
  SCRIPT_FUNCTION(L, "BTL_IsFinishAsSoonAsPossible", IsFinishAsSoonAsPossible);
  SCRIPT_FUNCTION(L, "BTL_DisableSave", (Switch<&system_t::save_disabled, true>));
  SCRIPT_FUNCTION(L, "BTL_GetRoomSizeX", GetRoomSizeX);
  SCRIPT_FUNCTION(L, "BTL_GetRoomSizeZ", GetRoomSizeZ);
  SCRIPT_FUNCTION(L, "BTL_IsRainFloor", IsRainFloor);
  SCRIPT_FUNCTION(L, "BTL_IsSnowFloor", IsSnowFloor);
  SCRIPT_FUNCTION(L, "BTL_IsAccelHungry", IsAccelHungry);
  SCRIPT_FUNCTION(L, "_BTL_LoadStratum", LoadStratum);
  SCRIPT_FUNCTION(L, "_BTL_LoadRawStratum", LoadRawStratum);
  SCRIPT_FUNCTION(L, "_Btl_GetOppositeDir", GetOppositeDir);
  SCRIPT_FUNCTION(L, "_BTL_SetPlayer", SetPlayer);
  SCRIPT_FUNCTION(L, "BTL_RestoreData", RestoreData);
  SCRIPT_FUNCTION(L, "BTL_HasRestore", HasRestore);
  SCRIPT_FUNCTION(L, "_BTL_LookPlayer", LookPlayer);
  SCRIPT_FUNCTION(L, "_BTL_LookBoss", LookBoss);
  SCRIPT_FUNCTION(L, "BTL_GetPlayerX", GetPlayerX);
  SCRIPT_FUNCTION(L, "BTL_GetPlayerZ", GetPlayerZ);
  SCRIPT_FUNCTION(L, "BTL_GetPlayerDir", GetPlayerDir);
  SCRIPT_FUNCTION(L, "BTL_GetEnemyCount", GetEnemyCount);
  SCRIPT_FUNCTION(L, "BTL_IsStopTheWorld", IsStopTheWorld);
  SCRIPT_FUNCTION(L, "BTL_IsStayEnemy", IsStayEnemy);
  SCRIPT_FUNCTION(L, "_BTL_AddSelectItem", AddSelectItem);
  SCRIPT_FUNCTION(L, "_BTL_CarryEnemy", CarryEnemy);
  SCRIPT_FUNCTION(L, "BTL_PreLoad", PreLoad);
  SCRIPT_FUNCTION(L, "_BTL_StoreMusicNo", StoreMusicNo);
}
