// 200 stand-in actors on the battle screen, each in a run and a fade,
// stepped frame by frame on the null device: the time of one frame's step
// of the core (the motions, the faders, the figures and the drivers).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "interface/battle_screen.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

using Clock = std::chrono::steady_clock;

int g_actors = 200;
int g_frames = 240;

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_frames = 5;
  test_support::temp_roots_t roots;
  if (!test_support::write_stand_in_figures()) {
    std::fprintf(stderr, "actor_motions: cannot write the figure tables\n");
    return 1;
  }
  test_support::presentation_rig_t rig;
  ostrel::Interface::battle_screen_t& screen = rig.screen();
  screen.set_trace({});
  std::vector<std::shared_ptr<int>> owners;
  for (int i = 1; i <= g_actors; ++i) {
    auto init = std::make_shared<ostrel::Interface::unit_actor_init_t>();
    init->serial = static_cast<std::uint32_t>(i);
    init->actor_id = test_support::stand_in_id;
    init->x = i % 20;
    init->y = i / 20;
    if (!screen.make_actor(init)) {
      std::fprintf(stderr, "actor_motions: actor %d not made\n", i);
      return 1;
    }
    const auto serial = static_cast<std::uint32_t>(i);
    // A run of 10 cells at 0.5 s a cell outlasts the frames measured.
    screen.actor_container()->push(screen.run(serial, {init->x + 10, init->y}, 0.5));
    owners.push_back(std::make_shared<int>(0));
    screen.container()->push(screen.hide(serial, owners.back(), false, false, i % 2 == 0 ? 0 : -1));
  }
  rig.step(0.0);
  const auto start = Clock::now();
  for (int frame = 0; frame < g_frames; ++frame) {
    // Half way the fades turn round: their owners go and the figures show again.
    if (frame == g_frames / 2) owners.clear();
    rig.step(1.0 / 60.0);
  }
  const double ms = bench::MsSince(start) / g_frames;
  std::printf("actors=%d frames=%d\n", g_actors, g_frames);
  std::printf("ms_per_step=%.4f\n", ms);
  return 0;
}
