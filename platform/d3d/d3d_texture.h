// Every texture of the program is a D3DTexture: a reference-counted record
// around a Direct3D texture in one program-wide list. Textures made from
// picture files are shared by path (any case) and format; empty ones are
// private. D3DSurface keeps render-target, depth-stencil and off-screen
// surfaces the same way. Both survive a device reset.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"

// Guards the texture, surface, plane and effect lists and the decoded-image
// cache; the frame holds it around its plane passes, a device reset and the
// teardown hold it throughout. Recursive, as reset callbacks make textures.
extern std::recursive_mutex g_TextureLock;

// Divisor applied to a picture's width and height when it becomes a texture
// (effects scale their texture coordinates by it too), and the MipLevels of
// every picture load. Both 1 at start.
extern UINT g_TextureDivisor;
extern UINT g_TextureMipLevels;

// The reference count and the membership of one program-wide list in
// creation order, shared by textures and surfaces. The list and the final
// release run under g_TextureLock; the count changes atomically outside it.
template <typename T>
struct D3DListed {
  // Callers hold g_TextureLock while they walk it.
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
  LONG AddRef() { return ++refCount; }
  // Drops one reference; the last one frees the record. Returns what remains.
  LONG Release() {
    const LONG left = --refCount;
    if (left > 0) return left;
    std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
    // A look-up on another thread may have taken a new reference meanwhile.
    if (const LONG now = refCount.load(); now > 0) return now;
    delete static_cast<T*>(this);
    return 0;
  }
  // The teardown's part once the record's device objects are gone: it
  // leaves the list and refuses further work; its memory still goes with
  // its last reference, as holders may keep it past the device.
  void Unlist() {
    std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
    released = true;
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), static_cast<T*>(this)), list.end());
  }
  // Replaces the display name (E_OUTOFMEMORY for a null text).
  HRESULT SetName(const char* text) {
    T& self = *static_cast<T*>(this);
    self.name.clear();
    if (!text) return E_OUTOFMEMORY;
    self.name = text;
    return S_OK;
  }

  std::atomic<LONG> refCount{1};
  bool released = false;  // by the teardown: a device object it would make outlives the device

 protected:
  D3DListed() {
    std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
    List().push_back(static_cast<T*>(this));
  }
  ~D3DListed() {
    std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
    auto& list = List();
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it != static_cast<T*>(this)) continue;
      list.erase(it);
      break;
    }
  }
};

struct D3DTexture : D3DListed<D3DTexture> {
  static constexpr DWORD kEmpty = 0x1;  // made by Create: never shared
  static constexpr DWORD kCube = 0x2;

