/*
 * Turns a load command into a running story again. The slot is read into a local record before
 * anything is torn down, so a failed read returns with the current game intact; only then come the
 * reset, the saved state, the script's entry at its label and the replay.
 */
#include "scenario/LoadGame.h"

#include <string>

#include "data/game_document.h"
#include "scenario/Replay.h"
#include "scenario/ScenarioReset.h"
#include "scenario/Script.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"

namespace Script {

int LoadGameData(int loadCommand, bool showError) {
  const int slot = LoadCommandSlot(loadCommand);
  if (slot < 0) return kNotASlotCommand;
  // The reset below would end the script host and the game data under the
  // engine's caller: refused, changing nothing.
  if (ostrel::data::refuse_while_in_use("LoadGameData")) return kLoadUnreadable;

  SaveRecord loaded;
  if (const int read = ReadSaveForLoad(slot, showError, loaded); read != kSaveDone) return read;
  ResetScenario();
  if (!RestoreLoadedSave(loaded)) return kLoadFailedAfterReset;

  const std::string script(HeaderText(loaded.header.scriptName));
  const std::string scriptPath = script.empty() ? std::string() : script_source::ScriptPath(script.c_str());
  const std::string label(HeaderText(loaded.header.label));
  // A null path makes ExecScript fall back on the top frame's script; when it fails, neither
  // load_init nor the replay runs.
  if (ExecScript(scriptPath.empty() ? nullptr : scriptPath.c_str(), label.c_str())) {
    if (g_ScriptManager) LuaScript::CallFunction("load_init", nullptr, 0, nullptr);
    if (TakeLoadedReplay(loaded)) ReplayToSavedPoint();
  }

  FinishLoad(slot);
  return kSaveDone;
}

}  // namespace Script
