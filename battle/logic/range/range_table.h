// The range table: the cell patterns of every reach and effect area, per
// range id and unit size, read once from the document "btRange". A pattern is
// a list of offsets from the top-left cell of the acting unit's square area;
// it may differ by facing, and mode 1 keeps only the offsets on the eight
// straight rays.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

using offset_list_t = std::vector<stratum::point_t>;

// Marks a cached union that came out empty.
inline constexpr stratum::point_t nothing_offset{-32768, -32768};

// Entry flags.
namespace range_flag {
inline constexpr std::uint32_t needs_target = 0x2;
inline constexpr std::uint32_t connected = 0x100;
inline constexpr std::uint32_t standable = 0x200;
inline constexpr std::uint32_t own_room = 0x400;
inline constexpr std::uint32_t line_of_flight = 0x800;
inline constexpr std::uint32_t grows_with_modifiers = 0x1000;
inline constexpr std::uint32_t farthest_cell = 0x2000;
inline constexpr std::uint32_t last_cell = 0x4000;
inline constexpr std::uint32_t adjacent_walls = 0x8000;
inline constexpr std::uint32_t shifts_with_valets = 0x10000;
inline constexpr std::uint32_t mirrored = 0x20000;
}  // namespace range_flag

struct rangeinf_t {
  struct offsets_t {
    // The eight facings' lists, north first, clockwise; null when the
    // pattern does not depend on the facing. Only north and north-east are
    // loaded; the others are derived on first use.
    std::unique_ptr<std::array<offset_list_t, 8>> directions;
    // Per mode: the loaded list of a pattern without facings, or the cached
    // union of all facings.
    offset_list_t by_mode[2];

    std::shared_ptr<offsets_t> clone() const;
  };

  std::int32_t id = 0;
  // The edge of the square unit area the pattern is made for.
  std::int32_t volume = 1;
  std::uint32_t flags = 0;
  std::shared_ptr<offsets_t> offsets;
  // The straight-rays copy, made on first use of mode 1.
  mutable std::shared_ptr<offsets_t> straight;
};

// What a unit looks a range up by: the id, the passive rows that widen it
// with their counts, and whether the effect area must use every offset.
struct range_key_t {
  std::int32_t id = 0;
  std::map<const info::passiveinf_t*, std::int32_t> modifiers;
  std::uint8_t force_plain = 0;
};

using range_table_t = std::map<std::pair<std::int32_t, std::int32_t>, rangeinf_t>;

// The table, read on the first call; a missing or damaged document leaves it
// empty.
const range_table_t& load_range_table();

// The entry for the key and a unit of the size (the largest volume up to the
// size), shifted by the active valets and grown by the key's modifiers where
// the entry asks for it; null when there is none.
const rangeinf_t* range_offsets_by_size(const range_key_t& key, std::int32_t size);

// Appends the entry's offsets for mode 0 or 1 and the direction.
void directed_offsets(offset_list_t& out, const rangeinf_t* entry, std::int32_t mode, std::int32_t direction);
// The same as a new list sorted by (y, x), without duplicates.
offset_list_t sorted_direction_offsets(const rangeinf_t* entry, std::int32_t mode, std::int32_t direction);
// The union over the eight directions, sorted, without duplicates.
offset_list_t all_direction_offsets(const rangeinf_t* entry, std::int32_t mode);
// That union as cached (made on first use), in no set order, or null when it
// is empty: for a caller that looks at every offset without needing them
// sorted.
const offset_list_t* all_direction_cache(const rangeinf_t* entry, std::int32_t mode);
// The smallest and largest x and y of that union (inclusive, in x0 y0 x1 y1);
// false when it is empty.
bool all_direction_bounds(const rangeinf_t* entry, std::int32_t mode, stratum::rect_t& bounds);
// sorted_direction_offsets of the entry of a bare key of the id at size 1.
offset_list_t offsets_by_id(std::int32_t id, std::int32_t mode, std::int32_t direction);

// A copy without the unit's own square when bit 0 of the option is set.
std::shared_ptr<rangeinf_t::offsets_t> without_own_cells(const rangeinf_t::offsets_t& offsets, std::int32_t option,
                                                        std::int32_t volume);

// Forgets the table so the next look-up reads the document again (tests
// write their own documents; the test main does this after every test).
void forget_range_table();

// Sorts cells by (y, x) and removes duplicates.
void sort_cells(offset_list_t& cells);

}  // namespace ostrel::battle::logic
