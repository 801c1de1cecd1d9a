/*
 * Loads pictures into Direct3D 9 textures, shares them by path, draws them as screen-space strips
 * and rebuilds them after a device reset. Get looks for a listed record first and otherwise sends
 * the file through the image cache to CreateFromMemory, which picks a format the adapter accepts
 * and records the sizes that Draw and Restore depend on. A system-memory backup, filled by Backup
 * or PaintTexels, supplies the pixels that Restore copies back. D3DSurface keeps a description of
 * its render target, depth or plain surface for the same purpose. g_TextureLock guards the lookup
 * by path and the teardown.
 */
#include "platform/d3d/d3d_texture.h"

#include <algorithm>
#include <new>

#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "host/gpu/image/d3dx_image.h"
#include "host/gpu/x/d3dx_math.h"
#include "host/gpu/x/d3dx_tex.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/file_access.h"
#include "platform/d3d/d3d_vertex.h"
#include "platform/d3d/image_cache.h"

// Recursive because one thread may take it more than once: Get holds it while Find locks again,
// and plane callbacks run under it while they may create or destroy planes.
std::recursive_mutex g_TextureLock;
// Divides picture sizes at load time: 2 turns a 512 by 256 file into a 256 by 128 texture.
// CreateFromMemory treats 0 as 1.
UINT g_TextureDivisor = 1;
UINT g_TextureMipLevels = 1;

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

IDirect3DDevice9* current_device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// The file-name part of a Windows-shaped CP932 path; a double-byte character
// may end in 0x5C, so the walk steps over whole characters.
std::string file_name_part(const char* path) {
  const char* start = path;
  for (const char* p = path; *p; p = host::text::next_char(p))
    if (*p == '\\' || *p == '/') start = p + 1;
  return start;
}

// Level 0's description of a flat or cube texture.
HRESULT level0_desc(IDirect3DBaseTexture9* texture, bool cube, D3DSURFACE_DESC* desc) {
  if (cube) return static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, desc);
  return static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, desc);
}

// The format the texture cache falls back to when the device refuses one.
D3DFORMAT fallback_format(D3DFORMAT format) {
  // A refused A8R8G8B8 goes to A4R4G4B4, then by the default case to X8R8G8B8, then to R5G6B5,
  // whose UNKNOWN ends the search.
  switch (format) {
    case D3DFMT_A8R8G8B8: return D3DFMT_A4R4G4B4;
    case D3DFMT_X8R8G8B8: return D3DFMT_R5G6B5;
    case D3DFMT_R5G6B5: return D3DFMT_UNKNOWN;  // nothing left to try
    default: return D3DFMT_X8R8G8B8;
  }
}

D3DFORMAT back_buffer_format() {
  const D3DFORMAT f = g_D3DApplication->presentParameters.BackBufferFormat;
  return f == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : f;
}

// Copies level 0 of one flat texture into level 0 of another.
HRESULT copy_level0(IDirect3DBaseTexture9* to, IDirect3DBaseTexture9* from) {
  com_ptr<IDirect3DSurface9> dst;
  com_ptr<IDirect3DSurface9> src;
  HRESULT hr = static_cast<IDirect3DTexture9*>(to)->GetSurfaceLevel(0, &dst);
  if (SUCCEEDED(hr)) hr = static_cast<IDirect3DTexture9*>(from)->GetSurfaceLevel(0, &src);
  if (SUCCEEDED(hr)) hr = D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  return hr;
}

}  // namespace

// ---- D3DTexture ----

D3DTexture::D3DTexture() = default;

D3DTexture::~D3DTexture() { ReleaseObjects(); }

void D3DTexture::ReleaseObjects() {
  texture.reset();
  backup.reset();
}

// Paths are compared without regard to case, and a format of UNKNOWN matches any. The result
// carries no reference of its own, so the caller must hold the lock until it has added one, as Get
// does.
D3DTexture* D3DTexture::Find(const char* path, DWORD flags, D3DFORMAT format) {
  if (!path) return nullptr;
  lock_t lock(g_TextureLock);
  for (D3DTexture* t : List()) {
    if (t->path.empty() || !host::text::equal_no_case(t->path, path)) continue;
    if (format != D3DFMT_UNKNOWN && t->format != format) continue;
    if ((flags & kEmpty) && (t->flags & kEmpty)) continue;
    return t;
  }
  return nullptr;
}

