// The frame set file "mainFrame.dat" comes from the archives: whatever its
// sixteen numbers say, loading it and laying out list menus over the frame
// pictures must neither read outside the file nor overflow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"
#include "platform/files/data_path.h"
#include "ui/list_menu/list_menu.h"
#include "ui/ui_hooks.h"

namespace {

// A null device and the five frame pictures "bmp\frame0.png" … "frame4.png".
bool SetUpOnce() {
  static const bool ready = [] {
    const std::string& root = fuzz::TempRoot();
    const std::string png = fuzz::GreyPng(16);
    if (png.empty() || !host::fs::create_folders(root + "bmp") || !host::fs::create_folders(root + "data"))
      return false;
    for (int i = 0; i < 5; ++i)
      if (!host::fs::replace_file(root + "bmp/frame" + std::to_string(i) + ".png", png)) return false;
    if (!fuzz::MakeNullDevice()) return false;
    CMenu::SetFrameImages(DataPathA(g_PathTableA, 18, "frame.png"));
    // The menus ask the shell's settings; there is no shell here.
    ui::fill_standalone_hooks();
    return true;
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!SetUpOnce()) __builtin_trap();
  if (!host::fs::replace_file(fuzz::TempRoot() + "data/mainFrame.dat",
                              std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  LoadListMenuFrameMetrics();
  MainFrameMetrics parsed;
  if (ParseMainFrameMetrics(data, size, &parsed) != (size == 64)) __builtin_trap();
  CMenu* menu = CMenu::Create(new CMenu(), 100, 0, 0, 30, nullptr, nullptr, 0);
  // Rows without measuring (no font): the metrics' paths are the layout's.
  CMenuItem rows[2] = {};
  menu->items = {&rows[0], &rows[1]};
  menu->autoWidth = 100;
  menu->autoHeight = 60;
  menu->Layout();
  menu->MoveCursor(1);
  RECT r{};
  menu->GetItemRect(&r, -1);
  menu->items.clear();
  delete menu;
  return 0;
}
