// Script functions of the window and system family whose services exist: the
// layout size, the program version, the screen mode, quitting, and the data import and export
// group, which does nothing here.
#include <algorithm>

#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "host/win/win.h"
#include "script/ScriptBinding.h"
#include "script/api/ScriptAPI.h"

namespace {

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

// The program's own quit request (WM_USER + 10) ends at once; WM_CLOSE quits
// as the player would.
void QuitGame(bool direct) { SendMessageA(g_MainWindow, direct ? WM_USER + 10 : WM_CLOSE, 0, 0); }

bool NoImport() { return false; }
void SetImportSource(const char*, const char*, double, double) {}
void ResetImportData() {}

}  // namespace

void script_api::RegisterSystemFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_ClientWidthBase", ClientWidthBase);
  SCRIPT_FUNCTION(L, "_ClientHeightBase", ClientHeightBase);
  SCRIPT_FUNCTION(L, "_GetVersion", GetVersion);
  SCRIPT_FUNCTION(L, "_IsFullScreen", IsFullScreen);
  SCRIPT_FUNCTION(L, "_QuitGame", QuitGame);
  SCRIPT_FUNCTION(L, "_ImportMenu", NoImport);
  SCRIPT_FUNCTION(L, "_ExportMenu", NoImport);
  SCRIPT_FUNCTION(L, "_SetImportSource", SetImportSource);
  SCRIPT_FUNCTION(L, "_ApplyImportData", NoImport);
  SCRIPT_FUNCTION(L, "_ResetImportData", ResetImportData);
  SCRIPT_FUNCTION(L, "_IsAvailableImport", NoImport);
  SCRIPT_FUNCTION(L, "_IsAvailableExport", NoImport);
}
