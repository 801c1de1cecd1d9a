// Scope objects for temporary device state changes. Each reads the current
// value when it is made (armed when the read succeeds), sets the new value and
// writes the read value back when it goes out of scope; an unarmed restorer
// never touches the device on the way out. All of them work on the device
// record's device and do nothing without one.
#pragma once

#include <cstdint>
#include <memory>

#include "base/smart_ptr.h"
#include "core/graphic.h"
#include "core/noncopyable.h"
#include "host/gpu/d3d9.h"

namespace ostrel::graphic {

// The device every restorer works on (null without a device record).
IDirect3DDevice9* restorer_device();

// The shared steps of every single-value restorer: read into saved (answer:
// the read succeeded), set the value whether or not the read succeeded.
bool save_and_set_render_state(D3DRENDERSTATETYPE type, DWORD value, DWORD* saved);
bool save_render_state(D3DRENDERSTATETYPE type, DWORD* saved);
void restore_render_state(D3DRENDERSTATETYPE type, DWORD saved);
bool save_and_set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value, DWORD* saved);
void restore_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD saved);

class render_state_restorer_t : ostrel::noncopyable {
 public:
  render_state_restorer_t(D3DRENDERSTATETYPE type, DWORD value)
      : type_(type), armed_(save_and_set_render_state(type, value, &saved_)) {}
  ~render_state_restorer_t() {
    if (armed_) restore_render_state(static_cast<D3DRENDERSTATETYPE>(type_), saved_);
  }
  bool armed() const { return armed_; }

 private:
  std::uint32_t type_;
  DWORD saved_ = 0;
  bool armed_;
};

class sampler_state_restorer_t : ostrel::noncopyable {
 public:
  sampler_state_restorer_t(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
      : type_(type), sampler_(sampler), armed_(save_and_set_sampler_state(sampler, type, value, &saved_)) {}
  ~sampler_state_restorer_t() {
    if (armed_) restore_sampler_state(sampler_, static_cast<D3DSAMPLERSTATETYPE>(type_), saved_);
  }
  bool armed() const { return armed_; }

 private:
  std::uint32_t type_;
  std::uint32_t sampler_;
  DWORD saved_ = 0;
  bool armed_;
};

class fvf_restorer_t : ostrel::noncopyable {
 public:
  explicit fvf_restorer_t(DWORD fvf);
  fvf_restorer_t();  // only saves
  ~fvf_restorer_t();

 private:
  DWORD saved_ = 0;
  bool armed_ = false;
};

// Stage 0's texture, only saved; the saved reference is released in any case.
class texture_restorer_t : ostrel::noncopyable {
 public:
  texture_restorer_t();
  ~texture_restorer_t();

 private:
  com_ptr<IDirect3DBaseTexture9> saved_;
  bool armed_ = false;
};

// Stream source 0 unbound for the scope's life. Nothing is set when the
// read fails, and then nothing is written back; the saved buffer's
// reference is released in any case.
class stream_source_restorer_t : ostrel::noncopyable {
 public:
  stream_source_restorer_t();
  ~stream_source_restorer_t();
  bool armed() const { return armed_; }

 private:
  com_ptr<IDirect3DVertexBuffer9> saved_;
  UINT offset_ = 0;
  UINT stride_ = 0;
  bool armed_ = false;
};

// The saved buffer's reference is released in any case.
class index_buffer_restorer_t : ostrel::noncopyable {
 public:
  explicit index_buffer_restorer_t(IDirect3DIndexBuffer9* indices);
  ~index_buffer_restorer_t();

 private:
  com_ptr<IDirect3DIndexBuffer9> saved_;
  bool armed_ = false;
};

// The captured blend record is applied back on the way out.
class blend_restorer_t : ostrel::noncopyable {
 public:
  blend_restorer_t();
  ~blend_restorer_t();

 private:
  std::shared_ptr<raw_blend_ex_t> saved_;
  bool armed_ = false;
};

class scissor_rect_restorer_t : ostrel::noncopyable {
 public:
  explicit scissor_rect_restorer_t(const RECT& rect);
  ~scissor_rect_restorer_t();

 private:
  RECT saved_{};
  bool armed_ = false;
};

// Sampler 0's minification and magnification filters set to mode (1 point,
// 2 linear); magnification comes back first, then minification.
class filter_restorer_t : ostrel::noncopyable {
 public:
  explicit filter_restorer_t(DWORD mode) : min_(0, D3DSAMP_MINFILTER, mode), mag_(0, D3DSAMP_MAGFILTER, mode) {}

