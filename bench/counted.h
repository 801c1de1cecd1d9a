// Counted figures: what a simulated machine counts inside a benchmark's timed
// stretches, instructions and last-level cache misses, which come out the
// same on every run of one binary however busy the host is, where the timed
// ratios swing with it. scripts/bench-counts.sh runs a benchmark under
// callgrind with its cache simulation, collecting nothing until the
// benchmark says so: the benchmark collects each side's timed stretches,
// ends each side's part of a round with a dump named after the side
// ("subject" or "baseline"), and prints its units of work and its goals on
// the counts; the script adds the dumps up by side and prints the ratios.
// Run natively, every request here is a handful of instructions that do
// nothing.
#pragma once

#include <valgrind/callgrind.h>

#include <cstdio>
#include <initializer_list>

namespace bench {

// Whether the benchmark runs on the simulated machine.
inline bool Counting() { return RUNNING_ON_VALGRIND != 0; }

// Starts the simulation where the script leaves it off at first (so that
// what comes before the measured part, such as the effects' ranking, runs at
// the simulator's plain speed); the caches fill from here on.
inline void StartSimulation() { CALLGRIND_START_INSTRUMENTATION; }

// Collects what the simulated machine does while it lives: one timed stretch
// (nothing when `on` is false: a stretch that is not timed either).
class collected_t {
 public:
  explicit collected_t(bool on = true) : on_(on) {
    if (on_) CALLGRIND_TOGGLE_COLLECT;
  }
  ~collected_t() {
    if (on_) CALLGRIND_TOGGLE_COLLECT;
  }
  collected_t(const collected_t&) = delete;
  collected_t& operator=(const collected_t&) = delete;

 private:
  bool on_;
};

// Ends a side's part of a round: what was collected since the last end goes
// to a dump of the side's name ("subject" or "baseline").
inline void EndSide(const char* side) { CALLGRIND_DUMP_STATS_AT(side); }

// The units of work each side did in its collected stretches (billboards and
// frames, look-ups, turns, starts), for the counts per unit and for ratios
// of sides that did different amounts: "counted_units=<subject> <baseline>
// <unit>".
inline void PrintCountedUnits(double subject, double baseline, const char* unit) {
  std::printf("counted_units=%.0f %.0f %s\n", subject, baseline, unit);
}

// A goal on a counted ratio: instr_ratio and ll_miss_ratio (the subject's
// per unit over the baseline's), or a figure the benchmark prints itself
// from the system's own counts (fault_ratio=). A goal the code does not meet
// yet names the ceiling it is held under meanwhile, a little above what it
// reaches now in the full and the short form, so that a change that makes
// it worse still fails the guard; 0 where the goal is met.
struct counted_goal_t {
  const char* key;
  double most;
  double ceiling = 0;
};

// "counted_goals=<key>:<most>[:<ceiling>] ...", which the script checks the
// figures against.
inline void PrintCountedGoals(std::initializer_list<counted_goal_t> goals) {
  std::printf("counted_goals=");
  const char* space = "";
  for (const counted_goal_t& g : goals) {
    std::printf("%s%s:%.2f", space, g.key, g.most);
    if (g.ceiling > 0) std::printf(":%.2f", g.ceiling);
    space = " ";
  }
  std::printf("\n");
}

}  // namespace bench
