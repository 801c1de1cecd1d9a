#include "host/gpu/resources.h"

#include <algorithm>
#include <cstring>

#include "host/gpu/device.h"
#include "host/gpu/format.h"

namespace host::gpu {

// ---- Surfaces ----------------------------------------------------------------

surface_t::surface_t(device_t* device, const D3DSURFACE_DESC& desc, bool internal)
    : device_(device), desc_(desc), internal_(internal) {
  pitch_ = row_pitch(desc.Format, desc.Width);
  if (internal_) {
    count_.refs = 0;  // unheld until a caller gets it; then it holds the device
  } else {
    device_->AddRef();
    if (desc_.Pool == D3DPOOL_DEFAULT) device_->track_default(&count_);
  }
}

surface_t::surface_t(texture_storage_t* container, const D3DSURFACE_DESC& desc, UINT level, UINT face)
    : device_(container->device), container_(container), desc_(desc), level_(level), face_(face) {
  pitch_ = row_pitch(desc.Format, desc.Width);
}

surface_t::~surface_t() = default;

ULONG ref_count_t::add_ref(IDirect3DDevice9* device) {
  if (refs++ == 0) device->AddRef();
  return refs;
}

ULONG surface_t::AddRef() {
  if (container_) return container_->add_ref();
  return count_.add_ref(device_);
}

ULONG surface_t::Release() {
  if (container_) return container_->release(container_->iface);
  return count_.release(device_, [this] { destroy(); });
}

void surface_t::bind() {
  if (container_) container_->bind();
  else ++count_.binds;
}

void surface_t::unbind() {
  if (container_) {
    container_->unbind(container_->iface);
    return;
  }
  count_.unbind([this] { destroy(); });
}

void surface_t::destroy() {
  if (!internal_ && desc_.Pool == D3DPOOL_DEFAULT) device_->untrack_default(&count_);
  delete this;
}

HRESULT surface_t::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT surface_t::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

void surface_t::allocate_pixels() {
  if (pixels_.empty()) pixels_.assign(static_cast<std::size_t>(pitch_) * desc_.Height, 0);
}

BYTE* surface_t::pixels() {
  allocate_pixels();
  if (gpu_newer) {
    device_->backend().download(*this);
    gpu_newer = false;
  }
  return pixels_.data();
}

HRESULT surface_t::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || locked_ || is_depth_format(desc_.Format)) return D3DERR_INVALIDCALL;
  UINT bpp = format_info(desc_.Format).bytes_per_pixel;
  UINT left = 0, top = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > desc_.Width || static_cast<UINT>(rect->bottom) > desc_.Height)
      return D3DERR_INVALIDCALL;
    left = static_cast<UINT>(rect->left);
    top = static_cast<UINT>(rect->top);
  }
  BYTE* base = pixels();
  locked->Pitch = static_cast<INT>(pitch_);
  locked->pBits = base + static_cast<std::size_t>(top) * pitch_ + static_cast<std::size_t>(left) * bpp;
  locked_ = true;
  lock_flags_ = flags;
  return D3D_OK;
}

HRESULT surface_t::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lock_flags_ & D3DLOCK_READONLY) return D3D_OK;
  cpu_newer = true;
  if (container_ && (container_->usage & D3DUSAGE_AUTOGENMIPMAP)) container_->mips_dirty = true;
  // Uploads happen at unlock so a draw never waits on a copy it did not ask for.
  if (desc_.Pool != D3DPOOL_SYSTEMMEM && desc_.Pool != D3DPOOL_SCRATCH) {
    device_->backend().upload(*this);
    cpu_newer = false;
  }
  return D3D_OK;
}

// ---- Textures ------------------------------------------------------------------

