/*
 * Checks each Direct3D call, records state in state_ and hands pixel work to the back end. State
 * setters such as SetRenderState compare the new value with the held one and, on a change, store
 * it and raise bits in state_.dirty, which reaches the back end with the state at the next draw or
 * clear. The draws find a vertex layout, fill a draw_call_t and meet in draw(). Slots hold objects
 * through bind() and unbind(), while callers' references go through AddRef and Release. While
 * simulated_ is not D3D_OK, draws, clears, blits and fills report success without doing anything.
 */
#include "host/gpu/device.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/base/host_log.h"
#include "host/gpu/direct3d.h"
#include "host/gpu/format.h"
#include "host/win/win.h"

namespace host::gpu {
namespace {

// Compares representations, not values: 0.0f and -0.0f count as different, which costs one
// needless update, while identical NaN bits count as equal. It suits plain structures of numbers
// such as matrices and lights.
bool same_bytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// Turns a primitive count into the number of vertices or indices read: 4 triangles take 12 as a
// list but 6 as a strip or fan, where each one after the first adds a single vertex. An unknown
// type gives 0, and so does a list of no primitives; callers look at their own count to tell the
// two apart.
UINT vertices_for(D3DPRIMITIVETYPE type, UINT count) {
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}

// Shrinks r to the common part and tells whether anything is left. r is overwritten even when the
// result is empty, so a caller that still needs the old rectangle passes a copy. Right and bottom
// are exclusive: {0,0,64,64} and {64,0,128,64} give left 64 and right 64, hence no overlap.
bool intersect(RECT& r, const RECT& with) {
  r.left = std::max(r.left, with.left);
  r.top = std::max(r.top, with.top);
  r.right = std::min(r.right, with.right);
  r.bottom = std::min(r.bottom, with.bottom);
  return r.left < r.right && r.top < r.bottom;
}

// Empty and reversed rectangles are refused along with those that reach outside. The sign and
// order checks come first and make right and bottom positive, so the casts to unsigned cannot turn
// a negative edge into a large one.
bool rect_inside(const RECT& r, const D3DSURFACE_DESC& d) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<UINT>(r.right) <= d.Width && static_cast<UINT>(r.bottom) <= d.Height;
}

RECT whole(const D3DSURFACE_DESC& d) { return {0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)}; }

// Relies on surfaces passed in being surface_t objects, as the cast is not checked. Null stays
// null, which SetDepthStencilSurface uses to detach.
surface_t* as_surface(IDirect3DSurface9* s) { return static_cast<surface_t*>(s); }

// The clear's flags without the parts that would write what the depth-stencil
// surface already holds everywhere; records what it holds after the clear.
DWORD drop_known_clears(surface_t& ds, const std::vector<RECT>& rects, DWORD flags, float z, DWORD stencil) {
  const RECT all = whole(ds.desc());
  // Only a single rectangle can count as covering. Several that cover the surface between them are
  // taken as partial, which at worst costs a clear that could have been dropped.
  const bool covers = rects.size() == 1 && rects[0].left <= all.left && rects[0].top <= all.top &&
                      rects[0].right >= all.right && rects[0].bottom >= all.bottom;
  surface_t::cleared_t& known = ds.cleared;
  // With depth known to be 1.0, clearing any part to 1.0 changes nothing and is dropped. Clearing
  // a part to 0.5 leaves mixed values, so is_known turns false; clearing the whole to 0.5 makes
  // 0.5 the known value. The flag is handled per part, so depth may be dropped while stencil still
  // goes through.
  auto drop_or_note = [&](DWORD part, bool& is_known, auto& held, auto value) {
    if (!(flags & part)) return;
    if (is_known && held == value) {
      flags &= ~part;
    } else {
      is_known = covers;
      held = value;
    }
  };
  drop_or_note(D3DCLEAR_ZBUFFER, known.depth, known.z, z);
  // Stencil is compared in its low 8 bits, so 0x1FF and 0xFF are the same clear.
  drop_or_note(D3DCLEAR_STENCIL, known.stencil, known.s, static_cast<BYTE>(stencil & 0xFF));
  return flags;
}

// A draw that may write depth or stencil leaves their values unknown.
void forget_written_clears(const DWORD* rs, surface_t::cleared_t& known) {
  // Errs towards forgetting: a draw that could write depth counts as having written it, even if no
  // pixel passes the test. The next depth clear then goes to the back end.
  if (known.depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE]) known.depth = false;
  // A write mask without any of the low 8 bits cannot change the value, so the known stencil stays
  // valid.
  if (known.stencil && rs[D3DRS_STENCILENABLE] && (rs[D3DRS_STENCILWRITEMASK] & 0xFF)) {
    // Stencil changes only through one of the three outcomes of the test; with KEEP for all of
    // them the draw merely reads it.
    auto writes = [&](D3DRENDERSTATETYPE fail, D3DRENDERSTATETYPE zfail, D3DRENDERSTATETYPE pass) {
      return rs[fail] != D3DSTENCILOP_KEEP || rs[zfail] != D3DSTENCILOP_KEEP || rs[pass] != D3DSTENCILOP_KEEP;
    };
    // The CCW operations matter only in two-sided mode; otherwise their values are left over and
    // must not discard the known stencil.
    if (writes(D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS) ||
        (rs[D3DRS_TWOSIDEDSTENCILMODE] && writes(D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS)))
      known.stencil = false;
  }
}

// Entry [i][j] is row i of a times column j of b. With row vectors, v * (a * b) applies a first
// and b second. The result is built in its own matrix, so a or b may be the matrix the caller then
// overwrites.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

}  // namespace

// Maps a device that stands in front of another to the one behind it, for device_of(). The map is
// made on first use and shared by the whole program; it holds bare pointers and takes no
// references, so an entry has to be erased before either device goes.
std::unordered_map<IDirect3DDevice9*, IDirect3DDevice9*>& wrapped_devices() {
  static std::unordered_map<IDirect3DDevice9*, IDirect3DDevice9*> wrapped;
  return wrapped;
}

// Finds the device_t behind an interface pointer: the object itself when it is one, else the
// device registered for it in wrapped_devices(). Only one step is followed, so a wrapper
// registered to another wrapper gives null, as do an unregistered device and null.
device_t* device_of(IDirect3DDevice9* device) {
  if (auto* own = dynamic_cast<device_t*>(device)) return own;
  auto it = device ? wrapped_devices().find(device) : wrapped_devices().end();
  return it == wrapped_devices().end() ? nullptr : dynamic_cast<device_t*>(it->second);
}

