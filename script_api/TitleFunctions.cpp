// Script functions of the title screen, its gallery of seen pictures and
// scenes, the recollection menu and the staff roll: the data loaders, the
// title's items and process, the gallery flags, the modes and pages, the
// gallery's scene calls, `_SetMemory` and `_BeginStaffroll`.
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script/ScriptSource.h"
#include "script_api/ScriptAPI.h"
#include "system/title/gallery.h"
#include "system/title/staff_roll.h"
#include "system/title/title_process.h"

// A named namespace: the script functions' files share unity chunks.
namespace title_functions {

// The longest file name a title item's texts may give.
constexpr std::size_t kMaxItemName = 263;

// Turns a null pointer into the empty text, because building a std::string from null, as ItemName
// and MeMenu would otherwise do, is undefined.
const char* Text(const char* text) { return text ? text : ""; }

bool LoadScranble(const char* name) { return Title::LoadTitleScranbleData(name); }
bool LoadNames(const char* name) { return Title::LoadTitleNameData(name); }
bool LoadBalloons(const char* name) { return Title::LoadTitleBalloons(name); }
bool LoadPages(const char* name) { return Title::LoadTitlePageData(name); }
bool LoadFlags(double number) { return Title::LoadTitleFlagData(script::bind::to_int32(number)); }

// A text with the number as its one integer conversion (the number not
// negative), or as it stands; false when the format is refused or the
// result is too long.
bool ItemName(const char* text, std::int32_t number, std::string& out) {
  // Zero counts as a number here. Only a negative number skips the formatting, and then a percent
  // sign in the text stays as it is.
  if (number >= 0) {
    if (!ostrel::format_checked(out, Text(text), {number})) return false;
  } else {
    out = Text(text);
  }
  // The limit is inclusive: 263 characters pass and 264 fail. On failure `out` may already hold
  // the refused text, so callers must look at the result first.
  return out.size() <= kMaxItemName;
}

// Builds both texts from the same number and hands them on only when both are accepted. A missing
// title state answers false without a log line, while a refused text or a refused item is logged.
bool AddTitleItem(const char* layout, double number, const char* extra) {
  if (!Title::State()) return false;
  const std::int32_t n = script::bind::to_int32(number);
  std::string items, tracks;
  if (!ItemName(layout, n, items) || !ItemName(extra, n, tracks) ||
      !Title::AddTitleItem(items.c_str(), tracks.c_str())) {
    LuaScript::LogAsked("Title: AddItem error.");
    return false;
  }
  return true;
}

void CaptureVisual(double) {}

// Runs the "title_cg" script for one gallery entry, at the label named by the entry's first part.
// The three texts are accepted from the script but not used.
void CallVisual(double entry, const char*, const char*, const char*) {
  const Title::GalleryState& g = Title::Gallery();
  // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is past
  // the end of any list here.
  const auto e = static_cast<std::uint32_t>(script::bind::to_int32(entry));
  if (e >= g.entries.size()) return;
  // The menu closes before the script is looked up, so it is gone even when the next check returns
  // without a call.
  Title::CloseMeMenu();
  const std::string script = script_source::ScriptPath("title_cg");
  // "normal" has to exist before anything else is tried, since it is the label used when the
  // entry's own one is missing.
  if (!g_ScriptManager || script.empty() || !LuaScript::HasLabel(script.c_str(), "normal")) return;
  const std::string& text = g.entries[e];
  // An entry "a+b" gives the label "a". Without a plus sign, find returns npos and substr takes
  // the whole text.
  std::string label = text.substr(0, text.find('+'));
  if (!LuaScript::HasLabel(script.c_str(), label.c_str())) label = "normal";
  CallScript(script.c_str(), label.c_str());
}

void MeMenu(double entry, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
            const char* t6, const char* t7, const char* t8) {
  std::vector<std::string> texts;
  // All eight texts are passed on, with null ones as empty, so each keeps its position in the
  // list.
  for (const char* t : {t1, t2, t3, t4, t5, t6, t7, t8}) texts.emplace_back(Text(t));
  Title::MeMenu(script::bind::to_int32(entry), texts);
}

// Calls one of the scripts named in the gallery's current entry. `index` picks the part of that
// entry and `label` the place to start; a bad entry or index returns with the menu still open.
void MeCall(double index, const char* label) {
  const Title::GalleryState& g = Title::Gallery();
  const auto e = static_cast<std::uint32_t>(g.currentEntry);
  if (e >= g.entries.size()) return;
  const std::int32_t i = script::bind::to_int32(index);
  const std::vector<std::string_view> names = Title::SplitEntry(g.entries[e]);
  if (i < 0 || static_cast<std::size_t>(i) >= names.size()) return;
  // SplitEntry gives views, which need not end in a null character. The copy supplies the
  // terminated text that c_str needs, and it no longer depends on the entry once the menu is
  // closed.
  const std::string name(names[static_cast<std::size_t>(i)]);
  Title::CloseMeMenu();
  CallScript(script_source::ScriptPath(name.c_str()).c_str(), Text(label));
}

// An entry outside the list reads as 0, so the caller can't tell it from a flag that holds 0.
std::int32_t GetSave99Flag(double entry) {
  const Title::GalleryState& g = Title::Gallery();
  const auto e = static_cast<std::uint32_t>(script::bind::to_int32(entry));
  return e < g.flags.size() ? g.flags[e] : 0;
}

void SetSave99Flag(double entry, double value) {
  Title::GalleryState& g = Title::Gallery();
  const auto e = static_cast<std::uint32_t>(script::bind::to_int32(entry));
  if (e >= g.flags.size()) return;
  // Just the low eight bits are kept: 256 is stored as 0 and -1 as 255.
  g.flags[e] = static_cast<std::uint8_t>(script::bind::to_int32(value) & 0xFF);
  // Each accepted write asks for a save, even when the value is the same, so a script loop over
  // many entries saves once per entry.
  Title::SaveTitleFlags();
}

bool CheckFlag(const char* name) { return Title::FindFlag(name); }
bool SetFullCompFlag(bool save) { return Title::SetFullCompFlag(save); }
bool CheckFullCompFlag() { return Title::CheckFullCompFlag(); }

void SetTitleMode(double mode) { Title::SetTitleMode(script::bind::to_int32(mode)); }
std::int32_t GetTitleMode() { return Title::GetTitleMode(); }
void SetTitlePageMax(double maximum) { Title::SetTitlePageMax(script::bind::to_int32(maximum)); }
void SetTitlePage(double page) { Title::SetTitlePage(script::bind::to_int32(page)); }
std::int32_t GetTitlePage() { return Title::GetTitlePage(); }
void BackTitlePage() { Title::TitlePageStep(-1); }
void NextTitlePage() { Title::TitlePageStep(1); }

// The empty name stands for the current script's own name.
void SetMemory(const char* name) {
  // Null is ignored, unlike the empty text, which goes on to the script's own name.
  if (!name) return;
  if (*name) {
    Title::SetMeFlag(name, true);
    return;
  }
  // With no script running there is no name to take, and back() on an empty frame list would be
  // undefined.
  if (!g_ScriptManager || g_ScriptManager->frames.empty()) return;
  Title::SetMeFlag(g_ScriptManager->frames.back().name.c_str(), true);
}

bool BeginStaffroll(const char* name, bool dark) { return Title::BeginStaffroll(name, dark); }

}  // namespace title_functions

