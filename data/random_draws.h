// The game data's draws on the 32-bit generator, the four-word seed sequence
// from which whole sets of seeds are derived, fresh ids, and the stored form
// of an optional shared generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/xorshift.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

// A chance test on the 32-bit generator (the rule of Xorshift::chance).
bool chance_below(Xorshift::xorshift_t<32>& g, double p);
bool chance_below_31(double p, Xorshift::xorshift_t<32>& g);

// Four words; no word of the sequence is ever 0 once stepped.
struct seed4_t {
  std::uint32_t w0, w1, w2, w3;
  // One step; returns the new w0.
  std::uint32_t next();
};

// Copies a fresh 128-bit id into 16 bytes at dest; returns dest.
void* fresh_uid(void* dest);

// A position in the elements of a stored array.
struct odl_array_cursor_t {
  const odlNode::Array* array = nullptr;
  std::size_t index = 0;

  bool at_end() const { return !array || index >= array->size(); }
  const odlNode& current() const { return (*array)[index]; }
};

using shared_generator_t = std::shared_ptr<Xorshift::xorshift_t<64>>;

// Reads an optional generator: false at the end of the array (the generator
// unchanged); null drops the owner's generator; a number becomes its state
// (a new generator is made when the owner has none, and kept only when the
// read succeeds). Every read but the one at the end advances the cursor.
bool read_shared_generator(odl_array_cursor_t& cursor, shared_generator_t& generator);
// The stored form: null without a generator, else its state as an unsigned
// 64-bit number.
void write_shared_generator(odlWriter& writer, const shared_generator_t& generator);

}  // namespace ostrel::data