device_t::device_t(direct3d_t* d3d, backend_t* backend, HWND focus, DWORD behavior, D3DDEVTYPE type)
    : d3d_(d3d), backend_(backend), focus_(focus), behavior_(behavior), type_(type) {
  // Paired with the d3d->Release() at the end of device_t::Release, which keeps the Direct3D
  // object alive for as long as this device.
  d3d_->AddRef();
}

// A device that goes takes its cursor picture off the window.
device_t::~device_t() {
  if (cursor_shown_) host::win::show_picture_cursor(false);
}

// Second step of construction, as it can fail. The defaults are written into the caller's
// structure, and both format checks come before the back end is touched, so a refusal there leaves
// nothing to undo.
HRESULT device_t::start(D3DPRESENT_PARAMETERS& pp) {
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
  if (pp.EnableAutoDepthStencil && !is_depth_format(pp.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  if (!format_info(pp.BackBufferFormat).render_target) return D3DERR_INVALIDCALL;
  // The focus window stands in when the parameters name no device window.
  HRESULT hr = backend_->start_device(pp, pp.hDeviceWindow ? pp.hDeviceWindow : focus_);
  if (FAILED(hr)) return hr;
  // Set as soon as the back end runs, so that Release stops it even if a later step fails.
  started_ = true;
  // Stored before create_surfaces(), which takes sizes and formats from pp_.
  pp_ = pp;
  host::win::set_full_screen(device_window(), !pp_.Windowed);
  hr = create_surfaces();
  if (FAILED(hr)) return hr;
  return D3D_OK;
}

// Builds the back buffer and the optional automatic depth surface from pp_, puts state_ back to
// its defaults and binds both. It expects the earlier surfaces to be gone: Reset calls
// unbind_all() and release_surfaces() first, since the pointers are overwritten here without an
// unbind.
HRESULT device_t::create_surfaces() {
  D3DSURFACE_DESC d{};
  d.Format = pp_.BackBufferFormat;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = pp_.BackBufferWidth;
  d.Height = pp_.BackBufferHeight;
  back_buffer_ = new surface_t(this, d, true);
  // This is the device's own hold, undone in release_surfaces(). The render target slot takes a
  // second one below, so the back buffer survives while another target is bound.
  back_buffer_->bind();
  if (pp_.EnableAutoDepthStencil) {
    // The same description serves again: width, height, type and pool stay, and only format and
    // usage differ for the depth surface.
    d.Format = pp_.AutoDepthStencilFormat;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    auto_depth_ = new surface_t(this, d, true);
    auto_depth_->bind();
  }
  // The defaults come before the bindings, as they cover the whole state including what the new
  // size decides.
  state_.reset_to_defaults(pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.EnableAutoDepthStencil != 0);
  set_surface_binding(state_.render_target, back_buffer_);
  // auto_depth_ is null when no automatic depth surface was asked for, which leaves the slot
  // empty.
  set_surface_binding(state_.depth_stencil, auto_depth_);
  return D3D_OK;
}

// Gives up only the device's own hold. The slots in state_ keep theirs until unbind_all(), so both
// are needed for the surfaces to go.
void device_t::release_surfaces() {
  if (back_buffer_) back_buffer_->unbind();
  if (auto_depth_) auto_depth_->unbind();
  back_buffer_ = nullptr;
  auto_depth_ = nullptr;
}

// Shared by the render target and the depth-stencil slot. The new surface is bound and the slot
// rewritten before the old one is let go, so whatever the last unbind() sets off never finds the
// slot pointing at a surface on its way out.
void device_t::set_surface_binding(surface_t*& slot, surface_t* value) {
  if (slot == value) return;
  if (value) value->bind();
  surface_t* old = slot;
  slot = value;
  if (old) old->unbind();
  state_.dirty |= dirty_targets;
}

// Empties every slot that holds an object. Each slot is cleared before its object is unbound, for
// the same reason as in set_surface_binding(). Reset uses it to free default-pool resources kept
// only by a binding, Release to let go of everything before the device is deleted.
void device_t::unbind_all() {
  for (auto& t : state_.textures) {
    // The slot has the interface type, but the holds are counted in the texture's storage, so the
    // unbind goes through storage_of().
    IDirect3DBaseTexture9* old = t;
    t = nullptr;
    if (old) storage_of(old)->unbind();
  }
  for (auto& s : state_.streams) {
    vertex_buffer_t* old = s.buffer;
    s = {};
    if (old) old->unbind();
  }
  if (index_buffer_t* old = state_.indices) {
    state_.indices = nullptr;
    old->unbind();
  }
  if (vertex_declaration_t* old = state_.declaration) {
    state_.declaration = nullptr;
    old->unbind();
  }
  set_surface_binding(state_.render_target, nullptr);
  set_surface_binding(state_.depth_stencil, nullptr);
}

ULONG device_t::AddRef() { return ++refs_; }

// At zero the order is fixed: bindings and surfaces first, while the back end that serves them
// still runs, then the back end, then the device itself.
ULONG device_t::Release() {
  ULONG left = --refs_;
  if (left == 0) {
    // Bindings hold resources that hold this device: count them out first.
    ++refs_;
    // The count was put back to 1 above, so that a resource which takes and drops a reference to
    // the device while going cannot bring it to zero again and start a second teardown.
    unbind_all();
    release_surfaces();
    // A device whose start() failed in the back end never set started_, and there is nothing to
    // stop.
    if (started_) backend_->stop_device();
    d3d_->device_gone();
    // Copied out because the member is gone after delete this, and releasing the last reference
    // earlier could free the Direct3D object while the device still uses it.
    direct3d_t* d3d = d3d_;
    delete this;
    d3d->Release();
  }
  return left;
}

// ---- Device, adapter and presentation -------------------------------------------

HRESULT device_t::TestCooperativeLevel() { return simulated_; }

// A fixed figure, 512 * 1,048,576 = 536,870,912 bytes; it does not fall as resources are created.
UINT device_t::GetAvailableTextureMem() { return 512u << 20; }

HRESULT device_t::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT device_t::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  fill_caps(*caps, backend_->max_texture_size());
  return D3D_OK;
}

// In a window the desktop's mode is the answer. In full screen it is made up from the presentation
// parameters, with the desktop's refresh rate filled in when they give 0.
HRESULT device_t::GetDisplayMode(UINT swap_chain, D3DDISPLAYMODE* mode) {
  if (swap_chain != 0 || !mode) return D3DERR_INVALIDCALL;
  if (pp_.Windowed) {
    *mode = backend_->desktop_mode();
  } else {
    D3DDISPLAYMODE desktop = backend_->desktop_mode();
    *mode = {pp_.BackBufferWidth, pp_.BackBufferHeight,
             pp_.FullScreen_RefreshRateInHz ? pp_.FullScreen_RefreshRateInHz : desktop.RefreshRate,
             pp_.BackBufferFormat};
  }
  return D3D_OK;
}

HRESULT device_t::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  *p = {0, type_, focus_, behavior_};
  return D3D_OK;
}

