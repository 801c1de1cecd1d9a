#include "app/input_setup.h"

#include <cstring>
#include <utility>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_services.h"
#include "base/registry_store.h"
#include "core/core_hooks.h"
#include "core/input_info.h"
#include "host/input/input.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/pak_archive.h"
#include "platform/input/di_application.h"

namespace {

constexpr DWORD kNoXInputUser = 0xFFFFFFFF;

// The table, then "CursorImage" limited to it from above (a negative kind
// stays and means "no image"); a table that did not load keeps the kind.
void LoadCursorTableAndLimitKind() {
  // The table may sit in an archive: look-ups wait for the indexing.
  PakWaitIndexed();
  if (LoadCursorTable() && static_cast<long long>(g_CursorKind) >= static_cast<long long>(g_CursorTable.size()))
    g_CursorKind = static_cast<int>(g_CursorTable.size()) - 1;
}

bool OpenPad(HWND window, const BYTE* identity, DWORD index) {
  if (!g_DIApplication) return false;
  GUID instance{};
  if (identity) std::memcpy(&instance, identity, sizeof instance);
  return SUCCEEDED(g_DIApplication->SetPadDevice(window, identity ? &instance : nullptr, index));
}

}  // namespace

void FillInputShellServices(shell_services_t& s) {
  s.InputExists = [] { return g_DIApplication != nullptr; };
  s.DIApplication_Initialize = [] {
    // The display page owns the wheel setting; until it reads it, this does.
    ostrel::input_info::wheel_enabled() = RegReadMainDword("WheelEnable", 1) != 0;
    DIApplication::Initialize();
  };
  s.DIApplication_SetMouseDevice = [](HWND window) {
    if (g_DIApplication) g_DIApplication->SetMouseDevice(window);
  };
  s.DIApplication_SetKeyboardDevice = [](HWND window) {
    if (g_DIApplication) g_DIApplication->SetKeyboardDevice(window);
  };
  s.DIApplication_SetPadDevice = &OpenPad;
  s.DIApplication_SetAcquire = [](DWORD devices, bool acquire) {
    if (g_DIApplication) g_DIApplication->SetAcquire(devices, acquire);
  };
  s.DIApplication_PollMouseButtons = [] {
    if (g_DIApplication) g_DIApplication->PollMouseButtons();
  };
  s.DIApplication_Uninitialize = [] {
    DIApplication::Uninitialize();
    host::input::shutdown();
  };
  s.DIApplication_RawInput = [](HWND, WPARAM, LPARAM lparam) -> LRESULT {
    return g_DIApplication ? g_DIApplication->OnRawInput(reinterpret_cast<HRAWINPUT>(lparam)) : 0;
  };

  s.LoadCursorTable = &LoadCursorTableAndLimitKind;
  s.ReleaseCursor = &ReleaseCursor;
  s.SetCursorVisibleState = [](int state, bool forced) { SetCursorVisibleState(state, forced); };
  s.CursorHasImage = &CursorHasImage;
  s.SetCursorPosition = [](int x, int y) {
    if (g_D3DApplication && g_D3DApplication->device) g_D3DApplication->device->SetCursorPosition(x, y, 0);
  };
}

void InstallInputServices() {
  // The scene cores' cursor requests reach the cursor.
  ostrel::core::core_hooks().set_cursor_mode = &SetCursorMode;
}
