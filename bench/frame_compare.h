// What the benchmarks that draw on the device share: starting it, timing a
// frame, the median of the times, and reading the device's picture.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/smart_ptr.h"
#include "bench/paired_timing.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/format.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"

namespace bench {

// A render target's pixels as ARGB, top row first; empty when unreadable.
inline std::vector<DWORD> ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface) {
  std::vector<DWORD> pixels;
  com_ptr<IDirect3DSurface9> copy;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (surface && SUCCEEDED(surface->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(surface, copy)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    const UINT bpp = host::gpu::format_info(desc.Format).bytes_per_pixel;
    for (UINT y = 0; y < desc.Height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      for (UINT x = 0; x < desc.Width; ++x) pixels.push_back(host::gpu::decode_color(desc.Format, row + x * bpp));
    }
    copy->UnlockRect();
  }
  return pixels;
}

// The back buffer as ARGB, top row first; empty when it cannot be read.
inline std::vector<DWORD> ReadBackBuffer(IDirect3DDevice9* device) {
  com_ptr<IDirect3DSurface9> back;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return {};
  return ReadSurface(device, back);
}

// How far two ARGB pictures of the same size are apart: pixels alike in
// every colour channel, pixels within `near` a channel, and the mean
// difference a channel (0-255). Empty when the sizes differ.
struct PictureMatch {
  std::size_t pixels = 0, exact = 0, near = 0;
  double meanDifference = 0;
};

inline PictureMatch ComparePictures(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int near = 16) {
  PictureMatch m;
  if (a.size() != b.size() || a.empty()) return m;
  double sum = 0;
  for (std::size_t p = 0; p < a.size(); ++p) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
      const int d = std::abs(static_cast<int>((a[p] >> shift) & 0xFF) - static_cast<int>((b[p] >> shift) & 0xFF));
      worst = std::max(worst, d);
      sum += d;
    }
    m.exact += worst == 0 ? 1 : 0;
    m.near += worst <= near ? 1 : 0;
  }
  m.pixels = a.size();
  m.meanDifference = sum / (3.0 * static_cast<double>(a.size()));
  return m;
}

// Makes g_D3DApplication with a device of the back end at the size, without
// waiting for the display, with the depth-stencil format when one is given.
// False when the back end or the device cannot start.
inline bool StartDevice(const char* backend, UINT width, UINT height, D3DFORMAT depth_stencil = D3DFMT_UNKNOWN) {
  IDirect3D9* d3d = host::gpu::create_direct3d(backend);
  if (!d3d) return false;
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = d3d;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  params.BackBufferWidth = width;
  params.BackBufferHeight = height;
  params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if (depth_stencil != D3DFMT_UNKNOWN) {
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = depth_stencil;
  }
  return SUCCEEDED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
}

}  // namespace bench
