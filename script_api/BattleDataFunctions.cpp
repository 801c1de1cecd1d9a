// Script functions of the battle family that work on the game data alone:
// the floor table and the floor state of the dungeon run, the kept battle of
// a loaded save, the latest battle result and the functions that answer a
// fixed value in this game (rescue, the game server, battle skipping).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "battle/stratum/room_tables.h"
#include "battle/world/lifecycle.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "scenario/state/ScriptVariables.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using ostrel::data::game_sections;
using ostrel::info::floorinf_t;

// Yields null when the table has no row for the id, so each caller here tests the pointer and
// picks its own fallback.
const floorinf_t* FloorById(std::int32_t id) { return ostrel::fld_t<floorinf_t>::instance().find(id); }

// ---- Floor choice and floor table ----

std::int32_t InitFloor(std::int32_t floor, std::int32_t maze, std::int32_t number, bool flag) {
  return ostrel::battle::init_floor(floor, maze, number, flag);
}

// The fourth argument is accepted so that the script call still binds, but it is dropped and has
// no influence on the change of floor.
bool NextFloor(bool first, bool second, bool third, bool) { return ostrel::battle::next_floor(first, second, third); }

// The serial belongs to the dungeon rather than to one floor: neighbouring rows can share it,
// which is what FindBossFloorSerial walks along. A floor without a row gives 0.
std::int32_t GetStageID(std::int32_t floor) {
  const floorinf_t* row = ostrel::battle::find_floor_row(floor);
  return row ? row->serial : 0;
}

// The number sits in the low 16 bits of the floor word, so 0x00020005 gives 5 and the upper half
// is masked away. Without a row the argument itself comes back, not 0 as in GetStageID and
// GetFloorLevel.
std::int32_t GetFloorNo(std::int32_t floor) {
  const floorinf_t* row = FloorById(floor);
  return row ? static_cast<std::int32_t>(row->floor_word & 0xFFFFu) : floor;
}

std::int32_t GetFloorLevel(std::int32_t floor) {
  const floorinf_t* row = FloorById(floor);
  return row ? row->level : 0;
}

// The dungeon id, or for dungeons of the field kinds the terrain of the
// floor's stage.
std::int32_t GetTerrain(std::int32_t floor) {
  const floorinf_t* row = FloorById(floor);
  if (!row) return 0;
  // Bits 20 to 23 of the serial decide the case. With all four clear, as in 0x00000012, the serial
  // is the answer; with one set, as in 0x00100012, the stage must be looked up. The cast to
  // unsigned keeps the mask free of sign effects.
  if ((static_cast<std::uint32_t>(row->serial) & 0x00F00000u) == 0) return row->serial;
  // The name is a fixed array that may be filled to its last byte without a terminator. Searching
  // only within its size keeps the length right in both cases.
  const char* end = std::find(row->stage_name, row->stage_name + sizeof row->stage_name, '\0');
  const std::string_view name(row->stage_name, static_cast<std::size_t>(end - row->stage_name));
  // The path is held in a local because view() is used in the next statement and needs its owner
  // alive until the lookup returns.
  const ostrel::basic_string_t path = ostrel::stratum::stage_path(name);
  return static_cast<std::int32_t>(ostrel::stratum::find_fieldinf(path.view()).terrain);
}

std::string GetFloorName(std::int32_t floor) { return ostrel::battle::floor_name(floor); }
std::string GetFloorNameEx(std::int32_t floor) { return ostrel::battle::floor_name_ex(floor); }
std::int32_t FindEntryFloorSerial(std::int32_t floor) { return ostrel::battle::entry_floor_serial(floor); }

// Walks forward from the floor's own row through the rows of the same serial and returns the id of
// the first boss row. It gives 0 when the floor has no row or the walk meets no boss. This relies
// on rows of one dungeon lying next to each other in the table.
std::int32_t FindBossFloorSerial(std::int32_t floor) {
  auto& table = ostrel::fld_t<floorinf_t>::instance();
  const floorinf_t* row = ostrel::battle::find_floor_row(floor);
  if (!row) return 0;
  // The end test has to come before the serial is read, since the last dungeon's rows run up to
  // the end of the table. With serials 7, 7, 8 and a start at the first 7, the walk stops at the
  // 8.
  for (const floorinf_t* r = row; r != table.end() && r->serial == row->serial; ++r) {
    if (ostrel::battle::floor_type_of(r->floor_word) == ostrel::battle::kFloorBoss) return r->id;
  }
  return 0;
}

