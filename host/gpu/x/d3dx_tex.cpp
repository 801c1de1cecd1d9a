/*
 * Creates textures with default values filled in and copies a rectangle between surfaces of equal
 * format and size. A copy request is checked first, before any memory is touched. It then goes
 * through the device when one surface is in video memory and the other in system memory in a
 * supported direction. When no device path fits, or the one tried fails, the rows are copied
 * through locked memory instead.
 */
#include "host/gpu/x/d3dx_tex.h"

#include <cstring>

#include "host/gpu/format.h"

namespace {

RECT whole(const D3DSURFACE_DESC& desc) {
  return {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

// Right and bottom are exclusive, so they may equal the surface size. Empty rectangles pass, which
// lets the caller treat them as a successful copy of nothing.
bool inside(const RECT& r, const D3DSURFACE_DESC& desc) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
         r.right <= static_cast<LONG>(desc.Width) && r.bottom <= static_cast<LONG>(desc.Height);
}

HRESULT copy_by_lock(IDirect3DSurface9* dst, const RECT& dr, IDirect3DSurface9* src, const RECT& sr, UINT bpp) {
  D3DLOCKED_RECT from{}, to{};
  HRESULT hr = src->LockRect(&from, &sr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  hr = dst->LockRect(&to, &dr, 0);
  if (FAILED(hr)) {
    // The source is already locked here, so it has to be released before leaving.
    src->UnlockRect();
    return hr;
  }
  // Rows are copied one at a time because the two pitches may differ and may exceed the row. A
  // rectangle 10 pixels wide at 4 bytes copies 40 bytes per row, whatever the pitch.
  const std::size_t row = static_cast<std::size_t>(sr.right - sr.left) * bpp;
  for (LONG y = 0; y < sr.bottom - sr.top; ++y)
    std::memcpy(static_cast<BYTE*>(to.pBits) + static_cast<std::ptrdiff_t>(y) * to.Pitch,
                static_cast<const BYTE*>(from.pBits) + static_cast<std::ptrdiff_t>(y) * from.Pitch, row);
  dst->UnlockRect();
  src->UnlockRect();
  return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture) {
  if (!device || !ppTexture) return D3DERR_INVALIDCALL;
  if (Width == 0 || Width == D3DX_DEFAULT) Width = 256;
  if (Height == 0 || Height == D3DX_DEFAULT) Height = 256;
  if (MipLevels == D3DX_DEFAULT) MipLevels = 0;
  if (Format == D3DFMT_UNKNOWN) Format = D3DFMT_A8R8G8B8;
  return device->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture, nullptr);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey) {
  if (!pDestSurface || !pSrcSurface) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC dd{}, sd{};
  HRESULT hr = pDestSurface->GetDesc(&dd);
  if (SUCCEEDED(hr)) hr = pSrcSurface->GetDesc(&sd);
  if (FAILED(hr)) return hr;
  const RECT dr = pDestRect ? *pDestRect : whole(dd);
  const RECT sr = pSrcRect ? *pSrcRect : whole(sd);
  const UINT bpp = host::gpu::format_info(sd.Format).bytes_per_pixel;
  if (!inside(dr, dd) || !inside(sr, sd) || dd.Format != sd.Format || bpp == 0 || ColorKey != 0 ||
      dr.right - dr.left != sr.right - sr.left || dr.bottom - dr.top != sr.bottom - sr.top)
    return D3DERR_INVALIDCALL;
  if (sr.right == sr.left || sr.bottom == sr.top) return D3D_OK;

  // Video-memory surfaces cannot be locked on Direct3D 9; the device's own
  // copies move them to and from system memory.
  IDirect3DDevice9* device = nullptr;
  if (SUCCEEDED(pDestSurface->GetDevice(&device)) && device) {
    // GetRenderTargetData copies whole surfaces. The destination rectangle needs no test of its
    // own: it has the source rectangle's size and lies inside a surface of that same size.
    const bool wholeBoth = sr.left == 0 && sr.top == 0 && sr.right == static_cast<LONG>(sd.Width) &&
                           sr.bottom == static_cast<LONG>(sd.Height) && dd.Width == sd.Width &&
                           dd.Height == sd.Height;
    // Stays a failure when neither device path applies, which leads to the locked copy below.
    hr = E_FAIL;
    if (sd.Pool == D3DPOOL_DEFAULT && (sd.Usage & D3DUSAGE_RENDERTARGET) && dd.Pool == D3DPOOL_SYSTEMMEM && wholeBoth) {
      hr = device->GetRenderTargetData(pSrcSurface, pDestSurface);
    } else if (sd.Pool == D3DPOOL_SYSTEMMEM && dd.Pool == D3DPOOL_DEFAULT) {
      const POINT at{dr.left, dr.top};
      hr = device->UpdateSurface(pSrcSurface, &sr, pDestSurface, &at);
    }
    // GetDevice added a reference, given back whether or not the copy worked.
    device->Release();
    if (SUCCEEDED(hr)) return hr;
  }
  return copy_by_lock(pDestSurface, dr, pSrcSurface, sr, bpp);
}
