// The shared engine written a second time, independently of the program's:
// the state as four words stepped as the engine is described, and the
// rejection rule of a uniform integer draw over 2^32 outcomes. Tests trace
// the program's draws against it.
#pragma once

#include <cstdint>
#include <cstring>

namespace test_support {

struct xorshift128_reference_t {
  std::uint32_t s[4];

  xorshift128_reference_t(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) : s{x, y, z, w} {}
  explicit xorshift128_reference_t(const void* seed16) { std::memcpy(s, seed16, sizeof s); }

  std::uint32_t step() {
    const std::uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
  }
  // A value in [lo, hi]: a full range takes one output as it is, a single
  // value takes none, others reject the incomplete last bucket.
  std::int32_t range(std::int32_t lo, std::int32_t hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    if (span == 0x100000000ull) return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + step());
    if (span == 1) return lo;
    const std::uint64_t limit = (0x100000000ull / span) * span;
    for (;;) {
      const std::uint64_t v = step();
      if (v < limit) return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(v % span));
    }
  }
  // A raw draw of the map generator: [0, 2147483647], one output each.
  std::int32_t raw() { return range(0, 2147483647); }
  template <class engine>
  bool same_state(const engine& e) const {
    return s[0] == e.x && s[1] == e.y && s[2] == e.z && s[3] == e.w;
  }
};

}  // namespace test_support
