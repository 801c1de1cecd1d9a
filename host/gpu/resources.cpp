/*
 * Implements the Direct3D 9 resources as CPU memory paired with a back end that holds the GPU
 * side. A lock hands out a pointer into the CPU copy, and the unlock after it passes writes on to
 * the back end, so the two calls must alternate. On a surface, gpu_newer and cpu_newer tell which
 * copy is the latest, and pixels() downloads when the first is set. A texture owns one surface for
 * each face and level, and these pass their counting and binding to it. Buffers written off the
 * main thread gather a byte range that flush_pending() uploads later.
 */
#include "host/gpu/resources.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/gpu/device.h"
#include "host/gpu/format.h"

namespace host::gpu {

// Only the step from 0 to 1 takes a device reference, matching release(), which gives it back on
// the step to 0. A second AddRef returns 2 and leaves the device alone.
ULONG ref_count_t::add_ref(IDirect3DDevice9* device) {
  if (refs++ == 0 && device) device->AddRef();
  return refs;
}

// ---- Device children -----------------------------------------------------------

template <typename Interface>
device_child_t<Interface>::device_child_t(device_t* device, D3DPOOL pool, start_t start)
    : device_(device),
      holds_device_(start != start_t::borrowed),
      tracked_(start == start_t::held && pool == D3DPOOL_DEFAULT) {
  // With the count at 0, the first AddRef is the one that takes the device reference. A held
  // object starts at 1 and never passes through that step, so its constructor takes the reference
  // itself below.
  if (start == start_t::unheld) count_.refs = 0;  // the device's own: held once a caller takes it
  if (start != start_t::held) return;
  device_->AddRef();
  if (tracked_) device_->track_default(&count_);
}

template <typename Interface>
ULONG device_child_t<Interface>::AddRef() {
  return count_.add_ref(holds_device_ ? device_ : nullptr);
}

template <typename Interface>
ULONG device_child_t<Interface>::Release() {
  // The device pointer is read before the call because destroy() may delete this object. The
  // device is released last, so it still exists when destroy() unregisters the count.
  return count_.release(holds_device_ ? device_ : nullptr, [this] { destroy(); });
}

template <typename Interface>
void device_child_t<Interface>::unbind() {
  count_.unbind([this] { destroy(); });
}

// The count must leave the device's list before the memory goes, or Reset would look at a freed
// object. Nothing may use a member after the delete.
template <typename Interface>
void device_child_t<Interface>::destroy() {
  if (tracked_) device_->untrack_default(&count_);
  delete this;
}

template <typename Interface>
HRESULT device_child_t<Interface>::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  // The caller receives its own device reference and has to release it.
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

// The template bodies live in this source file, so an interface used elsewhere needs its
// instantiation here to link.
template class device_child_t<IDirect3DSurface9>;
template class device_child_t<IDirect3DTexture9>;
template class device_child_t<IDirect3DCubeTexture9>;
template class device_child_t<IDirect3DVertexBuffer9>;
template class device_child_t<IDirect3DIndexBuffer9>;
template class device_child_t<IDirect3DVertexDeclaration9>;

// ---- Surfaces ----------------------------------------------------------------

surface_t::surface_t(device_t* device, const D3DSURFACE_DESC& desc, bool internal)
    : device_child_t(device, desc.Pool, internal ? start_t::unheld : start_t::held), desc_(desc) {
  pitch_ = row_pitch(desc.Format, desc.Width);
}

surface_t::surface_t(device_t* device, texture_storage_t* container, const D3DSURFACE_DESC& desc, UINT level,
                     UINT face)
    : device_child_t(device, desc.Pool, start_t::borrowed),
      container_(container),
      desc_(desc),
      level_(level),
      face_(face) {
  pitch_ = row_pitch(desc.Format, desc.Width);
}

surface_t::~surface_t() = default;

// A texture level has no life of its own: counting on the texture keeps the whole texture alive
// while a caller holds one level.
ULONG surface_t::AddRef() {
  if (container_) return container_->iface->AddRef();
  return device_child_t::AddRef();
}

ULONG surface_t::Release() {
  if (container_) return container_->iface->Release();
  return device_child_t::Release();
}

// Binding a level as a target likewise binds its texture, so the storage outlives the caller's
// last Release.
void surface_t::bind() {
  if (container_) container_->bind();
  else device_child_t::bind();
}

void surface_t::unbind() {
  if (container_) container_->unbind();
  else device_child_t::unbind();
}

HRESULT surface_t::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// An existing copy is left untouched, so `cleared` matters only at the first allocation. A pitch
// of 256 and a height of 64 give 16384 bytes.
void surface_t::allocate_pixels(bool cleared) {
  if (pixels_) return;
  const std::size_t size = static_cast<std::size_t>(pitch_) * desc_.Height;
  pixels_.reset(cleared ? new BYTE[size]() : new BYTE[size]);
}

// Only records the texel, so the last fill before the next pixels() call wins. A size of 0 or
// above 16 is ignored.
void surface_t::defer_whole_fill(const BYTE* texel, UINT bytes) {
  if (bytes == 0 || bytes > sizeof fill_texel_) return;
  std::memcpy(fill_texel_, texel, bytes);
  fill_bytes_ = bytes;
}

BYTE* surface_t::pixels() {
  // A deferred fill writes every byte: a copy made for it need not be zeroed.
  allocate_pixels(fill_bytes_ == 0);
  if (fill_bytes_) {
    // Taking the size and zeroing it together makes the fill apply once; otherwise a later call
    // would overwrite newer texels.
    const UINT bytes = std::exchange(fill_bytes_, 0);
    BYTE* first = pixels_.get();
    // The first row is built texel by texel and then copied to the others. At 640 texels of 4
    // bytes, each copy moves 2560 bytes, while rows start a full pitch apart.
    for (UINT x = 0; x < desc_.Width; ++x) std::memcpy(first + x * bytes, fill_texel_, bytes);
    const std::size_t row = static_cast<std::size_t>(desc_.Width) * bytes;
    for (UINT y = 1; y < desc_.Height; ++y) std::memcpy(first + static_cast<std::size_t>(y) * pitch_, first, row);
  }
  // The download comes after the fill so that newer GPU texels replace the filled ones.
  if (gpu_newer) {
    device_->backend().download(*this);
    gpu_newer = false;
  }
  return pixels_.get();
}

bool surface_t::read_latest_rows(UINT left, UINT top, UINT width, UINT count, BYTE* out) {
  // Refuses while the CPU side may hold the latest texels: during a lock, after a write not yet
  // uploaded, or when a copy exists that the GPU has not overtaken.
  if (locked_ || cpu_newer || (pixels_ && !gpu_newer)) return false;
  if (format_info(desc_.Format).bytes_per_pixel != 4 || left + width > desc_.Width || top + count > desc_.Height)
    return false;
  return device_->backend().read_rows(*this, left, top, width, count, out);
}

HRESULT surface_t::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // One lock at a time is allowed, and depth formats cannot be locked at all.
  if (!locked || locked_ || is_depth_format(desc_.Format)) return D3DERR_INVALIDCALL;
  UINT bpp = format_info(desc_.Format).bytes_per_pixel;
  UINT left = 0, top = 0;
  if (rect) {
    // Right and bottom are exclusive, so a right edge equal to the width is valid. The signed
    // tests come first, which keeps negative values out of the unsigned casts.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > desc_.Width || static_cast<UINT>(rect->bottom) > desc_.Height)
      return D3DERR_INVALIDCALL;
    left = static_cast<UINT>(rect->left);
    top = static_cast<UINT>(rect->top);
  }
  // Must run before pixels(), which would otherwise make the first copy zeroed.
  if (!rect && (flags & D3DLOCK_DISCARD) && !(flags & D3DLOCK_READONLY)) allocate_pixels(false);
  BYTE* base = pixels();
  locked->Pitch = static_cast<INT>(pitch_);
  // With a pitch of 1024 and 4 bytes per pixel, a rectangle starting at left 10, top 2 begins at
  // byte 2 * 1024 + 10 * 4 = 2088.
  locked->pBits = base + static_cast<std::size_t>(top) * pitch_ + static_cast<std::size_t>(left) * bpp;
  locked_ = true;
  locked_whole_ = rect == nullptr;
  // UnlockRect receives no arguments, so the flags and the whole-surface mark are kept for it.
  lock_flags_ = flags;
  return D3D_OK;
}

