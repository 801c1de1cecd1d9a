// Game ids: 32-bit numbers whose top byte is the kind and whose low 24 bits
// number the thing within its kind.
#pragma once

#include <cstdint>

namespace gameid {

// Typed ids of units and of races.
enum UNIT_ID : std::int32_t {};
enum RACE_ID : std::int32_t {};

enum kind_t : std::uint32_t {
  kind_unit = 0x00,
  kind_trap = 0x01,
  kind_item_first = 0x02,
  kind_item_last = 0x08,
  kind_skill = 0x10,
  kind_skill2 = 0x12,
  kind_item_class = 0x21,
  kind_passive = 0x24,
  kind_floor_serial = 0x25,
  kind_drop_ref_26 = 0x26,
  kind_drop_ref_29 = 0x29,
  kind_drop_ref_2A = 0x2A,
};

constexpr std::uint32_t kind_of(std::int32_t id) { return static_cast<std::uint32_t>(id) >> 24; }
constexpr bool is_unit(std::int32_t id) { return kind_of(id) == kind_unit; }
constexpr bool is_trap(std::int32_t id) { return kind_of(id) == kind_trap; }
constexpr bool is_item(std::int32_t id) { return id >= 0x02000000 && id <= 0x08FFFFFF; }
constexpr bool is_skill(std::int32_t id) { return kind_of(id) == kind_skill || kind_of(id) == kind_skill2; }
// The drop-table references, whose names are stored under the low 24 bits.
constexpr bool is_drop_reference(std::int32_t id) {
  return kind_of(id) == kind_drop_ref_26 || kind_of(id) == kind_drop_ref_29 || kind_of(id) == kind_drop_ref_2A;
}

}  // namespace gameid
