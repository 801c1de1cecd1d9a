// Cost of a floor's automatic save, which lies on the player's path: the
// save container builds the record (2,000 variables and a game data part of
// about 64 KB), writes it to the next automatic slot with the memory save,
// and reads it back; against it, in the same run, the same record image
// alone compressed, written crash-safely, read and unpacked.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "data/data_hooks.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "platform/files/compressed_block.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SaveRecord.h"
#include "tests/support/temp_roots.h"

namespace {

// Frees blocks with LocalFree, so the packed, loaded and unpacked buffers below are released at
// the end of each round and on every early return. unique_ptr skips the deleter for a null
// pointer, so a failed call needs no separate path.
struct LocalFreer {
  void operator()(void* block) const { LocalFree(block); }
};
using LocalBlock = std::unique_ptr<void, LocalFreer>;

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::ShortRun(argc, argv);
  // With 41 rounds the sorted times have a single middle one; the 2 rounds of a short run only
  // show that the path still works.
  const int rounds = quick ? 2 : 41;
  test_support::temp_roots_t roots;
  log_enabled = 0;
  ostrel::data::fill_standalone_hooks();
  Script::ScenarioHooks().enable_dialog_box = [](bool) {};

  char name[32];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "variable%04d", i);
    // The values run from 1 to 13994 (1999 * 7 + 1), all different and none zero.
    Script::SetVar(name, i * 7 + 1);
  }
  // Integer game variables until the game data part holds about 64 KB.
  std::vector<std::uint8_t> part;
  for (unsigned i = 1; i <= ostrel::data::kMaxVariableIndex; ++i) {
    // The unsigned product wraps modulo 2^32, so the values spread over the whole 32-bit range
    // instead of staying small: i = 1 gives 2654435761, stored as -1640531535.
    ostrel::data::set_ivalue(i, static_cast<std::int32_t>(i * 2654435761u));
    // Serialising after each variable would be slow, so the size is tested once per 512; the part
    // may therefore end somewhat above 64 KB.
    if (i % 512 == 0) {
      part.clear();
      ostrel::data::save_sections(part);
      if (part.size() >= 64 * 1024) break;
    }
  }

  std::vector<double> save, load, bareSave, bareLoad;
  Script::SaveRecord read;
  std::size_t packedSize = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    if (Script::GetData("bench", "top", true, false, false, 0) != Script::kSaveDone) {
      std::fprintf(stderr, "save_slot: the automatic save failed\n");
      return 1;
    }
    save.push_back(bench::MsSince(start));
    // The cursor is read after the save, as the slot to read back, and before the clock restarts,
    // so finding the path counts in neither time.
    const std::wstring path = Script::SaveSlotPath(Script::GetSaveContainerState().autoSlotCursor);
    start = std::chrono::steady_clock::now();
    if (!Script::ReadSaveRecord(path, read)) {
      std::fprintf(stderr, "save_slot: the save did not read back\n");
      return 1;
    }
    load.push_back(bench::MsSince(start));

    // The same image alone.
    const std::vector<std::uint8_t> image =
        Script::BuildSaveImage(Script::GetSaveContainerState().currentSaveRecord);
    const std::wstring bare = Script::SaveSlotPath(50);
    // The image is already built here, so the bare time holds compression and writing alone, while
    // the container's time above includes building the record.
    start = std::chrono::steady_clock::now();
    DWORD size = 0;
    const LocalBlock packed(CompressZF(-1, image.data(), static_cast<DWORD>(image.size()), &size));
    if (!packed || !WriteFileSafely(bare.c_str(), packed.get(), size, true)) {
      std::fprintf(stderr, "save_slot: the bare image was not written\n");
      return 1;
    }
    bareSave.push_back(bench::MsSince(start));
    packedSize = size;
    start = std::chrono::steady_clock::now();
    DWORD fileSize = 0, imageSize = 0;
    const LocalBlock file(LoadFileW(bare.c_str(), &fileSize, 0));
    // A file that did not load gives a null here too, so the one check below covers both failures.
    const LocalBlock unpacked(file ? UncompressZF(file.get(), fileSize, &imageSize) : nullptr);
    if (!unpacked || imageSize != image.size()) {
      std::fprintf(stderr, "save_slot: the bare image did not read back\n");
      return 1;
    }
    bareLoad.push_back(bench::MsSince(start));
  }

  const double saveMs = bench::Median(save), loadMs = bench::Median(load);
  const double bareSaveMs = bench::Median(bareSave), bareLoadMs = bench::Median(bareLoad);
  std::printf("variables=%zu game_data_bytes=%zu body_bytes=%zu file_bytes=%zu rounds=%d\n",
              Script::Variables().size(), part.size(), read.body.size(), packedSize, rounds);
  std::printf("bare_save_ms=%.3f bare_load_ms=%.3f\n", bareSaveMs, bareLoadMs);
  std::printf("save_ms=%.3f\n", saveMs);
  std::printf("load_ms=%.3f\n", loadMs);
  // Medians are summed before dividing: 6 + 2 ms against 3 + 1 ms gives 2.000. The floor of 1e-9
  // keeps the divisor above zero.
  std::printf("ratio=%.3f\n", (saveMs + loadMs) / std::max(bareSaveMs + bareLoadMs, 1e-9));
  return 0;
}
