// Plays presentation commands on a fresh rig's stage against a timing record
// whose seven points are all distinct (1.1, 1.3, 1.7, 1.9, 2.3, 2.9 and
// 3.1 s), so the start time of each trace line names the point it was
// placed at.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/act/order.h"
#include "battle/act/timeline.h"
#include "tests/support/presentation_rig.h"

namespace stage_play {

namespace act = ostrel::battle::act;
using lines_t = std::vector<std::string>;

inline act::timing_t distinct_timing() {
  act::timing_t timing;
  double* points[] = {&timing.point1, &timing.point2, &timing.point3, &timing.point4,
                      &timing.point5, &timing.point6, &timing.point7};
  for (int i = 0; i < 7; ++i) *points[i] = test_support::presentation_rig_t::timing_points[i];
  return timing;
}

// Places the commands on the stage, runs the rig until it is idle and
// answers the trace without the timeline's own waits (they start at 0).
inline lines_t play(const std::function<void(ostrel::Interface::interface_t&, act::stage_t&)>& place) {
  test_support::presentation_rig_t rig;
  {
    act::stage_t stage(&rig.screen(), nullptr, nullptr);
    place(rig.screen(), stage);
  }
  EXPECT_TRUE(rig.run_until_idle(1.0 / 100.0));
  lines_t out;
  for (const std::string& line : rig.trace) {
    if (line.rfind("0 wait(", 0) != 0) out.push_back(line);
  }
  return out;
}

// Runs the sub-order.
inline lines_t fire(act::suborder_t& suborder, const act::timing_t& timing = distinct_timing()) {
  return play([&](ostrel::Interface::interface_t& facade, act::stage_t& stage) { suborder.run(facade, stage, timing); });
}

}  // namespace stage_play
