// The whole back buffer read back at once, for tests that judge many pixels.
#pragma once

#include <cstring>
#include <vector>

#include "host/gpu/d3d9.h"

namespace d3d_test {

// ARGB values, top row first; empty when the back buffer cannot be read.
inline std::vector<D3DCOLOR> ReadBackBuffer(IDirect3DDevice9* device) {
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  std::vector<D3DCOLOR> pixels;
  if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && SUCCEEDED(back->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(back, copy)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&pixels[static_cast<std::size_t>(y) * desc.Width],
                  static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch, desc.Width * 4);
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  if (back) back->Release();
  return pixels;
}

}  // namespace d3d_test