// The picture has to be A8R8G8B8 and the hot spot has to lie on it: for a 32 by 32 cursor x and y
// run from 0 to 31. The picture is handed over here, while ShowCursor decides whether it is seen.
HRESULT device_t::SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) {
  if (!bitmap) return D3DERR_INVALIDCALL;
  surface_t* s = as_surface(bitmap);
  const D3DSURFACE_DESC& d = s->desc();
  if (d.Format != D3DFMT_A8R8G8B8 || x >= d.Width || y >= d.Height) return D3DERR_INVALIDCALL;
  host::win::set_picture_cursor(s->pixels(), d.Width, d.Height, s->pitch(), x, y);
  return D3D_OK;
}

// Returns the previous visibility, as Direct3D does. The input is reduced to TRUE or FALSE first,
// so that two different non-zero values do not look like a change, and the window is told only
// when the state flips.
BOOL device_t::ShowCursor(BOOL show) {
  BOOL old = cursor_shown_;
  cursor_shown_ = show ? TRUE : FALSE;
  if (old != cursor_shown_) host::win::show_picture_cursor(cursor_shown_ != FALSE);
  return old;
}

// Works only with a lockable back buffer. The argument is accepted without further effect.
HRESULT device_t::SetDialogBoxMode(BOOL) {
  return (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Works in three steps: refuse while anything of the old presentation is still held, check the new
// parameters on a copy, then tear down and rebuild. The checks precede the teardown, so a refused
// call leaves bindings and surfaces in place.
HRESULT device_t::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  // A lost device cannot be reset yet; D3DERR_DEVICENOTRESET is the state from which a reset may
  // go ahead.
  if (simulated_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  // A refused reset leaves the device lost until a reset succeeds.
  for (const ref_count_t* c : default_pool_) {
    // Only references held by callers count. An entry with none may still sit in a binding, and
    // unbind_all() below clears that.
    if (c->refs > 0) {
      host::log("IDirect3DDevice9::Reset: a default-pool resource is still held");
      simulated_ = D3DERR_DEVICENOTRESET;
      return D3DERR_INVALIDCALL;
    }
  }
  // These two surfaces are judged by their public references, as the device itself always has its
  // own holds on them.
  if ((back_buffer_ && back_buffer_->public_refs()) || (auto_depth_ && auto_depth_->public_refs())) {
    host::log("IDirect3DDevice9::Reset: the back buffer or depth surface is still held");
    simulated_ = D3DERR_DEVICENOTRESET;
    return D3DERR_INVALIDCALL;
  }
  // Defaults are filled into a copy, so the caller's structure stays as it was if the call is
  // refused.
  D3DPRESENT_PARAMETERS next = *pp;
  if (next.BackBufferFormat == D3DFMT_UNKNOWN) next.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (next.BackBufferCount == 0) next.BackBufferCount = 1;
  if ((next.EnableAutoDepthStencil && !is_depth_format(next.AutoDepthStencilFormat)) ||
      !format_info(next.BackBufferFormat).render_target)
    return D3DERR_INVALIDCALL;
  // Slots first, then the device's own holds: after both, the old surfaces no longer stand in the
  // way of the back end's change.
  unbind_all();
  release_surfaces();
  // A scene left open does not carry over, so BeginScene works right after a reset.
  in_scene_ = false;
  HRESULT hr = backend_->reset_device(next);
  if (FAILED(hr)) {
    host::log("IDirect3DDevice9::Reset: the back end could not change the presentation");
    // Falls back to the old parameters, so that the surfaces rebuilt below fit the presentation
    // recorded in pp_. The caller still gets the back end's error.
    next = pp_;
  }
  pp_ = next;
  *pp = next;
  host::win::set_full_screen(device_window(), !pp_.Windowed);
  create_surfaces();
  // Only a reset that the back end carried out ends the simulated loss.
  if (SUCCEEDED(hr)) simulated_ = D3D_OK;
  return hr;
}

// simulated_ is a lasting condition, while next_present_ is a single failure: exchange() hands it
// out once and puts D3D_OK back, so the following call presents again. presented_ counts
// successful presents only.
HRESULT device_t::Present(const RECT*, const RECT*, HWND, const void*) {
  if (simulated_ != D3D_OK) return D3DERR_DEVICELOST;
  if (FAILED(next_present_)) return std::exchange(next_present_, D3D_OK);
  const HRESULT hr = backend_->present(*back_buffer_, pp_);
  if (SUCCEEDED(hr)) ++presented_;
  return hr;
}

// The index is checked against BackBufferCount, but there is one surface: with a count of 2,
// indices 0 and 1 return the same object, each time with a further reference for the caller.
HRESULT device_t::GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swap_chain != 0 || index >= pp_.BackBufferCount || !back_buffer_) return D3DERR_INVALIDCALL;
  back_buffer_->AddRef();
  *surface = back_buffer_;
  return D3D_OK;
}

// ---- Resources ---------------------------------------------------------------

