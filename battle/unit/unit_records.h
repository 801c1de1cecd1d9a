// The records of units and floor objects in the battle save: the acting
// unit's map, and the readers that rebuild units and floor objects from the
// maps of a saved battle. A saved battle is outside input: the readers check
// every value they use and refuse an element they cannot rebuild safely.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

class odlNode;

namespace ostrel::battle::unit {

class unit_t;
class lower_t;
struct hug_t;

// What the readers need of the restoring world.
struct record_context_t {
  system_t* world = nullptr;
  std::int32_t& serial_counter;
};

struct unit_args_t;

// A saved integer: only the integer encodings count; a missing value or one
// of another kind (a text, a float, a list) gives the fallback.
std::int32_t saved_int_or(const odlNode* node, std::int32_t fallback);
std::uint32_t saved_uint_or(const odlNode* node, std::uint32_t fallback);

// The construction arguments of a saved unit: a new serial, the row, the
// cell from "x" and "z", the facing, the engine, the type word, the memories,
// the general value and the bare hold relation. False (and one log line)
// when a value lies outside what a unit can hold.
bool unit_args_saved(unit_args_t& out, system_t* world, std::int32_t& serial_counter, const info::unitinf_t* row,
                     const odlNode& element, std::uint32_t type);

// The unit of a saved "units" element, made with a new serial; null (and one
// log line) when the element is no map, has no data row, lies outside the
// floor, is a kind of unit that cannot be rebuilt, or holds a damaged enemy
// block. Missing or mistyped keys take their defaults.
std::shared_ptr<unit_t> read_acting_unit(const record_context_t& context, const info::unitinf_t* row,
                                         const odlNode& element);

// The floor object of a saved "lowers" element, by the row's kind: items (6
// to 11), traps (3 to 5) or plain objects; null (and one log line) when the
// element is no map, has no row or lies outside the floor.
std::shared_ptr<lower_t> read_floor_object(const record_context_t& context, const info::unitinf_t* row,
                                           const odlNode& element);

// The bare relation of a "hug2" value (no unit references), or null when the
// value is no list or names an impossible direction or cell.
std::shared_ptr<hug_t> read_saved_hug(const odlNode& value);

}  // namespace ostrel::battle::unit
