/*
 * Turns cached widget geometry and colours into pre-transformed Direct3D 9 vertices and submits
 * them from user memory. For an untextured fan, each corner goes through the state's transform,
 * optional snapping and a half-pixel shift before the draw call. The position helpers share one
 * identity test, so an absent transform is not dereferenced. Draw calls put back the vertex format
 * they replace, while blending and stage settings go through a state saver supplied by the caller.
 */
#include "ui/widget/widget_draw.h"

#include <cmath>

#include "base/float_cast.h"
#include "base/smart_ptr.h"
#include "core/graphic.h"
#include "ui/graphic/state_restorers.h"

namespace ostrel::widget {

D3DCOLOR fade_color(const draw::state_t& state, D3DCOLOR color, double alpha) {
  // The product is tested before any conversion, so an unfaded colour skips the arithmetic. With
  // alpha 0.5 and opacity 1, 0x80FFFFFF becomes 0x40FFFFFF (128 * 0.5 = 64); a product of 2 would
  // give 256 and is held at 255.
  const double f = alpha * state.opacity;
  if (f == 1.0) return color;
  std::int32_t a = saturate_to_int32(static_cast<double>(color >> 24) * f);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return (static_cast<D3DCOLOR>(a) << 24) | (color & 0x00FFFFFFu);
}

double box_alpha(double alpha, const draw::state_t& state) {
  const double a = alpha * state.opacity;
  // Written as a negation so that a NaN, which fails every comparison, ends here as well as zero
  // and negative products.
  if (!(a > 0.0)) return 0.0;
  return a < 1.0 ? a : 1.0;
}

bool is_identity(const draw::state_t& state) {
  // Compares pointers, not elements: a separate matrix that happens to hold identity values still
  // takes the full transform path.
  return !state.transform || state.transform.get() == graphic::identity_matrix().get();
}

D3DXVECTOR2 transform_point(const draw::state_t& state, const D3DXVECTOR2& point) {
  if (is_identity(state)) return point;
  D3DXVECTOR2 out;
  D3DXVec2TransformCoord(&out, &point, state.transform.get());
  return out;
}

bool decompose_transform(const draw::state_t& state, D3DXVECTOR3& scale, D3DXVECTOR3& translation) {
  if (is_identity(state)) {
    scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    translation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return true;
  }
  D3DXQUATERNION rotation;
  return SUCCEEDED(D3DXMatrixDecompose(&scale, &rotation, &translation, state.transform.get()));
}

bool take_transform(const draw::state_t& state, D3DXVECTOR3& scale, D3DXVECTOR3& translation) {
  D3DXVECTOR3 s, t;
  // The test order matters: s and t are compared only after decomposition succeeded, and the
  // cached pair is untouched otherwise.
  if (!decompose_transform(state, s, t) || (s == scale && t == translation)) return false;
  scale = s;
  translation = t;
  return true;
}

pixel_box_t whole_pixel_box(const rect_t& r, const D3DXVECTOR3& scale, const D3DXVECTOR3& translation) {
  // Size and position are rounded separately, so moving a box does not change its size. At scale 1
  // with no translation, left 10.4 and right 20.8 give x 10 and width 10, ending at 20 although
  // 20.8 alone would round to 21.
  return pixel_box_t{std::nearbyint((r.right - r.left) * scale.x), std::nearbyint((r.bottom - r.top) * scale.y),
                     std::nearbyint(scale.x * r.left + translation.x), std::nearbyint(scale.y * r.top + translation.y)};
}

void rect_corners(const rect_t& r, D3DXVECTOR3 (&corners)[4]) {
  corners[0] = D3DXVECTOR3(r.left, r.top, 0.0f);
  corners[1] = D3DXVECTOR3(r.right, r.top, 0.0f);
  corners[2] = D3DXVECTOR3(r.right, r.bottom, 0.0f);
  corners[3] = D3DXVECTOR3(r.left, r.bottom, 0.0f);
}

float snap_pixel(float v) { return std::nearbyint(v); }

D3DXVECTOR2 place_corner(const draw::state_t& state, const D3DXVECTOR3& corner, bool snap) {
  D3DXVECTOR2 p(corner.x, corner.y);
  if (!is_identity(state)) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &corner, state.transform.get());
    p = D3DXVECTOR2(out.x, out.y);
  }
  if (snap) p = D3DXVECTOR2(snap_pixel(p.x), snap_pixel(p.y));
  // Direct3D 9 puts pixel centres at whole coordinates, so edges belong half a pixel lower. The
  // shift must follow snapping: 10.3 snaps to 10 and lands at 9.5, whereas snapping last would
  // round the offset away.
  return D3DXVECTOR2(p.x - 0.5f, p.y - 0.5f);
}

