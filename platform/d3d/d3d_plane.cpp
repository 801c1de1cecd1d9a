/*
 * Loads or makes screen pictures and draws them through the Direct3D 9 device. LoadTexture,
 * CreateTexture and CreateFromTexture pair a texture with a quad, and CreateVB keeps an
 * untransformed copy of the vertices in memory beside the vertex buffer. Transform starts from
 * that copy each time, so repeated moves and turns add up no rounding error, and Draw calls it
 * only when a dirty bit is set. Off-screen surfaces made in the default pool have a system-memory
 * twin that refills them after a device reset: LostAll has to run before the reset and RestoreAll
 * after it. The recursive g_TextureLock guards the plane list and the passes over it.
 */
#include "platform/d3d/d3d_plane.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "base/log_print.h"
#include "host/gpu/image/d3dx_image.h"
#include "host/gpu/x/d3dx_math.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// The same chain of weaker formats the texture cache tries.
D3DFORMAT weaker_format(D3DFORMAT format) {
  // The chain has an end, so a retry loop stops: A8R8G8B8 goes to A4R4G4B4, then by the default
  // case to X8R8G8B8, then to R5G6B5 and then to UNKNOWN.
  switch (format) {
    case D3DFMT_A8R8G8B8: return D3DFMT_A4R4G4B4;
    case D3DFMT_X8R8G8B8: return D3DFMT_R5G6B5;
    case D3DFMT_R5G6B5: return D3DFMT_UNKNOWN;
    default: return D3DFMT_X8R8G8B8;
  }
}

UINT vertex_size(DWORD fvf) {
  return fvf == TVertex::kFvf ? sizeof(TVertex) : fvf == TVertex2::kFvf ? sizeof(TVertex2) : 0;
}

}  // namespace

// Remembers the place after the last separator: "a\b/c.png" gives "c.png", and a path that ends in
// a separator gives an empty string. The result points into path, which must not be null and must
// outlive it.
const char* D3DPathFileName(const char* path) {
  const char* start = path;
  for (const char* p = path; *p; p = host::text::next_char(p))
    if (*p == '\\' || *p == '/') start = p + 1;
  return start;
}

std::vector<D3DPlane*>& D3DPlane::List() {
  static std::vector<D3DPlane*> list;
  return list;
}

D3DPlane::D3DPlane() {
  lock_t lock(g_TextureLock);
  List().push_back(this);
}

D3DPlane::~D3DPlane() {
  lock_t lock(g_TextureLock);
  ReleaseSurfaces();
  ReleaseTexture();
  vertexBuffer.reset();
  delete[] vertices;
  vertices = nullptr;
  flags &= ~(kOwnsTexture | kOwnsSurface | kOwnsVertexBuffer);
  auto& list = List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

LONG D3DPlane::Release() {
  const LONG left = --refCount;
  if (left > 0) return left;
  lock_t lock(g_TextureLock);
  delete this;
  return 0;
}

HRESULT D3DPlane::SetName(const char* text) {
  name.clear();
  if (!text) return E_OUTOFMEMORY;
  name = text;
  return S_OK;
}

void D3DPlane::ReleaseSurfaces() {
  surface.reset();
  surfaceCopy.reset();
}

void D3DPlane::ReleaseTexture() {
  texture.reset();
  flags &= ~kOwnsTexture;
}

HRESULT D3DPlane::CreateSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, const char* logName) {
  if (released) return E_FAIL;
  ReleaseSurfaces();
  IDirect3DDevice9* d = device();
  HRESULT hr = d ? d->CreateOffscreenPlainSurface(w, h, format, pool, &surface, nullptr) : E_FAIL;
  if (SUCCEEDED(hr) && pool == D3DPOOL_DEFAULT)
    hr = d->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &surfaceCopy, nullptr);
  if (FAILED(hr)) {
    ReleaseSurfaces();
    flags &= ~kOwnsSurface;
    return log_fail_path(hr, "D3DPlane::CreateSurface", logName);
  }
  flags |= kOwnsSurface;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  surfacePool = pool;
  return S_OK;
}

