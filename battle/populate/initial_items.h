// The items lying on a floor when it starts: how many of each drop category
// the floor row allows, which items the drop tables and the two chance lists
// give, and where they lie.
#pragma once

#include <array>
#include <cstdint>

namespace ostrel::Xorshift {
template <int Bits>
struct xorshift_t;
}

namespace ostrel::battle {

class system_t;

// The dungeon's special items ("chance list A"): drawn for the items lying
// on a new floor and for the extra items of a reward.
inline constexpr std::array<std::int32_t, 8> chance_list_a = {0x06300001, 0x06300002, 0x06300003, 0x06300004,
                                                              0x06300005, 0x06300006, 0x06300007, 0x06300008};

// A full call places one of every allowed drop entry and ignores the total.
bool add_initial_items(system_t& world, bool full);

// The item counts by drop category (index 0 the total T, 1 to 13 the
// categories); reduces the categories until their sum is at most T.
using item_counts_t = std::array<std::int32_t, 14>;
void reduce_item_counts(item_counts_t& counts, std::uint32_t floor_word, Xorshift::xorshift_t<64>& trap_random);

}  // namespace ostrel::battle