// The quoted names are what scripts call, so a C++ function may be renamed freely but a string may
// not. Functions of Title that need no conversion of their arguments are bound directly; the
// others go through the wrappers above.
void script_api::RegisterTitleFunctions(lua_State* L) {
  using namespace title_functions;
  SCRIPT_FUNCTION(L, "LoadTitleScranbleData", LoadScranble);
  SCRIPT_FUNCTION(L, "LoadTitleNameData", LoadNames);
  SCRIPT_FUNCTION(L, "LoadTitleBalloonData", LoadBalloons);
  SCRIPT_FUNCTION(L, "LoadTitlePageData", LoadPages);
  SCRIPT_FUNCTION(L, "LoadTitleFlagData", LoadFlags);
  SCRIPT_FUNCTION(L, "InitTitle", Title::InitTitle);
  SCRIPT_FUNCTION(L, "_ExecTitle", Title::ExecTitle);
  SCRIPT_FUNCTION(L, "ExitTitle", Title::ExitTitle);
  SCRIPT_FUNCTION(L, "CaptureTitle", Title::CaptureTitle);
  SCRIPT_FUNCTION(L, "InitMouse", Title::InitMouse);
  SCRIPT_FUNCTION(L, "ActiveMouse", Title::ActiveMouse);
  SCRIPT_FUNCTION(L, "BeginAddTitleItem", Title::BeginAddTitleItem);
  SCRIPT_FUNCTION(L, "_AddTitleItem", AddTitleItem);
  SCRIPT_FUNCTION(L, "EndAddTitleItem", Title::EndAddTitleItem);
  SCRIPT_FUNCTION(L, "CaptureVisual", CaptureVisual);
  SCRIPT_FUNCTION(L, "_CallVisual", CallVisual);
  SCRIPT_FUNCTION(L, "_MeMenu", MeMenu);
  SCRIPT_FUNCTION(L, "_MeCall", MeCall);
  SCRIPT_FUNCTION(L, "GetSave99Flag", GetSave99Flag);
  SCRIPT_FUNCTION(L, "SetSave99Flag", SetSave99Flag);
  SCRIPT_FUNCTION(L, "CheckFlag", CheckFlag);
  SCRIPT_FUNCTION(L, "SetFullCompFlag", SetFullCompFlag);
  SCRIPT_FUNCTION(L, "CheckFullCompFlag", CheckFullCompFlag);
  SCRIPT_FUNCTION(L, "SetTitleMode", SetTitleMode);
  SCRIPT_FUNCTION(L, "GetTitleMode", GetTitleMode);
  SCRIPT_FUNCTION(L, "SetTitlePageMax", SetTitlePageMax);
  SCRIPT_FUNCTION(L, "SetTitlePage", SetTitlePage);
  SCRIPT_FUNCTION(L, "GetTitlePage", GetTitlePage);
  SCRIPT_FUNCTION(L, "BackTitlePage", BackTitlePage);
  SCRIPT_FUNCTION(L, "NextTitlePage", NextTitlePage);
  SCRIPT_FUNCTION(L, "_SetMemory", SetMemory);
  SCRIPT_FUNCTION(L, "_BeginStaffroll", BeginStaffroll);
}