HRESULT surface_t::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // A read-only lock changed nothing, so neither the upload nor the mip-map mark is due.
  if (lock_flags_ & D3DLOCK_READONLY) return D3D_OK;
  cpu_newer = true;
  if (container_ && (container_->usage & D3DUSAGE_AUTOGENMIPMAP)) container_->mips_dirty = true;
  // Uploads happen at unlock so a draw never waits on a copy it did not ask for.
  if (desc_.Pool != D3DPOOL_SYSTEMMEM && desc_.Pool != D3DPOOL_SCRATCH) {
    device_->backend().upload(*this);
    cpu_newer = false;
    // A picture written once keeps its texels in the back end alone, so the
    // memory of a loaded picture is not held twice; a lock reads them back.
    if (locked_whole_ && (lock_flags_ & D3DLOCK_DISCARD) && desc_.Pool == D3DPOOL_MANAGED &&
        !(desc_.Usage & D3DUSAGE_DYNAMIC) && device_->backend().holds_texels(*this)) {
      // Dropping the copy and setting gpu_newer belong together: without the flag, the next
      // pixels() would return a fresh zeroed copy instead of downloading.
      pixels_.reset();
      gpu_newer = true;
    }
  }
  return D3D_OK;
}

// ---- Textures ------------------------------------------------------------------

