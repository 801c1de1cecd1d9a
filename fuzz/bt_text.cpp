// The battle text table from outside: any document must load or be refused
// with a warning, every look-up must stay in bounds, and messages built from
// its texts must fill their tags without reading past them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/btText.h"
#include "data/text_args.h"
#include "fuzz/fuzz_roots.h"
#include "host/fs/fs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::TempRoot();
  static const bool folder = host::fs::create_folders(root + "data/");
  if (!folder) __builtin_trap();
  if (!host::fs::replace_file(root + "data/btText.dat", std::string_view(reinterpret_cast<const char*>(data), size)))
    return 0;
  auto& store = ostrel::data::text_t::instance();
  store.reset();
  for (std::int32_t group = -1; group < 4; ++group) {
    for (std::int32_t id = -1; id < 8; ++id) {
      for (std::int32_t variant = -1; variant < 4; ++variant) (void)store.find_variant(group, id, variant).size();
    }
  }
  for (std::int32_t id = 0; id < 4; ++id) {
    ostrel::battle::text_args_t message(id, 0);
    message.set_name(0).set_name(0x01000000).set_name(0x02000000).set_name(0x02000001).set_num(-1).set_col(L"$&$1");
    (void)message.to_narrow();
    (void)ostrel::info::game_id_debug_name(id);
  }
  return 0;
}
