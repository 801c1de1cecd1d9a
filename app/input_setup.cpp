#include "app/input_setup.h"

#include <cstring>

#include "app/cursor.h"
#include "app/frame_hooks.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/core_hooks.h"
#include "core/input_info.h"
#include "host/input/input.h"
#include "platform/files/pak_archive.h"
#include "platform/input/di_application.h"

namespace {

constexpr DWORD kNoXInputUser = 0xFFFFFFFF;

// The stored pad: "PadIdentity" holds 4 bytes (an XInput user index) or 16
// (a DirectInput instance). True when that pad opened.
bool OpenStoredPad(DIApplication& input, HWND window) {
  BYTE identity[16] = {};
  DWORD size = 0;
  if (!RegReadDword("main", "PadIdentity", identity, sizeof identity, &size)) return false;
  if (size == 4) {
    DWORD index = 0;
    std::memcpy(&index, identity, 4);
    return SUCCEEDED(input.SetPadDevice(window, nullptr, index)) && input.HasPad();
  }
  if (size == 16) {
    GUID instance{};
    std::memcpy(&instance, identity, 16);
    return SUCCEEDED(input.SetPadDevice(window, &instance, kNoXInputUser)) && input.HasPad();
  }
  return false;
}

}  // namespace

void LoadCursorSettings() {
  g_CursorAutoMove = static_cast<int>(RegReadMainDword("CursorAutoMove", 1));
  g_CursorSpeed = static_cast<int>(RegReadMainDword("CursorSpeed", 4));
  g_CursorKind = static_cast<int>(RegReadMainDword("CursorImage", 2));
  g_HWCursor = static_cast<int>(RegReadMainDword("HWCursor", 0));
  // The table may sit in an archive: look-ups wait for the indexing.
  PakWaitIndexed();
  // Only from above: a negative kind stays and means "no image".
  if (LoadCursorTable() && static_cast<long long>(g_CursorKind) >= static_cast<long long>(g_CursorTable.size()))
    g_CursorKind = static_cast<int>(g_CursorTable.size()) - 1;
}

void StartInput(HWND mainWindow) {
  // The scene cores' cursor requests reach the cursor.
  ostrel::core::core_hooks().set_cursor_mode = &SetCursorMode;
  // The display page owns the wheel setting; until it reads it, start-up does.
  ostrel::input_info::wheel_enabled() = RegReadMainDword("WheelEnable", 1) != 0;
  print_log("\r\n[DirectInput]");
  if (FAILED(DIApplication::Initialize()) || !g_DIApplication) return;
  DIApplication& input = *g_DIApplication;
  input.SetMouseDevice(mainWindow);
  input.SetKeyboardDevice(mainWindow);
  if (RegReadMainDword("PadEnable", 1) != 0) {
    const bool stored = RegReadMainDword("PadState", 0) != 0 && OpenStoredPad(input, mainWindow);
    if (!stored) input.SetPadDevice(mainWindow, nullptr, kNoXInputUser);
  }
}

void StopInput() {
  ReleaseCursor();
  DIApplication::Uninitialize();
  host::input::shutdown();
}

LRESULT HandleRawInput(LPARAM lparam) {
  return g_DIApplication ? g_DIApplication->OnRawInput(reinterpret_cast<HRAWINPUT>(lparam)) : 1;
}
