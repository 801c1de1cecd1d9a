// The wait after F6 and "ロード": 111 slot files with thumbnails in a
// temporary save folder, and the opening of the load screen over the system
// menu with the slot directory not read yet (the directory scanned, one page
// of ten thumbnails read, the screen built and drawn once on the null
// device); against it, in the same run, reading and unpacking the same 111
// files and decoding the ten thumbnails alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "bench/frame_compare.h"
#include "bench/null_view.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "data/data_hooks.h"
#include "host/fs/fs.h"
#include "platform/d3d/d3d_font.h"
#include "platform/files/compressed_block.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "scenario/Script.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SlotFiles.h"
#include "system/menu/openers.h"
#include "system/menu/save_load_menu.h"
#include "tests/support/main_window.h"
#include "tests/support/temp_roots.h"
#include "ui/menu2/widgets.h"
#include "ui/ui_hooks.h"

namespace {

// The block is the file layer's, freed with LocalFree.
using LocalBlock = std::unique_ptr<void, HLOCAL (*)(HLOCAL)>;

// A 24-bit bottom-up picture of the thumbnail's size with a gradient.
std::vector<std::uint8_t> Bitmap(int width, int height, int seed) {
  const int row = (width * 3 + 3) & ~3;
  const std::uint32_t pixels = static_cast<std::uint32_t>(row * height);
  std::vector<std::uint8_t> out(54 + pixels, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  out[26] = 1;
  out[28] = 24;
  put32(34, pixels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &out[54 + static_cast<std::size_t>(y * row + x * 3)];
      p[0] = static_cast<std::uint8_t>(x + seed);
      p[1] = static_cast<std::uint8_t>(y * 2);
      p[2] = static_cast<std::uint8_t>(x ^ y);
    }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::ShortRun(argc, argv);
  const int rounds = quick ? 1 : 15;
  test_support::temp_roots_t roots;
  log_enabled = 0;
  ostrel::data::fill_standalone_hooks();
  ui::fill_standalone_hooks();
  Script::ScenarioHooks().enable_dialog_box = [](bool) {};
  if (!bench::StartNullView(D3DXVECTOR3(0, 0, -10))) {
    std::printf("open_ms=nan\nratio=nan\n");
    return 1;
  }
  GdiplusInit();
  test_support::main_window_t window;

  // One save written by the container, copied into every slot, each with its thumbnail.
  Script::GetData("bench", "top", false, false, false, 0);
  if (Script::SaveGameData(Script::kSaveCommandFirst + 1, false, true) != Script::kSaveDone) {
    std::fprintf(stderr, "load_screen_open: the save failed\n");
    return 1;
  }
  std::string save;
  host::fs::read_file(roots.root(host::fs::folder_t::write) + "save/save002.dat", save);
  // Slot 37 is written last: the newest save, whose page of ten the screen shows.
  std::vector<int> order;
  for (int slot = 0; slot < Script::kSlotCount; ++slot)
    if (slot != 37) order.push_back(slot);
  order.push_back(37);
  for (int slot : order) {
    char name[32];
    std::snprintf(name, sizeof name, "save/save%03d.dat", slot + 1);
    host::fs::replace_file(roots.root(host::fs::folder_t::write) + name, save);
    const std::vector<std::uint8_t> picture = Bitmap(256, 144, slot);
    Script::WriteThumbnailFile(Script::SaveSlotPath(slot, L".bmp"), slot, "a page of the story", picture, false);
  }

  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  IDirect3DDevice9* device = g_D3DApplication->device;
  std::vector<double> open, bare;
  int shown_page = -1;
  for (int r = 0; r < rounds; ++r) {
    // F6: the system menu is open (with the host behind it) before ロード is chosen.
    ostrel::system::OpenSystemMenu();
    Script::GetSaveContainerState().directoryScanned = false;
    std::shared_ptr<ostrel::system::load_menu_t> screen;
    open.push_back(bench::TimeMs([&] {
      screen = std::make_shared<ostrel::system::load_menu_t>(true, false, -1, 0);
      screen->Build(nullptr);
      ostrel::system::OpenTopLevelMenu(screen);
      widgets.Update(0.0);
      device->BeginScene();
      widgets.Frame();
      device->EndScene();
      widgets.EndFrame();
    }));
    shown_page = screen->page();
    ostrel::system::TopLevelMenuQueue().clear();
    screen.reset();

    bool all_read = true;
    const auto start = std::chrono::steady_clock::now();
    for (int slot = 0; slot < Script::kSlotCount; ++slot) {
      DWORD fileSize = 0, imageSize = 0;
      const LocalBlock file(LoadFileW(Script::SaveSlotPath(slot).c_str(), &fileSize, 0), &LocalFree);
      const LocalBlock unpacked(file ? UncompressZF(file.get(), fileSize, &imageSize) : nullptr, &LocalFree);
      all_read = all_read && unpacked;
    }
    // The ten pictures are kept, as a page shows them together.
    std::vector<com_ptr<D3DTexture>> pictures(10);
    for (int i = 0; i < 10 && shown_page * 10 + i < Script::kSlotCount; ++i) {
      bool flag = false;
      std::string text;
      Script::LoadSlotThumbnail(shown_page * 10 + i, pictures[static_cast<std::size_t>(i)], flag, text);
    }
    bare.push_back(bench::MsSince(start));
    if (!all_read) {
      std::fprintf(stderr, "load_screen_open: a slot file did not read\n");
      return 1;
    }
  }
  const double open_ms = bench::Median(open), bare_ms = bench::Median(bare);
  std::printf("slots=%d rounds=%d page=%d\n", Script::kSlotCount, rounds, shown_page);
  std::printf("bare_ms=%.3f\n", bare_ms);
  // The very first opening builds the screen's fonts; later ones keep them.
  std::printf("first_open_ms=%.3f\n", open.front());
  std::printf("open_ms=%.3f\n", open_ms);
  std::printf("ratio=%.3f\n", open_ms / std::max(bare_ms, 1e-9));
  return 0;
}
