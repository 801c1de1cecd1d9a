// A device record on the null back end or on GL, and real picture files and
// effect text for the tests that load textures and effects from files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/fs/fs.h"
#include "host/gpu/gpu.h"
#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/image_cache.h"
#include "tests/support/gl_direct3d.h"
#include "tests/support/temp_roots.h"

namespace d3d_test {

// Picture files below the data folder of a set of temp roots, so a relative
// program path ("sys\\a.png") loads them through the file layer, the
// decoded-image cache and the decoders. The cache starts and ends empty, as a
// path another test wrote may still be cached.
class PictureFiles {
 public:
  PictureFiles() { ImageCache::Instance().Clear(); }
  ~PictureFiles() { ImageCache::Instance().Clear(); }
  PictureFiles(const PictureFiles&) = delete;
  PictureFiles& operator=(const PictureFiles&) = delete;

  // A width x height picture of one colour.
  static host::image::picture_t Solid(UINT width, UINT height, D3DCOLOR color) {
    host::image::picture_t p;
    p.width = width;
    p.height = height;
    p.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < p.bgra.size(); i += 4) std::memcpy(&p.bgra[i], &color, 4);
    return p;
  }
  // The picture as a PNG (alpha kept) at the program path.
  void Png(const std::string& path, const host::image::picture_t& picture) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(host::image::write_png(picture, true, bytes, &why)) << why;
    Raw(path, std::string(bytes.begin(), bytes.end()));
  }
  // A solid picture's file is encoded once a process: fixtures write the same
  // few dozen pictures for test after test.
  void Png(const std::string& path, UINT width, UINT height, D3DCOLOR color = 0xFF808080) {
    static std::map<std::tuple<UINT, UINT, D3DCOLOR>, std::string> encoded;
    auto [at, fresh] = encoded.try_emplace({width, height, color});
    if (fresh) {
      std::vector<std::uint8_t> bytes;
      std::string why;
      if (!host::image::write_png(Solid(width, height, color), true, bytes, &why)) {
        encoded.erase(at);
        FAIL() << why;
      }
      at->second.assign(bytes.begin(), bytes.end());
    }
    Raw(path, at->second);
  }
  // Any bytes at the program path. A fixture's file needs none of the crash
  // safety of the program's own writes (a temp file, syncs and a rename),
  // whose syncs would make each test wait on the disk.
  void Raw(const std::string& path, const std::string& bytes) {
    std::string disk = roots_.root(host::fs::folder_t::data) + path;
    std::replace(disk.begin(), disk.end(), '\\', '/');
    ASSERT_TRUE(host::fs::create_folders(disk.substr(0, disk.rfind('/'))));
    std::FILE* file = std::fopen(disk.c_str(), "wb");
    ASSERT_NE(file, nullptr) << disk;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ASSERT_TRUE(std::fclose(file) == 0 && written) << disk;
  }

 private:
  test_support::temp_roots_t roots_;
};

// The smallest effect text that loads: one technique of one pass.
inline constexpr const char* kPlainEffect =
    "technique t\npass p\nvertex\nvoid main() { gl_Position = d3d_position(a_position); }\nend\n"
    "fragment\nout vec4 o;\nvoid main() { o = vec4(1.0); }\nend\n";

// Forwards to the real Direct3D object, but can refuse one texture format,
// deny hardware transform and lighting, and report another refresh rate.
struct ProxyDirect3D : IDirect3D9 {
  explicit ProxyDirect3D(IDirect3D9* inner) : d(inner) {}
  ULONG AddRef() override { return d->AddRef(); }
  ULONG Release() override { return d->Release(); }
  UINT GetAdapterCount() override { return d->GetAdapterCount(); }
  HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* i) override {
    return d->GetAdapterIdentifier(a, f, i);
  }
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override { return d->GetAdapterModeCount(a, f); }
  HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* p) override {
    return d->EnumAdapterModes(a, f, m, p);
  }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* m) override {
    const HRESULT hr = d->GetAdapterDisplayMode(a, m);
    if (SUCCEEDED(hr) && refreshRate >= 0) m->RefreshRate = static_cast<UINT>(refreshRate);
    return hr;
  }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT bf, BOOL w) override {
    return d->CheckDeviceType(a, t, af, bf, w);
  }
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override {
    ++checks;
    if (f == refuse) return D3DERR_NOTAVAILABLE;
    return d->CheckDeviceFormat(a, t, af, u, r, f);
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m,
                                     DWORD* q) override {
    return d->CheckDeviceMultiSampleType(a, t, f, w, m, q);
  }
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override {
    return d->CheckDepthStencilMatch(a, t, af, rf, df);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* c) override {
    const HRESULT hr = d->GetDeviceCaps(a, t, c);
    if (SUCCEEDED(hr) && noHardwareTnL) c->DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    if (SUCCEEDED(hr) && oldVertexShaders) c->VertexShaderVersion = D3DVS_VERSION(1, 1);
    return hr;
  }
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD b, D3DPRESENT_PARAMETERS* p,
                       IDirect3DDevice9** out) override {
    return d->CreateDevice(a, t, w, b, p, out);
  }
  IDirect3D9* d;
  int checks = 0;
  D3DFORMAT refuse = D3DFMT_UNKNOWN;
  bool noHardwareTnL = false;
  bool oldVertexShaders = false;
  int refreshRate = -1;  // -1: as the adapter says
};

