// The old C runtime's rand(): 15-bit results from a linear congruential
// generator that starts at seed 1. The Linux rand() gives other (and 65,536
// times larger) numbers, so code written against the old one draws here.
#pragma once

#include <cstdint>

namespace ostrel {

struct crt_random_t {
  std::uint32_t state = 1;

  void seed(std::uint32_t value) { state = value; }
  // A value in [0, 32767].
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

// The program's one rand() sequence.
crt_random_t& crt_random();

}  // namespace ostrel
