// A saved battle from outside: whatever the document holds, the restore must
// either refuse it and leave the game data as it was, or rebuild a battle
// world whose own save is a document that restores again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/btSystem.h"
#include "battle/save/battle_save.h"
#include "battle/stratum/implement.h"
#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"

namespace {

bool fuzz_restore_clock(std::int64_t& ns) {
  ns = 0;
  return true;
}

void fuzz_put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The unit table: the player 1, an enemy 500, a trap 600, an item 700 and a
// valet 0x21000050, each of size 1.
void fuzz_write_unit_table() {
  constexpr std::uint32_t record_size = 76;
  const std::int32_t rows[][2] = {{1, 12}, {500, 12}, {600, 4}, {700, 6}, {0x21000050, 12}};
  std::string image = "FLD1";
  fuzz_put32(image, 16 + record_size * 5);
  fuzz_put32(image, record_size);
  fuzz_put32(image, 5);
  for (const auto& row : rows) {
    std::string record(record_size, '\0');
    std::memcpy(&record[0], &row[0], 4);
    std::memcpy(&record[12], &row[1], 4);
    const std::int32_t size = 1;
    std::memcpy(&record[16], &size, 4);
    const float hp = 40.0f;
    std::memcpy(&record[44], &hp, 4);
    image += record;
  }
  const std::string folder = host::fs::folder(host::fs::folder_t::data) + "data/";
  if (!host::fs::create_folders(folder) || !host::fs::replace_file(folder + "btUnit.dat", image)) __builtin_trap();
}

std::shared_ptr<ostrel::battle::system_t> fuzz_world() {
  auto world = ostrel::battle::make_system(false, false);
  if (!ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr,
                              [](ROGUE::CRogueMap& m) { ostrel::stratum::single_room_layout(m, 8, 8); }))
    __builtin_trap();
  return world;
}

std::vector<std::uint8_t> fuzz_save_of(ostrel::battle::system_t& world) {
  auto w = odlWriter::BeginRootMap();
  if (!ostrel::battle::write_save(world, w)) __builtin_trap();
  return w.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    (void)fuzz::TempRoot();
    SetClockSource(&fuzz_restore_clock);
    fuzz_write_unit_table();
    return true;
  }();
  (void)ready;
  const std::uint8_t* position = data;
  const odlNode root = odlParse(position, data + size);
  if (!ostrel::battle::check_battle_document(root)) return 0;

  auto world = fuzz_world();
  if (!ostrel::battle::restore(*world, root)) __builtin_trap();
  const std::vector<std::uint8_t> saved = fuzz_save_of(*world);
  world.reset();

  const std::uint8_t* again_position = saved.data();
  const odlNode again = odlParse(again_position, saved.data() + saved.size());
  if (!again.IsMap()) __builtin_trap();
  world = fuzz_world();
  if (!ostrel::battle::restore(*world, again)) __builtin_trap();
  world.reset();
  return 0;
}
