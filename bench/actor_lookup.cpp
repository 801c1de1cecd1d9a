// Actor look-ups by unit id on the battle screen's registry with 200
// registered actors: two units in turn (answered by the two recent slots)
// and units drawn at random among the 200 (mostly the map).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "core/core.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "data/xorshift.h"
#include "interface/battle_screen.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

using Clock = std::chrono::steady_clock;

// The actors get the serials 1 to this number, and both loops ask within that range.
int g_actors = 200;
int g_lookups = 10'000'000;

}  // namespace

// Fills one screen with actors, then times two loops with the same number of look-ups, so the two
// averages compare directly. Failed set-up returns 1 before anything is timed.
int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_lookups = 1000;
  test_support::temp_roots_t roots;
  if (!test_support::write_stand_in_figures()) {
    std::fprintf(stderr, "actor_lookup: cannot write the figure tables\n");
    return 1;
  }
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  // The core is given the addresses of holder and queue, which are declared first and so outlive
  // it.
  auto core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
  ostrel::Interface::battle_screen_t::setup_t setup;
  setup.core = core.get();
  setup.holder = &holder;
  setup.point_to_world = [](float x, float y, float) { return D3DXVECTOR3(x * 5.0f, 0.0f, y * 5.0f); };
  auto screen = ostrel::Interface::make_battle_screen(setup);
  for (int i = 1; i <= g_actors; ++i) {
    auto init = std::make_shared<ostrel::Interface::unit_actor_init_t>();
    init->serial = static_cast<std::uint32_t>(i);
    init->actor_id = test_support::stand_in_id;
    if (!screen->make_actor(init)) {
      std::fprintf(stderr, "actor_lookup: actor %d not made\n", i);
      return 1;
    }
  }
  // Summing the addresses and printing a bit of the sum keeps the optimizer from dropping the
  // look-ups.
  std::uintptr_t sink = 0;
  auto start = Clock::now();
  // i & 1 alternates between 0 and 1, so the serials asked for are 1, 2, 1, 2.
  for (int i = 0; i < g_lookups; ++i) sink += reinterpret_cast<std::uintptr_t>(screen->actor(1 + (i & 1)).get());
  // Milliseconds times 1e6 are nanoseconds: 50 ms over 10,000,000 look-ups gives 5.0 ns each.
  const double alternating =
      1e6 * bench::MsSince(start) / static_cast<double>(g_lookups);

  ostrel::Xorshift::xorshift_t<32> random;
  // A fixed seed gives each run the same sequence of units.
  random.x = 0x2545F491u;
  std::vector<std::uint32_t> units(static_cast<std::size_t>(g_lookups));
  // Drawn before the clock restarts, so the generator's cost stays out of the result. With 200
  // actors a remainder of 0 gives serial 1 and 199 gives 200.
  for (auto& u : units) u = 1 + random() % static_cast<std::uint32_t>(g_actors);
  start = Clock::now();
  for (std::uint32_t u : units) sink += reinterpret_cast<std::uintptr_t>(screen->actor(u).get());
  const double random_ns =
      1e6 * bench::MsSince(start) / static_cast<double>(g_lookups);

  // The screen was set up with a raw pointer to the core, so it goes first.
  screen.reset();
  core.reset();
  std::printf("actors=%d lookups=%d (sink %u)\n", g_actors, g_lookups, static_cast<unsigned>(sink & 1u));
  std::printf("alternating_ns=%.1f\n", alternating);
  std::printf("random_ns=%.1f\n", random_ns);
  return 0;
}
