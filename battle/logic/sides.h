// Which side a unit stands on, read from its type word: the party byte is
// the low byte (bit 0 the player, bit 1 a valet, bits 2 and 3 other
// companions), the hostile byte the next one.
#pragma once

#include <cstdint>

#include "battle/unit/unit.h"

namespace ostrel::battle::logic {

inline std::uint8_t party_byte(const unit::unit_t& u) { return static_cast<std::uint8_t>(u.type & 0xFFu); }
inline std::uint8_t hostile_byte(const unit::unit_t& u) { return static_cast<std::uint8_t>((u.type >> 8) & 0xFFu); }
inline bool is_party(const unit::unit_t& u) { return party_byte(u) != 0; }
inline bool is_hostile(const unit::unit_t& u) { return hostile_byte(u) != 0; }
// A valet (party bit 1).
inline bool has_party_bit_1(const unit::unit_t& u) { return (party_byte(u) & 0x02u) != 0; }
inline bool is_player(const unit::unit_t& u) { return (party_byte(u) & 0x01u) != 0; }
// A member of the player's side other than the player.
inline bool is_companion(const unit::unit_t& u) { return is_party(u) && !is_player(u); }

// Gives a unit made from another (a merge, a split) that unit's hostile bits
// 1 and 2 (a boss; kept from capture and from the summons' level rule).
inline void carry_hostile_bits_1_2(unit::unit_t& made, const unit::unit_t& from) {
  made.type = (made.type & ~0x0600u) | (from.type & 0x0600u);
}

}  // namespace ostrel::battle::logic
