// The battle constant table "btConfig": the game's balance constants, read on
// first use and addressed by their position in the document's root array.
// Every reader passes its own default, so a missing id never stops the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/any.h"

namespace ostrel::data {

class config_t {
 public:
  // The program-wide table.
  static config_t& instance();

  // Loads and checks the table on the first call; loaded once per run.
  void ensure_loaded();

  // The entry of an id, or null when the id is not below the entry count.
  const any::CAny* find(std::uint32_t id);
  std::int32_t get_int(std::uint32_t id, std::int32_t fallback);
  float get_float(std::uint32_t id, float fallback);
  double get_double(std::uint32_t id, double fallback);
  // The item level cap (id 10, 99 when missing), 0 or above: levels run from
  // minus the cap to the cap, and a negative cap would negate past the
  // integers.
  std::int32_t item_level_cap();

  // The entries themselves, for readers of whole blocks of ids (loads first).
  const std::vector<any::CAny>& entries();

  // Forgets the table so the next reader loads it again. The game never
  // calls it (readers cache values on the table's "loaded once" promise);
  // test fixtures do.
  void reset() { entries_.reset(); }

  // The value every checker id holds, proving the document's layout matches
  // the ids the program uses ("SOLM" as little-endian bytes).
  static constexpr std::uint32_t checker_marker = 0x4D4C4F53u;
  static constexpr std::uint32_t checker_ids[16] = {77,  91,  96,  106, 116, 134, 144, 150,
                                                    154, 171, 175, 182, 194, 213, 216, 221};

 private:
  void load();
  void check();

  std::unique_ptr<std::vector<any::CAny>> entries_;
};

}  // namespace ostrel::data