namespace {

// Counts levels down to 1x1, halving each side but never below 1. A 256x64 texture has 9 levels,
// the last two halvings changing the width alone.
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

texture_storage_t::texture_storage_t(device_t* device, IDirect3DBaseTexture9* self, UINT w, UINT h, UINT lv,
                                     DWORD use, D3DFORMAT fmt, D3DPOOL pl, bool is_cube)
    : iface(self), format(fmt), usage(use), pool(pl), width(w), height(h), faces(is_cube ? 6 : 1), cube(is_cube) {
  UINT chain = full_chain(w, h);
  // A request of 0 or more than the chain allows becomes the full chain.
  levels = (lv == 0 || lv > chain) ? chain : lv;
  // Automatic mip-maps permit only 1 level or the full chain, so a request for 3 gets the chain.
  if (use & D3DUSAGE_AUTOGENMIPMAP) levels = lv == 1 ? 1 : chain;
  // The nesting must match the index in surface(): in a cube with 3 levels, face 2 level 1 is
  // entry 2 * 3 + 1 = 7.
  for (UINT f = 0; f < faces; ++f) {
    for (UINT l = 0; l < levels; ++l) {
      D3DSURFACE_DESC d{};
      d.Format = fmt;
      d.Type = D3DRTYPE_SURFACE;
      d.Usage = use;
      d.Pool = pl;
      d.MultiSampleType = D3DMULTISAMPLE_NONE;
      // The clamp keeps narrow textures valid: level 7 of 256x64 is 2x1, since 64 >> 7 is 0.
      d.Width = std::max(1u, w >> l);
      d.Height = std::max(1u, h >> l);
      surfaces.push_back(std::make_unique<surface_t>(device, this, d, l, f));
    }
  }
}

texture_storage_t::~texture_storage_t() = default;

// The storage is a second base class at another address, so the type is checked first and the cast
// goes through the concrete class, which adjusts the pointer.
texture_storage_t* storage_of(IDirect3DBaseTexture9* texture) {
  if (!texture) return nullptr;
  if (texture->GetType() == D3DRTYPE_TEXTURE) return static_cast<texture_t*>(texture);
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) return static_cast<cube_texture_t*>(texture);
  return nullptr;
}

template <typename Interface>
texture_base_t<Interface>::texture_base_t(device_t* device, UINT w, UINT h, UINT lv, DWORD use, D3DFORMAT fmt,
                                          D3DPOOL pl, bool is_cube)
    : device_child_t<Interface>(device, pl), texture_storage_t(device, this, w, h, lv, use, fmt, pl, is_cube) {}

template <typename Interface>
void texture_base_t<Interface>::GenerateMipSubLevels() {
  if (usage & D3DUSAGE_AUTOGENMIPMAP) this->device_->backend().generate_mips(*this);
}