// Joins a dungeon part and a difficulty part with a plus sign. Kind 1, level 2 and difficulty 0
// give "droppedinf_kaeraz2_t+droppedinf_normal_t".
std::string GetDropInfName() {
  const ostrel::info::dungeon_context_t& context = ostrel::info::dungeon_context();
  // The default for each combination the branches below do not name, such as kind 3 with level 4
  // or kind 1 with level 0.
  const char* dungeon = "droppedinf_nml_dungeon_t";
  if (context.dungeon_kind == 1 && context.dungeon_level == 1) {
    dungeon = "droppedinf_kaeraz1_t";
  } else if (context.dungeon_kind == 1 && (context.dungeon_level == 2 || context.dungeon_level == 3)) {
    dungeon = "droppedinf_kaeraz2_t";
  } else if (context.dungeon_kind == 3 && context.dungeon_level >= 1 && context.dungeon_level <= 3) {
    dungeon = "droppedinf_kodoku1_t";
  }
  const std::int32_t difficulty = Script::GetVar("Difficulty");
  const char* table = "droppedinf_normal_t";
  // Both 1 and -1 select the easy table. Of the other values, 0 keeps the normal one, -2 and below
  // take veryeasy, 2 and above take nightmare.
  if (difficulty == 1 || difficulty == -1) {
    table = "droppedinf_easy_t";
  } else if (difficulty < -1) {
    table = "droppedinf_veryeasy_t";
  } else if (difficulty > 1) {
    table = "droppedinf_nightmare_t";
  }
  return std::string(dungeon) + "+" + table;
}

// ---- Set-up ----

std::int32_t ZeroRate() { return 0; }
// The value is not stored, so the getters bound to ZeroRate keep answering 0 after a set.
void IgnoreRate(double) {}
void IgnoreCameraAt(double, double, double) {}

// ---- Latest result ----

// A missing result (-1) reads as 0 while a battle body exists.
std::int32_t GetLatestResult() {
  // The stored section is left alone; only the answer changes. Without a battle body a stored -1
  // is returned as -1.
  const std::int32_t result = ostrel::data::result_section().result;
  return result == -1 && ostrel::battle::body_exists() ? 0 : result;
}

// Shared test for the value and the flags. It looks at the result field, so a stored value of 50
// also reads as 0 while the result is -1 and a body exists.
bool LatestMissingInBattle() {
  return ostrel::data::result_section().result == -1 && ostrel::battle::body_exists();
}

std::int32_t GetLatestValue() { return LatestMissingInBattle() ? 0 : ostrel::data::result_section().value; }
std::uint32_t GetLatestFlags() { return LatestMissingInBattle() ? 0 : ostrel::data::result_section().flags; }
// Tests bit 0x200 of the stored flags directly, without the missing-result test that
// GetLatestFlags applies.
bool IsSacrifice() { return (ostrel::data::result_section().flags & 0x200u) != 0; }

// Zero is stored as -1, the mark of a missing result. A script that sets 0 therefore reads back 0
// while a battle body exists and -1 otherwise.
bool SetLatestResult(std::int32_t result) {
  game_sections().result.get_for_update().result = result == 0 ? -1 : result;
  return true;
}

// Leaves the result field as it is, so during a battle the new value stays hidden behind 0 until a
// result other than 0 or -1 is set.
bool SetLatestValue(std::int32_t value) {
  game_sections().result.get_for_update().value = value;
  return true;
}

// Replaces the whole word; a script that wants to add one bit must pass the old bits along with
// it.
bool SetLatestFlags(std::uint32_t flags) {
  game_sections().result.get_for_update().flags = flags;
  return true;
}

// ---- Rescue and game server: nothing in this game ----

bool RescueFalse() { return false; }
bool RescueFalseOf(double) { return false; }
bool RescuedItemFalse(double, double, double) { return false; }
std::int32_t RescueZero() { return 0; }
std::int32_t RescueZeroOf(double) { return 0; }

// Unlike its neighbours this one changes data: it empties the delivery list and lifts its limit
// before giving the fixed answer, so it cannot be swapped for RescueFalse.
bool CollectRescue() {
  auto& list = game_sections().delivery.get_for_update();
  list.items.clear();
  list.limit = ostrel::data::kNoLimit;
  return false;
}

std::string GameServerAnswer(const char*, const char*) { return {}; }

// ---- Battle skipping: nothing in this game ----

bool NoSkip() { return false; }
// The mode is discarded, which is why GetBattleSkipMode can answer a constant.
void SetBattleSkipMode(std::int32_t) {}
std::int32_t GetBattleSkipMode() { return 0; }
const char* GetBattleSkipModeText(std::int32_t) { return ""; }

}  // namespace

