/*
 * Settles random decisions, steps a seed sequence, hands out ids and stores an optional generator.
 * The seed step changes all four words before it repairs those that reached zero. Reading and
 * writing a generator mirror each other, with null standing for none.
 */
#include "data/random_draws.h"

#include <bit>
#include <cstring>

#include "base/uid.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"

namespace ostrel::data {

bool chance_below(Xorshift::xorshift_t<32>& g, double p) {
  // Certain and impossible odds are settled without a draw, so such a test leaves the generator
  // where it was.
  if (p >= 1.0) return true;
  if (p <= 0.0) return false;
  const double u = g.canonical();
  return p > u;
}

bool chance_below_31(double p, Xorshift::xorshift_t<32>& g) { return chance_below(g, p); }

std::uint32_t seed4_t::next() {
  const std::uint32_t old_w1 = w1;
  const std::uint32_t old_w2 = w2;
  w0 = std::rotl(w0 - 1, 1);
  w1 = w1 + 1;
  w2 = w2 - 1;
  w3 = std::rotr(w3 + 1, 1);
  // A w0 of 1 steps to rotl(0, 1) = 0 and is rebuilt from the other stepped words; the repairs
  // below then use the new value.
  if (w0 == 0) {
    w0 = w1 ^ w2 ^ w3;
    if (w0 == 0) w0 = 123456789u;
  }
  if (old_w1 == 0xFFFFFFFFu) {
    w1 = w2 ^ w3 ^ w0;
    if (w1 == 0) w1 = 362436069u;
  }
  if (old_w2 == 1u) {
    w2 = w3 ^ w1 ^ w0;
    if (w2 == 0) w2 = 521288629u;
  }
  if (w3 == 0) w3 = (w1 ^ w2) == w0 ? 88675123u : w1 ^ w2 ^ w0;
  return w0;
}

void* fresh_uid(void* dest) {
  const uid128_t id;
  std::memcpy(dest, id.words, sizeof id.words);
  return dest;
}

bool read_shared_generator(odl_array_cursor_t& cursor, shared_generator_t& generator) {
  if (cursor.at_end()) return false;
  const odlValue value(cursor.current());
  ++cursor.index;
  if (value.Type() == 1) {
    generator.reset();
    return true;
  }
  const auto state = value.ToUInt64();
  if (generator) {
    if (!state) return false;
    generator->set_state(*state);
    return true;
  }
  auto fresh = std::make_shared<Xorshift::xorshift_t<64>>();
  if (!state) return false;
  fresh->set_state(*state);
  generator = std::move(fresh);
  return true;
}

// The reverse of the read: what an owner without a generator stores is null.
void write_shared_generator(odlWriter& writer, const shared_generator_t& generator) {
  if (generator) {
    writer.PutUInt64(generator->state());
  } else {
    writer.PutNull();
  }
}

}  // namespace ostrel::data