HRESULT D3DPlane::LoadSurface(const char* path, D3DFORMAT format, D3DPOOL pool) {
  if (released) return E_FAIL;
  IDirect3DDevice9* d = device();
  DWORD size = 0;
  // Without a device or a path nothing is read, and the missing block counts as the failure. A
  // device also proves that g_D3DApplication exists, which the format search below relies on.
  void* bytes = (d && path) ? LoadFileA(path, &size, 0) : nullptr;
  HRESULT hr = bytes ? S_OK : E_FAIL;
  // An existing surface is kept and the picture is written into it; format and pool then have no
  // effect. Only a plane without one takes its size from the picture.
  if (SUCCEEDED(hr) && !surface) {
    D3DXIMAGE_INFO info{};
    hr = D3DXGetImageInfoFromFileInMemory(bytes, size, &info);
    D3DFORMAT f = format == D3DFMT_UNKNOWN ? info.Format : format;
    IDirect3D9* d3d = g_D3DApplication->direct3d;
    const D3DFORMAT backBuffer = g_D3DApplication->presentParameters.BackBufferFormat == D3DFMT_UNKNOWN
                                     ? D3DFMT_X8R8G8B8
                                     : g_D3DApplication->presentParameters.BackBufferFormat;
    // Weakens the format until the adapter accepts it; a refused R5G6B5 leaves the loop with the
    // failure still in hr. With no Direct3D object the first choice goes on unchecked.
    while (SUCCEEDED(hr) && d3d) {
      hr = d3d->CheckDeviceFormat(g_D3DApplication->adapter, D3DDEVTYPE_HAL, backBuffer, 0, D3DRTYPE_SURFACE, f);
      if (SUCCEEDED(hr)) break;
      f = weaker_format(f);
      if (f == D3DFMT_UNKNOWN) break;
      hr = S_OK;
    }
    if (SUCCEEDED(hr)) {
      // Direct3D 9 makes no off-screen plain surface in the managed pool, so the default pool with
      // a twin stands in for it and lets the picture come back after a reset.
      const D3DPOOL p = pool == D3DPOOL_MANAGED ? D3DPOOL_DEFAULT : pool;
      hr = d->CreateOffscreenPlainSurface(info.Width, info.Height, f, p, &surface, nullptr);
      if (SUCCEEDED(hr) && p == D3DPOOL_DEFAULT)
        hr = d->CreateOffscreenPlainSurface(info.Width, info.Height, f, D3DPOOL_SYSTEMMEM, &surfaceCopy, nullptr);
      if (SUCCEEDED(hr)) {
        width = static_cast<int>(info.Width);
        height = static_cast<int>(info.Height);
        surfacePool = p;
      }
    }
  }
  if (SUCCEEDED(hr)) {
    // The picture is decoded into the twin when there is one and then copied to the default-pool
    // surface, so both hold the same pixels and a later RestoreSurface needs no file.
    IDirect3DSurface9* target = surfaceCopy ? surfaceCopy.get() : surface.get();
    hr = D3DXLoadSurfaceFromFileInMemory(target, palette, nullptr, bytes, size, nullptr, D3DX_FILTER_NONE, 0,
                                         nullptr);
    if (SUCCEEDED(hr) && surfaceCopy) hr = d->UpdateSurface(surfaceCopy, nullptr, surface, nullptr);
  }
  if (SUCCEEDED(hr) && name.empty()) SetName(D3DPathFileName(path));
  if (bytes) LocalFree(bytes);
  if (FAILED(hr)) {
    ReleaseSurfaces();
    flags &= ~kOwnsSurface;
    return log_fail_path(hr, "D3DPlane::LoadSurface", path);
  }
  flags |= kOwnsSurface;
  return S_OK;
}

HRESULT D3DPlane::RestoreSurface() {
  if (surfacePool != D3DPOOL_DEFAULT || !(flags & kOwnsSurface)) return S_OK;
  if (!surfaceCopy) return log_fail(E_FAIL, "D3DPlane::RestoreSurface", LogName());
  IDirect3DDevice9* d = device();
  HRESULT hr = d ? S_OK : E_FAIL;
  if (SUCCEEDED(hr) && !surface) {
    D3DSURFACE_DESC desc{};
    hr = surfaceCopy->GetDesc(&desc);
    if (SUCCEEDED(hr))
      hr = d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_DEFAULT, &surface, nullptr);
  }
  if (SUCCEEDED(hr)) hr = d->UpdateSurface(surfaceCopy, nullptr, surface, nullptr);
  return FAILED(hr) ? log_fail(hr, "D3DPlane::RestoreSurface", LogName()) : S_OK;
}

