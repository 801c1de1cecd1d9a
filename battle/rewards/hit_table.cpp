#include "battle/rewards/hit_table.h"

#include <cstdint>
#include <memory>

#include "battle/btSystem.h"
#include "data/game_sections.h"

namespace ostrel::battle {

namespace {

struct shared_hit_table_t {
  std::unique_ptr<info::deviltry_table_t> table;
  std::uint32_t count = 0;
  // The world and the data version the table was last checked for: a new
  // world always checks once.
  const system_t* world = nullptr;
  std::int32_t version = 0;
};

shared_hit_table_t& shared_hit_table() {
  static shared_hit_table_t shared;
  return shared;
}

// Stored valets whose exclusion mark is clear.
std::uint32_t counted_valets() {
  std::uint32_t n = 0;
  for (const auto& [id, record] : data::unit_entry_map())
    if (record.flag == 0) ++n;
  return n;
}

}  // namespace

const info::deviltry_table_t& hit_table(system_t& world) {
  shared_hit_table_t& shared = shared_hit_table();
  if (shared.world != &world || shared.version != data_version || !shared.table) {
    const std::uint32_t n = counted_valets();
    if (!shared.table || shared.count != n) {
      shared.table = info::deviltry_table(n);
      shared.count = n;
    }
    shared.world = &world;
    shared.version = data_version;
  }
  return *shared.table;
}

void free_hit_table() { shared_hit_table() = shared_hit_table_t{}; }

}  // namespace ostrel::battle
