// Script functions of the window and system family whose services exist: the
// window and layout sizes, the program version and name texts, the debug
// switch, the account parameters, the screen mode, the preferences, the
// scripts' registry numbers, quitting, the save slots' commands and loads,
// and the data import and export group, which does nothing here.
#include <algorithm>

#include "base/installed.h"
#include "base/main_window.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/win/win.h"
#include "scenario/LoadGame.h"
#include "scenario/save/SaveContainer.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"
#include "settings/preferences.h"
#include "system/menu/openers.h"

namespace {

std::int32_t ClientWidth() {
  RECT r{};
  return GetClientRect(g_MainWindow, &r) ? r.right - r.left : 0;
}
std::int32_t ClientHeight() {
  RECT r{};
  return GetClientRect(g_MainWindow, &r) ? r.bottom - r.top : 0;
}
std::int32_t VisualWidth() { return g_LetterboxRect.right - g_LetterboxRect.left; }
std::int32_t VisualHeight() { return g_LetterboxRect.bottom - g_LetterboxRect.top; }
std::int32_t ClientWidthBase() { return 1280; }
std::int32_t ClientHeightBase() { return 720; }

// The product version packed as major in the high byte and minor * 10 + the
// third component in the low byte, each at most 255; 256 (1.0) without one.
std::int32_t GetVersion() {
  const VS_FIXEDFILEINFO* info = GetProgramVersion();
  if (!info) return 256;
  const std::uint32_t major = HIWORD(info->dwProductVersionMS);
  const std::uint32_t minor = LOWORD(info->dwProductVersionMS);
  const std::uint32_t third = HIWORD(info->dwProductVersionLS);
  return static_cast<std::int32_t>(std::min(major, 255u) * 256 + std::min(minor * 10 + third, 255u));
}
bool IsFullScreen() { return !g_Windowed; }

// The program's name texts: 1 file description, 2 product name, 3 company.
const char* QueryName(std::int32_t n) {
  const char* text = n == 1 ? GetFileDescription() : n == 2 ? GetProductName() : n == 3 ? GetCompanyName() : "";
  return text ? text : "";
}

// The debug switch is always off.
bool IsDebug() { return false; }

const char* GetLoginParam(const char* key) { return key ? script_api::SystemHooks().FindLoginParam(key) : nullptr; }

bool IsHSceneSkip() { return script_api::SystemHooks().HSceneSkip() != 0; }

// The preference page of the menu item "環境設定(&E)...".
void OpenConfig() { ostrel::settings::preferences().ShowPreferencesDialog(41012); }

// The store types the value as an unsigned 32-bit DWORD, and so does the result.
DWORD GetRegistry(const char* name) { return RegReadDwordOr("Main", name ? name : ""); }
void SetRegistry(const char* name, std::int32_t value) {
  RegWriteDword("Main", name ? name : "", static_cast<DWORD>(value));
}

// Between the framed window and full screen: the switch takes the current
// window flag (1, full screen, while framed; 0, framed, otherwise).
void ChangeScreen() { script_api::SystemHooks().SwitchScreenMode(g_Windowed ? 1 : 0); }

// The program's own quit request (WM_USER + 10) ends at once; WM_CLOSE quits
// as the player would.
void QuitGame(bool direct) { SendMessageA(g_MainWindow, direct ? WM_USER + 10 : WM_CLOSE, 0, 0); }

// A slot command posted for the window procedure to pass to the save
// container: the first command + slot for slots 0 to 110 (else 0), with the
// notification word of the mode's sign in the high word.
void PostSlotCommand(int first, std::int32_t slot, double mode) {
  const std::int32_t m = script::bind::to_int32(mode);
  const WORD command = slot >= 0 && slot < Script::kSlotCount ? static_cast<WORD>(first + slot) : 0;
  const WORD note = m < 0 ? 0x7F01 : m > 0 ? 0x7F00 : 0;
  PostMessageA(g_MainWindow, WM_COMMAND, MAKEWPARAM(command, note), 0);
}

// The automatic slot written last (found first when not known yet).
std::int32_t LastUsedSlot() {
  Script::SaveContainerState& state = Script::GetSaveContainerState();
  if (state.autoSlotCursor == -1) Script::FindCurrentAutoSlot();
  return state.autoSlotCursor;
}

void SaveGameFile(double slot, double mode) {
  PostSlotCommand(Script::kSaveCommandFirst, script::bind::to_int32(slot), mode);
}

// Slot -1 is the automatic slot written last.
void LoadGameFile(double slot, double mode) {
  std::int32_t s = script::bind::to_int32(slot);
  if (s == -1) s = LastUsedSlot();
  PostSlotCommand(Script::kLoadCommandFirst, s, mode);
}

// Loads at once; a negative slot is the automatic slot written last.
void LoadGameData(double slot, bool showError) {
  std::int32_t s = script::bind::to_int32(slot);
  if (s < 0) s = LastUsedSlot();
  if (s < Script::kSlotCount) Script::LoadGameData(Script::kLoadCommandFirst + s, showError);
}

// The save and load screens opened by a script: false while another
// script-opened screen is open. allow_switch lets the save screen switch to
// loading whatever the system flags say.
bool SaveMenu(bool allow_switch) { return ostrel::system::OpenSaveMenu(true, allow_switch); }
bool LoadMenu() { return ostrel::system::OpenLoadMenu(true); }

bool NoImport() { return false; }
void SetImportSource(const char*, const char*, double, double) {}
void ResetImportData() {}

}  // namespace

