// One scene core stepping and drawing 10,000 advancing and 10,000 drawing
// nodes per frame (no device work); half of them remove themselves over time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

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
};

struct painter_t : ostrel::draw::node_t, ostrel::suicider::node_t {
  painter_t(int priority, int lifetime) : ostrel::draw::node_t(priority, 0.5f), lifetime(lifetime) {}
  void draw(ostrel::draw::state_t& state) override {
    g_sink += static_cast<std::uint64_t>(state.opacity);
    if (lifetime > 0 && --lifetime == 0) suicide();
  }
  int lifetime;
};

struct run_result_t {
  double ns;
  std::uint64_t node_frames;
  std::size_t advancing_left;
  std::size_t drawing_left;
};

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
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < g_frames; ++frame) {
    result.node_frames += core->advance_nodes().size() + core->draw_nodes().size();
    core->update(body, false, 1.0 / 60);
    core->draw(body);
  }
  const auto stop = std::chrono::steady_clock::now();
  result.ns = std::chrono::duration<double, std::nano>(stop - start).count();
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
  // The machine is shared: the best of a few runs is the figure.
  run_result_t best{0, 0, 0, 0};
  double best_per_node = 0;
  for (int run = 0; run < (short_run ? 1 : 7); ++run) {
    const run_result_t r = run_once(body);
    const double per_node = r.ns / static_cast<double>(r.node_frames);
    std::printf("run %d: %.2f ns per node per frame\n", run, per_node);
    if (run == 0 || per_node < best_per_node) {
      best = r;
      best_per_node = per_node;
    }
  }
  std::printf("frames per run: %d\n", g_frames);
  std::printf("nodes at start: %d advancing, %d drawing; at end: %zu advancing, %zu drawing\n", g_nodes, g_nodes,
              best.advancing_left, best.drawing_left);
  std::printf("ns per frame (best run): %.0f\n", best.ns / g_frames);
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(g_sink % 1000));
  std::printf("ns_per_node=%.2f\n", best_per_node);
  delete body;
  return 0;
}
