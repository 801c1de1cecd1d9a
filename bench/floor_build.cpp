// Cost of building a floor model: 2,000 default-profile floors from
// consecutive seeds, each generated, given its rooms, exits, corridor table
// and exit graph, then asked for a route between every ordered pair of exits.
// The figure is a ratio against the floor generation the build starts from
// (the same seeds, the map alone), timed in turns in the same run:
// ratio=<build time / generation time>, last.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "battle/stratum/implement.h"

#include "bench/paired_timing.h"
#include "bench/short_run.h"

namespace {

int g_floors = 2000;  // 10 in a short run
constexpr int kRounds = 10;

void seed_of(int i, std::uint32_t (&seed)[4]) {
  seed[0] = static_cast<std::uint32_t>(i) + 1u;
  seed[1] = 0x6A09E667u;
  seed[2] = 0xBB67AE85u;
  seed[3] = 0x3C6EF372u;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_floors = 10;
  const ostrel::stratum::room_params_t profile;
  std::uint64_t routes = 0, waypoints = 0, corridors = 0, built_cells = 0, generated_cells = 0;
  int failures = 0;
  const int per_round = g_floors / kRounds > 0 ? g_floors / kRounds : 1;
  const int floors = per_round * kRounds;
  const auto start = std::chrono::steady_clock::now();
  const bench::paired_t paired = bench::Alternate(
      kRounds,
      [&](int r) {
        for (int i = r * per_round; i < (r + 1) * per_round; ++i) {
          std::uint32_t seed[4];
          seed_of(i, seed);
          ostrel::stratum::holder_t holder;
          const bool built = ostrel::stratum::build(holder, seed, nullptr, nullptr, [&](ROGUE::CRogueMap& map) {
            ROGUE::CreateRogueMap(map, profile, seed, ostrel::xorshift128_t{seed[0], seed[1], seed[2], seed[3]});
          });
          if (!built) {
            ++failures;
            continue;
          }
          const ostrel::stratum::implement_t& floor = *holder.floor;
          built_cells += floor.map().cells.size();
          corridors += floor.corridors().size();
          for (const auto& from : floor.exit_graph()) {
            for (const auto& to : floor.exit_graph()) {
              waypoints += floor.find_route(from.first, to.first, {}).size();
              ++routes;
            }
          }
        }
      },
      [&](int r) {
        for (int i = r * per_round; i < (r + 1) * per_round; ++i) {
          std::uint32_t seed[4];
          seed_of(i, seed);
          ROGUE::CRogueMap map;
          ROGUE::CreateRogueMap(map, profile, seed, ostrel::xorshift128_t{seed[0], seed[1], seed[2], seed[3]});
          generated_cells += map.cells.size();
        }
      });
  const double wall = bench::MsSince(start) / 1e3;
  double seconds = 0, generation = 0;
  for (double s : paired.subject) seconds += s;
  for (double s : paired.baseline) generation += s;
  std::printf("floors=%d\nfailures=%d\nroutes_per_floor=%.1f\nmean_waypoints=%.2f\nmean_corridors=%.1f\ntotal_ms=%.1f\n",
              floors, failures, static_cast<double>(routes) / floors,
              routes ? static_cast<double>(waypoints) / static_cast<double>(routes) : 0.0,
              static_cast<double>(corridors) / floors, seconds * 1e3);
  if (failures != 0) {
    std::fprintf(stderr, "floor_build: %d floors failed\n", failures);
    return 1;
  }
  // The generation made the same maps the builds started from.
  if (built_cells != generated_cells) {
    std::fprintf(stderr, "floor_build: the builds hold %llu cells, the generation made %llu\n",
                 static_cast<unsigned long long>(built_cells), static_cast<unsigned long long>(generated_cells));
    return 1;
  }
  std::printf("generation alone: %.1f ms; both %.1f ms wall\n", generation * 1e3, wall * 1e3);
  std::printf("us_per_floor=%.2f\n", seconds * 1e6 / floors);
  std::printf("us_per_generation=%.2f\n", generation * 1e6 / floors);
  // The goal: a built floor with its routes costs at most seven generations
  // (some 500 us a floor when the generation took some 70).
  bench::PrintRatio(paired, 7.0);
  return 0;
}
