// The grid-menu toolkit's state scopes: one type per device state, the state
// fixed in the type. They share the restorers' read-set-restore steps: the
// value is set even when the read fails, and only a successful read is
// written back.
#pragma once

#include "base/smart_ptr.h"
#include "core/noncopyable.h"
#include "host/gpu/d3d9.h"
#include "ui/graphic/state_restorers.h"

namespace menu2 {

template <D3DRENDERSTATETYPE State>
class render_state_scope_t : ostrel::noncopyable {
 public:
  explicit render_state_scope_t(DWORD value) : armed(ostrel::graphic::save_and_set_render_state(State, value, &saved)) {}
  ~render_state_scope_t() {
    if (armed) ostrel::graphic::restore_render_state(State, saved);
  }
  DWORD saved = 0;
  bool armed;
};

// A state only saved where the scope is declared; its users set it themselves.
template <D3DRENDERSTATETYPE State>
class render_state_keep_t : ostrel::noncopyable {
 public:
  render_state_keep_t() : armed(ostrel::graphic::save_render_state(State, &saved)) {}
  ~render_state_keep_t() {
    if (armed) ostrel::graphic::restore_render_state(State, saved);
  }
  DWORD saved = 0;
  bool armed;
};

// A render state whose value is fixed by the type.
template <D3DRENDERSTATETYPE State, DWORD Value>
class render_state_fixed_t : public render_state_scope_t<State> {
 public:
  render_state_fixed_t() : render_state_scope_t<State>(Value) {}
};

template <D3DSAMPLERSTATETYPE Type>
class sampler_state_scope_t : ostrel::noncopyable {
 public:
  explicit sampler_state_scope_t(DWORD value)
      : armed(ostrel::graphic::save_and_set_sampler_state(0, Type, value, &saved)) {}
  ~sampler_state_scope_t() {
    if (armed) ostrel::graphic::restore_sampler_state(0, Type, saved);
  }
  DWORD saved = 0;
  bool armed;
};

using stencil_pass_scope_t = render_state_fixed_t<D3DRS_STENCILPASS, D3DSTENCILOP_KEEP>;
using stencil_zfail_scope_t = render_state_scope_t<D3DRS_STENCILZFAIL>;
using stencil_fail_scope_t = render_state_fixed_t<D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP>;
using stencil_func_scope_t = render_state_fixed_t<D3DRS_STENCILFUNC, D3DCMP_ALWAYS>;
using stencil_write_mask_scope_t = render_state_fixed_t<D3DRS_STENCILWRITEMASK, 0xFFFFFFFF>;
using stencil_mask_scope_t = render_state_fixed_t<D3DRS_STENCILMASK, 0xFFFFFFFF>;
using stencil_ref_scope_t = render_state_keep_t<D3DRS_STENCILREF>;
using stencil_enable_scope_t = render_state_scope_t<D3DRS_STENCILENABLE>;
using scissor_test_scope_t = render_state_scope_t<D3DRS_SCISSORTESTENABLE>;
using alpha_ref_scope_t = render_state_scope_t<D3DRS_ALPHAREF>;
using alpha_func_scope_t = render_state_scope_t<D3DRS_ALPHAFUNC>;
using alpha_test_scope_t = render_state_scope_t<D3DRS_ALPHATESTENABLE>;
using alpha_blend_scope_t = render_state_fixed_t<D3DRS_ALPHABLENDENABLE, TRUE>;
using blend_op_scope_t = render_state_fixed_t<D3DRS_BLENDOP, D3DBLENDOP_ADD>;
using dest_blend_scope_t = render_state_scope_t<D3DRS_DESTBLEND>;
using src_blend_scope_t = render_state_fixed_t<D3DRS_SRCBLEND, D3DBLEND_SRCALPHA>;
using z_func_scope_t = render_state_scope_t<D3DRS_ZFUNC>;
using z_write_scope_t = render_state_fixed_t<D3DRS_ZWRITEENABLE, FALSE>;
using z_enable_scope_t = render_state_scope_t<D3DRS_ZENABLE>;
using lighting_scope_t = render_state_fixed_t<D3DRS_LIGHTING, FALSE>;
using cull_mode_scope_t = render_state_scope_t<D3DRS_CULLMODE>;
using address_u_scope_t = sampler_state_scope_t<D3DSAMP_ADDRESSU>;
using address_v_scope_t = sampler_state_scope_t<D3DSAMP_ADDRESSV>;

// Vertex stream 0: bound back on the way out when it was read; the saved
// buffer's reference is released in any case.
class stream_source_scope_t : ostrel::noncopyable {
 public:
  stream_source_scope_t() {
    if (IDirect3DDevice9* d = ostrel::graphic::restorer_device())
      armed = SUCCEEDED(d->GetStreamSource(0, stream.put(), &offset, &stride));
  }
  ~stream_source_scope_t() {
    IDirect3DDevice9* d = ostrel::graphic::restorer_device();
    if (d && armed) d->SetStreamSource(0, stream, offset, stride);
  }
  com_ptr<IDirect3DVertexBuffer9> stream;
  UINT stride = 0;
  UINT offset = 0;
  bool armed = false;
};

}  // namespace menu2