HRESULT device_t::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* shared) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // A format without bytes_per_pixel is one that textures cannot have; depth formats are turned
  // away separately by f.depth.
  format_info_t f = format_info(format);
  UINT max = backend_->max_texture_size();
  if (shared || !width || !height || width > max || height > max || !f.bytes_per_pixel || f.depth)
    return D3DERR_INVALIDCALL;
  // A render target texture lives on the GPU side, hence the default pool, and its format must be
  // one that can be drawn to.
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !f.render_target)) return D3DERR_INVALIDCALL;
  if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *texture = new texture_t(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT device_t::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture, HANDLE* shared) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // The same rules as for CreateTexture, with one edge length for both directions.
  format_info_t f = format_info(format);
  if (shared || !edge || edge > backend_->max_texture_size() || !f.bytes_per_pixel || f.depth ||
      pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !f.render_target)) return D3DERR_INVALIDCALL;
  *texture = new cube_texture_t(this, edge, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT device_t::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // An empty buffer is refused. The FVF is only recorded with the buffer; draws take their layout
  // from SetFVF or SetVertexDeclaration.
  if (shared || !length || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *buffer = new vertex_buffer_t(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT device_t::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The format has to be one of the two index formats, as DrawIndexedPrimitive treats whatever is
  // not INDEX32 as 2 bytes per index.
  if (shared || !length || pool > D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  *buffer = new index_buffer_t(this, length, usage, format, pool);
  return D3D_OK;
}

namespace {

D3DSURFACE_DESC surface_desc(D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT w, UINT h,
                             D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE, DWORD quality = 0) {
  // Starts from zeroes, so a field not named below is 0 and not left over from the stack.
  D3DSURFACE_DESC d{};
  d.Format = format;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = usage;
  d.Pool = pool;
  d.MultiSampleType = ms;
  d.MultiSampleQuality = quality;
  d.Width = w;
  d.Height = h;
  return d;
}

}  // namespace

HRESULT device_t::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample,
                                     DWORD quality, BOOL, IDirect3DSurface9** surface, HANDLE* shared) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  UINT max = backend_->max_texture_size();
  // Bad arguments give D3DERR_INVALIDCALL; a sound request for multisampling gives
  // D3DERR_NOTAVAILABLE, so a caller can tell that it should try again without it.
  if (shared || !width || !height || width > max || height > max || !format_info(format).render_target)
    return D3DERR_INVALIDCALL;
  if (multisample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  *surface = new surface_t(this, surface_desc(format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, width, height,
                                              multisample, quality),
                           false);
  return D3D_OK;
}

HRESULT device_t::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL,
                                            IDirect3DSurface9** surface, HANDLE* shared) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  UINT max = backend_->max_texture_size();
  if (shared || !width || !height || width > max || height > max || !is_depth_format(format))
    return D3DERR_INVALIDCALL;
  if (multisample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  *surface = new surface_t(this, surface_desc(format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width, height,
                                              multisample, quality),
                           false);
  return D3D_OK;
}

HRESULT device_t::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE* shared) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Usage is passed as 0 below, and that is how StretchRect later recognises a plain surface: no
  // container and no render target usage.
  if (shared || !width || !height || !is_texture_format(format) || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  *surface = new surface_t(this, surface_desc(format, 0, pool, width, height), false);
  return D3D_OK;
}

HRESULT device_t::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = nullptr;
  if (!elements) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> list;
  // Copies up to and including the end marker. The limit stops the walk when the caller's array
  // has no marker.
  for (UINT i = 0;; ++i) {
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
    list.push_back(elements[i]);
    if (elements[i].Stream == 0xFF) break;
  }
  vertex_layout_t layout;
  // The layout gets the elements without the marker, hence the minus 1, while the stored list
  // keeps it because GetDeclaration counts it.
  if (!layout_from_declaration(list.data(), static_cast<UINT>(list.size() - 1), layout)) return D3DERR_INVALIDCALL;
  *decl = new vertex_declaration_t(this, std::move(list), layout);
  return D3D_OK;
}

// ---- Surface copies -------------------------------------------------------------

HRESULT device_t::UpdateSurface(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                                const POINT* dest_point) {
  if (!source || !dest) return D3DERR_INVALIDCALL;
  surface_t* src = as_surface(source);
  surface_t* dst = as_surface(dest);
  const D3DSURFACE_DESC& sd = src->desc();
  const D3DSURFACE_DESC& dd = dst->desc();
  // Goes from system memory to the default pool only, without converting formats.
  if (sd.Pool != D3DPOOL_SYSTEMMEM || dd.Pool != D3DPOOL_DEFAULT || sd.Format != dd.Format ||
      is_depth_format(sd.Format))
    return D3DERR_INVALIDCALL;
  RECT r = source_rect ? *source_rect : whole(sd);
  if (!rect_inside(r, sd)) return D3DERR_INVALIDCALL;
  POINT at = dest_point ? *dest_point : POINT{0, 0};
  // The destination has the size of the source rectangle, as nothing is scaled: {16,8,48,24}
  // placed at (4,2) gives {4,2,36,18}.
  RECT target = {at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
  if (!rect_inside(target, dd)) return D3DERR_INVALIDCALL;
  UINT bpp = format_info(sd.Format).bytes_per_pixel;
  const BYTE* from = src->pixels();
  // A whole render target that has no CPU copy yet goes straight from the
  // source to the back end; its CPU copy is made from the GPU only if read.
  if ((dd.Usage & D3DUSAGE_RENDERTARGET) && !dst->has_pixels() && r.left == 0 && r.top == 0 && target.left == 0 &&
      target.top == 0 && static_cast<UINT>(r.right) == dd.Width && static_cast<UINT>(r.bottom) == dd.Height &&
      backend_->upload_texels(*dst, from, src->pitch())) {
    // The GPU now has the newer texels; the flag makes a later read fetch them.
    dst->gpu_newer = true;
    return D3D_OK;
  }
  // Asked for only after the direct path has been ruled out, since that path depends on the
  // destination having no CPU copy.
  BYTE* to = dst->pixels();
  // Bytes per copied row: 32 pixels of a 4-byte format make 128. Source and destination rows are
  // located by their own pitch, which may be larger than this.
  std::size_t row = static_cast<std::size_t>(r.right - r.left) * bpp;
  for (LONG y = 0; y < r.bottom - r.top; ++y)
    std::memcpy(to + static_cast<std::size_t>(target.top + y) * dst->pitch() + static_cast<std::size_t>(target.left) * bpp,
                from + static_cast<std::size_t>(r.top + y) * src->pitch() + static_cast<std::size_t>(r.left) * bpp, row);
  // Marks the CPU copy as the newer one for the length of the upload; afterwards both sides agree
  // and the flag goes down again.
  dst->cpu_newer = true;
  backend_->upload(*dst);
  dst->cpu_newer = false;
  return D3D_OK;
}

HRESULT device_t::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  texture_storage_t* s = storage_of(source);
  texture_storage_t* d = storage_of(dest);
  // Base sizes and formats must match so that level l of one has the size of level l of the other.
  // The source may have extra small levels, which stay uncopied.
  if (!s || !d || s->pool != D3DPOOL_SYSTEMMEM || d->pool != D3DPOOL_DEFAULT || s->cube != d->cube ||
      s->format != d->format || s->width != d->width || s->height != d->height || s->levels < d->levels)
    return D3DERR_INVALIDCALL;
  for (UINT f = 0; f < d->faces; ++f)
    for (UINT l = 0; l < d->levels; ++l) {
      // Null rectangles mean the whole level. A failure stops the walk, and the faces and levels
      // already copied keep their new content.
      HRESULT hr = UpdateSurface(s->surface(f, l), nullptr, d->surface(f, l), nullptr);
      if (FAILED(hr)) return hr;
    }
  return D3D_OK;
}