namespace {

UINT full_chain(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

}  // namespace

void texture_storage_t::init(device_t* dev, IDirect3DBaseTexture9* self, UINT w, UINT h, UINT lv, DWORD use,
                             D3DFORMAT fmt, D3DPOOL pl, bool is_cube) {
  device = dev;
  iface = self;
  width = w;
  height = h;
  usage = use;
  format = fmt;
  pool = pl;
  cube = is_cube;
  faces = is_cube ? 6 : 1;
  UINT chain = full_chain(w, h);
  levels = (lv == 0 || lv > chain) ? chain : lv;
  if (use & D3DUSAGE_AUTOGENMIPMAP) levels = lv == 1 ? 1 : chain;
  for (UINT f = 0; f < faces; ++f) {
    for (UINT l = 0; l < levels; ++l) {
      D3DSURFACE_DESC d{};
      d.Format = fmt;
      d.Type = D3DRTYPE_SURFACE;
      d.Usage = use;
      d.Pool = pl;
      d.MultiSampleType = D3DMULTISAMPLE_NONE;
      d.Width = std::max(1u, w >> l);
      d.Height = std::max(1u, h >> l);
      surfaces.push_back(std::make_unique<surface_t>(this, d, l, f));
    }
  }
  device->AddRef();
  if (pool == D3DPOOL_DEFAULT) device->track_default(&count);
}

ULONG texture_storage_t::add_ref() { return count.add_ref(device); }

void texture_storage_t::destroy(IDirect3DBaseTexture9* self) {
  if (pool == D3DPOOL_DEFAULT) device->untrack_default(&count);
  delete self;
}

ULONG texture_storage_t::release(IDirect3DBaseTexture9* self) {
  return count.release(device, [this, self] { destroy(self); });
}

void texture_storage_t::bind() { ++count.binds; }

void texture_storage_t::unbind(IDirect3DBaseTexture9* self) {
  count.unbind([this, self] { destroy(self); });
}

texture_storage_t* storage_of(IDirect3DBaseTexture9* texture) {
  if (!texture) return nullptr;
  if (texture->GetType() == D3DRTYPE_TEXTURE) return &static_cast<texture_t*>(texture)->storage;
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) return &static_cast<cube_texture_t*>(texture)->storage;
  return nullptr;
}

texture_t::texture_t(device_t* device, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  storage.init(device, this, w, h, levels, usage, format, pool, false);
}
texture_t::~texture_t() = default;

HRESULT texture_t::GetDevice(IDirect3DDevice9** device) { return storage.surfaces[0]->GetDevice(device); }

void texture_t::GenerateMipSubLevels() {
  if (storage.usage & D3DUSAGE_AUTOGENMIPMAP) storage.device->backend().generate_mips(storage);
}

HRESULT texture_t::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= storage.levels) return D3DERR_INVALIDCALL;
  return storage.surface(0, level)->GetDesc(desc);
}

HRESULT texture_t::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= storage.levels) return D3DERR_INVALIDCALL;
  *surface = storage.surface(0, level);
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT texture_t::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= storage.levels) return D3DERR_INVALIDCALL;
  return storage.surface(0, level)->LockRect(locked, rect, flags);
}

HRESULT texture_t::UnlockRect(UINT level) {
  if (level >= storage.levels) return D3DERR_INVALIDCALL;
  return storage.surface(0, level)->UnlockRect();
}

cube_texture_t::cube_texture_t(device_t* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool) {
  storage.init(device, this, edge, edge, levels, usage, format, pool, true);
}
cube_texture_t::~cube_texture_t() = default;

HRESULT cube_texture_t::GetDevice(IDirect3DDevice9** device) { return storage.surfaces[0]->GetDevice(device); }

void cube_texture_t::GenerateMipSubLevels() {
  if (storage.usage & D3DUSAGE_AUTOGENMIPMAP) storage.device->backend().generate_mips(storage);
}

HRESULT cube_texture_t::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= storage.levels) return D3DERR_INVALIDCALL;
  return storage.surface(0, level)->GetDesc(desc);
}

HRESULT cube_texture_t::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
  if (!surface || face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage.levels) return D3DERR_INVALIDCALL;
  *surface = storage.surface(face, level);
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT cube_texture_t::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                 DWORD flags) {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage.levels) return D3DERR_INVALIDCALL;
  return storage.surface(face, level)->LockRect(locked, rect, flags);
}

