// Cost of a display's frame when nothing changed: 200 widgets (boxes, gauges
// and gradations) are set to the values they already hold, as a screen does
// every frame from the game state, and then prepared for drawing. Unchanged
// values must cost a comparison each and allocate nothing. Prints the heap
// allocations of the measured frames (goal: none; the run fails above it)
// and, last, hud_update_ms=<median ms per frame> (goal: under 0.1 ms).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/frame_compare.h"
#include "bench/short_run.h"
#include "core/nodes.h"
#include "ui/widget/gradation_box.h"
#include "ui/widget/solid_box.h"

namespace {

using ostrel::widget::directional_t;
using ostrel::widget::rect_t;

constexpr int kEach = 200 / 4;  // boxes, gauges, vertical gauges, gradations

rect_t Cell(int i) {
  const float x = static_cast<float>(i % 20) * 60.0f, y = static_cast<float>(i / 20) * 40.0f;
  return rect_t{x, y, x + 50.0f, y + 30.0f};
}

struct hud_t {
  std::vector<std::unique_ptr<ostrel::widget::solid_box_t>> boxes;
  std::vector<std::unique_ptr<ostrel::widget::solid_gauge_t>> gauges;
  std::vector<std::unique_ptr<ostrel::widget::gradation_box_t>> gradations;

  hud_t() {
    for (int i = 0; i < kEach; ++i) {
      boxes.push_back(std::make_unique<ostrel::widget::solid_box_t>(Cell(i), 0xFF202020u, 0.8));
      gauges.push_back(
          std::make_unique<ostrel::widget::solid_gauge_t>(Cell(kEach + i), directional_t::right, 0xFF40C040u, 1.0));
      gauges.push_back(
          std::make_unique<ostrel::widget::solid_gauge_t>(Cell(2 * kEach + i), directional_t::top, 0xFF4040C0u, 1.0));
      gradations.push_back(std::make_unique<ostrel::widget::gradation_box_t>(
          Cell(3 * kEach + i), directional_t::bottom, 0xFF000000u, 0x00000000u, 1.0, 8.0f));
    }
  }

  // The game state the screen shows: the same every frame here.
  void Set(ostrel::draw::state_t& state) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const rect_t r = Cell(static_cast<int>(i));
      boxes[i]->set_rect(r.left, r.top, r.right, r.bottom).set_color(0xFF202020u).set_alpha(0.8);
      boxes[i]->prepare(state);
    }
    for (std::size_t i = 0; i < gauges.size(); ++i) {
      gauges[i]->set_range(0.0, 100.0).set_value(static_cast<double>(i % 100)).set_color(0xFF40C040u);
      gauges[i]->prepare(state);
    }
    for (std::size_t i = 0; i < gradations.size(); ++i) {
      const rect_t r = Cell(3 * kEach + static_cast<int>(i));
      gradations[i]->set_rect(r.left, r.top, r.right, r.bottom);
      gradations[i]->prepare(state);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const int warm_up = short_run ? 1 : 100;
  const int frames = short_run ? 1 : 10000;
  hud_t hud;
  ostrel::draw::state_t state;
  for (int i = 0; i < warm_up; ++i) hud.Set(state);
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(frames));
  const long allocations_before = bench::Allocations();
  for (int i = 0; i < frames; ++i) times.push_back(bench::TimeMs([&] { hud.Set(state); }));
  const long allocations = bench::Allocations() - allocations_before;
  std::printf("widgets=%zu frames=%d\n", hud.boxes.size() + hud.gauges.size() + hud.gradations.size(), frames);
  const bool within = bench::AllocationsWithin("heap_allocations_after_warm_up", allocations, 0);
  std::printf("best: %.5f ms/frame\n", *std::min_element(times.begin(), times.end()));
  std::printf("hud_update_ms=%.5f\n", bench::Median(times));
  return within ? 0 : 1;
}