// The old vertices are deleted before vertexData is read, so vertexData must not point at them;
// RemakeVB_TVertex2 therefore builds its new ones in a separate vector.
HRESULT D3DPlane::CreateVB(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void* vertexData, UINT count,
                           DWORD usage, D3DPOOL pool) {
  if (released) return E_FAIL;
  vertexBuffer.reset();
  delete[] vertices;
  vertices = nullptr;
  flags &= ~kOwnsVertexBuffer;
  const UINT size = vertex_size(vertexFormat);
  if (!size) {
    print_log("%s: invalid fvf format.", "D3DPlane::CreateVB");
    return log_fail(E_INVALIDARG, "D3DPlane::CreateVB", LogName());
  }
  if (!vertexData || count == 0) return log_fail(E_INVALIDARG, "D3DPlane::CreateVB", LogName());
  vertices = new (std::nothrow) BYTE[static_cast<std::size_t>(count) * size];
  if (!vertices) return log_fail(E_OUTOFMEMORY, "D3DPlane::CreateVB", LogName());
  std::memcpy(vertices, vertexData, static_cast<std::size_t>(count) * size);
  stride = size;
  IDirect3DDevice9* d = device();
  HRESULT hr = d ? d->CreateVertexBuffer(count * size, usage, vertexFormat, pool, &vertexBuffer, nullptr) : E_FAIL;
  if (FAILED(hr)) {
    delete[] vertices;
    vertices = nullptr;
    return log_fail(hr, "D3DPlane::CreateVB", LogName());
  }
  flags |= kOwnsVertexBuffer;
  primitiveType = type;
  fvf = vertexFormat;
  vertexCount = count;
  // A new vertex buffer has undefined contents, so everything is written now; Draw would write
  // only the parts whose dirty bits are set.
  return Transform(true);
}

HRESULT D3DPlane::ReleaseVB() {
  vertexBuffer.reset();
  delete[] vertices;
  vertices = nullptr;
  flags &= ~kOwnsVertexBuffer;
  return S_OK;
}

// Widens each vertex from 28 to 36 bytes by repeating its texture coordinates as the second pair.
// A plane already in that layout is left alone, so a second call changes nothing.
HRESULT D3DPlane::RemakeVB_TVertex2() {
  if (fvf == kFvf2) return S_OK;
  if (!vertices) return log_fail(E_FAIL, "D3DPlane::RemakeVB_TVertex2", LogName());
  std::vector<TVertex2> wide(vertexCount);
  for (DWORD i = 0; i < vertexCount; ++i) {
    TVertex v;
    std::memcpy(&v, vertices + static_cast<std::size_t>(i) * sizeof(TVertex), sizeof v);
    wide[i] = {v.x, v.y, v.z, v.rhw, v.color, v.u, v.v, v.u, v.v};
  }
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_SYSTEMMEM;
  D3DVERTEXBUFFER_DESC desc{};
  if (vertexBuffer && SUCCEEDED(vertexBuffer->GetDesc(&desc))) {
    usage = desc.Usage;
    pool = desc.Pool;
  }
  const HRESULT hr = CreateVB(primitiveType, kFvf2, wide.data(), vertexCount, usage, pool);
  return FAILED(hr) ? log_fail(hr, "D3DPlane::RemakeVB_TVertex2", LogName()) : hr;
}

// Builds a strip in the order top left, top right, bottom left, bottom right, relative to the
// plane's own origin. The half-pixel shift puts texels on Direct3D 9 pixel centres: a 64 by 32
// picture spans -0.5 to 63.5 and -0.5 to 31.5.
HRESULT D3DPlane::SetQuad(float w, float h, float u0, float v0, float u1, float v1, D3DPOOL pool) {
  const TVertex quad[4] = {
      {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u0, v0},
      {w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u1, v0},
      {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, u0, v1},
      {w - 0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, u1, v1},
  };
  return CreateVB(D3DPT_TRIANGLESTRIP, kFvf, quad, 4, 0, pool);
}

