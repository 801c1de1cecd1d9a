/*
 * Saves Direct3D 9 device state, replaces it for the length of a scope and puts it back. A
 * constructor reads the old value first and notes in an armed flag whether that read succeeded;
 * the destructor writes back only what was read. Small save and restore functions serve the
 * single-value restorers, while buffers, textures, blending and clipping have code of their own.
 * The 2D depth and the texture divisor are plain globals, so they need neither a device nor a
 * flag. Scopes that touch the same state must nest, since each restores what it found.
 */
#include "ui/graphic/state_restorers.h"

#include <algorithm>

#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace ostrel::graphic {

// Looked up afresh on every call, never cached, so a scope that outlives the device record finds
// null and skips its restore instead of using a stale pointer.
IDirect3DDevice9* restorer_device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

bool save_render_state(D3DRENDERSTATETYPE type, DWORD* saved) {
  IDirect3DDevice9* d = restorer_device();
  return d && SUCCEEDED(d->GetRenderState(type, saved));
}

// The read must come before the set, or saved would hold the new value and the restore would
// change nothing.
bool save_and_set_render_state(D3DRENDERSTATETYPE type, DWORD value, DWORD* saved) {
  const bool armed = save_render_state(type, saved);
  if (IDirect3DDevice9* d = restorer_device()) d->SetRenderState(type, value);
  return armed;
}

// Doesn't know whether saved was ever filled; the caller must check its armed flag first.
void restore_render_state(D3DRENDERSTATETYPE type, DWORD saved) {
  if (IDirect3DDevice9* d = restorer_device()) d->SetRenderState(type, saved);
}

bool save_and_set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value, DWORD* saved) {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return false;
  const bool armed = SUCCEEDED(d->GetSamplerState(sampler, type, saved));
  d->SetSamplerState(sampler, type, value);
  return armed;
}

void restore_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD saved) {
  if (IDirect3DDevice9* d = restorer_device()) d->SetSamplerState(sampler, type, saved);
}

fvf_restorer_t::fvf_restorer_t(DWORD fvf) {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  armed_ = SUCCEEDED(d->GetFVF(&saved_));
  d->SetFVF(fvf);
}

fvf_restorer_t::fvf_restorer_t() {
  if (IDirect3DDevice9* d = restorer_device()) armed_ = SUCCEEDED(d->GetFVF(&saved_));
}

fvf_restorer_t::~fvf_restorer_t() {
  if (IDirect3DDevice9* d = restorer_device(); d && armed_) d->SetFVF(saved_);
}

texture_restorer_t::texture_restorer_t() {
  if (IDirect3DDevice9* d = restorer_device()) armed_ = SUCCEEDED(d->GetTexture(0, saved_.put()));
}

// armed_ decides, not the pointer: a null saved_ after a successful read means no texture was
// bound, and writing null back restores exactly that.
texture_restorer_t::~texture_restorer_t() {
  if (IDirect3DDevice9* d = restorer_device(); d && armed_) d->SetTexture(0, saved_);
}

stream_source_restorer_t::stream_source_restorer_t() {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  armed_ = SUCCEEDED(d->GetStreamSource(0, saved_.put(), &offset_, &stride_));
  if (armed_) d->SetStreamSource(0, nullptr, 0, 0);
}

// Offset and stride belong to the binding, so they go back together with the buffer.
stream_source_restorer_t::~stream_source_restorer_t() {
  IDirect3DDevice9* d = restorer_device();
  if (d && armed_) d->SetStreamSource(0, saved_, offset_, stride_);
}

index_buffer_restorer_t::index_buffer_restorer_t(IDirect3DIndexBuffer9* indices) {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  armed_ = SUCCEEDED(d->GetIndices(saved_.put()));
  d->SetIndices(indices);
}

index_buffer_restorer_t::~index_buffer_restorer_t() {
  if (IDirect3DDevice9* d = restorer_device(); d && armed_) d->SetIndices(saved_);
}

blend_restorer_t::blend_restorer_t() { armed_ = raw_blend_ex_t::capture(saved_); }

blend_restorer_t::~blend_restorer_t() {
  if (armed_ && saved_) saved_->apply();
  saved_.reset();
}

scissor_rect_restorer_t::scissor_rect_restorer_t(const RECT& rect) {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  armed_ = SUCCEEDED(d->GetScissorRect(&saved_));
  d->SetScissorRect(&rect);
}

scissor_rect_restorer_t::~scissor_rect_restorer_t() {
  if (IDirect3DDevice9* d = restorer_device(); d && armed_) d->SetScissorRect(&saved_);
}

draw_depth_restorer_t::draw_depth_restorer_t() : saved_(g_2DDepth) {}
draw_depth_restorer_t::~draw_depth_restorer_t() { g_2DDepth = saved_; }

texture_reduce_restorer_t::texture_reduce_restorer_t() : saved_(g_TextureDivisor) { g_TextureDivisor = 1; }
texture_reduce_restorer_t::~texture_reduce_restorer_t() { g_TextureDivisor = saved_ ? saved_ : 1; }

