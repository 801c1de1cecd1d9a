// The device's resources: surfaces, 2D and cube textures, vertex and index
// buffers, vertex declarations. Each keeps a CPU copy of its contents (what
// Lock hands out) and, once drawn with, a back-end object.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/vertex_layout.h"

namespace host::gpu {

class device_t;

// A back end's own object behind a resource (GL names); freed with it.
struct backend_object_t {
  virtual ~backend_object_t() = default;
};

// Public references (AddRef/Release) and the device's own bindings (set
// textures, streams, targets). The object goes when both reach zero, so a
// texture the caller released but left bound stays drawable, and Reset only
// counts what callers still hold. Only public references hold the device:
// a device released with resources still bound frees them as it goes.
struct ref_count_t {
  ULONG refs = 1;
  ULONG binds = 0;
  bool alive() const { return refs > 0 || binds > 0; }

  // The three moves of a count; `destroy` frees the object without touching
  // the device. A null device: the object holds none (texture levels).
  ULONG add_ref(IDirect3DDevice9* device);
  template <typename Destroy>
  ULONG release(IDirect3DDevice9* device, Destroy destroy) {
    ULONG left = --refs;
    if (left == 0) {
      if (binds == 0) destroy();
      if (device) device->Release();
    }
    return left;
  }
  template <typename Destroy>
  void unbind(Destroy destroy) {
    if (--binds == 0 && refs == 0) destroy();
  }
};

// AddRef, Release and GetDevice of every resource over its count, and the
// device's own bindings. A resource holds a device reference while callers
// hold it (unless it holds none), and one in D3DPOOL_DEFAULT is registered
// with the device so Reset can see it still held.
template <typename Interface>
class device_child_t : public Interface {
 public:
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;

  void bind() { ++count_.binds; }
  void unbind();
  ULONG public_refs() const { return count_.refs; }
  device_t* device() const { return device_; }

 protected:
  // How an object starts: held by its maker (holding the device), unheld (the
  // device's own surfaces: they hold the device only while a caller holds
  // them), or borrowed (texture levels, counted through their texture).
  enum class start_t { held, unheld, borrowed };
  device_child_t(device_t* device, D3DPOOL pool, start_t start = start_t::held);
  ~device_child_t() override = default;

  device_t* device_;
  ref_count_t count_;

 private:
  void destroy();
  bool holds_device_;
  bool tracked_;
};

struct texture_storage_t;

class surface_t final : public device_child_t<IDirect3DSurface9> {
 public:
  // A surface of its own (render target, depth-stencil, off-screen plain,
  // back buffer). An internal surface (the device's own) starts with no
  // public reference and holds the device only while a caller holds it.
  surface_t(device_t* device, const D3DSURFACE_DESC& desc, bool internal);
  // A level (and cube face) of a texture; counts through its texture.
  surface_t(device_t* device, texture_storage_t* container, const D3DSURFACE_DESC& desc, UINT level, UINT face);
  ~surface_t() override;

  ULONG AddRef() override;
  ULONG Release() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  void bind();
  void unbind();

  // The CPU copy, allocated (zeroed) on first use and brought up to date
  // from the back end when the GPU copy is newer. A whole-surface lock with
  // D3DLOCK_DISCARD promises to write every texel, so a copy first made for
  // it is not cleared. A managed texture written whole that way (a picture
  // loaded once) gives its copy up after the upload when the back end holds
  // the texels itself: a later lock reads them back.
  BYTE* pixels();
  // Rows of a rectangle of a 32-bit surface straight from the back end, as
  // backend_t::read_rows, when the back end's texels are the latest (a
  // render target drawn into): a read-back of a frame then makes no CPU
  // copy of it. False otherwise; a lock then reads the CPU copy.
  bool read_latest_rows(UINT left, UINT top, UINT width, UINT count, BYTE* out);
  const D3DSURFACE_DESC& desc() const { return desc_; }
  UINT pitch() const { return pitch_; }
  bool has_pixels() const { return pixels_ != nullptr; }
  BYTE* raw_pixels() { return pixels_.get(); }
  void allocate_pixels(bool cleared = true);
  // A fill of the whole surface with one texel (its `bytes` bytes, at most
  // 16), for a back end that keeps no texels apart from the CPU copy: it is
  // written into the copy at the copy's next use, and a later whole fill
  // replaces it. Full-screen targets are cleared every frame and most are
  // never read back, so the null back end's clears cost nothing until then.
  void defer_whole_fill(const BYTE* texel, UINT bytes);

  texture_storage_t* container() const { return container_; }
  UINT level() const { return level_; }
  UINT face() const { return face_; }

  bool gpu_newer = false;  // drawn into since the CPU copy was made
  bool cpu_newer = false;  // written by the CPU since the last upload
  // The value every texel of a depth-stencil surface holds since a clear of
  // the whole surface, while no draw may have written it: clearing to it
  // again changes nothing. Flat drawing (menus, arrows) clears depth before
  // it draws and never writes it.
  struct cleared_t {
    bool depth = false, stencil = false;  // the value below is known
    float z = 0.0f;
    BYTE s = 0;
  } cleared;
  std::unique_ptr<backend_object_t> gpu;  // surfaces of their own only

