// What a defeated enemy or a laid-out reward may give besides items: a
// kotodama offer, a youkon drop and its amount, a youriki drop, and the
// family count that makes the last member of a family count as a boss.
#pragma once

#include <cstdint>
#include <set>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"
#include "data/dungeon_record.h"

namespace ostrel::battle {

class system_t;

// The dungeon record's engines of these rolls (stream words); each roll marks
// the record changed before it draws, so the next save keeps the state.
inline constexpr int kKotodamaStream = data::stream_word::kotodama;
inline constexpr int kYoukonStream = data::stream_word::youkon;
inline constexpr int kYourikiStream = data::stream_word::youriki;

// The grade-1 kotodama id of the base (rounded down to tens) when the scripts
// have not opened it yet, it has a name, and the switch of the side lets it
// drop (ordinary enemies also pass btConfig 43's chance); else 0.
std::uint32_t offer_kotodama(system_t& world, std::int32_t base, bool boss);

// 0 none, 1 ordinary, 2 boss.
std::int32_t roll_youkon(system_t& world, bool boss, bool second);
std::int32_t youkon_amount(system_t& world, std::int32_t roll);

// 0 none, 1 ordinary, 2 boss-class (a boss, or the last of its family).
std::int32_t roll_youriki(system_t& world, std::uint32_t id, const unit::unit_t& unit, bool second);

// True once per family, when its last hostile member falls; units outside
// family counting and units of no family are always last.
bool last_of_family(system_t& world, std::set<std::int32_t>& families, const unit::unit_t& unit);

// The youkon and youriki floor rows of the world (the difficulty's offsets at
// bytes 84 and 88 from the current floor), or null.
const info::floorinf_t* youkon_floor_row(system_t& world);
const info::floorinf_t* youriki_floor_row(system_t& world);

}  // namespace ostrel::battle