HRESULT D3DTexture::Get(const char* path, D3DTexture** out, DWORD flags, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool) {
  *out = nullptr;
  if (!current_device()) return E_FAIL;
  // The lock spans lookup and creation, so two threads that ask to share the same new file do not
  // both load it.
  lock_t lock(g_TextureLock);
  // Bit 0x1 skips the lookup and makes a separate record even when the path is already listed.
  if (!(flags & 0x1)) {
    if (D3DTexture* hit = Find(path, kEmpty, format)) {
      ++hit->refCount;
      *out = hit;
      return S_OK;
    }
  }
  // The smart pointer takes the record's first reference, so a failed Create destroys the record
  // and leaves the caller's pointer null; detach hands that reference to the caller.
  auto t = com_ptr<D3DTexture>::attach(new (std::nothrow) D3DTexture());
  if (!t) return E_OUTOFMEMORY;
  const HRESULT hr = t->Create(path, usage, format, pool);
  if (FAILED(hr)) return hr;
  *out = t.detach();
  return S_OK;
}

HRESULT D3DTexture::CreateNew(D3DTexture** out, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool) {
  *out = nullptr;
  if (!current_device()) return E_FAIL;
  auto t = com_ptr<D3DTexture>::attach(new (std::nothrow) D3DTexture());
  if (!t) return E_OUTOFMEMORY;
  const HRESULT hr = t->Create(width, height, usage, format, pool);
  if (FAILED(hr)) return hr;
  *out = t.detach();
  return S_OK;
}

HRESULT D3DTexture::CreateNew(D3DTexture** out, const void* bytes, UINT count, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, const char* logName) {
  *out = nullptr;
  if (!current_device()) return E_FAIL;
  auto t = com_ptr<D3DTexture>::attach(new (std::nothrow) D3DTexture());
  if (!t) return E_OUTOFMEMORY;
  t->flags = kEmpty;  // made from bytes, never shared by path
  const HRESULT hr = t->Create(bytes, count, usage, format, pool, logName);
  if (FAILED(hr)) return hr;
  *out = t.detach();
  return S_OK;
}

