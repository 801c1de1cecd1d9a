// Fresh 128-bit ids: values that differ from run to run and from call to call,
// for record ids and for seeding the program's xorshift generators.
#pragma once

#include <cstdint>
#include <functional>

namespace ostrel {

struct uid128_t {
  // Draws four fresh words from the program-wide id generator.
  uid128_t();
  // A known id (stored ids, tests).
  uid128_t(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3) : words{w0, w1, w2, w3} {}

  std::uint32_t words[4];
};
static_assert(sizeof(uid128_t) == 16, "an id is copied as 16 bytes");

// The first word of a fresh 128-bit id.
struct uid32_t {
  uid32_t() : value(uid128_t().words[0]) {}
  std::uint32_t value;
};

// Where fresh ids come from. Empty (the default) means the program-wide
// Mersenne Twister seeded from the operating system; tests install a source
// that fills the four words, so seeds and ids repeat. Returns the previous one.
using uid_source_t = std::function<void(std::uint32_t (&words)[4])>;
uid_source_t set_uid_source(uid_source_t source);

}  // namespace ostrel
