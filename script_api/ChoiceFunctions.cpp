// Script functions of the choice family: the choice menu (`_select`,
// `_param`) with its place and frame colour, branching to a label, label
// tests, and the save points with their snapshots.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <cstdint>

#include "base/log_print.h"
#include "host/text/text.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/choices/Choices.h"
#include "scenario/message/Snapshot.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script/ScriptSource.h"
#include "script_api/ScriptAPI.h"

namespace {

void Branch(std::int32_t index, const char* l0, const char* l1, const char* l2, const char* l3,
            const char* l4, const char* l5, const char* l6, const char* l7, const char* l8,
            const char* l9, const char* l10, const char* l11, const char* l12, const char* l13,
            const char* l14, const char* l15) {
  const char* labels[16] = {l0, l1, l2, l3, l4, l5, l6, l7, l8, l9, l10, l11, l12, l13, l14, l15};
  if (index < 0 || index >= 16) {
    LuaScript::LogAsked("Branch(%d): error no. (%d)", 16, index);
    return;
  }
  if (labels[index] && *labels[index]) JumpScript(labels[index]);
}

// A label of the current script (script empty or "*...") or of a named one.
bool IsExistLabel(const char* label, const char* script) {
  if (!script || !*script || *script == '*') return LuaScript::HasLabel(nullptr, label);
  return LuaScript::HasLabel(script_source::ScriptPathOr(script).c_str(), label);
}

using Item = script::bind::optional<const char*>;

// The passed texts are the items (none after the first empty or missing
// one); the flag lets the player cancel the choice. Items left out read as
// missing, so a choice built with `_param` passes none.
void Select(std::int32_t id, bool cancelable, std::int32_t cursor, Item i1, Item i2, Item i3, Item i4, Item i5,
            Item i6, Item i7, Item i8, Item i9, Item i10, Item i11, Item i12, Item i13, Item i14, Item i15,
            Item i16) {
  const auto text = [](const Item& item) { return item.value_or(nullptr); };
  Script::RunSelect(id, cancelable, cursor,
                    {text(i1), text(i2), text(i3), text(i4), text(i5), text(i6), text(i7), text(i8), text(i9),
                     text(i10), text(i11), text(i12), text(i13), text(i14), text(i15), text(i16)});
}

void Param(const char* text, std::int32_t code, const char* note) { Script::AddChoiceItem(text, code, note); }

void SetMenuPos(float x, float y) { Script::GetScenarioState().menuPosition = {x, y}; }

void SetMenuColor(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
  const auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFF; };
  Script::GetScenarioState().menuFrame.menuColour =
      static_cast<std::int32_t>(byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue));
}

// A save point: the page count and the recorded answers start again here,
// and the save record is built (and written as the next automatic save when
// asked). Outside the outermost script frame only a warning is logged.
void Save(const char* title, const char* label, bool autosave) {
  if (Script::Replaying()) return;
  const std::size_t depth = g_ScriptManager ? g_ScriptManager->frames.size() : 0;
  if (depth >= 2) {
    const char* script = g_ScriptManager->frames.back().script.c_str();
    LuaScript::LogAsked("Save: warning. save nest(%d) \"%s\"", static_cast<int>(depth), script);
    return;
  }
  std::string name = title ? title : "";
  if (!name.empty() && name[0] == '*') name.erase(0, 1);
  name.resize(host::text::cut_at_boundary(name, 63));
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  replay.choiceHistory.clear();
  replay.pageCount = 0;
  Script::GetSaveContainerState().savePointWithoutLabel = !label || !*label;
  Script::GetData(name.c_str(), label ? label : "", autosave, false, true, 0);
}

// The label of the current save record, or nil before the first save point.
const char* SavedLabel() {
  static std::string label;
  const std::optional<std::string> saved = Script::SavedLabel();
  if (!saved) return nullptr;
  label = *saved;
  return label.c_str();
}

// During a replay the replay ends at this point.
void AbortSavePoint() {
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  if (replay.replayActive) replay.pageCount = std::max(replay.pageCount, replay.replayTarget);
}

void RequestSnapshotForSave(script::bind::optional<bool> now) { Script::RequestSnapshotForSave(now.value_or(false)); }
void SnapshotForSave(script::bind::optional<bool> force) { Script::SnapshotForSave(force.value_or(false)); }

}  // namespace

void script_api::RegisterChoiceFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_select", Select);
  SCRIPT_FUNCTION(L, "_param", Param);
  SCRIPT_FUNCTION(L, "_SetMenuPos", SetMenuPos);
  SCRIPT_FUNCTION(L, "_SetMenuColor", SetMenuColor);
  SCRIPT_FUNCTION(L, "_branch", Branch);
  SCRIPT_FUNCTION(L, "_is_exist_label", IsExistLabel);
  SCRIPT_FUNCTION(L, "_save", Save);
  SCRIPT_FUNCTION(L, "_saved_label", SavedLabel);
  SCRIPT_FUNCTION(L, "_abort_save_point", AbortSavePoint);
  SCRIPT_FUNCTION(L, "_request_snapshot_for_save", RequestSnapshotForSave);
  SCRIPT_FUNCTION(L, "_snapshot_for_save", SnapshotForSave);
}