// A render target's 32-bit pixels, read back once into a system-memory copy
// that stays locked while this lives: a test that reads many pixels of one
// picture reads them from one copy. `alpha` is ORed into every pixel (a back
// buffer's alpha is not the test's to judge). A pixel outside the target, or
// of a failed read, is 0xdeadbeef. `spare`, a system-memory surface of the
// target's size and format, takes the copy when no other reading holds it,
// so a test reading frame after frame does not make (and clear) a copy of a
// whole frame for each.
class SurfacePixels {
 public:
  SurfacePixels() = default;
  SurfacePixels(IDirect3DDevice9* device, IDirect3DSurface9* target, D3DCOLOR alpha = 0,
                IDirect3DSurface9* spare = nullptr)
      : alpha_(alpha) {
    // The spare's owner holds one reference; a second holder is a reading
    // still alive, whose pixels the copy would overwrite.
    if (spare && spare->AddRef() == 2)
      copy_ = spare;
    else if (spare)
      spare->Release();
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(target->GetDesc(&desc)) &&
        (copy_ || SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                D3DPOOL_SYSTEMMEM, &copy_, nullptr))) &&
        SUCCEEDED(device->GetRenderTargetData(target, copy_)) &&
        SUCCEEDED(copy_->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      bits_ = static_cast<const BYTE*>(locked.pBits);
      pitch_ = locked.Pitch;
      width_ = desc.Width;
      height_ = desc.Height;
    }
  }
  SurfacePixels(SurfacePixels&& other) noexcept { *this = std::move(other); }
  SurfacePixels& operator=(SurfacePixels&& other) noexcept {
    std::swap(copy_, other.copy_);
    std::swap(bits_, other.bits_);
    std::swap(pitch_, other.pitch_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(alpha_, other.alpha_);
    return *this;
  }
  ~SurfacePixels() {
    if (bits_) copy_->UnlockRect();
    if (copy_) copy_->Release();
  }

  D3DCOLOR operator()(UINT x, UINT y) const {
    if (!bits_ || x >= width_ || y >= height_) return 0xdeadbeef;
    D3DCOLOR value;
    std::memcpy(&value, bits_ + static_cast<std::size_t>(y) * pitch_ + x * 4, 4);
    return value | alpha_;
  }

 private:
  IDirect3DSurface9* copy_ = nullptr;
  const BYTE* bits_ = nullptr;
  INT pitch_ = 0;
  UINT width_ = 0;
  UINT height_ = 0;
  D3DCOLOR alpha_ = 0;
};

// One 32-bit pixel of a render target.
inline D3DCOLOR ReadSurfacePixel(IDirect3DDevice9* device, IDirect3DSurface9* target, UINT x, UINT y) {
  return SurfacePixels(device, target)(x, y);
}

