/*
 * Paints a softened copy of the back buffer over a screen rectangle. DrawBokeh finds or makes the
 * bokeh_t in the caller's holder; its Draw copies the area at half size into a render target, then
 * blends nine shifted quads of that copy back. Instances share one shared_t, so its texture lives
 * as long as some instance does. A device reset empties that state through a callback, and the
 * next Draw builds the texture again.
 */
#include "ui/menu2/bokeh.h"

#include <algorithm>
#include <cmath>

#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "ui/graphic/state_restorers.h"
#include "ui/screen_metrics.h"

namespace menu2 {

namespace {

struct BokehVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(BokehVertex) == 28);
constexpr DWORD kBokehFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct BokehTap {
  float dx, dy;
  D3DCOLOR colour;
};

// Offsets are in pixels and built once, with the screen scale of the first call: at scale 1 the
// diagonal taps move 1.25 and the straight ones 2.5. The top byte of each colour is the tap's
// weight, which Draw multiplies by the opacity.
const BokehTap* BokehTaps() {
  static const BokehTap* taps = [] {
    static BokehTap t[9];
    const float s = static_cast<float>(ui::ScreenMetrics().screen_scale);
    const float a = 1.25f * s, b = 2.5f * s;
    t[0] = {0, 0, 0xffb2b2b2};
    t[1] = {-a, -a, 0x3fffffff};
    t[2] = {a, -a, 0x3fffffff};
    t[3] = {-a, a, 0x3fffffff};
    t[4] = {a, a, 0x3fffffff};
    t[5] = {0, -b, 0x1fffffff};
    t[6] = {0, b, 0x1fffffff};
    t[7] = {-b, 0, 0x1fffffff};
    t[8] = {b, 0, 0x1fffffff};
    return t;
  }();
  return taps;
}

// Weak, so this static does not keep the texture alive: the last bokeh_t to go destroys the
// shared_t, which unregisters its callback.
std::weak_ptr<bokeh_t::shared_t>& SharedBokeh() {
  static std::weak_ptr<bokeh_t::shared_t> shared;
  return shared;
}

// Direct3D 9 cannot reset a device while a D3DPOOL_DEFAULT texture is held, so it is released
// here. Zeroed sizes let the next texture fit what is drawn afterwards, not the largest area seen
// before.
void OnBokehReset(int, int, void* user) {
  auto* s = static_cast<bokeh_t::shared_t*>(user);
  s->texture.reset();
  s->must_recreate = 1;
  s->width = s->height = 0;
}

}  // namespace

bokeh_t::shared_t::shared_t() { D3DApplication::AddResetCallback(&OnBokehReset, this); }

bokeh_t::shared_t::~shared_t() { D3DApplication::RemoveResetCallback(&OnBokehReset, this); }

bokeh_t::bokeh_t() {
  shared_ = SharedBokeh().lock();
  if (!shared_) {
    shared_ = std::make_shared<shared_t>();
    SharedBokeh() = shared_;
  }
}

bokeh_t::~bokeh_t() = default;

