// Saved game data from outside (a save file): a load must refuse damaged
// data without reading outside the buffer, every section must decode from
// what a load accepted, and what is saved from it must load again and save to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_hooks.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "fuzz/fuzz_roots.h"

namespace {

void decode_everything() {
  auto& s = ostrel::data::game_sections();
  s.ivalue.get();
  s.fvalue.get();
  s.svalue.get();
  s.pc.get();
  s.exist.get();
  s.dvalet.get();
  s.avalet.get();
  s.cvalet.get();
  s.vyriki.get();
  s.ryriki.get();
  s.rdrp.get();
  s.items.get();
  s.strage.get();
  s.delivery.get();
  s.notimport.get();
  s.build.get();
  s.shortcut.get();
  s.kill.get();
  s.bexp.get();
  s.result.get();
  if (s.status) {
    for (auto& [id, valet] : s.status->get().valets) valet.get();
  }
  if (s.dungeon) s.dungeon->get().identification.get();
}

// Every section written again from its content.
void mark_all_changed() {
  auto& s = ostrel::data::game_sections();
  for (auto* flag : {&s.ivalue.bytes_valid, &s.fvalue.bytes_valid, &s.svalue.bytes_valid, &s.pc.bytes_valid,
                     &s.exist.bytes_valid, &s.dvalet.bytes_valid, &s.avalet.bytes_valid, &s.cvalet.bytes_valid,
                     &s.vyriki.bytes_valid, &s.ryriki.bytes_valid, &s.rdrp.bytes_valid, &s.items.bytes_valid,
                     &s.strage.bytes_valid, &s.delivery.bytes_valid, &s.notimport.bytes_valid, &s.build.bytes_valid,
                     &s.shortcut.bytes_valid, &s.kill.bytes_valid, &s.bexp.bytes_valid, &s.result.bytes_valid})
    *flag = 0;
  if (s.status) {
    s.status->bytes_valid = 0;
    for (auto& [id, valet] : s.status->content.valets) valet.bytes_valid = 0;
  }
  if (s.dungeon) {
    s.dungeon->bytes_valid = 0;
    s.dungeon->content.identification.bytes_valid = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string& root = fuzz::TempRoot();
  (void)root;
  static const bool filled = (ostrel::data::fill_standalone_hooks(), true);
  (void)filled;
  if (!ostrel::data::load_sections(data, size)) return 0;
  decode_everything();
  mark_all_changed();
  std::vector<std::uint8_t> first;
  ostrel::data::save_sections(first);
  if (!ostrel::data::load_sections(first.data(), first.size())) __builtin_trap();
  std::vector<std::uint8_t> second;
  ostrel::data::save_sections(second);
  if (second != first) __builtin_trap();
  return 0;
}