 private:
  sampler_state_restorer_t min_;
  sampler_state_restorer_t mag_;
};

// The depth of two-dimensional drawing, always written back.
class draw_depth_restorer_t : ostrel::noncopyable {
 public:
  draw_depth_restorer_t();
  ~draw_depth_restorer_t();

 private:
  float saved_;
};

// The texture size divisor, forced to 1 so pictures load at full size; the
// saved value comes back always (1 when it was 0, which no divisor may be).
class texture_reduce_restorer_t : ostrel::noncopyable {
 public:
  texture_reduce_restorer_t();
  ~texture_reduce_restorer_t();

 private:
  UINT saved_;
};

// The two-dimensional drawing state of the widget toolkits: culling,
// lighting, depth, blending, alpha test, scissor and stencil set to what the
// toolkits draw with, wrapped addressing, the chosen filter, no vertex stream
// or indices; texture 0 and the vertex format only saved. Everything comes
// back in reverse order.
class draw_state_scope_t : ostrel::noncopyable {
 public:
  explicit draw_state_scope_t(bool linear);
  ~draw_state_scope_t();

 private:
  render_state_restorer_t cull_{D3DRS_CULLMODE, D3DCULL_CCW};
  render_state_restorer_t lighting_{D3DRS_LIGHTING, FALSE};
  render_state_restorer_t z_enable_{D3DRS_ZENABLE, TRUE};
  render_state_restorer_t z_write_{D3DRS_ZWRITEENABLE, FALSE};
  render_state_restorer_t z_func_{D3DRS_ZFUNC, D3DCMP_ALWAYS};
  render_state_restorer_t src_blend_{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA};
  render_state_restorer_t dest_blend_{D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA};
  render_state_restorer_t blend_op_{D3DRS_BLENDOP, D3DBLENDOP_ADD};
  render_state_restorer_t blending_{D3DRS_ALPHABLENDENABLE, TRUE};
  render_state_restorer_t alpha_test_{D3DRS_ALPHATESTENABLE, FALSE};
  render_state_restorer_t alpha_func_{D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL};
  render_state_restorer_t alpha_ref_{D3DRS_ALPHAREF, 0};
  render_state_restorer_t scissor_{D3DRS_SCISSORTESTENABLE, FALSE};
  render_state_restorer_t stencil_{D3DRS_STENCILENABLE, FALSE};
  render_state_restorer_t stencil_ref_{D3DRS_STENCILREF, 0};
  render_state_restorer_t stencil_mask_{D3DRS_STENCILMASK, 0xFFFFFFFF};
  render_state_restorer_t stencil_write_mask_{D3DRS_STENCILWRITEMASK, 0xFFFFFFFF};
  render_state_restorer_t stencil_func_{D3DRS_STENCILFUNC, D3DCMP_ALWAYS};
  render_state_restorer_t stencil_fail_{D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP};
  render_state_restorer_t stencil_zfail_{D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP};
  render_state_restorer_t stencil_pass_{D3DRS_STENCILPASS, D3DSTENCILOP_KEEP};
  sampler_state_restorer_t address_u_{0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP};
  sampler_state_restorer_t address_v_{0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP};
  filter_restorer_t filter_;
  com_ptr<IDirect3DVertexBuffer9> stream_;
  UINT stream_offset_ = 0, stream_stride_ = 0;
  bool stream_armed_ = false;
  com_ptr<IDirect3DIndexBuffer9> indices_;
  bool indices_armed_ = false;
  com_ptr<IDirect3DBaseTexture9> texture_;
  bool texture_armed_ = false;
  DWORD fvf_ = 0;
  bool fvf_armed_ = false;
  texture_reduce_restorer_t reduce_;
};

// Confines drawing to a rectangle: through the scissor test where the device
// has it, else through the viewport; otherwise drawing stays unclipped.
class clip_scope_t : ostrel::noncopyable {
 public:
  explicit clip_scope_t(const RECT* rect);
  ~clip_scope_t();
  void set(const RECT* rect);
  void apply_pending();

 private:
  void apply();
  void undo();

  DWORD saved_test_ = 0;
  bool test_armed_ = false;
  RECT saved_rect_{};
  bool rect_armed_ = false;
  bool scissor_in_use_ = false;
  D3DVIEWPORT9 saved_viewport_{};
  bool viewport_armed_ = false;
  bool viewport_in_use_ = false;
  const RECT* rect_;
  bool pending_ = true;
};

}  // namespace ostrel::graphic
