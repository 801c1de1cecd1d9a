// The range table from outside: any document must load or leave the table
// empty, every entry must answer every mode and facing without reading past
// its lists, sorted answers must be sorted, and a look-up grown by huge
// modifiers must end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "battle/logic/range/range_table.h"
#include "data/info_records.h"
#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"
#include "platform/files/file_access.h"

namespace {

bool sorted_unique(const ostrel::battle::logic::offset_list_t& list) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    const auto& a = list[i - 1];
    const auto& b = list[i];
    if (a.y > b.y || (a.y == b.y && a.x >= b.x)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace logic = ostrel::battle::logic;
  const std::string& root = fuzz::TempRoot();
  static const bool folder = host::fs::create_folders(root + "data/");
  if (!folder) __builtin_trap();
  if (!host::fs::replace_file(root + "data/btRange.dat", std::string_view(reinterpret_cast<const char*>(data), size)))
    return 0;
  ForgetMissingFiles();
  logic::forget_range_table();
  const logic::range_table_t& table = logic::load_range_table();

  ostrel::info::passiveinf_t huge{};
  huge.args[0] = INT32_MAX;
  for (const auto& [key, entry] : table) {
    for (std::int32_t mode = -1; mode <= 2; ++mode) {
      for (std::int32_t d = -1; d <= 9; ++d) {
        logic::offset_list_t out;
        logic::directed_offsets(out, &entry, mode, d);
        if (!sorted_unique(logic::sorted_direction_offsets(&entry, mode, d))) __builtin_trap();
      }
      const auto all = logic::all_direction_offsets(&entry, mode);
      if (!sorted_unique(all)) __builtin_trap();
    }
    logic::range_key_t grown;
    grown.id = key.first;
    grown.modifiers[&huge] = INT32_MAX;
    for (std::int32_t s = 0; s <= 3; ++s) {
      logic::range_key_t bare;
      bare.id = key.first;
      if ((logic::range_offsets_by_size(bare, s) == nullptr) != (logic::range_offsets_by_size(grown, s) == nullptr))
        __builtin_trap();
    }
  }
  return 0;
}
