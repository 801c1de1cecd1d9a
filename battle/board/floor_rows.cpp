/*
 * Picks the floor row that item or trap placement reads, by moving the current floor's serial by
 * an offset from the difficulty record, and keeps the answer in a cache inside the world. The item
 * and trap functions differ in the offset bytes and the cache they pass on. A cached answer is
 * returned without looking at the current floor again, so clear_floor_record_caches has to run
 * when the floor changes.
 */
#include "battle/board/floor_rows.h"

#include <cstdint>
#include <limits>

#include "battle/btSystem.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle {

namespace {

// The skipped bytes of an offset string for the special dungeons.
std::size_t offset_skip(std::int32_t dungeon_id) {
  switch (static_cast<std::uint32_t>(dungeon_id)) {
    case 0x25100008u: return 1;
    case 0x25100009u: return 2;
    case 0x2510000Au: return 3;
    default: return 0;
  }
}

}  // namespace

const info::floorinf_t* offset_floor_record(system_t& world, const std::int8_t* offsets,
                                            system_t::floor_cache_t& cache) {
  if (cache.valid) return cache.row;
  const info::floorinf_t* cur = world.current_floor.row;
  const info::floorinf_t* result = cur;
  if (cur && offsets) {
    const std::int32_t c = offsets[offset_skip(cur->serial)];
    if (c != 0) {
      const std::int64_t s = world.current_floor.serial;
      const std::int64_t thousand = s / 1000;
      // The search runs from the full offset back towards zero. With serial 1005 and offset 3 it
      // tries 1008, 1007 and 1006 and takes the first row within the same thousand; if there is
      // none, the current row stays.
      const std::int32_t step = c > 0 ? -1 : 1;
      auto& table = fld_t<info::floorinf_t>::instance();
      for (std::int32_t n = c; n != 0; n += step) {
        const std::int64_t key = s + n;
        if (key < std::numeric_limits<std::int32_t>::min() || key > std::numeric_limits<std::int32_t>::max()) continue;
        const info::floorinf_t* row = table.find(static_cast<std::int32_t>(key));
        if (row && static_cast<std::int64_t>(static_cast<std::uint32_t>(row->id)) / 1000 == thousand) {
          result = row;
          break;
        }
      }
    }
  }
  // A null row is cached too, so valid, not row, tells whether the search has run.
  cache.row = result;
  cache.valid = true;
  return result;
}

const info::floorinf_t* item_floor_record(system_t& world) {
  const auto* offsets = world.difficulty ? reinterpret_cast<const std::int8_t*>(world.difficulty) + 80 : nullptr;
  return offset_floor_record(world, offsets, world.item_floor);
}

const info::floorinf_t* trap_floor_record(system_t& world) {
  const auto* offsets = world.difficulty ? reinterpret_cast<const std::int8_t*>(world.difficulty) + 76 : nullptr;
  return offset_floor_record(world, offsets, world.trap_floor);
}

void clear_floor_record_caches(system_t& world) {
  for (system_t::floor_cache_t* cache : {&world.item_floor, &world.trap_floor, &world.youkon_floor,
                                          &world.youriki_floor}) {
    *cache = system_t::floor_cache_t{};
  }
}

}  // namespace ostrel::battle