HRESULT D3DPlane::CreateTexture(UINT w, UINT h, D3DFORMAT format) {
  if (released) return E_FAIL;
  ReleaseTexture();
  ReleaseVB();
  HRESULT hr = D3DTexture::CreateNew(&texture, w, h, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
  if (SUCCEEDED(hr) && texture && texture->surfaceWidth && texture->surfaceHeight) {
    flags |= kOwnsTexture | kRenderTarget;
    float u0 = 0, u1 = static_cast<float>(w) / static_cast<float>(texture->surfaceWidth);
    const float v1 = static_cast<float>(h) / static_cast<float>(texture->surfaceHeight);
    if (flags & kMirrored) std::swap(u0, u1);
    hr = SetQuad(static_cast<float>(w), static_cast<float>(h), u0, 0, u1, v1, D3DPOOL_SYSTEMMEM);
  } else if (SUCCEEDED(hr)) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) log_fail(hr, "D3DPlane::CreateTexture");
  return hr;
}

HRESULT D3DPlane::LoadTexture(const char* path, DWORD textureFlags, D3DFORMAT format, D3DPOOL pool) {
  if (released) return E_FAIL;
  ReleaseTexture();
  ReleaseVB();
  HRESULT hr = D3DTexture::Get(path, &texture, textureFlags, 0, format, pool);
  // A record whose picture did not decode holds no texture: that is a failed load.
  if (SUCCEEDED(hr) && (!texture || !texture->texture || !texture->surfaceWidth || !texture->surfaceHeight)) {
    ReleaseTexture();
    hr = E_FAIL;
  }
  if (SUCCEEDED(hr)) {
    flags |= kOwnsTexture;
    if (name.empty() && path) SetName(D3DPathFileName(path));
    const float cw = static_cast<float>(texture->contentWidth), ch = static_cast<float>(texture->contentHeight);
    float u0 = 0, u1 = cw / static_cast<float>(texture->surfaceWidth);
    const float v1 = ch / static_cast<float>(texture->surfaceHeight);
    // Mirroring swaps the coordinates and leaves the corners alone: a content width of 200 on a
    // 256-wide surface gives 0.78125 at the left edge and 0 at the right. The flag is cleared
    // otherwise, since the plane may have held a mirrored picture before.
    if (textureFlags & kMirrored) {
      std::swap(u0, u1);
      flags |= kMirrored;
    } else {
      flags &= ~kMirrored;
    }
    hr = SetQuad(cw, ch, u0, 0, u1, v1, D3DPOOL_SYSTEMMEM);
    if (SUCCEEDED(hr)) {
      width = static_cast<int>(texture->contentWidth);
      height = static_cast<int>(texture->contentHeight);
      surfacePool = pool;
    }
  }
  return FAILED(hr) ? log_fail_path(hr, "D3DPlane::LoadTexture", path) : hr;
}

HRESULT D3DPlane::CreateFromFile(D3DPlane** out, const char* path, bool asTexture, DWORD textureFlags,
                                 D3DFORMAT format, D3DPOOL pool) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) D3DPlane();
  if (!*out) return E_OUTOFMEMORY;
  return asTexture ? (*out)->LoadTexture(path, textureFlags, format, pool) : (*out)->LoadSurface(path, format, pool);
}

HRESULT D3DPlane::CreateFromTexture(D3DTexture* source, D3DPlane** out, const RECT* rect) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!source || !source->surfaceWidth || !source->surfaceHeight) return E_INVALIDARG;
  const RECT whole{0, 0, static_cast<LONG>(source->surfaceWidth), static_cast<LONG>(source->surfaceHeight)};
  const RECT r = rect ? *rect : whole;
  const float W = static_cast<float>(source->surfaceWidth), H = static_cast<float>(source->surfaceHeight);
  D3DPlane* plane = new (std::nothrow) D3DPlane();
  if (!plane) return E_OUTOFMEMORY;
  *out = plane;
  // Positions use the rectangle's size, texture coordinates its place in the surface: left 64, top
  // 0, right 128, bottom 32 on a 256 by 128 surface gives a 64 by 32 quad with u from 0.25 to 0.5
  // and v from 0 to 0.25.
  const HRESULT hr = plane->SetQuad(static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top),
                                    static_cast<float>(r.left) / W, static_cast<float>(r.top) / H,
                                    static_cast<float>(r.right) / W, static_cast<float>(r.bottom) / H,
                                    D3DPOOL_MANAGED);
  if (FAILED(hr)) return hr;
  plane->ReleaseSurfaces();
  plane->flags &= ~kOwnsSurface;
  plane->texture = com_ptr<D3DTexture>::share(source);
  plane->flags |= kOwnsTexture;
  return S_OK;
}

