// Cost of the billboard batcher: 10,000 billboards of one texture on one
// layer, each with a position and an alpha track, updated and built into
// vertices every frame.
//
// On the null device it prints the draw calls, heap allocations (goal:
// none after warm-up; the run fails above it) and milliseconds a frame. On the GL device (off-screen on a headless machine)
// the whole frame (clear, update, the layer's draw, finished) runs against
// the raw GL path for the same quads: one such frame recorded at the GL level
// (host::gpu::x::raw_frame_t) and drawn again by a hand-written loop. The
// two alternate round by round (bench/paired_timing.h), each timed on the
// wall clock, as the driver draws on threads of its own; the ratio is the
// median of the rounds' ratios. Before timing, the replay is checked to draw
// the same quads: two triangles a billboard, and the recorded frame's
// picture alike. Prints the figures, the goal and, last, ratio=<device frame
// / raw GL frame>.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/smart_ptr.h"
#include "bench/allocation_count.h"
#include "bench/frame_compare.h"
#include "bench/null_view.h"
#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/vertex_mgr.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

// Fewer of each in a short run.
int g_billboards = 10000;
int g_warm_up_frames = 10;
int g_frames = 200;
int g_rounds = 41;
constexpr double kStep = 1.0 / 60.0;
constexpr int kWidth = 1280, kHeight = 720;
constexpr DWORD kBackground = 0xFF102030;
// The batcher's own work (every billboard's tracks updated, its four
// vertices built, the draws sent through the device) at most a quarter of
// the GL work of drawing its quads: the earlier goal of 2 ms a frame against
// the 8-9 ms the raw path takes for these quads.
constexpr double kGoal = 1.25;

void Frame() {
  UpdateEffects(kStep);
  DrawEffectLayer(5, 1);
}

// The billboards, in a 100-wide grid on the ground, drifting and fading.
bool MakeBillboards(com_ptr<D3DTexture>& texture) {
  if (FAILED(D3DTexture::CreateNew(&texture, 64, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))) return false;
  // A picture of its own, so the pictures compared have something to differ in.
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->Texture2D()->LockRect(0, &locked, nullptr, 0))) {
    for (int y = 0; y < 64; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch);
      for (int x = 0; x < 64; ++x)
        row[x] = 0xFF000000u | static_cast<DWORD>(x * 4) << 16 | static_cast<DWORD>(y * 4) << 8 | 0x80u;
    }
    texture->Texture2D()->UnlockRect(0);
  }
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
  return true;
}

void TearDown(com_ptr<D3DTexture>& texture) {
  DestroyAllEffects();
  texture.reset();  // before the device goes
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
}

// The batcher alone on the null device: its draw calls, allocations and time.
int RunNull() {
  if (!bench::StartNullView(D3DXVECTOR3(0, 5, -20))) return 1;
  com_ptr<D3DTexture> texture;
  if (!MakeBillboards(texture)) return 1;
  for (int i = 0; i < g_warm_up_frames; ++i) Frame();

  const long allocations_before = bench::Allocations();
  const std::uint64_t calls_before = CVertexMgr::DrawCallCount();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < g_frames; ++i) Frame();
  const double ms = bench::MsSince(start) / g_frames;
  const double calls = static_cast<double>(CVertexMgr::DrawCallCount() - calls_before) / g_frames;
  const long allocations = bench::Allocations() - allocations_before;
  TearDown(texture);

  std::printf("billboards=%d frames=%d\n", g_billboards, g_frames);
  std::printf("draw_calls_per_frame=%.1f\n", calls);
  std::printf("heap_allocations_per_frame=%.1f\n", static_cast<double>(allocations) / g_frames);
  const bool within = bench::AllocationsWithin("heap_allocations_after_warm_up", allocations, 0);
  std::printf("null device: ms_per_frame=%.3f\n", ms);
  return within ? 0 : 1;
}

// The same billboards on the GL device against the raw GL path for their quads.
int RunGl() {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!bench::StartDevice("gl", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the GL device cannot start here\nratio=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  D3DVIEWPORT9 vp{0, 0, kWidth, kHeight, 0.0f, 1.0f};
  g_D3DApplication->SetViewport(&vp);
  const D3DXVECTOR3 eye(0, 5, -20), at(0, 0, 0), up(0, 1, 0);
  g_D3DApplication->SetCamera(&eye, &at, &up);
  g_D3DApplication->SetPerspective(0.8f, 16.0f / 9.0f, 1.0f, 200.0f);
  com_ptr<D3DTexture> texture;
  if (!MakeBillboards(texture)) {
    std::printf("the billboards' texture cannot be made\nratio=nan\n");
    return 1;
  }
  auto device_frame = [&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    Frame();
    device->EndScene();
    host::gpu::x::gl_finish();
  };
  for (int i = 0; i < g_warm_up_frames; ++i) device_frame();

  // One frame recorded at the GL level; the replay must draw what it drew.
  host::gpu::x::raw_frame_t raw;
  raw.begin_record();
  device_frame();
  const char* why = "";
  const bool ready = raw.end_record(&why);
  const std::vector<DWORD> device_picture = bench::ReadBackBuffer(device);
  std::vector<DWORD> raw_picture;
  int width = 0, height = 0;
  if (ready) {
    raw.draw_frame();  // warms the driver's own caches, as the device's first frames did
    raw.draw_frame();
    raw.read_last_target(raw_picture, width, height);
  }
  const bench::PictureMatch match = bench::ComparePictures(device_picture, raw_picture, 1);
  const host::gpu::x::raw_frame_counts_t counts = raw.counts();
  const long long triangles = 2LL * g_billboards;
  std::printf("GL device, %d x %d: raw GL replay of a recorded frame, %d draws (%lld triangles), %d clears, %d "
              "fills, %d copies\n",
              kWidth, kHeight, counts.draws, counts.triangles, counts.clears, counts.fills, counts.blits);
  std::size_t covered = 0;  // pixels the billboards drew on
  for (DWORD p : device_picture) covered += (p & 0xFFFFFF) != (kBackground & 0xFFFFFF) ? 1 : 0;
  std::printf("pictures alike: %zu of %zu pixels exactly, %zu within 1 a channel; %zu drawn on\n", match.exact,
              match.pixels, match.near, covered);
  // The same quads: every billboard's two triangles, and the same picture.
  const char* differs = !ready                                    ? why
                        : counts.triangles != triangles           ? "the replay draws other triangles than the billboards'"
                        : covered == 0                            ? "the billboards drew nothing"
                        : match.pixels == 0 || match.near != match.pixels ? "the replay's picture is not the device's"
                                                                          : nullptr;
  if (differs) {
    TearDown(texture);
    std::printf("the raw GL path does not stand for the frame: %s\nratio=nan\n", differs);
    return 1;
  }

  const bench::paired_t paired = bench::Alternate(
      g_rounds, [&](int) { return bench::TimeMs(device_frame) / 1e3; },
      [&](int) { return bench::TimeMs([&] { raw.draw_frame(); }) / 1e3; });
  TearDown(texture);

  std::printf("device frame %.3f ms, raw GL frame %.3f ms (medians of %d rounds, alternating)\n",
              bench::Median(paired.subject) * 1e3, bench::Median(paired.baseline) * 1e3, g_rounds);
  bench::PrintRatio(paired, kGoal);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) {
    g_billboards = 100;
    g_warm_up_frames = 1;
    g_frames = 1;
    g_rounds = 3;
  }
  if (const int failed = RunNull()) return failed;
  return RunGl();
}
