// Script functions of the network family that answer fixed values here: the
// debug and league switches, the battle-skip modes and the ranking entry.
#include "script/ScriptAPI.h"
#include "script/ScriptBinding.h"

namespace {

bool Never() { return false; }
void SetBattleSkipMode(std::int32_t) {}
std::int32_t GetBattleSkipMode() { return 0; }
const char* GetBattleSkipModeText(std::int32_t) { return ""; }
void SalvageImported() {}

}  // namespace

void script_api::RegisterNetworkFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "IsDebug", Never);
  SCRIPT_FUNCTION(L, "IsLeague", Never);
  SCRIPT_FUNCTION(L, "set_btlskipmode_id", SetBattleSkipMode);
  SCRIPT_FUNCTION(L, "get_btlskipmode_id", GetBattleSkipMode);
  SCRIPT_FUNCTION(L, "get_btlskipmode_text", GetBattleSkipModeText);
  SCRIPT_FUNCTION(L, "IsSkipBattle", Never);
  SCRIPT_FUNCTION(L, "IsSkipTrain", Never);
  SCRIPT_FUNCTION(L, "IsEntryRanking", Never);
  SCRIPT_FUNCTION(L, "BTL_SalvageImported", SalvageImported);
}