 private:
  texture_storage_t* container_ = nullptr;
  D3DSURFACE_DESC desc_;
  UINT level_ = 0;
  UINT face_ = 0;
  bool locked_ = false;
  bool locked_whole_ = false;
  DWORD lock_flags_ = 0;
  UINT pitch_ = 0;
  std::unique_ptr<BYTE[]> pixels_;
  BYTE fill_texel_[16] = {};
  UINT fill_bytes_ = 0;  // 0: no fill deferred
};

// What 2D and cube textures share: levels, format, pool, usage, the level
// surfaces and the back-end object. The back ends read textures through it.
struct texture_storage_t {
  IDirect3DBaseTexture9* iface = nullptr;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  UINT width = 0, height = 0;
  UINT levels = 0;
  UINT faces = 1;
  bool cube = false;
  std::vector<std::unique_ptr<surface_t>> surfaces;  // face-major: face * levels + level
  std::unique_ptr<backend_object_t> gpu;
  bool mips_dirty = false;  // automatic mip-maps to regenerate before use

  surface_t* surface(UINT face, UINT level) const { return surfaces[face * levels + level].get(); }
  // The device's bindings of the texture (a level's surface binds its texture).
  virtual void bind() = 0;
  virtual void unbind() = 0;

 protected:
  texture_storage_t(device_t* device, IDirect3DBaseTexture9* iface, UINT width, UINT height, UINT levels,
                    DWORD usage, D3DFORMAT format, D3DPOOL pool, bool cube);
  virtual ~texture_storage_t();
};

// The storage behind a texture interface of this device, or null.
texture_storage_t* storage_of(IDirect3DBaseTexture9* texture);

// The members and methods 2D and cube textures share.
template <typename Interface>
class texture_base_t : public device_child_t<Interface>, public texture_storage_t {
 public:
  DWORD GetLevelCount() override { return levels; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  void bind() override { device_child_t<Interface>::bind(); }
  void unbind() override { device_child_t<Interface>::unbind(); }

 protected:
  texture_base_t(device_t* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool, bool cube);
  // The level's surface of a face, or null when either is out of range.
  surface_t* level_surface(UINT face, UINT level) const {
    return face < faces && level < levels ? surface(face, level) : nullptr;
  }
};

class texture_t final : public texture_base_t<IDirect3DTexture9> {
 public:
  texture_t(device_t* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class cube_texture_t final : public texture_base_t<IDirect3DCubeTexture9> {
 public:
  cube_texture_t(device_t* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
};

// Vertex and index buffers share their storage and locking.
class buffer_t {
 public:
  buffer_t(device_t* device, UINT size, DWORD usage, D3DPOOL pool);
  virtual ~buffer_t();
  buffer_t(const buffer_t&) = delete;
  buffer_t& operator=(const buffer_t&) = delete;

  HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
  // Off the main thread (mesh skinning workers) the upload waits for the
  // next draw that reads the buffer: GL is called on the main thread only.
  HRESULT unlock();
  // Uploads what other threads wrote since the last draw (main thread).
  void flush_pending();
  const BYTE* bytes() const { return bytes_.data(); }
  UINT size() const { return static_cast<UINT>(bytes_.size()); }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }

  std::unique_ptr<backend_object_t> gpu;

 protected:
  device_t* owner_;  // uploads go through its back end
  std::vector<BYTE> bytes_;
  DWORD usage_;
  D3DPOOL pool_;
  bool locked_ = false;
  UINT lock_offset_ = 0, lock_size_ = 0;
  DWORD lock_flags_ = 0;
  std::mutex pending_mutex_;
  UINT pending_begin_ = 0, pending_end_ = 0;  // byte range written off the main thread
  // Whether that range is set: nearly every draw finds it empty, and asks
  // this without taking the lock.
  std::atomic<bool> has_pending_{false};
};

// The counting, locking and binding that vertex and index buffers share.
template <typename Interface>
class buffer_object_t : public device_child_t<Interface>, public buffer_t {
 public:
  buffer_object_t(device_t* device, UINT size, DWORD usage, D3DPOOL pool)
      : device_child_t<Interface>(device, pool), buffer_t(device, size, usage, pool) {}
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return lock(offset, size, data, flags); }
  HRESULT Unlock() override { return unlock(); }
};

class vertex_buffer_t final : public buffer_object_t<IDirect3DVertexBuffer9> {
 public:
  vertex_buffer_t(device_t* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
      : buffer_object_t(device, size, usage, pool), fvf_(fvf) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  DWORD fvf_;
};

class index_buffer_t final : public buffer_object_t<IDirect3DIndexBuffer9> {
 public:
  index_buffer_t(device_t* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : buffer_object_t(device, size, usage, pool), format_(format) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  D3DFORMAT format() const { return format_; }

 private:
  D3DFORMAT format_;
};

class vertex_declaration_t final : public device_child_t<IDirect3DVertexDeclaration9> {
 public:
  vertex_declaration_t(device_t* device, std::vector<D3DVERTEXELEMENT9> elements, const vertex_layout_t& layout);
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  const vertex_layout_t& layout() const { return layout_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;  // end marker included
  vertex_layout_t layout_;
};

}  // namespace host::gpu