// The quoted names are what scripts call and must stay stable, while the C++ names can change
// freely. Several script names share one function, so changing ZeroRate or IgnoreRate alters all
// of them at once.
void script_api::RegisterBattleDataFunctions(lua_State* L) {
  // Floor choice and the floor table.
  SCRIPT_FUNCTION(L, "_BTL_InitFloor", InitFloor);
  SCRIPT_FUNCTION(L, "_BTL_GetStageID", GetStageID);
  SCRIPT_FUNCTION(L, "_BTL_NextFloor", NextFloor);
  SCRIPT_FUNCTION(L, "_BTL_GetFloorName", GetFloorName);
  SCRIPT_FUNCTION(L, "_BTL_GetFloorNameEx", GetFloorNameEx);
  SCRIPT_FUNCTION(L, "BTL_GetDropInfName", GetDropInfName);
  SCRIPT_FUNCTION(L, "BTL_FindEntryFloorSerial", FindEntryFloorSerial);
  SCRIPT_FUNCTION(L, "BTL_FindBossFloorSerial", FindBossFloorSerial);
  SCRIPT_FUNCTION(L, "_BTL_GetTerrain", GetTerrain);
  SCRIPT_FUNCTION(L, "_BTL_GetFloorNo", GetFloorNo);
  SCRIPT_FUNCTION(L, "_BTL_GetFloorLevel", GetFloorLevel);
  // Set-up.
  SCRIPT_FUNCTION(L, "BTL_GetCurseRate", ZeroRate);
  SCRIPT_FUNCTION(L, "BTL_SetCurseRate", IgnoreRate);
  SCRIPT_FUNCTION(L, "BTL_GetMutantRate", ZeroRate);
  SCRIPT_FUNCTION(L, "BTL_SetMutantRate", IgnoreRate);
  SCRIPT_FUNCTION(L, "BTL_GetMutantLevel", ZeroRate);
  SCRIPT_FUNCTION(L, "BTL_SetMutantLevel", IgnoreRate);
  SCRIPT_FUNCTION(L, "BTL_GetDebugCameraAtX", ZeroRate);
  SCRIPT_FUNCTION(L, "BTL_GetDebugCameraAtY", ZeroRate);
  SCRIPT_FUNCTION(L, "BTL_GetDebugCameraAtZ", ZeroRate);
  SCRIPT_FUNCTION(L, "BTL_SetDebugCameraAt", IgnoreCameraAt);
  // Results and rescue.
  SCRIPT_FUNCTION(L, "BTL_IsSacrifice", IsSacrifice);
  SCRIPT_FUNCTION(L, "_BTL_AddRescuedItem", RescuedItemFalse);
  SCRIPT_FUNCTION(L, "BTL_GetLatestResult", GetLatestResult);
  SCRIPT_FUNCTION(L, "BTL_GetLatestValue", GetLatestValue);
  SCRIPT_FUNCTION(L, "BTL_GetLatestFlags", GetLatestFlags);
  SCRIPT_FUNCTION(L, "BTL_SetLatestResult", SetLatestResult);
  SCRIPT_FUNCTION(L, "BTL_SetLatestValue", SetLatestValue);
  SCRIPT_FUNCTION(L, "BTL_SetLatestFlags", SetLatestFlags);
  SCRIPT_FUNCTION(L, "BTL_RequestRescue", RescueFalseOf);
  SCRIPT_FUNCTION(L, "BTL_GetRescueID", RescueZero);
  SCRIPT_FUNCTION(L, "BTL_RescueIDtoEnemyRace", RescueZeroOf);
  SCRIPT_FUNCTION(L, "BTL_CanRescue", RescueZero);
  SCRIPT_FUNCTION(L, "BTL_SucceedRescue", RescueFalseOf);
  SCRIPT_FUNCTION(L, "BTL_IsSucceedRescue", RescueFalse);
  SCRIPT_FUNCTION(L, "BTL_CollectRescue", CollectRescue);
  SCRIPT_FUNCTION(L, "RequestGameServer", GameServerAnswer);
  // Battle skipping.
  SCRIPT_FUNCTION(L, "set_btlskipmode_id", SetBattleSkipMode);
  SCRIPT_FUNCTION(L, "get_btlskipmode_id", GetBattleSkipMode);
  SCRIPT_FUNCTION(L, "get_btlskipmode_text", GetBattleSkipModeText);
  SCRIPT_FUNCTION(L, "IsSkipBattle", NoSkip);
  SCRIPT_FUNCTION(L, "IsSkipTrain", NoSkip);
}