HRESULT device_t::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
  if (!target || !dest) return D3DERR_INVALIDCALL;
  surface_t* src = as_surface(target);
  surface_t* dst = as_surface(dest);
  const D3DSURFACE_DESC& sd = src->desc();
  const D3DSURFACE_DESC& dd = dst->desc();
  if (!(sd.Usage & D3DUSAGE_RENDERTARGET) || dd.Pool != D3DPOOL_SYSTEMMEM || sd.Format != dd.Format ||
      sd.Width != dd.Width || sd.Height != dd.Height)
    return D3DERR_INVALIDCALL;
  // One block copy for all rows. It relies on both surfaces having the same pitch, which is why
  // format and width were required to be equal above.
  std::memcpy(dst->pixels(), src->pixels(), static_cast<std::size_t>(src->pitch()) * sd.Height);
  return D3D_OK;
}

HRESULT device_t::StretchRect(IDirect3DSurface9* source, const RECT* source_rect, IDirect3DSurface9* dest,
                              const RECT* dest_rect, D3DTEXTUREFILTERTYPE filter) {
  if (!source || !dest) return D3DERR_INVALIDCALL;
  surface_t* src = as_surface(source);
  surface_t* dst = as_surface(dest);
  const D3DSURFACE_DESC& sd = src->desc();
  const D3DSURFACE_DESC& dd = dst->desc();
  // Both ends must be in the default pool; UpdateSurface and GetRenderTargetData are the ways in
  // from and out to system memory.
  if (sd.Pool != D3DPOOL_DEFAULT || dd.Pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (is_depth_format(sd.Format) || is_depth_format(dd.Format)) return D3DERR_INVALIDCALL;
  // Only render targets and plain surfaces receive copies; a plain surface
  // takes only plain surfaces of its own size.
  bool plain_source = !src->container() && !(sd.Usage & D3DUSAGE_RENDERTARGET);
  bool plain_dest = !dst->container() && !(dd.Usage & D3DUSAGE_RENDERTARGET);
  // A level of an ordinary texture can be a source but not a destination.
  if (dst->container() && !(dd.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  if (plain_dest && !plain_source) return D3DERR_INVALIDCALL;
  if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  RECT sr = source_rect ? *source_rect : whole(sd);
  RECT dr = dest_rect ? *dest_rect : whole(dd);
  if (!rect_inside(sr, sd) || !rect_inside(dr, dd)) return D3DERR_INVALIDCALL;
  if (plain_source && plain_dest &&
      (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top))
    return D3DERR_INVALIDCALL;
  // Within one surface the rectangles may touch but not overlap. The test works on a copy because
  // intersect() changes its first argument and sr is still needed.
  if (src == dst) {
    RECT overlap = sr;
    if (intersect(overlap, dr)) return D3DERR_INVALIDCALL;
  }
  // Placed after the checks, so wrong arguments are refused on a lost device too, while a valid
  // call succeeds without copying.
  if (simulated_ != D3D_OK) return D3D_OK;
  backend_->blit(*src, sr, *dst, dr, filter == D3DTEXF_LINEAR);
  return D3D_OK;
}

HRESULT device_t::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  if (!surface) return D3DERR_INVALIDCALL;
  surface_t* s = as_surface(surface);
  const D3DSURFACE_DESC& d = s->desc();
  // The same destinations as in StretchRect: render targets and plain surfaces of the default
  // pool.
  if (d.Pool != D3DPOOL_DEFAULT || is_depth_format(d.Format)) return D3DERR_INVALIDCALL;
  if (s->container() && !(d.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : whole(d);
  if (!rect_inside(r, d)) return D3DERR_INVALIDCALL;
  if (simulated_ != D3D_OK) return D3D_OK;
  backend_->fill(*s, r, color);
  return D3D_OK;
}

// ---- Targets and frame -----------------------------------------------------------

HRESULT device_t::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
  // There is one render target, index 0, and it cannot be detached by the caller. Clear relies on
  // that when it reads the target's size.
  if (index != 0 || !target) return D3DERR_INVALIDCALL;
  surface_t* s = as_surface(target);
  if (!(s->desc().Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  set_surface_binding(state_.render_target, s);
  // A new target brings a viewport and scissor rectangle that cover it.
  const D3DSURFACE_DESC& d = s->desc();
  state_.viewport = {0, 0, d.Width, d.Height, 0.0f, 1.0f};
  state_.scissor = whole(d);
  // Raised even when the same surface is set again, because the viewport and scissor rectangle are
  // reset in that case as well.
  state_.dirty |= dirty_viewport_scissor | dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetRenderTarget(DWORD index, IDirect3DSurface9** target) {
  if (!target) return D3DERR_INVALIDCALL;
  *target = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  if (!state_.render_target) return D3DERR_NOTFOUND;
  state_.render_target->AddRef();
  *target = state_.render_target;
  return D3D_OK;
}

HRESULT device_t::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  surface_t* s = as_surface(surface);
  // Only the format is checked; the size is not compared with the render target's.
  if (s && !is_depth_format(s->desc().Format)) return D3DERR_INVALIDCALL;
  set_surface_binding(state_.depth_stencil, s);
  return D3D_OK;
}

HRESULT device_t::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!state_.depth_stencil) return D3DERR_NOTFOUND;
  state_.depth_stencil->AddRef();
  *surface = state_.depth_stencil;
  return D3D_OK;
}

HRESULT device_t::BeginScene() {
  // Scenes do not nest: a second BeginScene without EndScene is refused, as is an EndScene without
  // a beginning.
  if (in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = true;
  return D3D_OK;
}

HRESULT device_t::EndScene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  in_scene_ = false;
  return D3D_OK;
}

// Narrows the cleared area step by step: viewport, render target, scissor rectangle when enabled,
// then each given rectangle. Whatever ends up empty is a success without work. A viewport at
// (100,50) of 200 by 100 on a 256 by 256 target gives {100,50,256,150}, and a rectangle
// {0,0,120,60} shrinks to {100,50,120,60}.
HRESULT device_t::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !state_.depth_stencil) return D3DERR_INVALIDCALL;
  // Reads the depth surface's format, so it has to follow the check that one is bound.
  if ((flags & D3DCLEAR_STENCIL) && !format_info(state_.depth_stencil->desc().Format).stencil)
    return D3DERR_INVALIDCALL;
  if (simulated_ != D3D_OK) return D3D_OK;
  const D3DVIEWPORT9& vp = state_.viewport;
  RECT area = {static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
               static_cast<LONG>(vp.Y + vp.Height)};
  if (!intersect(area, whole(state_.render_target->desc()))) return D3D_OK;
  if (state_.render[D3DRS_SCISSORTESTENABLE] && !intersect(area, state_.scissor)) return D3D_OK;
  // A member is reused, so that clearing each frame need not allocate a new list.
  std::vector<RECT>& list = clear_rects_;
  list.clear();
  // Rectangles count only when given: a count without them clears the
  // whole area, rectangles without a count clear nothing.
  if (rects) {
    for (DWORD i = 0; i < count; ++i) {
      RECT r = {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
      if (intersect(r, area)) list.push_back(r);
    }
    if (list.empty()) return D3D_OK;
  } else {
    if (area.left >= area.right || area.top >= area.bottom) return D3D_OK;
    list.push_back(area);
  }
  // Comes after all early returns, because drop_known_clears() records the new values as if the
  // clear had happened. What it leaves in flags must therefore reach the back end; only when
  // nothing is left, the colour part included, may the call end here.
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
    flags = drop_known_clears(*state_.depth_stencil, list, flags, z, stencil);
    if (!flags) return D3D_OK;
  }
  backend_->clear(state_, list, flags, color, z, stencil);
  return D3D_OK;
}

// ---- Fixed-function state ----------------------------------------------------------

HRESULT device_t::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  UINT slot = transform_slot(state);
  // transform_slot() answers ts_count for a matrix the state has no place for. World matrices 1 to
  // 255, states 257 to 511, are accepted and ignored; others are an error.
  if (slot == ts_count) {
    // Further world matrices serve vertex blending, which this device lacks.
    return (state > 256 && state < 512) ? D3D_OK : D3DERR_INVALIDCALL;
  }
  // Setting the same matrix again, as is common between draws, raises no dirty bits.
  if (same_bytes(&state_.transform[slot], matrix, sizeof *matrix)) return D3D_OK;
  state_.transform[slot] = *matrix;
  state_.dirty |= dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  UINT slot = transform_slot(state);
  if (slot == ts_count) {
    // Such a matrix was never stored, so identity is reported whatever was set.
    if (state > 256 && state < 512) {
      *matrix = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
      return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
  }
  *matrix = state_.transform[slot];
  return D3D_OK;
}

HRESULT device_t::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  UINT slot = transform_slot(state);
  if (slot == ts_count) return D3DERR_INVALIDCALL;
  // If the slot holds a translation and a scale is passed in, vertices are scaled first and moved
  // afterwards.
  D3DMATRIX product = multiply(*matrix, state_.transform[slot]);
  // Storing through SetTransform keeps the comparison and the dirty bit in one place, so
  // multiplying by identity normally marks nothing.
  return SetTransform(state, &product);
}