HRESULT cube_texture_t::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage.levels) return D3DERR_INVALIDCALL;
  return storage.surface(face, level)->UnlockRect();
}

// ---- Buffers -------------------------------------------------------------------

buffer_t::buffer_t(device_t* device, UINT size, DWORD usage, D3DPOOL pool)
    : device_(device), bytes_(size, 0), usage_(usage), pool_(pool) {
  device_->AddRef();
  if (pool_ == D3DPOOL_DEFAULT) device_->track_default(&count);
}

buffer_t::~buffer_t() = default;

HRESULT buffer_t::lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || locked_) return D3DERR_INVALIDCALL;
  UINT total = static_cast<UINT>(bytes_.size());
  if (offset > total) return D3DERR_INVALIDCALL;
  if (size == 0) size = total - offset;  // 0 locks everything from the offset on
  if (size > total - offset) return D3DERR_INVALIDCALL;
  *data = bytes_.data() + offset;
  locked_ = true;
  lock_offset_ = offset;
  lock_size_ = size;
  lock_flags_ = flags;
  return D3D_OK;
}

HRESULT buffer_t::unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if ((lock_flags_ & D3DLOCK_READONLY) || !lock_size_) return D3D_OK;
  if (std::this_thread::get_id() != device_->main_thread()) {
    std::lock_guard<std::mutex> hold(pending_mutex_);
    if (pending_begin_ == pending_end_) {
      pending_begin_ = lock_offset_;
      pending_end_ = lock_offset_ + lock_size_;
    } else {
      pending_begin_ = std::min(pending_begin_, lock_offset_);
      pending_end_ = std::max(pending_end_, lock_offset_ + lock_size_);
    }
    return D3D_OK;
  }
  device_->backend().upload_buffer(*this, lock_offset_, lock_size_, (lock_flags_ & D3DLOCK_DISCARD) != 0);
  return D3D_OK;
}

void buffer_t::flush_pending() {
  UINT begin, end;
  {
    std::lock_guard<std::mutex> hold(pending_mutex_);
    begin = pending_begin_;
    end = pending_end_;
    pending_begin_ = pending_end_ = 0;
  }
  if (begin != end) device_->backend().upload_buffer(*this, begin, end - begin, false);
}

template <typename Interface>
ULONG buffer_object_t<Interface>::AddRef() {
  return count.add_ref(device_);
}

template <typename Interface>
ULONG buffer_object_t<Interface>::Release() {
  return count.release(device_, [this] { finish(); });
}

template <typename Interface>
void buffer_object_t<Interface>::unbind() {
  count.unbind([this] { finish(); });
}

template <typename Interface>
void buffer_object_t<Interface>::finish() {
  if (pool() == D3DPOOL_DEFAULT) device_->untrack_default(&count);
  delete this;
}

template <typename Interface>
HRESULT buffer_object_t<Interface>::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

template class buffer_object_t<IDirect3DVertexBuffer9>;
template class buffer_object_t<IDirect3DIndexBuffer9>;

HRESULT vertex_buffer_t::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool_, size(), fvf_};
  return D3D_OK;
}

HRESULT index_buffer_t::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_INDEXBUFFER, usage_, pool_, size()};
  return D3D_OK;
}

// ---- Vertex declarations --------------------------------------------------------

vertex_declaration_t::vertex_declaration_t(device_t* device, std::vector<D3DVERTEXELEMENT9> elements,
                                           const vertex_layout_t& layout)
    : device_(device), elements_(std::move(elements)), layout_(layout) {
  device_->AddRef();
}

ULONG vertex_declaration_t::AddRef() { return count_.add_ref(device_); }

ULONG vertex_declaration_t::Release() {
  return count_.release(device_, [this] { delete this; });
}

void vertex_declaration_t::unbind() {
  count_.unbind([this] { delete this; });
}

HRESULT vertex_declaration_t::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT vertex_declaration_t::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  if (elements) std::copy(elements_.begin(), elements_.end(), elements);
  *count = static_cast<UINT>(elements_.size());
  return D3D_OK;
}

}  // namespace host::gpu
