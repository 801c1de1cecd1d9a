// The keyboard keys the program names itself, as the key configuration
// stores keys (DirectInput scan codes): the keys no binding may take but the
// program reads directly, and the default direction keys.
#pragma once

#include <cstdint>

namespace ostrel::data::KEYCFG {

inline constexpr std::int32_t escape_key = 0x01;
inline constexpr std::int32_t f2_key = 0x3C;
inline constexpr std::int32_t apps_key = 0xDD;

// The arrow keys, the default direction keys.
inline constexpr std::int32_t left_key = 0xCB;
inline constexpr std::int32_t up_key = 0xC8;
inline constexpr std::int32_t right_key = 0xCD;
inline constexpr std::int32_t down_key = 0xD0;
// The arrow keys as a direction word (left, up, right, down; low byte first).
inline constexpr std::uint32_t arrow_direction_word = static_cast<std::uint32_t>(left_key) |
                                                      static_cast<std::uint32_t>(up_key) << 8 |
                                                      static_cast<std::uint32_t>(right_key) << 16 |
                                                      static_cast<std::uint32_t>(down_key) << 24;
static_assert(arrow_direction_word == 0xD0CDC8CBu);

}  // namespace ostrel::data::KEYCFG
