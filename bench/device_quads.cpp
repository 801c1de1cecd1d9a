// Cost of the device for sprite-like drawing: 20,000 textured pre-transformed
// quads per frame through DrawPrimitiveUP, switching texture every 100 quads,
// against a hand-written GL loop drawing the same quads in the same context.
// Prints both frame times and, last, ratio=<device ms / raw GL ms>.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <vector>

#include "base/smart_ptr.h"
#include "bench/frame_compare.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_vertex.h"
#include "bench/short_run.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kQuads = 20000;
constexpr int kQuadsPerCall = 100;
// The frame loops draw kCalls * kQuadsPerCall quads, so the division must leave no remainder; here
// it gives 200 calls.
constexpr int kCalls = kQuads / kQuadsPerCall;
constexpr int kTextureSize = 64;
int g_frames = 40;  // 1 in a short run

// Lays out six vertices a quad, so quad q starts at index 6 * q, which both frame loops rely on.
// The fixed seed gives the same list on every run.
std::vector<TVertex> MakeQuads() {
  std::vector<TVertex> vertices;
  vertices.reserve(kQuads * 6);
  unsigned seed = 12345;
  // A linear congruential step that wraps modulo 2^32. The low bits of such a sequence repeat in
  // short cycles, so the lowest eight are dropped before the remainders are taken.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < kQuads; ++i) {
    // A quarter-pixel offset keeps quad edges off pixel centres, where the two
    // paths' edge rules could legitimately differ.
    const float x = static_cast<float>(next() % (kWidth - 8)) + 0.25f;
    const float y = static_cast<float>(next() % (kHeight - 8)) + 0.25f;
    // Alpha stays at 0xc0, about three quarters, under a random colour. Overlapping quads
    // therefore blend, and the picture depends on the drawing order, which both paths must keep.
    const DWORD color = 0xc0000000u | (next() & 0x00ffffffu);
    const TVertex tl{x, y, 0.5f, 1.0f, color, 0.0f, 0.0f};
    const TVertex tr{x + 8, y, 0.5f, 1.0f, color, 1.0f, 0.0f};
    const TVertex bl{x, y + 8, 0.5f, 1.0f, color, 0.0f, 1.0f};
    const TVertex br{x + 8, y + 8, 0.5f, 1.0f, color, 1.0f, 1.0f};
    // Two triangles, tl-tr-bl and bl-tr-br, both clockwise on screen. Direct3D 9 culls
    // counter-clockwise faces by default and deviceFrame sets no cull mode, so turning one round
    // could lose half the quad.
    for (const TVertex& v : {tl, tr, bl, bl, tr, br}) vertices.push_back(v);
  }
  return vertices;
}

// Squares of 8 texels: (0, 0) sums to 0 and takes b, (8, 0) sums to 1 and takes a, (8, 8) takes b
// again.
std::vector<DWORD> Checker(DWORD a, DWORD b) {
  std::vector<DWORD> texels(kTextureSize * kTextureSize);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) texels[y * kTextureSize + x] = ((x / 8 + y / 8) & 1) ? a : b;
  return texels;
}

IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, const std::vector<DWORD>& texels) {
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr)))
    return nullptr;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
    // Copied row by row, since Pitch counts bytes and may be more than the 64 * 4 = 256 a row
    // needs.
    for (int y = 0; y < kTextureSize; ++y)
      std::copy_n(&texels[y * kTextureSize], kTextureSize,
                  reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch));
    texture->UnlockRect(0);
  }
  return texture;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) g_frames = 1;
  com_ptr<IDirect3D9> d3d = com_ptr<IDirect3D9>::attach(host::gpu::create_direct3d("gl"));
  if (!d3d) {
    std::printf("the GL back end cannot start here\nratio=nan\n");
    return 1;
  }
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = kWidth;
  params.BackBufferHeight = kHeight;
  params.BackBufferFormat = D3DFMT_UNKNOWN;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.Windowed = TRUE;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  com_ptr<IDirect3DDevice9> device;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                               &params, device.put()))) {
    std::printf("device creation failed\nratio=nan\n");
    return 1;
  }

  const std::vector<TVertex> quads = MakeQuads();
  const std::vector<DWORD> texelsA = Checker(0xffffffffu, 0xff808080u);
  const std::vector<DWORD> texelsB = Checker(0xffff8040u, 0x80204080u);
  const com_ptr<IDirect3DTexture9> textures[2] = {com_ptr<IDirect3DTexture9>::attach(MakeTexture(device, texelsA)),
                                                  com_ptr<IDirect3DTexture9>::attach(MakeTexture(device, texelsB))};

  // Destroyed before the device, whose GL context it draws in.
  auto raw = std::make_unique<host::gpu::x::raw_quads_t>();
  const char* why = "";
  // The checks short-circuit: when a texture is missing, init is not called and the message prints
  // an empty reason.
  if (!textures[0] || !textures[1] || !raw->init(kWidth, kHeight, &why)) {
    std::printf("set-up failed: %s\nratio=nan\n", why);
    return 1;
  }
  // Slots 0 and 1 must hold the same texels as textures[0] and textures[1], because both loops
  // choose by call & 1.
  raw->set_texture(0, kTextureSize, kTextureSize, texelsA.data());
  raw->set_texture(1, kTextureSize, kTextureSize, texelsB.data());

  auto deviceFrame = [&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
    device->BeginScene();
    // With depth testing off, drawing order alone decides how the quads, all at z = 0.5, cover
    // each other.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetFVF(TVertex::kFvf);
    for (int call = 0; call < kCalls; ++call) {
      device->SetTexture(0, textures[call & 1]);
      // DrawPrimitiveUP counts triangles where raw->draw is given vertices: 200 here, 600 there,
      // for the same 100 quads. Call 3 starts at vertex 1800, which is quad 300, with texture 1.
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kQuadsPerCall * 2, &quads[call * kQuadsPerCall * 6],
                              sizeof(TVertex));
    }
    device->EndScene();
    // GL queues its work, so without this wait the time could cover little more than submitting
    // the calls.
    host::gpu::x::gl_finish();
  };
  auto rawFrame = [&] {
    raw->begin_frame();
    for (int call = 0; call < kCalls; ++call) raw->draw(call & 1, &quads[call * kQuadsPerCall * 6], kQuadsPerCall * 6);
    raw->end_frame();
  };

  for (int i = 0; i < 3; ++i) {  // warm up: programs, buffers, caches
    deviceFrame();
    rawFrame();
  }
  // Frames alternate, so both paths see the same load on a shared machine.
  std::vector<double> deviceMs, rawMs;
  for (int i = 0; i < g_frames; ++i) {
    deviceMs.push_back(bench::TimeMs(deviceFrame));
    rawMs.push_back(bench::TimeMs(rawFrame));
  }

  // Both paths must have drawn the same picture for the times to compare.
  deviceFrame();
  rawFrame();
  int checked = 0, matching = 0;
  const std::vector<DWORD> picture = bench::ReadBackBuffer(device);
  // Samples a sparse grid of 16 rows by 32 columns, 512 pixels. An empty read-back skips the loop
  // and reports 0 of 0.
  for (int y = 3; !picture.empty() && y < kHeight; y += 45) {
    for (int x = 5; x < kWidth; x += 40) {
      const DWORD d = picture[static_cast<std::size_t>(y) * kWidth + x];
      const DWORD r = raw->read_pixel(x, y);
      bool same = true;
      // Shifts 0, 8 and 16 compare blue, green and red and leave alpha out. A channel may differ
      // by 2, so 0x80 matches 0x82 but not 0x83.
      for (int shift = 0; shift < 24; shift += 8)
        same = same && std::abs(static_cast<int>((d >> shift) & 0xff) - static_cast<int>((r >> shift) & 0xff)) <= 2;
      ++checked;
      matching += same ? 1 : 0;
    }
  }
  std::printf("pixels matching the raw GL picture: %d of %d\n", matching, checked);

  const double deviceMedian = bench::Median(deviceMs);
  const double rawMedian = bench::Median(rawMs);
  std::printf("quads per frame: %d in %d DrawPrimitiveUP calls, texture switched every %d quads\n", kQuads, kCalls,
              kQuadsPerCall);
  std::printf("device: %.3f ms/frame (median of %zu, best %.3f)\n", deviceMedian, deviceMs.size(),
              *std::min_element(deviceMs.begin(), deviceMs.end()));
  std::printf("raw GL: %.3f ms/frame (median of %zu, best %.3f)\n", rawMedian, rawMs.size(),
              *std::min_element(rawMs.begin(), rawMs.end()));

  // Done by hand while the device still lives; on the early returns the declaration order, raw
  // after device, has the same effect.
  raw.reset();
  std::printf("ratio=%.3f\n", deviceMedian / rawMedian);
  return 0;
}