HRESULT D3DTexture::Create(UINT width, UINT height, DWORD usageBits, D3DFORMAT fmt, D3DPOOL poolType) {
  if (released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  texture.reset();
  flags = kEmpty;
  if (fmt == D3DFMT_UNKNOWN) fmt = back_buffer_format();
  IDirect3DTexture9* made = nullptr;
  HRESULT hr = D3DXCreateTexture(device, width, height, 1, usageBits, fmt, poolType, &made);
  if (FAILED(hr)) return log_fail(hr, "D3DTexture::Create");
  texture = com_ptr<IDirect3DBaseTexture9>::attach(made);
  D3DSURFACE_DESC desc{};
  hr = made->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return log_fail(hr, "D3DTexture::Create");
  surfaceWidth = desc.Width;
  surfaceHeight = desc.Height;
  // Direct3D may round the size up, so the asked size is kept apart from the surface size: 640 by
  // 480 may lie in a 1024 by 512 surface. Image and content sizes agree here, so Draw applies no
  // scale.
  contentWidth = imageWidth = width;
  contentHeight = imageHeight = height;
  usage = usageBits;
  format = desc.Format;
  pool = poolType;
  return S_OK;
}

HRESULT D3DTexture::CreateFromMemory(const void* bytes, UINT count, DWORD usageBits, D3DFORMAT fmt,
                                     D3DPOOL poolType, const char* op, const char* logName, bool cube) {
  if (released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  D3DXIMAGE_INFO info{};
  HRESULT hr = D3DXGetImageInfoFromFileInMemory(bytes, count, &info);
  if (FAILED(hr)) return log_fail_path(hr, op, logName);
  if (fmt == D3DFMT_UNKNOWN) fmt = info.Format;

  IDirect3D9* d3d = g_D3DApplication->direct3d;
  while (d3d) {
    hr = d3d->CheckDeviceFormat(g_D3DApplication->adapter, D3DDEVTYPE_HAL, back_buffer_format(), 0,
                                D3DRTYPE_TEXTURE, fmt);
    if (SUCCEEDED(hr)) break;
    fmt = fallback_format(fmt);
    if (fmt == D3DFMT_UNKNOWN) return log_fail_path(hr, op, logName);
  }

  // At full size the pixels go in unfiltered, which keeps a picture smaller than its surface
  // unstretched in the top left corner; a reduced picture needs the linear filter to shrink.
  const DWORD filterUsed = g_TextureDivisor > 1 ? D3DX_FILTER_LINEAR : D3DX_FILTER_NONE;
  const UINT divisor = std::max<UINT>(g_TextureDivisor, 1);
  IDirect3DBaseTexture9* made = nullptr;
  if (cube) {
    IDirect3DCubeTexture9* c = nullptr;
    // A cube map's faces are square, so the width alone gives the edge length. The pool is managed
    // whatever the caller passed, so Direct3D itself brings the faces back after a reset.
    hr = D3DXCreateCubeTextureFromFileInMemoryEx(device, bytes, count, info.Width / divisor, g_TextureMipLevels, 0,
                                                 fmt, D3DPOOL_MANAGED, filterUsed, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                 &c);
    made = c;
  } else {
    IDirect3DTexture9* t = nullptr;
    hr = D3DXCreateTextureFromFileInMemoryEx(device, bytes, count, info.Width / divisor, info.Height / divisor,
                                             g_TextureMipLevels, usageBits, fmt, poolType, filterUsed, D3DX_DEFAULT,
                                             0, nullptr, nullptr, &t);
    made = t;
  }
  if (FAILED(hr) || !made) return log_fail_path(FAILED(hr) ? hr : E_FAIL, op, logName);
  texture = com_ptr<IDirect3DBaseTexture9>::attach(made);
  D3DSURFACE_DESC desc{};
  hr = level0_desc(made, cube, &desc);
  if (FAILED(hr)) return log_fail_path(hr, op, logName);
  surfaceWidth = desc.Width;
  surfaceHeight = desc.Height;
  // The smaller of surface and picture is the part in use. A picture 300 wide in a 512-wide
  // surface gives content 300 and image 300; one 512 wide loaded with divisor 2 gives content 256
  // and image 512, and Draw turns that ratio into its scale.
  contentWidth = std::min(surfaceWidth, info.Width);
  contentHeight = std::min(surfaceHeight, info.Height);
  imageWidth = info.Width;
  imageHeight = info.Height;
  format = desc.Format;
  filter = filterUsed;
  if (cube) {
    flags |= kCube;
    usage = 0;
    pool = D3DPOOL_MANAGED;
  } else {
    usage = usageBits;
    pool = poolType;
  }
  return S_OK;
}

HRESULT D3DTexture::Create(const void* bytes, UINT count, DWORD usageBits, D3DFORMAT fmt, D3DPOOL poolType,
                           const char* logName) {
  return CreateFromMemory(bytes, count, usageBits, fmt, poolType, "D3DTexture::Create(memory)", logName, false);
}

HRESULT D3DTexture::CreateCubeTex(const void* bytes, UINT count) {
  return CreateFromMemory(bytes, count, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, "D3DTexture::CreateCubeTex(memory)",
                          nullptr, true);
}

HRESULT D3DTexture::CreateFromFile(const char* file, const char* op,
                                   const std::function<HRESULT(const void*, UINT)>& create) {
  if (released) return E_FAIL;
  if (!current_device()) return E_FAIL;
  if (!file) return log_fail_path(E_FAIL, op, file);
  // A missing picture asked for every frame was logged the first time.
  if (IsKnownMissingFile(file)) return E_FAIL;
  // Given back when this returns: a cached block stays with the cache.
  const ImageBytes bytes = ImageCache::Instance().FetchPicture(file);
  if (!bytes.data || bytes.size == 0) {
    RememberMissingFile(file);
    return log_fail_path(E_FAIL, op, file);
  }
  // The old texture goes only after the file has been read, so a missing file leaves it in place.
  // The path is set before decoding so that Find can return the record even when decoding fails.
  texture.reset();
  path = file;
  // A picture that does not decode leaves the record without a texture but
  // in the list, so the same file is not tried again; create logs why.
  if (SUCCEEDED(create(bytes.data, bytes.size)) && name.empty()) name = file_name_part(file);
  // S_OK means only that the file was read; callers must test texture to learn whether it decoded,
  // as D3DPlane::LoadTexture does.
  return S_OK;
}

HRESULT D3DTexture::Create(const char* file, DWORD usageBits, D3DFORMAT fmt, D3DPOOL poolType) {
  return CreateFromFile(file, "D3DTexture::Create(file)", [&](const void* data, UINT size) {
    return CreateFromMemory(data, size, usageBits, fmt, poolType, "D3DTexture::Create(memory)", file, false);
  });
}

HRESULT D3DTexture::CreateCubeTex(const char* file) {
  return CreateFromFile(file, "D3DTexture::CreateCubeTex(file)", [&](const void* data, UINT size) {
    return CreateFromMemory(data, size, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, "D3DTexture::CreateCubeTex(memory)",
                            file, true);
  });
}

// Decodes a picture into level 0 of the existing texture without scaling it; a null destRect
// covers the whole level. The recorded sizes, the path and the backup stay as they were, so where
// a backup exists, Backup has to run again before Restore can bring back the new pixels.
HRESULT D3DTexture::Load(const void* bytes, UINT count, const RECT* destRect) {
  if (released) return E_FAIL;
  if (!current_device()) return E_FAIL;
  IDirect3DTexture9* t = Texture2D();
  if (!t) return log_fail(D3DERR_INVALIDCALL, "D3DTexture::Load", LogName());
  com_ptr<IDirect3DSurface9> level;
  HRESULT hr = t->GetSurfaceLevel(0, &level);
  if (SUCCEEDED(hr))
    hr = D3DXLoadSurfaceFromFileInMemory(level, nullptr, destRect, bytes, count, nullptr, D3DX_FILTER_NONE, 0, nullptr);
  return FAILED(hr) ? log_fail(hr, "D3DTexture::Load") : hr;
}

HRESULT D3DTexture::ColorFill(const RECT* rect, D3DCOLOR color) {
  if (released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  IDirect3DTexture9* t = Texture2D();
  if (!t) return log_fail(D3DERR_INVALIDCALL, "D3DTexture::ColorFill", LogName());
  com_ptr<IDirect3DSurface9> level;
  HRESULT hr = t->GetSurfaceLevel(0, &level);
  if (SUCCEEDED(hr)) {
    D3DSURFACE_DESC desc{};
    hr = level->GetDesc(&desc);
    if (SUCCEEDED(hr)) {
      RECT clamped{};
      if (rect) {
        // The rectangle is cut to the surface before the device sees it: (-10, -10, 20, 20)
        // becomes (0, 0, 20, 20). Edges that meet or cross after the cut mean nothing is left, and
        // the call still succeeds.
        clamped.left = std::max<LONG>(rect->left, 0);
        clamped.top = std::max<LONG>(rect->top, 0);
        clamped.right = std::min<LONG>(rect->right, static_cast<LONG>(desc.Width));
        clamped.bottom = std::min<LONG>(rect->bottom, static_cast<LONG>(desc.Height));
      }
      // A rectangle wholly outside the surface fills nothing.
      if (!rect || (clamped.left < clamped.right && clamped.top < clamped.bottom))
        hr = device->ColorFill(level, rect ? &clamped : nullptr, color);
    }
  }
  return FAILED(hr) ? log_fail(hr, "D3DTexture::ColorFill", LogName()) : hr;
}

// The painter works on the system-memory backup and the result is then copied to the texture, so
// Restore can bring back the last painted picture. It must write every texel and must step rows by
// pitch, which can exceed the width in bytes.
HRESULT D3DTexture::PaintTexels(
    const std::function<void(BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc)>& paint) {
  if (released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  IDirect3DTexture9* t = Texture2D();
  if (!t) return log_fail(D3DERR_INVALIDCALL, "D3DTexture::PaintTexels", LogName());
  D3DSURFACE_DESC desc{};
  HRESULT hr = t->GetLevelDesc(0, &desc);
  // The backup takes the level's real size and format, because UpdateSurface converts and scales
  // nothing.
  if (SUCCEEDED(hr) && !backup) {
    IDirect3DTexture9* made = nullptr;
    hr = D3DXCreateTexture(device, desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &made);
    backup = com_ptr<IDirect3DBaseTexture9>::attach(made);
  }
  D3DLOCKED_RECT locked{};
  // Every texel is written: a new backup need not be cleared first.
  if (SUCCEEDED(hr))
    hr = static_cast<IDirect3DTexture9*>(backup.get())->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
  if (SUCCEEDED(hr)) {
    paint(static_cast<BYTE*>(locked.pBits), static_cast<UINT>(locked.Pitch), desc);
    static_cast<IDirect3DTexture9*>(backup.get())->UnlockRect(0);
    // Same format and size: a plain copy where the pool allows one.
    com_ptr<IDirect3DSurface9> from;
    com_ptr<IDirect3DSurface9> to;
    hr = static_cast<IDirect3DTexture9*>(backup.get())->GetSurfaceLevel(0, &from);
    if (SUCCEEDED(hr)) hr = t->GetSurfaceLevel(0, &to);
    // UpdateSurface reaches only default-pool targets; for other pools D3DX does the copy.
    if (SUCCEEDED(hr)) hr = desc.Pool == D3DPOOL_DEFAULT ? device->UpdateSurface(from, nullptr, to, nullptr)
                                                         : copy_level0(texture, backup);
  }
  return FAILED(hr) ? log_fail(hr, "D3DTexture::PaintTexels", LogName()) : hr;
}

HRESULT D3DTexture::Draw(D3DTexture* t, const float* dest, const float* src, D3DCOLOR color, float rotation) {
  if (t && t->released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  // Without a source rectangle or without a texture the coordinates cover the whole surface from 0
  // to 1, including any padding beside the picture.
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (src && t && t->surfaceWidth && t->surfaceHeight) {
    // Source rectangles are in the picture's own pixels; the texture may hold
    // it scaled down.
    float xs = 1.0f, ys = 1.0f;
    if (t->contentWidth != t->imageWidth && t->imageWidth)
      xs = static_cast<float>(t->contentWidth) / static_cast<float>(t->imageWidth);
    if (t->contentHeight != t->imageHeight && t->imageHeight)
      ys = static_cast<float>(t->contentHeight) / static_cast<float>(t->imageHeight);
    // For a picture 512 wide held at half size in a 256-wide surface, xs is 0.5, and a source from
    // 128 to 256 gives u from 0.25 to 0.5.
    u0 = src[0] * xs / static_cast<float>(t->surfaceWidth);
    u1 = src[2] * xs / static_cast<float>(t->surfaceWidth);
    v0 = src[1] * ys / static_cast<float>(t->surfaceHeight);
    v1 = src[3] * ys / static_cast<float>(t->surfaceHeight);
  }
  // Shifted by half a pixel so that texels meet Direct3D 9 pixel centres: a destination from 0 to
  // 64 is drawn from -0.5 to 63.5.
  const float l = dest[0] - 0.5f, tp = dest[1] - 0.5f, r = dest[2] - 0.5f, b = dest[3] - 0.5f;
  TVertex quad[4] = {
      {l, tp, g_2DDepth, 1.0f, color, u0, v0},
      {r, tp, g_2DDepth, 1.0f, color, u1, v0},
      {l, b, g_2DDepth, 1.0f, color, u0, v1},
      {r, b, g_2DDepth, 1.0f, color, u1, v1},
  };
  if (rotation != 0.0f) {
    // Turns the quad about the middle of the destination: move the middle to the origin, rotate,
    // move back. The order of the product matters, since D3DX applies the left matrix first.
    const float cx = (dest[0] + dest[2]) * 0.5f, cy = (dest[1] + dest[3]) * 0.5f;
    D3DXMATRIX to, turn, back;
    D3DXMatrixTranslation(&to, -cx, -cy, 0.0f);
    D3DXMatrixRotationZ(&turn, rotation);
    D3DXMatrixTranslation(&back, cx, cy, 0.0f);
    const D3DXMATRIX m = to * turn * back;
    auto* positions = reinterpret_cast<D3DXVECTOR2*>(&quad[0].x);
    D3DXVec2TransformCoordArray(positions, sizeof(TVertex), positions, sizeof(TVertex), &m, 4);
  }
  const HRESULT hr = device->SetTexture(0, t ? t->texture : nullptr);
  if (FAILED(hr)) return log_fail(hr, "D3D_SetTexture");
  return DrawPrimitive(t, TVertex::kFvf, quad, sizeof(TVertex));
}

HRESULT D3DTexture::DrawRect(D3DTexture* t, const RECT* dest, const RECT* src, D3DCOLOR color, float rotation) {
  const float d[4] = {static_cast<float>(dest->left), static_cast<float>(dest->top), static_cast<float>(dest->right),
                      static_cast<float>(dest->bottom)};
  float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const float* sp = nullptr;
  if (src) {
    s[0] = static_cast<float>(src->left);
    s[1] = static_cast<float>(src->top);
    s[2] = static_cast<float>(src->right);
    s[3] = static_cast<float>(src->bottom);
    sp = s;
  } else if (t) {
    s[2] = static_cast<float>(t->contentWidth);
    s[3] = static_cast<float>(t->contentHeight);
    sp = s;
  }
  return Draw(t, d, sp, color, rotation);
}

// Draws two triangles, so vertices must hold four entries of stride bytes in strip order.
// DrawPrimitiveUP clears the device's stream 0 afterwards, so code that draws from a vertex buffer
// has to set its stream again, as D3DPlane::Draw does each time. A null texture unbinds the last
// one.
HRESULT D3DTexture::DrawPrimitive(D3DTexture* t, DWORD fvf, const void* vertices, UINT stride) {
  if (t && t->released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  const char* logName = t ? t->LogName() : nullptr;
  HRESULT hr = device->SetTexture(0, t ? t->texture : nullptr);
  if (FAILED(hr)) {
    log_fail(hr, "D3D_SetTexture");
    return log_fail(hr, "D3DTexture::DrawPrimitive", logName);
  }
  hr = device->SetFVF(fvf);
  if (SUCCEEDED(hr)) hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, stride);
  return FAILED(hr) ? log_fail(hr, "D3DTexture::DrawPrimitive", logName) : hr;
}

// Saves level 0 to system memory. The backup made the first time is used again, and each call
// overwrites what an earlier Backup or PaintTexels left there.
HRESULT D3DTexture::Backup() {
  if (released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device || !Texture2D()) return E_FAIL;
  HRESULT hr = S_OK;
  if (!backup) {
    IDirect3DTexture9* made = nullptr;
    hr = D3DXCreateTexture(device, surfaceWidth, surfaceHeight, 1, 0, format, D3DPOOL_SYSTEMMEM, &made);
    backup = com_ptr<IDirect3DBaseTexture9>::attach(made);
  }
  if (SUCCEEDED(hr)) hr = copy_level0(backup, texture);
  return FAILED(hr) ? log_fail(hr, "D3DTexture::Backup", LogName()) : hr;
}

HRESULT D3DTexture::Restore() {
  if (released) return E_FAIL;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  // A record whose picture never decoded has nothing to bring back; trying
  // would make a texture of size 0 fail and with it every later reset.
  if (!texture && (surfaceWidth == 0 || surfaceHeight == 0)) return S_OK;
  HRESULT hr = S_OK;
  // A texture that is still there is kept and only refilled; one that is gone is made again from
  // the recorded fields before any pixels can be copied.
  if (!texture) {
    IDirect3DTexture9* made = nullptr;
    hr = D3DXCreateTexture(device, surfaceWidth, surfaceHeight, 1, usage, format, pool, &made);
    texture = com_ptr<IDirect3DBaseTexture9>::attach(made);
  }
  // Without a backup the old pixels are lost, and the texture is filled with opaque black instead
  // of being left undefined.
  if (SUCCEEDED(hr)) hr = backup ? copy_level0(texture, backup) : ColorFill(nullptr, 0xff000000);
  return FAILED(hr) ? log_fail(hr, "D3DTexture::Restore", LogName()) : hr;
}

void D3DTexture::ReleaseAll() {
  lock_t lock(g_TextureLock);
  // Walks a copy, because taking records off the list changes it. The records are not deleted
  // here: holders keep them until their last reference goes.
  const std::vector<D3DTexture*> textures = List();
  for (D3DTexture* t : textures) {
    t->ReleaseObjects();
    t->Unlist();
  }
}

// ---- D3DSurface ----

D3DSurface::D3DSurface() = default;

D3DSurface::~D3DSurface() = default;

// Common path for the three kinds of surface: create makes the surface, and its description is
// then saved because Restore rebuilds from it once the surface is gone. The caller's pointer is
// set only on success.
HRESULT D3DSurface::New(D3DSurface** out, const char* op,
                        const std::function<HRESULT(D3DSurface*, IDirect3DDevice9*)>& create) {
  *out = nullptr;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  auto s = com_ptr<D3DSurface>::attach(new (std::nothrow) D3DSurface());
  if (!s) return E_OUTOFMEMORY;
  HRESULT hr = create(s, device);
  if (SUCCEEDED(hr)) hr = s->surface->GetDesc(&s->description);
  if (FAILED(hr)) return log_fail(hr, op);
  *out = s.detach();
  return S_OK;
}

HRESULT D3DSurface::CreateRenderTarget(D3DSurface** out, UINT width, UINT height, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable) {
  return New(out, "D3DSurface::CreateRenderTarget", [&](D3DSurface* s, IDirect3DDevice9* device) {
    // Restore takes any value but -1 here as the sign of a render target, so this is stored even
    // when it is FALSE.
    s->lockable = lockable;
    return device->CreateRenderTarget(width, height, format, multiSample, quality, lockable, &s->surface, nullptr);
  });
}

HRESULT D3DSurface::CreateDepthStencilSurface(D3DSurface** out, UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard) {
  return New(out, "D3DSurface::CreateDepthStencilSurface", [&](D3DSurface* s, IDirect3DDevice9* device) {
    // Marks a depth-stencil surface for Restore in the same way; render targets are recognised
    // first, so lockable must stay -1 here.
    s->discard = discard;
    return device->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, &s->surface,
                                             nullptr);
  });
}

HRESULT D3DSurface::CreateOffscreenPlainSurface(D3DSurface** out, UINT width, UINT height, D3DFORMAT format,
                                                D3DPOOL pool) {
  return New(out, "D3DSurface::CreateOffscreenPlainSurface", [&](D3DSurface* s, IDirect3DDevice9* device) {
    return device->CreateOffscreenPlainSurface(width, height, format, pool, &s->surface, nullptr);
  });
}

// A surface that is still there is left alone. Otherwise only the surface comes back, without its
// old pixels, so whoever uses it must draw it again.
HRESULT D3DSurface::Restore() {
  if (released) return E_FAIL;
  if (surface) return S_OK;
  IDirect3DDevice9* device = current_device();
  if (!device) return E_FAIL;
  const D3DSURFACE_DESC& d = description;
  HRESULT hr;
  if (lockable != -1)
    hr = device->CreateRenderTarget(d.Width, d.Height, d.Format, d.MultiSampleType, d.MultiSampleQuality, lockable,
                                    &surface, nullptr);
  else if (discard == -1)
    hr = device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_DEFAULT, &surface, nullptr);
  else
    hr = device->CreateDepthStencilSurface(d.Width, d.Height, d.Format, d.MultiSampleType, d.MultiSampleQuality,
                                           discard, &surface, nullptr);
  return FAILED(hr) ? log_fail(hr, "D3DSurface::Restore", name.empty() ? nullptr : name.c_str()) : hr;
}

void D3DSurface::ReleaseAll() {
  lock_t lock(g_TextureLock);
  const std::vector<D3DSurface*> surfaces = List();
  for (D3DSurface* s : surfaces) {
    // Lets go of the device object even while others still hold the D3DSurface record.
    s->surface.reset();
    s->Unlist();
  }
}