HRESULT draw_fan(const void* vertices, UINT count, UINT stride, DWORD fvf, IDirect3DBaseTexture9* texture) {
  IDirect3DDevice9* d = graphic::restorer_device();
  // Fewer than three vertices make no triangle, and the unsigned count - 2 below would wrap for 0
  // or 1. Four corners give two triangles.
  if (!d || count < 3) return E_FAIL;
  DWORD saved_fvf = 0;
  const bool fvf_saved = SUCCEEDED(d->GetFVF(&saved_fvf));
  com_ptr<IDirect3DBaseTexture9> saved_texture;
  // A successful query may return null, meaning no texture was bound; that null is restored too.
  const bool texture_saved = SUCCEEDED(d->GetTexture(0, saved_texture.put()));
  d->SetTexture(0, texture);
  d->SetFVF(fvf);
  const HRESULT hr = d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, count - 2, vertices, stride);
  if (fvf_saved) d->SetFVF(saved_fvf);
  if (texture_saved) d->SetTexture(0, saved_texture);
  return hr;
}

void set_plain_blending(graphic::state_saver_t& states) {
  states.set_render(D3DRS_ALPHATESTENABLE, FALSE);
  states.set_render(D3DRS_ALPHABLENDENABLE, TRUE);
  states.set_render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  states.set_render(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // With culling off, a transform that mirrors the corners and reverses their winding still draws.
  states.set_render(D3DRS_CULLMODE, D3DCULL_NONE);
  states.set_render(D3DRS_ZENABLE, FALSE);
}

void set_clamped_picture_stage(graphic::state_saver_t& states, bool pictured) {
  states.set_sampler(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  states.set_sampler(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  states.set_sampler(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // SELECTARG2 passes the diffuse argument through alone, so the texture argument set below has no
  // effect without a picture.
  states.set_stage(0, D3DTSS_COLOROP, pictured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  states.set_stage(0, D3DTSS_ALPHAOP, pictured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  states.set_stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  states.set_stage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  states.set_stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  states.set_stage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

HRESULT draw_indexed_list(const void* vertices, UINT vertex_count, UINT stride, DWORD fvf,
                          const std::uint16_t* indices, UINT index_count) {
  IDirect3DDevice9* d = graphic::restorer_device();
  if (!d || index_count < 3) return E_FAIL;
  DWORD saved_fvf = 0;
  const bool fvf_saved = SUCCEEDED(d->GetFVF(&saved_fvf));
  d->SetFVF(fvf);
  // The integer division ignores leftover indices: 7 indices draw two triangles.
  const HRESULT hr = d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertex_count, index_count / 3, indices,
                                               D3DFMT_INDEX16, vertices, stride);
  if (fvf_saved) d->SetFVF(saved_fvf);
  return hr;
}

HRESULT draw_color_fan(const draw::state_t& state, const D3DXVECTOR3* corners, const D3DCOLOR* colors,
                       std::size_t count) {
  color_vertex_t v[8];
  // Checked before the loop because the vertices go into a fixed array of eight; counts below
  // three are refused later by draw_fan.
  if (count > 8) return E_INVALIDARG;
  for (std::size_t i = 0; i < count; ++i) {
    const D3DXVECTOR2 p = place_corner(state, corners[i], state.point_sampling);
    v[i] = color_vertex_t{p.x, p.y, 0.0f, 1.0f, colors[i]};
  }
  return draw_fan(v, static_cast<UINT>(count), sizeof(color_vertex_t), kColorVertexFvf, nullptr);
}

}  // namespace ostrel::widget