HRESULT D3DPlane::Transform(bool all) {
  if (!vertexBuffer || !vertices) return log_fail(E_FAIL, "D3DPlane::Transform", LogName());
  D3DXMATRIX m, t;
  // D3DX multiplies row vectors, so the steps apply in the order written: pivot to origin, flip,
  // scale, turn, move. With pivot (32, 16), both scales 2, no rotation and position (100, 50), the
  // point (0, 0) lands at (36, 18) and the pivot at (100, 50).
  D3DXMatrixTranslation(&m, -pivotX, -pivotY, 0);
  // Half turns about y and x, written exactly: sinf(pi) is not 0, and the
  // depth it would leave behind clips half of a mirrored picture.
  if (scaleX < 0) m *= *D3DXMatrixScaling(&t, -1, 1, -1);
  if (scaleY < 0) m *= *D3DXMatrixScaling(&t, 1, -1, -1);
  m *= *D3DXMatrixScaling(&t, std::fabs(scaleX), std::fabs(scaleY), 1);
  m *= *D3DXMatrixRotationZ(&t, rotation);
  m *= *D3DXMatrixTranslation(&t, x, y, z);

  boundsLeft = boundsTop = FLT_MAX;
  boundsRight = boundsBottom = -FLT_MAX;
  void* locked = nullptr;
  HRESULT hr = vertexBuffer->Lock(0, 0, &locked, 0);
  if (FAILED(hr)) return log_fail(hr, "D3DPlane::Transform", LogName());
  const bool move = all || (flags & kPositionDirty);
  const bool half = flags & kHalfPixel;
  for (DWORD i = 0; i < vertexCount; ++i) {
    // Both layouts share the first 28 bytes; the second pair follows.
    const BYTE* src = vertices + static_cast<std::size_t>(i) * stride;
    BYTE* dst = static_cast<BYTE*>(locked) + static_cast<std::size_t>(i) * stride;
    TVertex s, d;
    std::memcpy(&s, src, sizeof s);
    // The vertex is read back from the buffer first, so a pass that changes only the colour keeps
    // the position and texture coordinates written earlier.
    std::memcpy(&d, dst, sizeof d);
    if (all) {
      d.rhw = s.rhw;
      d.color = s.color;
      d.u = s.u;
      d.v = s.v;
      if (stride == 36) std::memcpy(dst + 28, src + 28, 8);
    }
    if (move) {
      // With kHalfPixel the shift from SetQuad is taken out before the matrix and put back after
      // it: with pivot and position 0, a corner at -0.5 scaled by 2 stays at -0.5 instead of
      // moving to -1.
      const D3DXVECTOR2 p = half ? D3DXVECTOR2(s.x + 0.5f, s.y + 0.5f) : D3DXVECTOR2(s.x, s.y);
      D3DXVECTOR4 r;
      D3DXVec2Transform(&r, &p, &m);
      d.x = half ? r.x - 0.5f : r.x;
      d.y = half ? r.y - 0.5f : r.y;
      d.z = half ? r.z - 0.5f : r.z;
    }
    if (flags & kColorDirty) d.color = color;
    // Runs after the colour step and so wins when both bits are set: plane colour 0x80FF0000 over
    // a source vertex of 0xFFFFFFFF gives 0x80FFFFFF.
    if (flags & kAlphaDirty) d.color = (color & 0xFF000000) | (s.color & 0x00FFFFFF);
    boundsLeft = std::min(boundsLeft, d.x);
    boundsTop = std::min(boundsTop, d.y);
    boundsRight = std::max(boundsRight, d.x);
    boundsBottom = std::max(boundsBottom, d.y);
    std::memcpy(dst, &d, sizeof d);
  }
  hr = vertexBuffer->Unlock();
  flags &= ~kDirtyBits;
  return FAILED(hr) ? log_fail(hr, "D3DPlane::Transform", LogName()) : S_OK;
}

