// The cursor table "mainCursor.dat" comes from the archives: whatever its
// records say (cell sizes, hotspots, frame counts and times, states), setting
// up and drawing the cursor must refuse what does not fit the sheet without
// reading outside it, and the animation frame must stay within the sheet.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cursor.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"
#include "settings/preferences.h"

namespace {

// The display setting "HWCursor" as the input asks for it.
bool g_hardware = false;
struct fuzz_preferences_t : ostrel::settings::preferences_t {
  bool HWCursor() override { return g_hardware; }
};

// A null device and one 64 x 64 sheet "bmp\sheet.png", made once.
bool SetUpOnce() {
  static const bool ready = [] {
    const std::string& root = fuzz::TempRoot();
    const std::string png = fuzz::GreyPng(64);
    if (png.empty() || !host::fs::create_folders(root + "bmp") || !host::fs::replace_file(root + "bmp/sheet.png", png))
      return false;
    ostrel::settings::preferences_slot().install(std::make_shared<fuzz_preferences_t>());
    return fuzz::MakeNullDevice();
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!SetUpOnce()) __builtin_trap();
  SetCursorTable(data, size);
  // Most records name the sheet, so the cell and hotspot checks run.
  for (CursorRecord& r : g_CursorTable)
    if (r.name[0] % 4 != 0) std::strcpy(r.image, "sheet");
  const std::size_t kinds = g_CursorTable.size() < 4 ? g_CursorTable.size() + 1 : 4;
  for (std::size_t kind = 0; kind < kinds; ++kind) {
    const int states[] = {0, 1, 4, kind < g_CursorTable.size() ? g_CursorTable[kind].name[1] : -7};
    for (int state : states) {
      g_CursorKind = static_cast<int>(kind);
      g_CursorState = state;
      g_hardware = (state & 1) != 0;
      for (double dt : {0.0, 0.05, 1e9}) {
        UpdateCursor(dt);
        DrawSoftwareCursor();
      }
      if (kind < g_CursorTable.size()) {
        const CursorRecord& r = g_CursorTable[kind];
        const int frame = CursorFrameAt(&r, state, 12345.678);
        if (frame < 0 || (frame > 0 && state >= 0 && state < 16 && frame >= r.animation[state == 4 ? 0 : state].frames))
          __builtin_trap();
      }
    }
  }
  ReleaseCursor();
  return 0;
}