template <typename Interface>
HRESULT texture_base_t<Interface>::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels) return D3DERR_INVALIDCALL;
  // Every face has the same level sizes, so face 0 answers for a cube too.
  return surface(0, level)->GetDesc(desc);
}

template class texture_base_t<IDirect3DTexture9>;
template class texture_base_t<IDirect3DCubeTexture9>;

texture_t::texture_t(device_t* device, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : texture_base_t(device, w, h, levels, usage, format, pool, false) {}

// The AddRef on the level lands on the texture, so releasing the surface gives back a texture
// reference.
HRESULT texture_t::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= levels) return D3DERR_INVALIDCALL;
  *surface = this->surface(0, level);
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT texture_t::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  surface_t* s = level_surface(0, level);
  return s ? s->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT texture_t::UnlockRect(UINT level) {
  surface_t* s = level_surface(0, level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

cube_texture_t::cube_texture_t(device_t* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool)
    : texture_base_t(device, edge, edge, levels, usage, format, pool, true) {}

HRESULT cube_texture_t::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
  surface_t* s = level_surface(face, level);
  if (!surface || !s) return D3DERR_INVALIDCALL;
  *surface = s;
  s->AddRef();
  return D3D_OK;
}

HRESULT cube_texture_t::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                 DWORD flags) {
  surface_t* s = level_surface(face, level);
  return s ? s->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT cube_texture_t::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  surface_t* s = level_surface(face, level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

// ---- Buffers -------------------------------------------------------------------

buffer_t::buffer_t(device_t* device, UINT size, DWORD usage, D3DPOOL pool)
    : owner_(device), bytes_(size, 0), usage_(usage), pool_(pool) {}

buffer_t::~buffer_t() = default;

HRESULT buffer_t::lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || locked_) return D3DERR_INVALIDCALL;
  UINT total = static_cast<UINT>(bytes_.size());
  if (offset > total) return D3DERR_INVALIDCALL;
  // At an offset equal to the total this leaves size 0: the lock succeeds and its unlock uploads
  // nothing.
  if (size == 0) size = total - offset;  // 0 locks everything from the offset on
  // Subtracting cannot wrap, as the offset was checked above, whereas offset + size could. Of 1000
  // bytes, a lock of 500 at 600 fails because only 400 remain.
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
  if (std::this_thread::get_id() != owner_->main_thread()) {
    std::lock_guard<std::mutex> hold(pending_mutex_);
    if (pending_begin_ == pending_end_) {
      pending_begin_ = lock_offset_;
      pending_end_ = lock_offset_ + lock_size_;
    } else {
      // Ranges merge into one that spans both: writes to 0-64 and 256-320 become 0-320, gap
      // included.
      pending_begin_ = std::min(pending_begin_, lock_offset_);
      pending_end_ = std::max(pending_end_, lock_offset_ + lock_size_);
    }
    has_pending_.store(true, std::memory_order_release);
    return D3D_OK;
  }
  owner_->backend().upload_buffer(*this, lock_offset_, lock_size_, (lock_flags_ & D3DLOCK_DISCARD) != 0);
  return D3D_OK;
}

// Takes the range and resets it under the mutex, then uploads after letting go, so a worker's
// unlock does not wait for the upload. Discard is passed as false whatever flags the lock had.
void buffer_t::flush_pending() {
  if (!has_pending_.load(std::memory_order_acquire)) return;
  UINT begin, end;
  {
    std::lock_guard<std::mutex> hold(pending_mutex_);
    begin = pending_begin_;
    end = pending_end_;
    pending_begin_ = pending_end_ = 0;
    has_pending_.store(false, std::memory_order_relaxed);
  }
  if (begin != end) owner_->backend().upload_buffer(*this, begin, end - begin, false);
}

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
    : device_child_t(device, D3DPOOL_MANAGED), elements_(std::move(elements)), layout_(layout) {}  // in no pool

HRESULT vertex_declaration_t::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  // `count` is only written, not read as a capacity: the caller's array must have room for all
  // elements. A null array asks for the number alone.
  if (elements) std::copy(elements_.begin(), elements_.end(), elements);
  *count = static_cast<UINT>(elements_.size());
  return D3D_OK;
}

}  // namespace host::gpu