// A width x height texture whose left half is `left` and right half `right`,
// with a reference for the caller.
inline D3DTexture* TwoColourTexture(UINT width, UINT height, D3DCOLOR left, D3DCOLOR right) {
  D3DTexture* t = nullptr;
  EXPECT_EQ(S_OK, D3DTexture::CreateNew(&t, width, height, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  if (!t) return nullptr;
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(S_OK, t->Texture2D()->LockRect(0, &locked, nullptr, 0));
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = x < width / 2 ? left : right;
  t->Texture2D()->UnlockRect(0);
  return t;
}

// After the device record is gone no texture, surface, plane or effect
// record may be left: one would outlive the device it was made on.
inline void ExpectNoRecordsLeft() {
  EXPECT_TRUE(D3DTexture::List().empty()) << D3DTexture::List().size() << " textures left";
  EXPECT_TRUE(D3DSurface::List().empty()) << D3DSurface::List().size() << " surfaces left";
  EXPECT_TRUE(D3DPlane::List().empty()) << D3DPlane::List().size() << " planes left";
  EXPECT_TRUE(D3DEffect::List().empty()) << D3DEffect::List().size() << " effects left";
}

// The program's device record with a null device of 1280 x 720; null when
// it cannot be made. The caller destroys it and clears g_D3DApplication.
inline D3DApplication* StartNullDevice() {
  IDirect3D9* d3d = host::gpu::create_direct3d("null");
  EXPECT_NE(nullptr, d3d);
  if (!d3d) return nullptr;
  auto* app = new D3DApplication();
  app->direct3d = d3d;
  g_D3DApplication = app;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  EXPECT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
  EXPECT_NE(nullptr, app->device);
  return app->device ? app : nullptr;
}

// A device record with a null device of 1280 x 720, torn down afterwards.
// A null device for a scope, for a test of another fixture that needs one
// (fonts are made on a device).
class ScopedNullDevice {
 public:
  ScopedNullDevice() : app(StartNullDevice()) {}
  ~ScopedNullDevice() {
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
  }
  ScopedNullDevice(const ScopedNullDevice&) = delete;
  ScopedNullDevice& operator=(const ScopedNullDevice&) = delete;
  D3DApplication* app;
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = StartNullDevice();
    ASSERT_NE(nullptr, app_);
  }

  void TearDown() override {
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    ExpectNoRecordsLeft();
  }

  IDirect3DDevice9* device() const { return app_->device; }

  // The ARGB value of one pixel of a render-target texture's level 0.
  D3DCOLOR ReadPixel(D3DTexture* t, UINT x, UINT y) {
    IDirect3DSurface9* level = nullptr;
    if (FAILED(t->Texture2D()->GetSurfaceLevel(0, &level))) return 0xdeadbeef;
    const D3DCOLOR value = ReadSurfacePixel(device(), level, x, y);
    level->Release();
    return value;
  }

  D3DApplication* app_ = nullptr;
};

// A device record on the GL back end (off-screen), its back buffer cleared
// black and a scene begun; the test is skipped where GL cannot start, or
// where the device has no depth buffer of the asked format (unknown: the
// start-up default).
class GlDeviceTest : public ::testing::Test {
 protected:
  void StartDevice(UINT width, UINT height, D3DFORMAT depth = D3DFMT_UNKNOWN) {
    IDirect3D9* d3d = test_support::create_gl_direct3d();
    if (!d3d) GTEST_SKIP() << "no GL back end here";
    app_ = new D3DApplication();
    app_->direct3d = d3d;
    g_D3DApplication = app_;
    if (depth != D3DFMT_UNKNOWN && FAILED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                                 D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)))
      GTEST_SKIP() << "no depth buffer of format " << depth << " here";
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    if (depth != D3DFMT_UNKNOWN) params.AutoDepthStencilFormat = depth;
    ASSERT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (depth == D3DFMT_D24S8 ? D3DCLEAR_STENCIL : 0),
                    0xff000000, 1.0f, 0);
    device()->BeginScene();
  }
  void TearDown() override {
    ReleaseSpareCopy();
    if (!app_) return;
    app_->Destroy();
    g_D3DApplication = nullptr;
    ExpectNoRecordsLeft();
  }
  IDirect3DDevice9* device() const { return app_->device; }

  // The back buffer's pixels, ARGB, read once; its alpha is not ours to
  // judge, so every pixel reads opaque.
  SurfacePixels BackBufferPixels() {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return {};
    SurfacePixels pixels(device(), back, 0xff000000, SpareCopy(back));
    back->Release();
    return pixels;
  }

  // One back-buffer pixel, read as above.
  D3DCOLOR BackBufferPixel(UINT x, UINT y) { return BackBufferPixels()(x, y); }

  D3DApplication* app_ = nullptr;

 private:
  // The system-memory surface the back buffer's readings are copied into,
  // made again when the device or the back buffer's size or format changes.
  IDirect3DSurface9* SpareCopy(IDirect3DSurface9* back) {
    D3DSURFACE_DESC want{}, have{};
    if (FAILED(back->GetDesc(&want))) return nullptr;
    if (spare_ && (spareDevice_ != device() || FAILED(spare_->GetDesc(&have)) || have.Width != want.Width ||
                   have.Height != want.Height || have.Format != want.Format))
      ReleaseSpareCopy();
    if (!spare_ && SUCCEEDED(device()->CreateOffscreenPlainSurface(want.Width, want.Height, want.Format,
                                                                   D3DPOOL_SYSTEMMEM, &spare_, nullptr)))
      spareDevice_ = device();
    return spare_;
  }
  void ReleaseSpareCopy() {
    if (spare_) spare_->Release();
    spare_ = nullptr;
    spareDevice_ = nullptr;
  }

  IDirect3DSurface9* spare_ = nullptr;
  IDirect3DDevice9* spareDevice_ = nullptr;
};

}  // namespace d3d_test