HRESULT device_t::SetViewport(const D3DVIEWPORT9* vp) {
  // A viewport may reach past the target (drawing is clipped to it) and may
  // have any depth range; only an empty one is refused.
  if (!vp || !state_.render_target || !vp->Width || !vp->Height) return D3DERR_INVALIDCALL;
  if (same_bytes(&state_.viewport, vp, sizeof *vp)) return D3D_OK;
  state_.viewport = *vp;
  // Uniforms are marked too, as in SetRenderTarget: the viewport has to reach both the viewport
  // setting and the shader values.
  state_.dirty |= dirty_viewport_scissor | dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = state_.viewport;
  return D3D_OK;
}

HRESULT device_t::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  if (same_bytes(&state_.material, material, sizeof *material)) return D3D_OK;
  state_.material = *material;
  state_.dirty |= dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetMaterial(D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT device_t::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (!light || index >= max_lights) return D3DERR_INVALIDCALL;
  // Relies on point, spot and directional being consecutive values, so the two comparisons let
  // exactly these through.
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  light_slot_t& slot = state_.lights[index];
  // The set flag is part of the test: a slot never set may happen to hold the same bytes and would
  // otherwise stay unset.
  if (slot.set && same_bytes(&slot.light, light, sizeof *light)) return D3D_OK;
  // A change of kind in an enabled light marks the fixed-function vertex stage as well; new
  // colours or positions for the same kind need only the uniforms.
  if (slot.enabled && (!slot.set || slot.light.Type != light->Type)) state_.dirty |= dirty_ff_vertex;
  slot.light = *light;
  slot.set = true;
  state_.dirty |= dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetLight(DWORD index, D3DLIGHT9* light) {
  if (!light || index >= max_lights || !state_.lights[index].set) return D3DERR_INVALIDCALL;
  *light = state_.lights[index].light;
  return D3D_OK;
}

HRESULT device_t::LightEnable(DWORD index, BOOL enable) {
  if (index >= max_lights) return D3DERR_INVALIDCALL;
  light_slot_t& slot = state_.lights[index];
  // This happens before the limit check and for FALSE as well, so after LightEnable on an unused
  // index GetLight succeeds with the default light.
  if (!slot.set) {
    // Enabling a light never set gives the default: white, directional, along +z.
    std::memset(&slot.light, 0, sizeof slot.light);
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    slot.set = true;
  }
  bool on = enable != FALSE;
  if (slot.enabled == on) return D3D_OK;
  if (on) {
    // Counts the lights already on. This one is known to be off here, so reaching
    // max_active_lights means there is no room for it.
    UINT active = 0;
    for (const auto& l : state_.lights) active += l.enabled ? 1 : 0;
    if (active >= max_active_lights) return D3DERR_INVALIDCALL;
  }
  slot.enabled = on;
  state_.dirty |= dirty_ff_vertex | dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable || index >= max_lights || !state_.lights[index].set) return D3DERR_INVALIDCALL;
  // Direct3D 9 reports an enabled light as 128, not TRUE.
  *enable = state_.lights[index].enabled ? 128 : 0;
  return D3D_OK;
}

HRESULT device_t::SetClipPlane(DWORD index, const float* plane) {
  // The state holds max_clip_planes planes; setting one does not enable it, which is left to the
  // render state.
  if (!plane || index >= max_clip_planes) return D3DERR_INVALIDCALL;
  if (same_bytes(state_.clip_plane[index], plane, sizeof state_.clip_plane[index])) return D3D_OK;
  std::memcpy(state_.clip_plane[index], plane, sizeof state_.clip_plane[index]);
  state_.dirty |= dirty_uniforms;
  return D3D_OK;
}

HRESULT device_t::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= max_clip_planes) return D3DERR_INVALIDCALL;
  std::memcpy(plane, state_.clip_plane[index], sizeof state_.clip_plane[index]);
  return D3D_OK;
}

HRESULT device_t::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Checked before the value is used as an index into state_.render, here and in GetRenderState.
  if (!is_render_state(state)) return D3DERR_INVALIDCALL;
  if (state_.render[state] == value) return D3D_OK;
  state_.render[state] = value;
  // The state decides which groups are marked, so that a change touches only the work depending on
  // it.
  state_.dirty |= render_state_groups(state);
  return D3D_OK;
}

