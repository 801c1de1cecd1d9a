// Cost of generating a floor: 10,000 default-profile floors from consecutive
// seeds, each into a fresh map as the floor build makes it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "battle/stratum/rogue_map.h"

#include "bench/paired_timing.h"
#include "bench/short_run.h"

namespace {

int g_floors = 10000;  // 10 in a short run

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_floors = 10;
  const ostrel::stratum::room_params_t profile;
  std::uint64_t tiles = 0;
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < g_floors; ++i) {
    const std::uint32_t seed[4] = {static_cast<std::uint32_t>(i) + 1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
    ostrel::xorshift128_t engine{seed[0], seed[1], seed[2], seed[3]};
    ROGUE::CRogueMap map;
    try {
      ROGUE::CreateRogueMap(map, profile, seed, engine);
    } catch (const std::domain_error&) {
      ++failures;
    }
    tiles += map.tiles.size();
  }
  const double seconds = bench::MsSince(start) / 1e3;
  std::printf("floors=%d\nfailures=%d\nmean_tiles=%.1f\ntotal_ms=%.1f\n", g_floors, failures,
              static_cast<double>(tiles) / g_floors, seconds * 1e3);
  if (failures != 0) {
    std::fprintf(stderr, "floor_gen: %d floors failed\n", failures);
    return 1;
  }
  std::printf("us_per_floor=%.2f\n", seconds * 1e6 / g_floors);
  return 0;
}