  // The first record in list order made from `path` (any case) and, when
  // format is non-zero, of that format; bit 0 of flags skips empty textures.
  // Takes no reference.
  static D3DTexture* Find(const char* path, DWORD flags, D3DFORMAT format);
  // The shared texture of a picture file, with a reference for the caller.
  // Bit 0 of flags forces a private copy. E_FAIL without a device.
  static HRESULT Get(const char* path, D3DTexture** out, DWORD flags, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  // An empty texture in a new record; format 0 is the back-buffer format.
  static HRESULT CreateNew(D3DTexture** out, UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  // A private texture from picture bytes in a new record (format 0: the
  // picture's own), with g_TextureMipLevels levels; logName names the bytes
  // in error lines.
  static HRESULT CreateNew(D3DTexture** out, const void* bytes, UINT count, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool, const char* logName);

  // An empty texture (this record becomes private: bit 0 of flags).
  HRESULT Create(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  // A texture from picture bytes; logName names them in error lines.
  HRESULT Create(const void* bytes, UINT count, DWORD usage, D3DFORMAT format, D3DPOOL pool, const char* logName);
  // A texture from a picture file. Once the bytes were fetched the result is
  // S_OK even when decoding failed (logged), so the record stays in the list
  // without a texture and the same file is not tried again.
  HRESULT Create(const char* path, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  // Cube textures, always in D3DPOOL_MANAGED.
  HRESULT CreateCubeTex(const void* bytes, UINT count);
  HRESULT CreateCubeTex(const char* path);
  // Pastes a picture into level 0 (destination rectangle or null: whole).
  HRESULT Load(const void* bytes, UINT count, const RECT* destRect);
  // Fills level 0; the rectangle is clamped to the surface, null fills all.
  HRESULT ColorFill(const RECT* rect, D3DCOLOR color);
  // Level 0 painted in memory: `paint` writes every texel of the locked
  // backup (the copy a device reset restores; its rows hold old texels when
  // it was painted before), which then becomes level 0 in one upload, where
  // a picture made of fills costs a device operation per fill.
  HRESULT PaintTexels(const std::function<void(BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc)>& paint);

  // The 2D quad: destination and source as left, top, right, bottom (the
  // source in the picture's own pixels, null for all of it), rotated about
  // the destination's centre. A null texture, or one without a Direct3D
  // texture, draws an untextured quad. Render states are the caller's.
  static HRESULT Draw(D3DTexture* texture, const float* dest, const float* src, D3DCOLOR color, float rotation);
  static HRESULT DrawRect(D3DTexture* texture, const RECT* dest, const RECT* src, D3DCOLOR color, float rotation);
  static HRESULT DrawPrimitive(D3DTexture* texture, DWORD fvf, const void* vertices, UINT stride);

  // Device-reset support for D3DPOOL_DEFAULT textures.
  HRESULT Backup();
  HRESULT Restore();
  // The teardown: every record gives up its textures and leaves the list.
  static void ReleaseAll();

  // Level 0 as a flat texture (null for cube textures and empty records).
  IDirect3DTexture9* Texture2D() const {
    return (flags & kCube) ? nullptr : static_cast<IDirect3DTexture9*>(texture.get());
  }
  const char* LogName() const { return name.empty() ? nullptr : name.c_str(); }

  DWORD flags = 0;
  std::string path;  // empty: not made from a file
  std::string name;  // empty: no name
  com_ptr<IDirect3DBaseTexture9> texture;
  com_ptr<IDirect3DBaseTexture9> backup;
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  DWORD filter = 0;
  UINT surfaceWidth = 0, surfaceHeight = 0;
  UINT contentWidth = 0, contentHeight = 0;
  UINT imageWidth = 0, imageHeight = 0;

 private:
  D3DTexture();  // appended to the list; made only through the static makers
  ~D3DTexture();
  void ReleaseObjects();
  HRESULT CreateFromFile(const char* path, const char* op, const std::function<HRESULT(const void*, UINT)>& create);
  HRESULT CreateFromMemory(const void* bytes, UINT count, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           const char* op, const char* logName, bool cube);
  friend struct D3DApplication;
  friend struct D3DListed<D3DTexture>;
};

struct D3DSurface : D3DListed<D3DSurface> {
  // Each makes a record (count 1, in the list), creates the surface and reads
  // its description. On failure the record is released and *out is null;
  // E_FAIL without a device.
  static HRESULT CreateRenderTarget(D3DSurface** out, UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable);
  static HRESULT CreateDepthStencilSurface(D3DSurface** out, UINT width, UINT height, D3DFORMAT format,
                                           D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard);
  static HRESULT CreateOffscreenPlainSurface(D3DSurface** out, UINT width, UINT height, D3DFORMAT format,
                                             D3DPOOL pool);

  // After a device reset: recreates a released D3DPOOL_DEFAULT surface from
  // its description; a record that still has its surface counts as restored.
  HRESULT Restore();
  // The teardown: every record gives up its surface and leaves the list.
  static void ReleaseAll();

  std::string name;
  com_ptr<IDirect3DSurface9> surface;
  D3DSURFACE_DESC description{};
  INT lockable = -1;  // -1: not a render target
  INT discard = -1;   // -1: not a depth-stencil surface

 private:
  D3DSurface();
  ~D3DSurface();
  static HRESULT New(D3DSurface** out, const char* logName,
                     const std::function<HRESULT(D3DSurface*, IDirect3DDevice9*)>& create);
  friend struct D3DApplication;
  friend struct D3DListed<D3DSurface>;
};
