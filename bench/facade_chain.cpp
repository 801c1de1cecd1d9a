// The battle screen running presentation chains to idle: 100 chains side by
// side, each 100 waits of a step and a half with 10 moment commands behind
// every wait (10,000 waits and 100,000 moment commands; a wait started in a
// step counts that step, so each ends in the step after), then idle frames,
// during which nothing may be allocated.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/allocation_count.h"
#include "bench/short_run.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "interface/battle_screen.h"

namespace {

int g_chains = 100;
int g_waits_per_chain = 100;
constexpr int kMomentsPerWait = 10;
constexpr double kStep = 1.0 / 60.0;

std::uint64_t g_sink = 0;

ostrel::inputter::state_t running_step() {
  ostrel::inputter::state_t state;
  state.dt = kStep;
  state.process_enabled = true;
  state.on_top = true;
  return state;
}

struct run_result_t {
  double build_ms = 0;
  double chain_ms = 0;
  int frames = 0;
  long idle_allocations = 0;
  bool idle = false;
};

run_result_t run_once() {
  run_result_t result;
  auto core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
  ostrel::Interface::battle_screen_t::setup_t setup;
  setup.core = core.get();
  auto screen = ostrel::Interface::make_battle_screen(setup);
  screen->set_trace(nullptr);

  const auto built = std::chrono::steady_clock::now();
  for (int c = 0; c < g_chains; ++c) {
    ostrel::Interface::handle_t h;
    for (int w = 0; w < g_waits_per_chain; ++w) {
      h = screen->push_after(h, screen->wait(1.5 * kStep));
      for (int m = 0; m < kMomentsPerWait; ++m) h = h->push(screen->callback([] { ++g_sink; }));
    }
  }
  const auto started = std::chrono::steady_clock::now();
  ostrel::inputter::state_t state = running_step();
  auto& advancers = core->advance_nodes();
  while (!screen->container()->is_idle() && result.frames < 100000) {
    advancers.advance_all(state);
    ++result.frames;
  }
  const auto finished = std::chrono::steady_clock::now();
  result.idle = screen->container()->is_idle();
  result.build_ms = std::chrono::duration<double, std::milli>(started - built).count();
  result.chain_ms = std::chrono::duration<double, std::milli>(finished - started).count();

  // Idle frames: one to settle, then counted.
  advancers.advance_all(state);
  const long before = bench::Allocations();
  for (int i = 0; i < 600; ++i) advancers.advance_all(state);
  result.idle_allocations = bench::Allocations() - before;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // A short run is a handful of chains, once; otherwise the machine is
  // shared, so the best of five runs is the figure.
  const bool short_run = bench::ShortRun(argc, argv);
  g_chains = short_run ? 4 : g_chains;
  g_waits_per_chain = short_run ? 5 : g_waits_per_chain;
  run_result_t last;
  double best = 0;
  for (int r = 0; r < (short_run ? 1 : 5); ++r) {
    last = run_once();
    best = r == 0 ? last.chain_ms : std::min(best, last.chain_ms);
  }
  const long waits = static_cast<long>(g_chains) * g_waits_per_chain;
  std::printf("chains=%d waits=%ld moments=%ld frames=%d idle=%s\n", g_chains, waits, waits * kMomentsPerWait,
              last.frames, last.idle ? "yes" : "no");
  std::printf("build_ms=%.2f idle_frame_allocations=%ld sink=%llu\n", last.build_ms, last.idle_allocations,
              static_cast<unsigned long long>(g_sink));
  const bool ok = last.idle && last.idle_allocations == 0;
  if (!ok) std::printf("FAILED: %s\n", !last.idle ? "the chains did not run to idle" : "idle frames allocate");
  std::printf("chain_ms=%.2f\n", best);
  return ok ? 0 : 1;
}
