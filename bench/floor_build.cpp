// Cost of building a floor model: 2,000 default-profile floors from
// consecutive seeds, each generated, given its rooms, exits, corridor table
// and exit graph, then asked for a route between every ordered pair of exits.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "battle/stratum/implement.h"

#include "bench/short_run.h"

namespace {

int g_floors = 2000;  // 10 in a short run

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_floors = 10;
  const ostrel::stratum::room_params_t profile;
  std::uint64_t routes = 0, waypoints = 0, corridors = 0;
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < g_floors; ++i) {
    const std::uint32_t seed[4] = {static_cast<std::uint32_t>(i) + 1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
    ostrel::stratum::holder_t holder;
    const bool built = ostrel::stratum::build(holder, seed, nullptr, nullptr, [&](ROGUE::CRogueMap& map) {
      ROGUE::CreateRogueMap(map, profile, seed, ostrel::xorshift128_t{seed[0], seed[1], seed[2], seed[3]});
    });
    if (!built) {
      ++failures;
      continue;
    }
    const ostrel::stratum::implement_t& floor = *holder.floor;
    corridors += floor.corridors().size();
    for (const auto& from : floor.exit_graph()) {
      for (const auto& to : floor.exit_graph()) {
        waypoints += floor.find_route(from.first, to.first, {}).size();
        ++routes;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("floors=%d\nfailures=%d\nroutes_per_floor=%.1f\nmean_waypoints=%.2f\nmean_corridors=%.1f\ntotal_ms=%.1f\n",
              g_floors, failures, static_cast<double>(routes) / g_floors,
              routes ? static_cast<double>(waypoints) / static_cast<double>(routes) : 0.0,
              static_cast<double>(corridors) / g_floors, seconds * 1e3);
  if (failures != 0) {
    std::fprintf(stderr, "floor_build: %d floors failed\n", failures);
    return 1;
  }
  std::printf("us_per_floor=%.2f\n", seconds * 1e6 / g_floors);
  return 0;
}
