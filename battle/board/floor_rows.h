// The floor rows that the placements of a floor read: the current floor
// moved by an offset of the difficulty, cached in the world until the next
// floor is loaded.
#pragma once

#include <cstdint>

#include "battle/btSystem.h"
#include "data/data_fwd.h"

namespace ostrel::battle {

// The floor row that supplies a floor's settings, moved from the current
// floor by the signed offset of the dungeon in a four-byte offset string
// (byte 0 normal dungeons, 1 to 3 the three special ones), staying within
// the current serial's thousand. Cached until the next floor is loaded.
const info::floorinf_t* offset_floor_record(system_t& world, const std::int8_t* offsets,
                                            system_t::floor_cache_t& cache);
// The difficulty's item offsets (byte 80) and trap and stop offsets (byte 76).
const info::floorinf_t* item_floor_record(system_t& world);
const info::floorinf_t* trap_floor_record(system_t& world);
void clear_floor_record_caches(system_t& world);

}  // namespace ostrel::battle
