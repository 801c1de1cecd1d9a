#include "app/input_setup.h"

#include <cstring>

#include "app/cursor.h"
#include "app/settings.h"
#include "base/registry_store.h"
#include "core/input_info.h"
#include "core/surroundings_service.h"
#include "host/input/input.h"
#include "platform/files/pak_archive.h"
#include "platform/input/di_application.h"

void LoadCursorTableAndLimitKind() {
  // The table may sit in an archive: look-ups wait for the indexing.
  PakWaitIndexed();
  if (LoadCursorTable() && static_cast<long long>(g_CursorKind) >= static_cast<long long>(g_CursorTable.size()))
    g_CursorKind = static_cast<int>(g_CursorTable.size()) - 1;
}

void InitializeInput() {
  // The display page owns the wheel setting; until it reads it, this does.
  ostrel::input_info::wheel_enabled() = RegReadMainDword("WheelEnable", 1) != 0;
  DIApplication::Initialize();
}

void UninitializeInput() {
  DIApplication::Uninitialize();
  host::input::shutdown();
}

bool OpenPadDevice(HWND window, const BYTE* identity, DWORD index) {
  if (!g_DIApplication) return false;
  GUID instance{};
  if (identity) std::memcpy(&instance, identity, sizeof instance);
  return SUCCEEDED(g_DIApplication->SetPadDevice(window, identity ? &instance : nullptr, index));
}

