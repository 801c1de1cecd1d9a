/*
 * Runs a table of texts through strtoul32 and checks both the 32-bit value and the number of
 * characters consumed.
 */
#include "base/c_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(Strtoul32, SaturatesAndNegatesWithin32Bits) {
  struct case_t {
    const char* text;
    int base;
    std::uint32_t value;
    std::size_t consumed;
  };
  // A minus sign negates modulo 2^32, so "-4294967295" gives 1; a magnitude past 32 bits saturates
  // whatever its sign. Saturated digits still count as consumed, and a bare "0x" stops after the
  // zero.
  const case_t cases[] = {
      {"587202561", 10, 0x23000001u, 9},
      {"4294967295", 10, 0xFFFFFFFFu, 10},
      {"4294967296", 10, 0xFFFFFFFFu, 10},
      {"99999999999999999999999", 10, 0xFFFFFFFFu, 23},
      {"-1", 10, 0xFFFFFFFFu, 2},
      {"-4294967295", 10, 1u, 11},
      {"-4294967296", 10, 0xFFFFFFFFu, 11},
      {"0x", 10, 0u, 1},
      {"0x10", 10, 0u, 1},
      {"0x", 16, 0u, 1},
      {"12abc", 10, 12u, 2},
      {"  07", 10, 7u, 4},
      {"abc", 10, 0u, 0},
      {"", 10, 0u, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    char* end = nullptr;
    EXPECT_EQ(ostrel::strtoul32(c.text, &end, c.base), c.value);
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed);
  }
  EXPECT_EQ(ostrel::strtoul32(nullptr, nullptr, 10), 0u);
}

}  // namespace
