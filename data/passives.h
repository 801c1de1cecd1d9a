// The invalidation of the player's passives: anything that changes the
// player's unit, items, equipment or conditions calls it, and caches built
// from the passives compare the change count to know when to rebuild.
#pragma once

#include <cstdint>

namespace ostrel::data {

// Counts invalidations; after 0xFFFFFFFF it goes on at 1, so it is never 0
// after the first one.
extern std::uint32_t passive_change_count;

// Counts one more change and resets the status record's passive caches
// (marking the record changed only when they were not reset already).
void invalidate_passives();

}  // namespace ostrel::data