HRESULT device_t::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || !is_render_state(state)) return D3DERR_INVALIDCALL;
  *value = state_.render[state];
  return D3D_OK;
}

HRESULT device_t::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (!texture || stage >= max_samplers) return D3DERR_INVALIDCALL;
  *texture = state_.textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT device_t::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= max_samplers) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture9*& slot = state_.textures[stage];
  if (slot == texture) return D3D_OK;
  texture_storage_t* now = storage_of(texture);
  // Refuses a texture object that storage_of() does not know, before any slot is changed.
  if (texture && !now) return D3DERR_INVALIDCALL;
  texture_storage_t* before = storage_of(slot);
  // True when a stage goes from empty to bound or back, or between flat and cube. Only then are
  // the fixed-function stages marked; swapping one flat texture for another leaves them alone.
  bool kind_changed = !now || !before || now->cube != before->cube;
  // The new texture is held before the old one is let go, and the slot already names the new one
  // when unbind() runs.
  if (now) now->bind();
  slot = texture;
  if (before) before->unbind();
  state_.dirty |= dirty_textures;
  // One bit per stage tells the back end which ones to look at: stage 3 sets 8. Sampler changes
  // use the same bits.
  state_.dirty_stages |= 1u << stage;
  if (kind_changed) state_.dirty |= dirty_ff_pixel | dirty_ff_vertex;
  return D3D_OK;
}

HRESULT device_t::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= max_stages || !is_stage_state(type)) return D3DERR_INVALIDCALL;
  *value = state_.stage[stage][type];
  return D3D_OK;
}

HRESULT device_t::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= max_stages || !is_stage_state(type)) return D3DERR_INVALIDCALL;
  // Games repeat these calls a great deal; an unchanged value returns before any group is marked.
  if (state_.stage[stage][type] == value) return D3D_OK;
  state_.stage[stage][type] = value;
  state_.dirty |= stage_state_groups(type);
  return D3D_OK;
}

HRESULT device_t::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!value || sampler >= max_samplers || !is_sampler_state(type)) return D3DERR_INVALIDCALL;
  *value = state_.sampler[sampler][type];
  return D3D_OK;
}

HRESULT device_t::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= max_samplers || !is_sampler_state(type)) return D3DERR_INVALIDCALL;
  if (state_.sampler[sampler][type] == value) return D3D_OK;
  state_.sampler[sampler][type] = value;
  // Sampler settings belong to the texture group, so a new filter or address mode has that one
  // stage bound again rather than all of them.
  state_.dirty |= dirty_textures;
  state_.dirty_stages |= 1u << sampler;
  return D3D_OK;
}

HRESULT device_t::SetScissorRect(const RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  if (same_bytes(&state_.scissor, rect, sizeof *rect)) return D3D_OK;
  state_.scissor = *rect;
  // Marked whether or not the scissor test is on, so the stored rectangle is up to date when the
  // test is enabled later.
  state_.dirty |= dirty_viewport_scissor;
  return D3D_OK;
}

HRESULT device_t::GetScissorRect(RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = state_.scissor;
  return D3D_OK;
}

// ---- Vertex input and drawing -------------------------------------------------------

HRESULT device_t::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  auto* d = static_cast<vertex_declaration_t*>(decl);
  // Setting null over null still has work to do while an FVF is active, since it must be dropped;
  // hence the second condition.
  if (state_.declaration == d && (d || !state_.fvf)) return D3D_OK;
  if (d) d->bind();
  vertex_declaration_t* old = state_.declaration;
  state_.declaration = d;
  // The declaration replaces the FVF, and clearing fvf_valid_ with it keeps current_layout() from
  // using the old FVF's layout.
  state_.fvf = 0;
  fvf_valid_ = false;
  if (old) old->unbind();
  state_.dirty |= dirty_vertex_input | dirty_ff_vertex | dirty_ff_pixel;
  return D3D_OK;
}

HRESULT device_t::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = state_.declaration;
  if (*decl) (*decl)->AddRef();
  return D3D_OK;
}

HRESULT device_t::SetFVF(DWORD fvf) {
  if (fvf == state_.fvf && !state_.declaration) return D3D_OK;
  // The opposite of SetVertexDeclaration: the declaration has to go, because current_layout()
  // prefers it to the FVF.
  if (vertex_declaration_t* old = state_.declaration) {
    state_.declaration = nullptr;
    old->unbind();
  }
  state_.fvf = fvf;
  // An FVF that cannot be laid out is still stored and reported by GetFVF, and the call succeeds;
  // the draws refuse it later through current_layout().
  fvf_valid_ = layout_from_fvf(fvf, fvf_layout_);
  state_.dirty |= dirty_vertex_input | dirty_ff_vertex | dirty_ff_pixel;
  return D3D_OK;
}

HRESULT device_t::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

HRESULT device_t::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream >= max_streams) return D3DERR_INVALIDCALL;
  // Unbinding the buffer keeps the stride a later GetStreamSource reports.
  bind_stream(stream, static_cast<vertex_buffer_t*>(buffer), offset, buffer ? stride : state_.streams[stream].stride);
  return D3D_OK;
}

// Changes one stream slot as a unit of buffer, offset and stride. Also used by the draws from
// caller memory, which pass stride 0 and so clear the remembered stride too.
void device_t::bind_stream(UINT stream, vertex_buffer_t* b, UINT offset, UINT stride) {
  stream_t& s = state_.streams[stream];
  // All three have to match: the same buffer at another offset reads other vertices.
  if (s.buffer == b && s.offset == offset && s.stride == stride) return;
  if (b) b->bind();
  vertex_buffer_t* old = s.buffer;
  s = {b, offset, stride};
  if (old) old->unbind();
  state_.dirty |= dirty_vertex_input;
}

HRESULT device_t::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (stream >= max_streams || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  // The stride can be non-zero with a null buffer, as SetStreamSource keeps it on unbinding.
  const stream_t& s = state_.streams[stream];
  *buffer = s.buffer;
  if (s.buffer) s.buffer->AddRef();
  *offset = s.offset;
  *stride = s.stride;
  return D3D_OK;
}

HRESULT device_t::SetIndices(IDirect3DIndexBuffer9* indices) {
  auto* b = static_cast<index_buffer_t*>(indices);
  if (state_.indices == b) return D3D_OK;
  // Bind before unbind, as in the other slots.
  if (b) b->bind();
  index_buffer_t* old = state_.indices;
  state_.indices = b;
  if (old) old->unbind();
  state_.dirty |= dirty_vertex_input;
  return D3D_OK;
}

