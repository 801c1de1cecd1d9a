// A benchmark's figure against a baseline timed in the same run: the two in
// turns, round by round, each in the thread's own processor time, so that
// what other programs on a shared machine take counts for neither. The
// figure is the median of the rounds' ratios: a busy machine slows both
// sides of a round alike, and the ratio holds where an absolute time does not.
// The worst round's ratio is reported beside it: a goal holds in every round,
// not only in the middle one. Also the clocks and the median every
// benchmark times its figures with. On the simulated machine (counted.h) the
// rounds' timed stretches are what it counts, each side apart.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "bench/counted.h"

namespace bench {

// Milliseconds of wall time since `since`.
inline double MsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Milliseconds of wall time the call takes.
template <typename Fn>
double TimeMs(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return MsSince(start);
}

// Milliseconds of processor time this thread has used.
inline double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double ThreadSeconds() { return ThreadMs() / 1e3; }

// The middle value (the upper of the two middle ones); 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct paired_t {
  std::vector<double> subject, baseline;  // seconds a round
  std::vector<double> ratios() const {
    std::vector<double> out;
    for (std::size_t i = 0; i < subject.size() && i < baseline.size(); ++i)
      if (baseline[i] > 0) out.push_back(subject[i] / baseline[i]);
    return out;
  }
  double ratio() const { return Median(ratios()); }
  double worst() const {
    const std::vector<double> all = ratios();
    return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  }
};

// Runs round(r) for r in 0..rounds-1 on each side, subject and baseline in
// turns (the baseline first on odd rounds, so neither always runs warm). A
// side that returns a double times itself (the part of the round that
// counts, in ThreadSeconds), and collects that part itself on the simulated
// machine (collected_t); otherwise its whole round is timed and collected.
template <class Subject, class Baseline>
paired_t Alternate(int rounds, Subject&& subject, Baseline&& baseline) {
  paired_t p;
  for (int r = 0; r < rounds; ++r) {
    auto time = [](auto& fn, int round, const char* side) -> double {
      double seconds = 0;
      if constexpr (std::is_same_v<decltype(fn(round)), double>) {
        seconds = fn(round);
      } else {
        const double start = ThreadSeconds();
        {
          const collected_t collected;
          fn(round);
        }
        seconds = ThreadSeconds() - start;
      }
      EndSide(side);
      return seconds;
    };
    if (r % 2) {
      p.baseline.push_back(time(baseline, r, "baseline"));
      p.subject.push_back(time(subject, r, "subject"));
    } else {
      p.subject.push_back(time(subject, r, "subject"));
      p.baseline.push_back(time(baseline, r, "baseline"));
    }
  }
  return p;
}

// The last lines of a restated benchmark: the rounds, the goal for the
// median (none when 0) and, when one is given, for the worst round,
// worst_ratio= and, last, ratio= (the median).
inline void PrintRatio(const paired_t& p, double goal, double worst_goal = 0) {
  const double ratio = p.ratio(), worst = p.worst();
  std::printf("rounds: %zu, ratio %.3f at the median, %.3f in the worst round\n", p.ratios().size(), ratio, worst);
  if (goal > 0 && worst_goal > 0)
    std::printf("goal: ratio <= %.2f, worst round <= %.2f (%s)\n", goal, worst_goal,
                ratio <= goal && worst <= worst_goal ? "met" : "not met");
  else if (goal > 0)
    std::printf("goal: ratio <= %.2f (%s)\n", goal, ratio <= goal ? "met" : "not met");
  std::printf("worst_ratio=%.3f\n", worst);
  std::printf("ratio=%.3f\n", ratio);
}

}  // namespace bench
