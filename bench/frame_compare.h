// What the benchmarks that draw on the device share: starting it, timing a
// frame, the median of the times, and reading the device's picture.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/format.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"

namespace bench {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Fn>
double TimeMs(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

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

// A 2D texture's first level as BGRA texels; false for what cannot be read
// (other kinds, compressed or depth formats, targets that do not lock).
inline bool ReadTexels(IDirect3DBaseTexture9* base, int& width, int& height, std::vector<DWORD>& texels) {
  if (!base || base->GetType() != D3DRTYPE_TEXTURE) return false;
  auto* texture = static_cast<IDirect3DTexture9*>(base);
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  const host::gpu::format_info_t info = host::gpu::format_info(desc.Format);
  if (info.bits == 0 || info.bytes_per_pixel == 0 || info.depth) return false;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return false;
  width = static_cast<int>(desc.Width);
  height = static_cast<int>(desc.Height);
  texels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
    for (int x = 0; x < width; ++x)
      texels[static_cast<std::size_t>(y) * width + x] = host::gpu::decode_color(desc.Format, row + x * info.bytes_per_pixel);
  }
  texture->UnlockRect(0);
  return true;
}

// A vertex or index buffer's bytes (and its description); empty when it
// cannot be read.
template <typename Buffer, typename Desc>
std::vector<BYTE> ReadBuffer(Buffer* buffer, Desc& desc) {
  std::vector<BYTE> bytes;
  void* data = nullptr;
  if (FAILED(buffer->GetDesc(&desc)) || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return bytes;
  bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + desc.Size);
  buffer->Unlock();
  return bytes;
}

// Where a replay finds a vertex's position (three floats), colour (BGRA)
// and first texture coordinates (two floats) in a vertex of stream 0; not ok
// for layouts without such a position (blended ones). `screen`: the
// position is already in pixels (with its 1/w after it).
struct VertexLayout {
  bool ok = false, screen = false;
  int position = 0, colour = -1, uv = -1;
};

inline VertexLayout LayoutOf(DWORD fvf, IDirect3DVertexDeclaration9* declaration) {
  VertexLayout l;
  if (fvf) {
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return l;
    l.screen = position == D3DFVF_XYZRHW;
    int at = l.screen ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) at += 12;
    if (fvf & D3DFVF_PSIZE) at += 4;
    if (fvf & D3DFVF_DIFFUSE) {
      l.colour = at;
      at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) at += 4;
    if (((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 0 && ((fvf >> 16) & 3) == 0) l.uv = at;
    l.ok = true;
    return l;
  }
  if (!declaration) return l;
  UINT count = 0;
  declaration->GetDeclaration(nullptr, &count);
  std::vector<D3DVERTEXELEMENT9> elements(count);
  if (count == 0 || FAILED(declaration->GetDeclaration(elements.data(), &count))) return l;
  for (const D3DVERTEXELEMENT9& e : elements) {
    if (e.Stream == 0xFF) break;
    if (e.Stream != 0 || e.UsageIndex != 0) continue;
    if ((e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_POSITIONT) &&
        (e.Type == D3DDECLTYPE_FLOAT3 || e.Type == D3DDECLTYPE_FLOAT4)) {
      l.position = e.Offset;
      l.screen = e.Usage == D3DDECLUSAGE_POSITIONT;
      l.ok = true;
    }
    if (e.Usage == D3DDECLUSAGE_COLOR && e.Type == D3DDECLTYPE_D3DCOLOR) l.colour = e.Offset;
    if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.Type == D3DDECLTYPE_FLOAT2) l.uv = e.Offset;
  }
  return l;
}

inline D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// The states of a recorded draw that change a replay's pixels, copied onto
// the replay's draw (the recorder's and the raw loop's draws).
template <typename Recorded, typename Replayed>
void CopyPixelStates(const Recorded& d, Replayed& r) {
  r.depth_test = d.zEnable != 0;
  r.depth_write = d.zWrite != 0;
  r.blend = d.blend != 0;
  r.src_blend = d.srcBlend;
  r.dst_blend = d.dstBlend;
  r.cull = d.cull;
  r.alpha_test = d.alphaTest != 0;
  r.alpha_ref = d.alphaRef;
}

// The transform that takes pre-transformed positions (pixels of a target
// of the size, pixel centres on whole numbers) to the clip space of a
// world x view x projection transform.
inline D3DMATRIX ScreenToClip(int width, int height) {
  D3DMATRIX m{};
  m.m[0][0] = 2.0f / static_cast<float>(width);
  m.m[1][1] = -2.0f / static_cast<float>(height);
  m.m[2][2] = 1.0f;
  m.m[3][0] = 1.0f / static_cast<float>(width) - 1.0f;
  m.m[3][1] = 1.0f - 1.0f / static_cast<float>(height);
  m.m[3][3] = 1.0f;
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
