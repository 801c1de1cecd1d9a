// Cost of a turn the AI fills: a generated 64 x 40 floor with the player,
// three companions and N enemies of four strikes each, all awake, presenting
// on the neutral facade; 200 turns in which the player waits, once with one
// enemy and once with forty (the same seed). Each whole turn is timed in
// thread CPU time. Prints the medians and the 95th percentile and, last,
// ratio=<forty p50 / one p50>. On the simulated machine
// (scripts/bench-counts.sh) the turns are counted, per turn: the forty
// enemies' turns are the subject, the one enemy's the baseline.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/nodes.h"
#include "battle/btSystem.h"
#include "bench/ai_bench_world.h"
#include "bench/counted.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "interface/neutral_facade.h"
#include "tests/battle/support/ai_floor.h"
#include "tests/support/temp_roots.h"

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

struct run_t {
  std::vector<double> turn_ms;
  std::size_t orders = 0;
  bool built = false;
};

// The counted forty-enemy turn at most twenty times the one-enemy turn.
constexpr double kCountedGoal = 20.0;

run_t run(std::int32_t enemies, int turns, const char* side) {
  run_t out;
  ai_floor::party_t party = ai_floor::make_party(5, enemies);
  if (!party.world) return out;
  out.built = true;
  for (int t = 0; t < turns; ++t) {
    const double start = bench::ThreadMs();
    std::size_t orders = 0;
    {
      const bench::collected_t collected;
      orders = ai_floor::wait_turn(party).size();
    }
    out.turn_ms.push_back(bench::ThreadMs() - start);
    out.orders += orders;
  }
  bench::EndSide(side);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = bench::ShortRun(argc, argv) ? 3 : 200;
  bench::StartSimulation();
  const bench::ai_bench_world_t world;
  if (!world.tables) {
    std::printf("the tables could not be written\nratio=nan\n");
    return 1;
  }
  const run_t one = run(1, turns, "baseline");
  const run_t forty = run(40, turns, "subject");
  if (!one.built || !forty.built) {
    std::printf("the floor could not be built\nratio=nan\n");
    return 1;
  }
  const double one_p50 = percentile(one.turn_ms, 0.5);
  const double forty_p50 = percentile(forty.turn_ms, 0.5);
  const double forty_p95 = percentile(forty.turn_ms, 0.95);
  std::printf("turns=%d\norders_one=%zu\norders_forty=%zu\n", turns, one.orders, forty.orders);
  std::printf("one_enemy_turn_ms=%.4f\nforty_turn_ms_p50=%.4f\nforty_turn_ms_p95=%.4f\n", one_p50, forty_p50,
              forty_p95);
  bench::PrintCountedUnits(turns, turns, "turn");
  bench::PrintCountedGoals({{"instr_ratio", kCountedGoal}});
  std::printf("ratio=%.3f\n", one_p50 > 0.0 ? forty_p50 / one_p50 : 0.0);
  return 0;
}
