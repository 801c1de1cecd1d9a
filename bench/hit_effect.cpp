// One hit-mark command over 16 stand-in actors, built and run 10,000 times
// on the null device: the build places the marks (the figure sizes come from
// the actors), the run creates the effects silently with their first update.
// Prints the medians and, last, run_us=<median>.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/log_print.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "core/core.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "effect/effect.h"
#include "effect/numbers/effect_init.h"
#include "interface/battle_screen.h"
#include "interface/effect_tables.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace I = ostrel::Interface;

constexpr int actors = 16;
// Ties the table row written below to the command built in the loop, which asks for its marks by
// this id.
constexpr std::int32_t row_id = 7;

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::ShortRun(argc, argv) ? 10 : 10'000;
  test_support::temp_roots_t roots;
  I::singlyinf_t row{};
  row.id = row_id;
  row.effect = 690;
  row.height = 0.0f;
  row.scale = 1.0f;
  row.height_ratio = 0.5f;
  row.scale_ratio = 0.4f;
  row.sound = I::singlyinf_t::silent;
  if (!test_support::write_stand_in_figures() || !test_support::write_btSingly({row})) {
    std::fprintf(stderr, "hit_effect: cannot write the figure tables\n");
    return 1;
  }
  InitEffectSystem();
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  // The core is handed the addresses of two locals, so both are declared before it and outlive it.
  auto core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
  I::battle_screen_t::setup_t setup;
  setup.core = core.get();
  setup.holder = &holder;
  // A cell is 5 world units wide and height passes through unscaled: cell (2, 3) at height 0
  // becomes (10, 0, 15).
  setup.point_to_world = [](float x, float y, float h) { return D3DXVECTOR3(x * 5.0f, h, y * 5.0f); };
  // The upper ends of a rectangle are exclusive, hence the -1: the single cell {1, 1, 2, 2} gives
  // (1 + 2 - 1) * 2.5 = 5 on both axes, the same point as point_to_world(1, 1).
  setup.rect_to_world = [](const I::rect_t& r, float h) {
    return D3DXVECTOR3((r.x0 + r.x1 - 1) * 2.5f, h, (r.y0 + r.y1 - 1) * 2.5f);
  };
  auto screen = I::make_battle_screen(setup);
  std::vector<I::hit_target_t> targets;
  for (int i = 1; i <= actors; ++i) {
    auto init = std::make_shared<I::unit_actor_init_t>();
    init->serial = static_cast<std::uint32_t>(i);
    init->actor_id = test_support::stand_in_id;
    // Serials 1 to 16 fall on distinct cells, four to a row: 1 stands at (1, 0), 4 at (0, 1) and
    // 16 at (0, 4).
    init->x = i % 4;
    init->y = i / 4;
    if (!screen->make_actor(init)) {
      std::fprintf(stderr, "hit_effect: actor %d not made\n", i);
      return 1;
    }
    targets.push_back({static_cast<std::uint32_t>(i), {i % 4, i / 4, i % 4 + 1, i / 4 + 1}});
  }
  // Holds the screen by reference, so it may be called only until the reset below.
  auto size = [&screen](I::extent_t& e, std::uint32_t unit) { return screen->actor_size(e, unit); };

  // The effects' missing pictures would be logged on every run.
  const int saved_log = log_enabled;
  log_enabled = 0;
  std::vector<double> build_us, run_us;
  build_us.reserve(static_cast<std::size_t>(runs));
  run_us.reserve(static_cast<std::size_t>(runs));
  ostrel::inputter::state_t state;
  state.process_enabled = true;
  state.on_top = true;
  for (int i = 0; i < runs; ++i) {
    Clock::time_point start = Clock::now();
    I::handle_t command = screen->hit_effect(row_id, {0, 0, 1, 1}, targets, size);
    // MsSince returns milliseconds; the factor turns them into microseconds.
    build_us.push_back(1e3 * bench::MsSince(start));
    // Restarted after the push_back, so storing the build time is not counted in the run.
    start = Clock::now();
    screen->actor_container()->push(command);
    core->advance_nodes().advance_all(state);
    run_us.push_back(1e3 * bench::MsSince(start));
    // Outside both timed spans; without it the effects of earlier runs would pile up and weigh on
    // later ones.
    DestroyAllEffects();
  }
  log_enabled = saved_log;
  // The screen goes first because its setup was given a bare pointer to the core.
  screen.reset();
  core.reset();
  std::printf("actors=%d runs=%d\n", actors, runs);
  std::printf("build_us=%.2f\n", bench::Median(build_us));
  std::printf("run_us=%.2f\n", bench::Median(run_us));
  return 0;
}