void bokeh_t::Draw(const RECT& area, float opacity) {
  using namespace ostrel::graphic;
  IDirect3DDevice9* d = restorer_device();
  if (!d) return;
  com_ptr<IDirect3DSurface9> back;
  if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put())) || !back) return;
  D3DSURFACE_DESC bd{};
  back->GetDesc(&bd);
  const LONG W = static_cast<LONG>(bd.Width), H = static_cast<LONG>(bd.Height);
  RECT r{std::clamp<LONG>(area.left, 0, W), std::clamp<LONG>(area.top, 0, H), std::clamp<LONG>(area.right, 0, W),
         std::clamp<LONG>(area.bottom, 0, H)};
  const LONG w = (r.right - r.left) / 2, h = (r.bottom - r.top) / 2;
  if (w <= 0 || h <= 0) return;
  D3DCAPS9 caps{};
  d->GetDeviceCaps(&caps);
  const bool scissor = (caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) != 0;
  const double s = ui::ScreenMetrics().screen_scale;
  // With scissor support the copy takes in a margin, so linear filtering at the area's edge reads
  // real neighbours; without it the margin is negative and the source shrinks inward. At scale 1,
  // an area from x 100 to 300 copies 96 to 304, and half_w is 104.
  const LONG m = scissor ? static_cast<LONG>(std::ceil(4 * s)) : static_cast<LONG>(std::floor(-4 * s));
  RECT src{std::max<LONG>(r.left - m, 0), std::max<LONG>(r.top - m, 0), std::min<LONG>(r.right + m, W),
           std::min<LONG>(r.bottom + m, H)};
  // Shrinking can use up a small area: 6 pixels wide at scale 1 would leave nothing, so the area
  // itself is copied.
  if (src.right <= src.left || src.bottom <= src.top) src = r;
  const LONG half_w = (src.right - src.left + 1) / 2, half_h = (src.bottom - src.top + 1) / 2;

  shared_t& sh = *shared_;
  // The wanted size only grows between resets, so areas of different shapes taking turns do not
  // rebuild the texture each time.
  if (sh.width < half_w || sh.height < half_h) {
    sh.width = std::max<int>(sh.width, half_w);
    sh.height = std::max<int>(sh.height, half_h);
    sh.must_recreate = 1;
  }
  if (sh.must_recreate || !sh.texture) {
    sh.texture.reset();
    int side = 512;
    while (side < std::max(sh.width, sh.height)) side *= 2;
    if (FAILED(D3DTexture::CreateNew(sh.texture.put(), side, side, D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN,
                                     D3DPOOL_DEFAULT)) ||
        !sh.texture)
      return;
    sh.texture->SetName("Bokeh");
    sh.must_recreate = 0;
  }
  com_ptr<IDirect3DSurface9> level;
  const RECT dest{0, 0, half_w, half_h};
  D3DSURFACE_DESC ld{};
  const bool copied = sh.texture->Texture2D() && SUCCEEDED(sh.texture->Texture2D()->GetSurfaceLevel(0, level.put())) &&
                      SUCCEEDED(level->GetDesc(&ld)) && ld.Width > 0 && ld.Height > 0 &&
                      SUCCEEDED(d->StretchRect(back, &src, level, &dest, D3DTEXF_LINEAR));
  // The copy is made: the surfaces are not held while the copy is drawn.
  level.reset();
  back.reset();
  if (!copied) return;

  // The part of the half-size copy that lies under the rectangle.
  const float side_w = static_cast<float>(ld.Width), side_h = static_cast<float>(ld.Height);
  // Divides by the level's real size, since the copy fills its top-left part. For x 100 to 300 in
  // a 512 texture, u0 = (100 - 96) / 2 / 512 = 2/512 and u1 = 102/512.
  const float u0 = (r.left - src.left) / 2.0f / side_w, v0 = (r.top - src.top) / 2.0f / side_h;
  const float u1 = u0 + (r.right - r.left) / 2.0f / side_w, v1 = v0 + (r.bottom - r.top) / 2.0f / side_h;
  const float alpha_scale = std::clamp(opacity, 0.0f, 1.0f);
  BokehVertex v[54];
  const BokehTap* taps = BokehTaps();
  for (int i = 0; i < 9; ++i) {
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels.
    const float x0 = r.left - 0.5f + taps[i].dx, y0 = r.top - 0.5f + taps[i].dy;
    const float x1 = r.right - 0.5f + taps[i].dx, y1 = r.bottom - 0.5f + taps[i].dy;
    const DWORD a = static_cast<DWORD>(std::clamp((taps[i].colour >> 24) * alpha_scale, 0.0f, 255.0f));
    const D3DCOLOR c = (a << 24) | (taps[i].colour & 0x00FFFFFF);
    const BokehVertex q[4] = {{x0, y0, 0, 1, c, u0, v0}, {x1, y0, 0, 1, c, u1, v0}, {x0, y1, 0, 1, c, u0, v1},
                              {x1, y1, 0, 1, c, u1, v1}};
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k) v[i * 6 + k] = q[order[k]];
  }

  // These must be named locals: they last until Draw returns, on the early return too, while
  // temporaries would end before the draw call.
  filter_restorer_t filter(D3DTEXF_LINEAR);
  sampler_state_restorer_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  sampler_state_restorer_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  render_state_restorer_t cull(D3DRS_CULLMODE, D3DCULL_NONE);
  render_state_restorer_t lighting(D3DRS_LIGHTING, FALSE);
  render_state_restorer_t z_enable(D3DRS_ZENABLE, FALSE);
  render_state_restorer_t z_write(D3DRS_ZWRITEENABLE, FALSE);
  render_state_restorer_t z_func(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  render_state_restorer_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
  render_state_restorer_t src_blend(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  render_state_restorer_t dest_blend(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  render_state_restorer_t blend_op(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  render_state_restorer_t alpha_test(D3DRS_ALPHATESTENABLE, FALSE);
  render_state_restorer_t scissor_test(D3DRS_SCISSORTESTENABLE, scissor ? TRUE : FALSE);
  fvf_restorer_t fvf(kBokehFvf);
  texture_restorer_t texture;
  if (const HRESULT hr = d->SetTexture(0, sh.texture->Texture2D()); FAILED(hr)) {
    print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
    return;
  }
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 18, v, sizeof(BokehVertex));
}

// A null holder, or one with another CVirtual type, fails the cast and gets a new bokeh_t, which
// later calls reuse.
void DrawBokeh(std::shared_ptr<CVirtual>& holder, const RECT& rect, float opacity) {
  auto bokeh = std::dynamic_pointer_cast<bokeh_t>(holder);
  if (!bokeh) {
    bokeh = std::make_shared<bokeh_t>();
    holder = bokeh;
  }
  bokeh->Draw(rect, opacity);
}

}  // namespace menu2
