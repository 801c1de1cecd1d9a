// Small helpers for device tests: a device on the chosen back end, pixel
// read-back of the current render target, and pre-transformed quads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/gpu/gpu.h"
#include "tests/support/gl_direct3d.h"

namespace host::gpu::test {

// The screen-space vertices the host tests draw with (the game's own are in
// platform, above the host).
struct rhw_color_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};
constexpr DWORD rhw_color_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Transformed vertices: with identity matrices, positions are clip space (y up).
struct xyz_color_vertex_t {
  float x, y, z;
  D3DCOLOR diffuse;
};
constexpr DWORD xyz_color_fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct rhw_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD rhw_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct rhw_vertex2_t {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v, u2, v2;
};
constexpr DWORD rhw2_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

struct rhw_specular_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};
constexpr DWORD rhw_specular_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

class device_fixture_t {
 public:
  device_fixture_t(const char* backend, UINT width = 64, UINT height = 64, bool depth = true) {
    d3d = std::string_view(backend) == "gl" ? test_support::create_gl_direct3d() : create_direct3d(backend);
    if (!d3d) return;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    params = pp;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
      device = nullptr;
  }
  ~device_fixture_t() {
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d) d3d->Release();
  }
  device_fixture_t(const device_fixture_t&) = delete;
  device_fixture_t& operator=(const device_fixture_t&) = delete;

  // The whole of a render target as A8R8G8B8 values, top row first.
  std::vector<D3DCOLOR> read(IDirect3DSurface9* target = nullptr) {
    IDirect3DSurface9* rt = target;
    if (!rt) device->GetRenderTarget(0, &rt);
    D3DSURFACE_DESC d;
    rt->GetDesc(&d);
    IDirect3DSurface9* copy = nullptr;
    std::vector<D3DCOLOR> out;
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(rt, copy))) {
      D3DLOCKED_RECT lr;
      copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
      for (UINT y = 0; y < d.Height; ++y)
        for (UINT x = 0; x < d.Width; ++x)
          out.push_back(static_cast<const D3DCOLOR*>(lr.pBits)[y * (lr.Pitch / 4) + x]);
      copy->UnlockRect();
    }
    if (copy) copy->Release();
    if (!target) rt->Release();
    return out;
  }

  D3DCOLOR pixel(int x, int y, IDirect3DSurface9* target = nullptr) {
    D3DSURFACE_DESC d;
    IDirect3DSurface9* rt = target;
    if (!rt) device->GetRenderTarget(0, &rt);
    rt->GetDesc(&d);
    if (!target) rt->Release();
    return read(target)[static_cast<std::size_t>(y) * d.Width + x];
  }

  // A quad over [x0, x1) x [y0, y1) in pixels, drawn as a strip.
  HRESULT quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.0f) {
    rhw_vertex_t v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, color, 0, 0}, {x1 - 0.5f, y0 - 0.5f, z, 1, color, 1, 0},
                         {x0 - 0.5f, y1 - 0.5f, z, 1, color, 0, 1}, {x1 - 0.5f, y1 - 0.5f, z, 1, color, 1, 1}};
    device->SetFVF(rhw_fvf);
    return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  }

  // A transformed quad over the whole viewport at clip depth z (identity
  // matrices), drawn as a strip.
  HRESULT clip_quad(float z, D3DCOLOR color) {
    xyz_color_vertex_t v[4] = {{-1, 1, z, color}, {1, 1, z, color}, {-1, -1, z, color}, {1, -1, z, color}};
    device->SetFVF(xyz_color_fvf);
    return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

// Each channel of a and b within tolerance.
inline ::testing::AssertionResult color_near(D3DCOLOR a, D3DCOLOR b, int tolerance = 1) {
  for (int shift = 0; shift < 32; shift += 8) {
    int x = static_cast<int>((a >> shift) & 0xff), y = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(x - y) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08X vs expected 0x%08X", a, b);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace host::gpu::test

namespace host::gpu::test {

// A managed texture of one colour per pixel given by fn(x, y) as A8R8G8B8,
// stored in the format (one- and two-byte formats take the bytes fn returns).
template <typename Fn>
IDirect3DTexture9* make_texture(IDirect3DDevice9* device, UINT w, UINT h, D3DFORMAT format, Fn fn) {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  for (UINT y = 0; y < h; ++y) {
    auto* row = static_cast<BYTE*>(lr.pBits) + y * lr.Pitch;
    for (UINT x = 0; x < w; ++x) {
      DWORD v = fn(x, y);
      switch (format) {
        case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: reinterpret_cast<DWORD*>(row)[x] = v; break;
        case D3DFMT_A8L8: case D3DFMT_R5G6B5: case D3DFMT_A4R4G4B4: case D3DFMT_A1R5G5B5: case D3DFMT_X1R5G5B5:
          reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(v);
          break;
        default: row[x] = static_cast<BYTE>(v); break;
      }
    }
  }
  t->UnlockRect(0);
  return t;
}

}  // namespace host::gpu::test

namespace host::gpu::test {

// A render-target texture, made the device's target on request; the back
// buffer is the target again when the helper goes.
class texture_target_t {
 public:
  texture_target_t(IDirect3DDevice9* device, UINT size, D3DFORMAT format, bool set) : device_(device) {
    if (FAILED(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture,
                                     nullptr)))
      return;
    texture->GetSurfaceLevel(0, &surface);
    if (set) device->SetRenderTarget(0, surface);
  }
  ~texture_target_t() {
    restore_back_buffer();
    if (surface) surface->Release();
    if (texture) texture->Release();
  }
  texture_target_t(const texture_target_t&) = delete;
  texture_target_t& operator=(const texture_target_t&) = delete;

  void restore_back_buffer() {
    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device_->SetRenderTarget(0, back);
    back->Release();
  }

  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* surface = nullptr;

 private:
  IDirect3DDevice9* device_;
};

}  // namespace host::gpu::test