// The member initialisers have already set the render states, sampler states and divisor when this
// body runs; it adds the bindings that have no restorer member here.
draw_state_scope_t::draw_state_scope_t(bool linear) : filter_(linear ? D3DTEXF_LINEAR : D3DTEXF_POINT) {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  stream_armed_ = SUCCEEDED(d->GetStreamSource(0, stream_.put(), &stream_offset_, &stream_stride_));
  d->SetStreamSource(0, nullptr, 0, 0);
  indices_armed_ = SUCCEEDED(d->GetIndices(indices_.put()));
  d->SetIndices(nullptr);
  texture_armed_ = SUCCEEDED(d->GetTexture(0, texture_.put()));
  fvf_armed_ = SUCCEEDED(d->GetFVF(&fvf_));
}

// This body runs before the members are destroyed, so vertex format, texture, indices and stream
// go back first, then the divisor, the filter and the other states.
draw_state_scope_t::~draw_state_scope_t() {
  if (IDirect3DDevice9* d = restorer_device()) {
    if (fvf_armed_) d->SetFVF(fvf_);
    if (texture_armed_) d->SetTexture(0, texture_);
    if (indices_armed_) d->SetIndices(indices_);
    if (stream_armed_) d->SetStreamSource(0, stream_, stream_offset_, stream_stride_);
  }
  // The saved references go back with the members: texture, indices, stream.
}

// Keeps the caller's pointer, not a copy of the rectangle. A null rectangle means no clipping, but
// the state is saved all the same so that set can clip later.
clip_scope_t::clip_scope_t(const RECT* rect) : rect_(rect) {
  IDirect3DDevice9* d = restorer_device();
  if (d) {
    D3DCAPS9 caps{};
    if (SUCCEEDED(d->GetDeviceCaps(&caps)) && (caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST)) {
      test_armed_ = SUCCEEDED(d->GetRenderState(D3DRS_SCISSORTESTENABLE, &saved_test_));
      // rect_armed_ implies test_armed_, so the scissor path needs to check only this one flag
      // before relying on both saved values.
      rect_armed_ = test_armed_ && SUCCEEDED(d->GetScissorRect(&saved_rect_));
    }
    viewport_armed_ = SUCCEEDED(d->GetViewport(&saved_viewport_));
  }
  apply();
}

clip_scope_t::~clip_scope_t() {
  if (IDirect3DDevice9* d = restorer_device()) {
    if (rect_armed_) d->SetScissorRect(&saved_rect_);
    if (test_armed_) d->SetRenderState(D3DRS_SCISSORTESTENABLE, saved_test_);
    if (viewport_armed_) d->SetViewport(&saved_viewport_);
  }
  scissor_in_use_ = viewport_in_use_ = false;
}

// Puts back only the mechanism in use and keeps the saved values, so set can be called any number
// of times.
void clip_scope_t::undo() {
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  if (scissor_in_use_) {
    d->SetScissorRect(&saved_rect_);
    d->SetRenderState(D3DRS_SCISSORTESTENABLE, saved_test_);
    scissor_in_use_ = false;
  }
  if (viewport_in_use_) {
    d->SetViewport(&saved_viewport_);
    viewport_in_use_ = false;
  }
}

// The old clip is undone first because apply returns early on a null rectangle, which would
// otherwise leave the previous clip active.
void clip_scope_t::set(const RECT* rect) {
  undo();
  rect_ = rect;
  apply();
}

void clip_scope_t::apply_pending() {
  if (pending_) apply();
}

void clip_scope_t::apply() {
  pending_ = false;
  IDirect3DDevice9* d = restorer_device();
  if (!d || !rect_) return;
  if (rect_armed_) {
    if (SUCCEEDED(d->SetScissorRect(rect_)) && SUCCEEDED(d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE))) {
      scissor_in_use_ = true;
      if (viewport_in_use_) {
        d->SetViewport(&saved_viewport_);
        viewport_in_use_ = false;
      }
    }
    // With the scissor test available the viewport is never tried, even if setting the scissor
    // fails.
    return;
  }
  if (!viewport_armed_) return;
  // The device's depth range is 0 to 1; a wider range would be refused.
  D3DVIEWPORT9 vp{};
  // The fields are unsigned, so negatives are raised to 0 before the cast: a left of -10 gives 0
  // instead of wrapping to 4294967286.
  vp.X = static_cast<DWORD>(std::max<LONG>(rect_->left, 0));
  vp.Y = static_cast<DWORD>(std::max<LONG>(rect_->top, 0));
  vp.Width = static_cast<DWORD>(std::max<LONG>(rect_->right - rect_->left, 0));
  vp.Height = static_cast<DWORD>(std::max<LONG>(rect_->bottom - rect_->top, 0));
  vp.MinZ = 0.0f;
  vp.MaxZ = 1.0f;
  if (SUCCEEDED(d->SetViewport(&vp))) {
    viewport_in_use_ = true;
    if (scissor_in_use_) {
      d->SetScissorRect(&saved_rect_);
      d->SetRenderState(D3DRS_SCISSORTESTENABLE, saved_test_);
      scissor_in_use_ = false;
    }
  }
}

}  // namespace ostrel::graphic
