// A device record on the null back end, and a stand-in image layer whose
// "pictures" are a tag and a size, so texture tests need no real decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace d3d_test {

// "PIC" then width, height and format as 32-bit values.
inline std::string FakePicture(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8) {
  std::string bytes = "PIC";
  const UINT fields[3] = {width, height, static_cast<UINT>(format)};
  bytes.append(reinterpret_cast<const char*>(fields), sizeof(fields));
  return bytes;
}

struct FakeImageLayer {
  std::map<std::string, std::string> files;
  int fetches = 0;
  int released = 0;
  // What the last texture load asked for.
  UINT lastWidth = 0, lastHeight = 0;
  DWORD lastFilter = 0;
  D3DFORMAT lastFormat = D3DFMT_UNKNOWN;
};

inline FakeImageLayer* g_fake = nullptr;

inline HRESULT FakeInfo(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (size != 15 || std::memcmp(data, "PIC", 3) != 0) return E_FAIL;
  UINT fields[3];
  std::memcpy(fields, static_cast<const char*>(data) + 3, sizeof(fields));
  *info = {};
  info->Width = fields[0];
  info->Height = fields[1];
  info->Depth = 1;
  info->MipLevels = 1;
  info->Format = static_cast<D3DFORMAT>(fields[2]);
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = D3DXIFF_PNG;
  return S_OK;
}

inline HRESULT FakeCreate(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                          UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD,
                          D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*, IDirect3DTexture9** texture) {
  D3DXIMAGE_INFO info;
  if (FAILED(FakeInfo(data, size, &info))) return E_FAIL;
  g_fake->lastWidth = width;
  g_fake->lastHeight = height;
  g_fake->lastFilter = filter;
  g_fake->lastFormat = format;
  return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture, nullptr);
}

inline D3DImageHooks FakeHooks() {
  D3DImageHooks hooks;
  hooks.fetch = [](const char* path) {
    D3DImageBytes bytes;
    ++g_fake->fetches;
    const auto it = g_fake->files.find(path);
    if (it == g_fake->files.end()) return bytes;
    bytes.data = it->second.data();
    bytes.size = static_cast<UINT>(it->second.size());
    bytes.release = [] { ++g_fake->released; };
    return bytes;
  };
  hooks.getImageInfoFromFileInMemory = &FakeInfo;
  hooks.createTextureFromFileInMemoryEx = &FakeCreate;
  return hooks;
}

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

// One 32-bit pixel of a render target, read back through system memory.
inline D3DCOLOR ReadSurfacePixel(IDirect3DDevice9* device, IDirect3DSurface9* target, UINT x, UINT y) {
  IDirect3DSurface9* copy = nullptr;
  D3DCOLOR value = 0xdeadbeef;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(target->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  return value;
}

// A device record with a null device of 1280 x 720, torn down afterwards.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IDirect3D9* d3d = host::gpu::create_direct3d("null");
    ASSERT_NE(nullptr, d3d);
    app_ = new D3DApplication();
    app_->direct3d = d3d;
    g_D3DApplication = app_;
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    ASSERT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
    ASSERT_NE(nullptr, app_->device);
    g_fake = &fake_;
    previousHooks_ = D3DTexture::SetImageHooks(FakeHooks());
  }

  void TearDown() override {
    D3DTexture::SetImageHooks(previousHooks_);
    g_fake = nullptr;
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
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
  FakeImageLayer fake_;
  D3DImageHooks previousHooks_;
};

// A device record on the GL back end (off-screen), its back buffer cleared
// black and a scene begun; the test is skipped where GL cannot start.
class GlDeviceTest : public ::testing::Test {
 protected:
  void StartDevice(UINT width, UINT height) {
    IDirect3D9* d3d = host::gpu::create_direct3d("gl");
    if (!d3d) GTEST_SKIP() << "no GL back end here";
    app_ = new D3DApplication();
    app_->direct3d = d3d;
    g_D3DApplication = app_;
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    ASSERT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    device()->BeginScene();
  }
  void TearDown() override {
    if (!app_) return;
    app_->Destroy();
    g_D3DApplication = nullptr;
  }
  IDirect3DDevice9* device() const { return app_->device; }

  // Back-buffer pixel, ARGB; the back buffer's alpha is not ours to judge.
  D3DCOLOR BackBufferPixel(UINT x, UINT y) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0xdeadbeef;
    const D3DCOLOR value = ReadSurfacePixel(device(), back, x, y);
    back->Release();
    return value | 0xff000000;
  }

  D3DApplication* app_ = nullptr;
};

}  // namespace d3d_test
