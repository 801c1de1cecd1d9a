// The whole back buffer of a device read back as a picture, for a test that
// looks at what was drawn.
#pragma once

#include <cstring>

#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_application.h"

namespace d3d_test {

// The back buffer is first copied into a system memory surface, which can be locked for reading.
// If any step fails, the picture comes back as it was default-made.
inline host::image::picture_t BackBufferPicture(IDirect3DDevice9* device) {
  host::image::picture_t p;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && SUCCEEDED(back->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(back, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    p.width = desc.Width;
    p.height = desc.Height;
    p.bgra.resize(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
    // Rows are copied one at a time, since the pitch of the locked surface may exceed width * 4.
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&p.bgra[static_cast<std::size_t>(y) * desc.Width * 4],
                  static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
    // Alpha is forced to opaque, as a back buffer format without alpha leaves that byte undefined.
    for (std::size_t i = 3; i < p.bgra.size(); i += 4) p.bgra[i] = 0xFF;
    copy->UnlockRect();
  }
  // Both are released on the failure paths too; each stays null until its call succeeds.
  if (copy) copy->Release();
  if (back) back->Release();
  return p;
}

}  // namespace d3d_test