script_api::system_hooks_t& script_api::SystemHooks() {
  static system_hooks_t hooks;
  return ostrel::restorable_table(hooks, +[] { return system_hooks_t{}; });
}

int script_api::report_empty(const system_hooks_t& h) {
  return ostrel::report_empty_entries("system_hooks", {{"SwitchScreenMode", static_cast<bool>(h.SwitchScreenMode)},
                                                       {"FindLoginParam", static_cast<bool>(h.FindLoginParam)},
                                                       {"HSceneSkip", static_cast<bool>(h.HSceneSkip)},
                                                       {"LimitDifferenceCG", static_cast<bool>(h.LimitDifferenceCG)}});
}

void script_api::RegisterSystemFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_ClientWidth", ClientWidth);
  SCRIPT_FUNCTION(L, "_ClientHeight", ClientHeight);
  SCRIPT_FUNCTION(L, "_VisualWidth", VisualWidth);
  SCRIPT_FUNCTION(L, "_VisualHeight", VisualHeight);
  SCRIPT_FUNCTION(L, "_GetLoginParam", GetLoginParam);
  SCRIPT_FUNCTION(L, "_IsHSceneSkip", IsHSceneSkip);
  SCRIPT_FUNCTION(L, "_OpenConfig", OpenConfig);
  SCRIPT_FUNCTION(L, "_ChangeScreen", ChangeScreen);
  SCRIPT_FUNCTION(L, "_ClientWidthBase", ClientWidthBase);
  SCRIPT_FUNCTION(L, "_ClientHeightBase", ClientHeightBase);
  SCRIPT_FUNCTION(L, "_GetVersion", GetVersion);
  SCRIPT_FUNCTION(L, "_IsFullScreen", IsFullScreen);
  SCRIPT_FUNCTION(L, "_QueryName", QueryName);
  SCRIPT_FUNCTION(L, "IsDebug", IsDebug);
  SCRIPT_FUNCTION(L, "_getregistry", GetRegistry);
  SCRIPT_FUNCTION(L, "_setregistry", SetRegistry);
  SCRIPT_FUNCTION(L, "_QuitGame", QuitGame);
  SCRIPT_FUNCTION(L, "_SaveGameFile", SaveGameFile);
  SCRIPT_FUNCTION(L, "_LoadGameFile", LoadGameFile);
  SCRIPT_FUNCTION(L, "_LoadGameData", LoadGameData);
  SCRIPT_FUNCTION(L, "_SaveMenu", SaveMenu);
  SCRIPT_FUNCTION(L, "_LoadMenu", LoadMenu);
  SCRIPT_FUNCTION(L, "_ImportMenu", NoImport);
  SCRIPT_FUNCTION(L, "_ExportMenu", NoImport);
  SCRIPT_FUNCTION(L, "_SetImportSource", SetImportSource);
  SCRIPT_FUNCTION(L, "_ApplyImportData", NoImport);
  SCRIPT_FUNCTION(L, "_ResetImportData", ResetImportData);
  SCRIPT_FUNCTION(L, "_IsAvailableImport", NoImport);
  SCRIPT_FUNCTION(L, "_IsAvailableExport", NoImport);
}
