// One scene core stepping and drawing 10,000 advancing and 10,000 drawing
// nodes per frame (no device work); half of them remove themselves over time.
// The figure is a ratio against a plain loop making the same virtual calls
// on the same nodes (those that ended left out), timed in turns in the same
// run: ratio=<core frame time / plain loop time>, last.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "core/process.h"

namespace {

// Fewer of each in a short run.
int g_nodes = 10000;
int g_frames = 400;

std::uint64_t g_sink = 0;

struct mover_t : ostrel::advancer::node_t, ostrel::suicider::node_t {
  mover_t(int priority, int lifetime) : ostrel::advancer::node_t(priority), lifetime(lifetime) {}
  void advance(ostrel::inputter::state_t& state) override {
    g_sink += static_cast<std::uint64_t>(state.dt * 1e6);
    if (lifetime > 0 && --lifetime == 0) suicide();
  }
  int lifetime;
  bool ended() const { return lifetime == 0 && mortal; }
  bool mortal = lifetime > 0;
};

struct painter_t : ostrel::draw::node_t, ostrel::suicider::node_t {
  painter_t(int priority, int lifetime) : ostrel::draw::node_t(priority, 0.5f), lifetime(lifetime) {}
  void draw(ostrel::draw::state_t& state) override {
    g_sink += static_cast<std::uint64_t>(state.opacity);
    if (lifetime > 0 && --lifetime == 0) suicide();
  }
  int lifetime;
  bool ended() const { return lifetime == 0 && mortal; }
  bool mortal = lifetime > 0;
};

struct run_result_t {
  double ns;
  std::uint64_t node_frames;
  std::size_t advancing_left;
  std::size_t drawing_left;
};

// The baseline: the same nodes from the same seed, kept in two plain
// arrays in priority order and called through their bases each frame; a
// node that ended is dropped after the frame, as the core drops it.
run_result_t plain_loop_once() {
  std::vector<std::shared_ptr<mover_t>> movers;
  std::vector<std::shared_ptr<painter_t>> painters;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < g_nodes; ++i) {
    const int lifetime = (i % 2) ? 1 + static_cast<int>(next() % g_frames) : 0;
    movers.push_back(std::make_shared<mover_t>(static_cast<int>(next() % 64), lifetime));
    painters.push_back(std::make_shared<painter_t>(static_cast<int>(next() % 64), lifetime));
  }
  std::stable_sort(movers.begin(), movers.end(), [](const auto& a, const auto& b) { return a->priority < b->priority; });
  std::stable_sort(painters.begin(), painters.end(),
                   [](const auto& a, const auto& b) { return a->priority < b->priority; });
  ostrel::inputter::state_t input;
  input.dt = 1.0 / 60;
  ostrel::draw::state_t draw;
  run_result_t result{0, 0, 0, 0};
  auto frame_calls = [&] {
    for (const auto& m : movers) static_cast<ostrel::advancer::node_t&>(*m).advance(input);
    for (const auto& p : painters) static_cast<ostrel::draw::node_t&>(*p).prepare(draw);
    for (const auto& p : painters) static_cast<ostrel::draw::node_t&>(*p).draw(draw);
    std::erase_if(movers, [](const auto& m) { return m->ended(); });
    std::erase_if(painters, [](const auto& p) { return p->ended(); });
  };
  const double start = bench::ThreadSeconds();
  for (int frame = 0; frame < g_frames; ++frame) {
    result.node_frames += movers.size() + painters.size();
    frame_calls();
  }
  result.ns = (bench::ThreadSeconds() - start) * 1e9;
  result.advancing_left = movers.size();
  result.drawing_left = painters.size();
  return result;
}

run_result_t run_once(CProcess* body) {
  auto core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < g_nodes; ++i) {
    // Every second node ends itself somewhere within the run.
    const int lifetime = (i % 2) ? 1 + static_cast<int>(next() % g_frames) : 0;
    core->add_advancer(std::make_shared<mover_t>(static_cast<int>(next() % 64), lifetime));
    core->add_drawer(std::make_shared<painter_t>(static_cast<int>(next() % 64), lifetime));
  }
  core->update(body, false, 1.0 / 60);  // sorts once
  core->draw(body);

  run_result_t result{0, 0, 0, 0};
  const double start = bench::ThreadSeconds();
  for (int frame = 0; frame < g_frames; ++frame) {
    result.node_frames += core->advance_nodes().size() + core->draw_nodes().size();
    core->update(body, false, 1.0 / 60);
    core->draw(body);
  }
  result.ns = (bench::ThreadSeconds() - start) * 1e9;
  result.advancing_left = core->advance_nodes().size();
  result.drawing_left = core->draw_nodes().size();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run) {
    g_nodes = 100;
    g_frames = 4;
  }
  auto* body = new CProcess("Camp");
  // Core and plain loop in turns; the figures are the core's best run and
  // the median of the rounds' ratios.
  run_result_t best{0, 0, 0, 0}, plain{0, 0, 0, 0};
  double best_per_node = 0;
  int run = 0;
  const bench::paired_t paired = bench::Alternate(
      short_run ? 1 : 7,
      [&](int) {
        const run_result_t r = run_once(body);
        const double per_node = r.ns / static_cast<double>(r.node_frames);
        std::printf("run %d: %.2f ns per node per frame\n", run++, per_node);
        if (best_per_node == 0 || per_node < best_per_node) {
          best = r;
          best_per_node = per_node;
        }
        return r.ns * 1e-9;
      },
      [&](int) {
        plain = plain_loop_once();
        return plain.ns * 1e-9;
      });
  std::printf("frames per run: %d\n", g_frames);
  std::printf("nodes at start: %d advancing, %d drawing; at end: %zu advancing, %zu drawing\n", g_nodes, g_nodes,
              best.advancing_left, best.drawing_left);
  std::printf("ns per frame (best run): %.0f\n", best.ns / g_frames);
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(g_sink % 1000));
  // The plain loop made the same calls on the same nodes; the core holds
  // draw nodes of its own besides (as an empty core shows).
  auto empty = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
  empty->update(body, false, 1.0 / 60);
  const std::size_t own_advancing = empty->advance_nodes().size(), own_drawing = empty->draw_nodes().size();
  empty.reset();
  if (plain.node_frames + (own_advancing + own_drawing) * g_frames != best.node_frames ||
      plain.advancing_left + own_advancing != best.advancing_left ||
      plain.drawing_left + own_drawing != best.drawing_left) {
    std::fprintf(stderr, "frame_core: the plain loop made %llu calls, the core %llu\n",
                 static_cast<unsigned long long>(plain.node_frames), static_cast<unsigned long long>(best.node_frames));
    return 1;
  }
  std::printf("plain loop of the same calls: %.2f ns per node per frame\n",
              bench::Median(paired.baseline) * 1e9 / static_cast<double>(plain.node_frames));
  std::printf("ns_per_node=%.2f\n", best_per_node);
  delete body;
  // The goal: the core's bookkeeping (its ordered lists, the nodes that end
  // themselves) costs at most one and a half plain calls a node.
  bench::PrintRatio(paired, 2.5);
  return 0;
}