HRESULT device_t::GetIndices(IDirect3DIndexBuffer9** indices) {
  if (!indices) return D3DERR_INVALIDCALL;
  *indices = state_.indices;
  if (*indices) (*indices)->AddRef();
  return D3D_OK;
}

// The declaration wins over the FVF. The pointer refers into the bound declaration or this device
// and is good only until either is replaced, so the draws use it at once. False means that there
// is nothing to read vertices with, and the output is left untouched.
bool device_t::current_layout(const vertex_layout_t** layout) {
  if (state_.declaration) {
    *layout = &state_.declaration->layout();
    return true;
  }
  if (state_.fvf && fvf_valid_) {
    *layout = &fvf_layout_;
    return true;
  }
  return false;
}

// The common end of the four draw calls, which have checked their arguments by now. A lost device
// or a missing target makes the draw a silent success.
HRESULT device_t::draw(draw_call_t& call) {
  if (simulated_ != D3D_OK || !state_.render_target) return D3D_OK;
  // Has to happen before the draw reaches the back end's surface records: otherwise the next Clear
  // to the old value would be dropped although this draw changed the contents.
  if (state_.depth_stencil) forget_written_clears(state_.render, state_.depth_stencil->cleared);
  // Bound buffers hand over their pending writes first, so that the draw sees them. With caller
  // memory as the vertex source the streams are not read, and nothing needs flushing.
  if (!call.user_vertices)
    for (const stream_t& s : state_.streams)
      if (s.buffer) s.buffer->flush_pending();
  if (call.indexed && !call.user_indices && state_.indices) state_.indices->flush_pending();
  backend_->draw(state_, call);
  return D3D_OK;
}

HRESULT device_t::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  UINT n = vertices_for(type, count);
  const vertex_layout_t* layout;
  // Nothing to draw is a success when the count is 0. With a count, n is 0 only for an unknown
  // type, which is an error, as is a missing layout.
  if (!n || !current_layout(&layout)) return count ? D3DERR_INVALIDCALL : D3D_OK;
  for (UINT i = 0; i < layout->count; ++i) {
    const stream_t& s = state_.streams[layout->attributes[i].stream];
    if (!s.buffer || !s.stride) return D3DERR_INVALIDCALL;
    // End of the attribute in the last vertex read. With start 4, 6 vertices, stride 24, stream
    // offset 0 and a 4-byte attribute at 12: 9 * 24 + 12 + 4 = 232. The buffer needs to reach only
    // that far, so padding after the last vertex may be absent.
    std::size_t end = s.offset + static_cast<std::size_t>(start + n - 1) * s.stride + layout->attributes[i].offset +
                      decl_type_size(layout->attributes[i].type);
    if (end > s.buffer->size()) return D3DERR_INVALIDCALL;
  }
  draw_call_t call{};
  call.type = type;
  call.vertex_count = n;
  call.layout = layout;
  call.first_vertex = start;
  return draw(call);
}

HRESULT device_t::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index, UINT vertices,
                                       UINT start_index, UINT count) {
  UINT n = vertices_for(type, count);
  const vertex_layout_t* layout;
  if (!n || !current_layout(&layout)) return count ? D3DERR_INVALIDCALL : D3D_OK;
  if (!state_.indices) return D3DERR_INVALIDCALL;
  // Taken from the bound buffer's format and passed on in the call, so the back end need not ask
  // again.
  UINT index_size = state_.indices->format() == D3DFMT_INDEX32 ? 4 : 2;
  // The index range must fit the buffer: 36 indices from index 6 on, at 2 bytes each, need 84
  // bytes.
  if (static_cast<std::size_t>(start_index + n) * index_size > state_.indices->size()) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < layout->count; ++i) {
    // Each stream that the layout reads must have a buffer and a stride; streams bound but not
    // named by the layout do not matter.
    const stream_t& s = state_.streams[layout->attributes[i].stream];
    if (!s.buffer || !s.stride) return D3DERR_INVALIDCALL;
  }
  draw_call_t call{};
  call.type = type;
  call.vertex_count = n;
  call.layout = layout;
  call.indexed = true;
  call.index_size = index_size;
  call.first_index = start_index;
  call.base_vertex = base_vertex;
  call.min_vertex = min_index;
  call.vertex_span = vertices;
  return draw(call);
}

HRESULT device_t::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  UINT n = vertices_for(type, count);
  const vertex_layout_t* layout;
  // Checked before the count, so null data is refused even when there is nothing to draw.
  if (!data || !stride || !current_layout(&layout)) return D3DERR_INVALIDCALL;
  if (!n) return count ? D3DERR_INVALIDCALL : D3D_OK;
  // Drawing from caller memory leaves no stream 0 behind.
  bind_stream(0, nullptr, 0, 0);
  draw_call_t call{};
  call.type = type;
  call.vertex_count = n;
  call.layout = layout;
  call.user_vertices = data;
  // The back end is told how many bytes it may take from the caller's memory: 6 vertices of 20
  // bytes make 120.
  call.user_vertex_bytes = n * stride;
  call.user_stride = stride;
  return draw(call);
}

HRESULT device_t::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT vertices, UINT count,
                                         const void* indices, D3DFORMAT index_format, const void* data,
                                         UINT stride) {
  UINT n = vertices_for(type, count);
  const vertex_layout_t* layout;
  if (!data || !indices || !stride || !current_layout(&layout)) return D3DERR_INVALIDCALL;
  if (index_format != D3DFMT_INDEX16 && index_format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (!n) return count ? D3DERR_INVALIDCALL : D3D_OK;
  // The vertex range sizes the copy of the caller's memory below, so a range of none cannot serve
  // a draw that has indices.
  if (!vertices) return D3DERR_INVALIDCALL;
  // Both bindings go only after all checks have passed, so a refused call leaves stream 0 and the
  // index buffer as they were.
  bind_stream(0, nullptr, 0, 0);
  SetIndices(nullptr);
  draw_call_t call{};
  call.type = type;
  call.vertex_count = n;
  call.layout = layout;
  call.user_vertices = data;
  // Counted from vertex 0, where the data begins, and not from min_index: with min_index 4, 8
  // vertices and stride 20 it is 12 * 20 = 240 bytes.
  call.user_vertex_bytes = (min_index + vertices) * stride;
  call.user_stride = stride;
  call.indexed = true;
  call.user_indices = indices;
  call.index_size = index_format == D3DFMT_INDEX32 ? 4 : 2;
  call.min_vertex = min_index;
  call.vertex_span = vertices;
  return draw(call);
}

}  // namespace host::gpu
