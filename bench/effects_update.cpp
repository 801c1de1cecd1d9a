// Cost of a battle frame's steady effects: 12 aura holders (a 20-particle
// smoke aura each per frame) and 6 walkers' dust at 60 Hz, about 14,000 live
// billboards, spawned, updated and built into batches on the null device.
// Prints the live billboards, the wall-clock median, the 99th percentile
// frame time and, last, median_ms=<value>; both of those are the thread's CPU
// time, so other programs sharing the machine do not count.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/effect_bench.h"
#include "bench/null_view.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/kit/aura_particles.h"
#include "effect/skills/white_smoke.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_application.h"

namespace {

int g_warm_up_frames = 90;
int g_frames = 600;
constexpr double kStep = 1.0 / 60.0;
constexpr int kAuraHolders = 12;
constexpr int kWalkers = 6;

int LiveBillboards() {
  int count = 0;
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer))
      for (const CBillboard* b : mgr->m_billboards.slots) count += b ? 1 : 0;
  return count;
}

void Frame(int frame) {
  for (int i = 0; i < kAuraHolders; ++i) {
    const D3DXVECTOR3 at(static_cast<float>(i % 4) * 4.0f - 6.0f, 0, static_cast<float>(i / 4) * 4.0f - 4.0f);
    if (i % 2) SpawnAuraSmoke(at, 1.0f, 0.4f);
    else SpawnAuraSmokeBlue(at, 1.0f, 0.4f);
  }
  for (int i = 0; i < kWalkers; ++i) {
    const float x = static_cast<float>(i) * 2.0f - 5.0f + static_cast<float>(frame % 120) * 0.05f;
    SpawnWhiteSmoke(D3DXVECTOR3(x, 0, 6.0f), 1.0f);
  }
  UpdateEffects(kStep);
  for (int layer = 0; layer < kEffectLayerCount; ++layer) DrawEffectLayer(layer, 0xFFFFFFFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) {
    g_warm_up_frames = 2;
    g_frames = 3;
  }
  test_support::temp_roots_t roots;
  if (!bench::WriteWhiteEffectPictures(roots, {"ball_02", "smoke"})) {
    std::fprintf(stderr, "cannot write the pictures\n");
    return 1;
  }
  if (!bench::StartNullView(D3DXVECTOR3(0, 8, -20))) return 1;
  UpdateEffectCamera();
  EffectFrameTime = kStep;

  for (int i = 0; i < g_warm_up_frames; ++i) Frame(i);
  std::vector<double> ms(static_cast<std::size_t>(g_frames)), wall(ms.size());
  long live = 0;
  for (int i = 0; i < g_frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::ThreadMs();
    Frame(g_warm_up_frames + i);
    ms[static_cast<std::size_t>(i)] = bench::ThreadMs() - cpu_start;
    wall[static_cast<std::size_t>(i)] = bench::MsSince(start);
    live += LiveBillboards();
  }
  std::sort(ms.begin(), ms.end());
  std::sort(wall.begin(), wall.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];

  DestroyAllEffects();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  std::printf("aura_holders=%d walkers=%d frames=%d\n", kAuraHolders, kWalkers, g_frames);
  std::printf("live_billboards=%ld\n", live / g_frames);
  std::printf("wall_median_ms=%.3f\n", wall[wall.size() / 2]);
  std::printf("p99_ms=%.3f\n", p99);
  std::printf("median_ms=%.3f\n", median);
  return 0;
}
