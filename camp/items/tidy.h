// The item tidy: reorders one item list of the game data in place by one of
// the 26 tidy keys (113 to 138). Every order is stable, so keys chosen one
// after the other compose. The list's stacks are filled up first whatever
// the key; a key outside 113 to 138 does only that.
#pragma once

#include <cstdint>

#include "data/unit_params.h"

namespace ostrel::data {
struct item_list_t;
}

namespace ostrel::camp {

// The keys the menus name.
inline constexpr std::int32_t kTidyShuffle = 113;
inline constexpr std::int32_t kTidyDefault = 114;
inline constexpr std::int32_t kTidyFirstKey = 113;
inline constexpr std::int32_t kTidyLastKey = 138;

// `player` is the player unit's record: its four stat values weigh the
// items' strengths.
void tidy(data::item_list_t& list, std::int32_t key, std::int32_t player_id, const data::param_block_t& player);

}  // namespace ostrel::camp