HRESULT D3DPlane::Draw(bool setBlend) {
  IDirect3DDevice9* d = device();
  if (!d || !vertexBuffer || vertexCount < 3) return log_fail(E_FAIL, "D3DPlane::Draw", LogName());
  HRESULT hr = S_OK;
  if (flags & kDirtyBits) hr = Transform(false);
  if (SUCCEEDED(hr) && filter) {
    d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  }
  if (SUCCEEDED(hr) && setBlend) {
    d->SetRenderState(D3DRS_SRCBLEND, srcBlend);
    d->SetRenderState(D3DRS_DESTBLEND, destBlend);
  }
  if (SUCCEEDED(hr)) hr = d->SetStreamSource(0, vertexBuffer, 0, stride);
  if (SUCCEEDED(hr)) hr = d->SetFVF(fvf);
  if (SUCCEEDED(hr)) {
    hr = d->SetTexture(0, texture ? texture->texture : nullptr);
    if (FAILED(hr)) log_fail(hr, "D3D_SetTexture");
  }
  // A strip of n vertices holds n - 2 triangles, 2 for a quad; the test for fewer than 3 vertices
  // above keeps the unsigned subtraction from wrapping.
  if (SUCCEEDED(hr)) hr = d->DrawPrimitive(primitiveType, 0, vertexCount - 2);
  return FAILED(hr) ? log_fail(hr, "D3DPlane::Draw", LogName()) : hr;
}

HRESULT D3DPlane::Update(double dt) {
  if (!updateCallback) return S_OK;
  // The callback may release this plane; the reference keeps it for the log line.
  const auto hold = com_ptr<D3DPlane>::share(this);
  if (!updateCallback(this, dt, updateValue)) return log_fail(E_FAIL, "D3DPlane::Update", LogName());
  return S_OK;
}

void D3DPlane::UpdateAll(double dt) {
  lock_t lock(g_TextureLock);
  auto& list = List();
  for (D3DPlane* p : list)
    if (p->updateCallback) p->flags |= kUpdatePending;
  // A callback may add or remove planes, which would break an iterator, so each round searches the
  // list from its start for a plane still marked. The mark goes before the call: the callback may
  // destroy the plane, and one that fails is not run again in this pass.
  for (;;) {
    auto it = std::find_if(list.begin(), list.end(), [](D3DPlane* p) { return (p->flags & kUpdatePending) != 0; });
    if (it == list.end()) break;
    D3DPlane* p = *it;
    p->flags &= ~kUpdatePending;
    p->Update(dt);
  }
}

void D3DPlane::DrawAll() {
  lock_t lock(g_TextureLock);
  IDirect3DDevice9* d = device();
  if (!d) return;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // A copy: drawing never adds or removes planes, but stays safe if it did.
  const std::vector<D3DPlane*> planes = List();
  for (D3DPlane* p : planes)
    if (p->flags & kFrameDraw) p->Draw(true);
}

// Direct3D 9 cannot reset a device while default-pool resources are alive. kOwnsSurface stays set,
// and that is how RestoreSurface knows that a surface has to be rebuilt from its twin.
void D3DPlane::LostAll() {
  lock_t lock(g_TextureLock);
  for (D3DPlane* p : List())
    if (p->surfacePool == D3DPOOL_DEFAULT && p->surfaceCopy) p->surface.reset();
}

HRESULT D3DPlane::RestoreAll() {
  lock_t lock(g_TextureLock);
  HRESULT result = S_OK;
  for (D3DPlane* p : List())
    if (FAILED(p->RestoreSurface())) result = E_FAIL;
  return result;
}

void D3DPlane::ReleaseAll() {
  lock_t lock(g_TextureLock);
  const std::vector<D3DPlane*> planes = List();
  for (D3DPlane* p : planes) {
    p->ReleaseSurfaces();
    p->ReleaseTexture();
    p->ReleaseVB();
    p->flags &= ~(kOwnsTexture | kOwnsSurface | kOwnsVertexBuffer);
    // Other holders may still have references, so the planes are emptied and marked, not deleted;
    // the destructor later copes with a plane that is no longer listed.
    p->released = true;
  }
  List().clear();
}
