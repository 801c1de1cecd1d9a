// Cost of the billboard batcher: 10,000 billboards of one texture on one
// layer, each with a position and an alpha track, updated and built into
// vertices every frame on the null device. Prints the draw calls and heap
// allocations per frame after warm-up and, last, ms_per_frame=<value>.
#include <chrono>
#include <cstdio>

#include "base/smart_ptr.h"
#include "bench/allocation_count.h"
#include "bench/null_view.h"
#include "bench/short_run.h"
#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

// Fewer of each in a short run.
int g_billboards = 10000;
int g_warm_up_frames = 10;
int g_frames = 200;
constexpr double kStep = 1.0 / 60.0;

void Frame() {
  UpdateEffects(kStep);
  DrawEffectLayer(5, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) {
    g_billboards = 100;
    g_warm_up_frames = 1;
    g_frames = 1;
  }
  if (!bench::StartNullView(D3DXVECTOR3(0, 5, -20))) return 1;

  com_ptr<D3DTexture> texture;
  if (FAILED(D3DTexture::CreateNew(&texture, 64, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))) return 1;
  const float rect[4] = {0, 0, 1, 1};
  for (int i = 0; i < g_billboards; ++i) {
    const float x = static_cast<float>(i % 100) * 0.2f - 10.0f;
    const float z = static_cast<float>(i / 100) * 0.2f - 10.0f;
    auto* b = new CBillboard(1e9, BillboardDesc(0.3f, D3DXVECTOR3(x, 0, z), 0.1f, 0.1f, 0xC0FFFFFF, rect), 5);
    b->m_tracks[kTrackPosition].interpolator = VelocityVec3;
    b->m_tracks[kTrackPosition].user.curve = EaseLinear;
    b->m_tracks[kTrackPosition].a[1] = 0.01f;
    b->m_tracks[kTrackAlpha].interpolator = LerpFloat;
    b->m_tracks[kTrackAlpha].user.curve = EaseLinear;
    texture->AddRef();  // the billboard's own reference
    AddBillboard(b)->SetTexture(texture);
  }
  for (int i = 0; i < g_warm_up_frames; ++i) Frame();

  const long allocations_before = bench::Allocations();
  const std::uint64_t calls_before = CVertexMgr::DrawCallCount();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < g_frames; ++i) Frame();
  const auto end = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(end - start).count() / g_frames;
  const double calls = static_cast<double>(CVertexMgr::DrawCallCount() - calls_before) / g_frames;
  const double allocations = static_cast<double>(bench::Allocations() - allocations_before) / g_frames;

  DestroyAllEffects();
  texture.reset();  // before the device goes
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  std::printf("billboards=%d frames=%d\n", g_billboards, g_frames);
  std::printf("draw_calls_per_frame=%.1f\n", calls);
  std::printf("heap_allocations_per_frame=%.1f\n", allocations);
  std::printf("ms_per_frame=%.3f\n", ms);
  return 0;
}
