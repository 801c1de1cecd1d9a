/*
 * Prepares the device for drawing a figure and puts the captured states back afterwards. The
 * constructor reads the filters, captures the state and only then sets its own; the destructor
 * restores what was captured. In the 3D form each Begin moves to a new stencil reference and
 * clears the stencil when the references run out. The view serial and the stencil mask are shared
 * by the whole program, while the captured state belongs to one object.
 */
#include "puppet/articulated/render_preprocess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/float_cast.h"
#include "base/installed.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"

namespace articulated {

namespace detail {

namespace {

// A render state that the preprocess or a draw changes must be listed here, or it stays changed
// after the restore. Capture walks this table by the length of render_, so the two sizes must
// agree.
constexpr D3DRENDERSTATETYPE kRenderStates[25] = {
    D3DRS_ZWRITEENABLE,   D3DRS_ZENABLE,          D3DRS_ZFUNC,          D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,      D3DRS_BLENDOP,          D3DRS_SRCBLENDALPHA,  D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA,   D3DRS_ALPHABLENDENABLE, D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,        D3DRS_TEXTUREFACTOR,  D3DRS_CULLMODE,
    D3DRS_SCISSORTESTENABLE, D3DRS_STENCILENABLE, D3DRS_STENCILREF,     D3DRS_STENCILFUNC,
    D3DRS_STENCILPASS,    D3DRS_STENCILZFAIL,     D3DRS_STENCILFAIL,    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK, D3DRS_COLORWRITEENABLE};
constexpr D3DSAMPLERSTATETYPE kSamplerStates[5] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER,
                                                   D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER};
constexpr struct {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
} kStageStates[10] = {{0, D3DTSS_COLORARG1}, {0, D3DTSS_ALPHAARG1}, {1, D3DTSS_RESULTARG}, {1, D3DTSS_COLOROP},
                      {1, D3DTSS_COLORARG1}, {1, D3DTSS_COLORARG2}, {1, D3DTSS_ALPHAOP},   {1, D3DTSS_ALPHAARG1},
                      {2, D3DTSS_COLOROP},   {2, D3DTSS_ALPHAOP}};

// What every preprocess shares: the view-change serial with the
// world-to-screen matrix it was taken for.
struct SViews {
  // Stays 0 until the first preprocess made with an application, which steps it to 1.
  std::int32_t serial = 0;
  D3DXMATRIX worldToScreen;
  bool seen = false;
};

SViews& Views() {
  static SViews views;
  static const bool registered = (ostrel::on_restore([] { Views() = SViews(); }), true);
  (void)registered;
  return views;
}

// The stencil bits a figure may count through, from the depth-stencil format.
std::uint32_t StencilMask(IDirect3DDevice9* device) {
  static std::uint32_t mask = 0;
  static const bool registered = (ostrel::on_restore([] { mask = 0; }), true);
  (void)registered;
  // Zero means not determined yet; the first answer is kept for later calls, whatever device they
  // pass.
  if (mask != 0) return mask;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  com_ptr<IDirect3DSurface9> surface;
  D3DSURFACE_DESC desc{};
  if (device && SUCCEEDED(device->GetDepthStencilSurface(surface.put())) && surface &&
      SUCCEEDED(surface->GetDesc(&desc))) {
    format = desc.Format;
  } else if (g_D3DApplication) {
    format = g_D3DApplication->presentParameters.AutoDepthStencilFormat;
  }
  // The mask is also the highest reference: 255 with eight stencil bits, 15 with four, and 1 for
  // any other format.
  mask = format == D3DFMT_D24S8 ? 0xFFu : format == D3DFMT_D24X4S4 ? 0x0Fu : 0x01u;
  return mask;
}

}  // namespace

void CRenderStateBackup::Capture(IDirect3DDevice9* device) {
  device_ = device;
  enabled = device != nullptr;
  if (!device) return;
  // The Get calls add a reference to what they return, and the smart pointers hold it until
  // Restore, so the objects outlive the draw. A success with a null texture counts as captured and
  // puts null back.
  textureCaptured_ = SUCCEEDED(device->GetTexture(0, texture_.put()));
  indicesCaptured_ = SUCCEEDED(device->GetIndices(indices_.put()));
  declarationCaptured_ = SUCCEEDED(device->GetVertexDeclaration(declaration_.put()));
  fvfCaptured_ = SUCCEEDED(device->GetFVF(&fvf_));
  for (std::size_t i = 0; i < render_.size(); ++i) {
    SState& s = render_[i];
    s.state = kRenderStates[i];
    s.captured = SUCCEEDED(device->GetRenderState(kRenderStates[i], &s.value));
  }
  for (std::size_t i = 0; i < sampler_.size(); ++i) {
    SState& s = sampler_[i];
    s.state = kSamplerStates[i];
    s.captured = SUCCEEDED(device->GetSamplerState(0, kSamplerStates[i], &s.value));
  }
  for (std::size_t i = 0; i < stage_.size(); ++i) {
    SState& s = stage_[i];
    s.index = kStageStates[i].stage;
    s.state = kStageStates[i].state;
    s.captured = SUCCEEDED(device->GetTextureStageState(s.index, kStageStates[i].state, &s.value));
  }
}

void CRenderStateBackup::Restore() {
  // A second call does nothing, since the first one clears the flag.
  if (!enabled || !device_) return;
  for (const SState& s : stage_) {
    if (s.captured) device_->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), s.value);
  }
  for (const SState& s : sampler_) {
    if (s.captured) device_->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
  }
  for (const SState& s : render_) {
    if (s.captured) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.value);
  }
  // A declaration replaces the vertex format; the device reports none while
  // a format is set, so only one that was set goes back over the format.
  if (fvfCaptured_) device_->SetFVF(fvf_);
  if (declarationCaptured_ && declaration_) device_->SetVertexDeclaration(declaration_.get());
  if (indicesCaptured_) device_->SetIndices(indices_.get());
  if (textureCaptured_) device_->SetTexture(0, texture_.get());
  texture_.reset();
  indices_.reset();
  declaration_.reset();
  enabled = false;
}

void CRenderStateBackup::Apply(D3DRENDERSTATETYPE state, DWORD fallback) {
  if (!device_) return;
  DWORD value = fallback;
  // Leaves the value alone when the state was not captured, so the fallback stands.
  Captured(state, value);
  device_->SetRenderState(state, value);
}

bool CRenderStateBackup::Captured(D3DRENDERSTATETYPE state, DWORD& value) const {
  for (const SState& s : render_) {
    if (s.state == static_cast<DWORD>(state) && s.captured) {
      value = s.value;
      return true;
    }
  }
  return false;
}

SClipRect MakeClipRect(const SBounds& b) {
  const auto whole = [](float v) { return std::trunc(static_cast<double>(v)); };
  const double width = g_D3DApplication ? g_D3DApplication->presentParameters.BackBufferWidth : 0.0;
  const double height = g_D3DApplication ? g_D3DApplication->presentParameters.BackBufferHeight : 0.0;
  SClipRect r;
  // The order of the arguments matters for a NaN bound: max and min return their first argument
  // then, so the rectangle falls back to the screen edge.
  r.left = ostrel::saturate_to_int32(std::max(0.0, whole(b.left) - 2.0));
  r.top = ostrel::saturate_to_int32(std::max(0.0, whole(b.top) - 2.0));
  r.right = ostrel::saturate_to_int32(std::min(width, whole(b.right) + 2.0));
  r.bottom = ostrel::saturate_to_int32(std::min(height, whole(b.bottom) + 2.0));
  r.valid = true;
  return r;
}

SColorF BlendColor(std::uint32_t base, const SColorBlend::Entry& e, std::int32_t blendType, float opacity) {
  // The rate is already multiplied in here, so the cases below must not apply it to the entry's
  // colour again.
  const SColorF c{e.r * e.rate, e.g * e.rate, e.b * e.rate, e.a * e.rate};
  const SColorF b{static_cast<float>((base >> 16) & 0xFFu) / 255.0f, static_cast<float>((base >> 8) & 0xFFu) / 255.0f,
                  static_cast<float>(base & 0xFFu) / 255.0f, static_cast<float>(base >> 24) / 255.0f};
  SColorF out;
  // The sums and differences are not clamped: adding 0.5 to a base of 1.0 gives 1.5, and
  // subtracting can go below zero.
  switch (blendType) {
    case 2:
      out = {c.r + b.r, c.g + b.g, c.b + b.b, c.a + b.a};
      break;
    case 3:
      // Takes the entry away from the base, not the other way round.
      out = {b.r - c.r, b.g - c.g, b.b - c.b, b.a - c.a};
      break;
    case 4:
      out = {c.r * b.r, c.g * b.g, c.b * b.b, c.a * b.a};
      break;
    // Type 1 and every type not listed mix. An entry of 1.0 at rate 0.25 over a base of 0.5 gives
    // 0.25 + 0.75 * 0.5 = 0.625.
    default: {
      const float keep = 1.0f - e.rate;
      out = {c.r + keep * b.r, c.g + keep * b.g, c.b + keep * b.b, c.a + keep * b.a};
      break;
    }
  }
  out.a *= opacity;
  return out;
}

std::int32_t ViewSerial() { return Views().serial; }

}  // namespace detail

CRenderPreprocess::CRenderPreprocess(const CCameraSnapshot* cam, std::int32_t reference)
    : alphaRef(reference), camera(cam), device_(g_D3DApplication ? g_D3DApplication->device : nullptr) {
  IDirect3DDevice9* d = device_;
  if (d) {
    DWORD v = 0;
    // Each member keeps its default when the device cannot report the state.
    if (SUCCEEDED(d->GetTextureStageState(0, D3DTSS_RESULTARG, &v))) stage0ResultArg = v;
    if (SUCCEEDED(d->GetSamplerState(0, D3DSAMP_MAGFILTER, &v))) magFilter = v;
    if (SUCCEEDED(d->GetSamplerState(0, D3DSAMP_MINFILTER, &v))) minFilter = v;
    if (SUCCEEDED(d->GetSamplerState(0, D3DSAMP_MIPFILTER, &v))) mipFilter = v;
  }
  // The comparison also takes in D3DTEXF_NONE, which lies below D3DTEXF_POINT; one coarse filter
  // of the two is enough.
  pointFiltering = magFilter <= D3DTEXF_POINT || minFilter <= D3DTEXF_POINT;
  stencilMode = true;
  // Has to come before the first state set below, or the restore would bring back the preprocess's
  // own settings.
  backup.Capture(d);
  // The caches start from what the device holds now, so that a filter already in place need not be
  // set again.
  cachedMagFilter = magFilter;
  cachedMinFilter = minFilter;
  if (d) {
    d->SetFVF(detail::kVertexFvf);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Mip levels are blended only when mipmaps are on and the minifying filter is better than
    // point.
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, g_MipMap && minFilter > D3DTEXF_POINT ? D3DTEXF_LINEAR : D3DTEXF_NONE);
  }
  if (g_D3DApplication) {
    detail::SViews& views = detail::Views();
    const D3DXMATRIX& now = g_D3DApplication->worldToScreen;
    // Compares the matrices byte by byte, so the smallest change in the view gives a new serial,
    // while preprocesses made under the same view share one.
    if (!views.seen || std::memcmp(&now, &views.worldToScreen, sizeof now) != 0) {
      views.worldToScreen = now;
      views.seen = true;
      if (++views.serial == 0) views.serial = 1;
    }
  }
}

CRenderPreprocess::~CRenderPreprocess() { backup.Restore(); }

namespace detail {

// The clip rectangle is fixed from the bounds given here and does not follow later movement of the
// figure.
CRenderPreprocess3D::CRenderPreprocess3D(const CCameraSnapshot* cam, std::int32_t reference, const SBounds& bounds)
    : CRenderPreprocess(cam, reference), clip(MakeClipRect(bounds)) {}

// Each call opens a new layer. Counting the reference up makes the marks of earlier layers differ
// from the current one, which saves a clear per layer.
void CRenderPreprocess3D::Begin() {
  IDirect3DDevice9* d = device();
  if (!d) return;
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  // A pixel that fails the stencil or the depth test leaves the stored value as it was.
  d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  if (begun) {
    // With a mask of 0x0F the references run from 1 to 15 and the next call gives 0, which falls
    // through to the clear. With a mask of 1 every call clears.
    stencilRef = (stencilRef + 1) & StencilMask(d);
    if (stencilRef != 0) {
      d->SetRenderState(D3DRS_STENCILREF, stencilRef);
      return;
    }
  }
  begun = true;
  stencilRef = 1;
  d->SetRenderState(D3DRS_STENCILREF, 1);
  bool cleared = false;
  if (clip.valid) {
    const D3DRECT rect{clip.left, clip.top, clip.right, clip.bottom};
    // Only the stencil is cleared; the colour and the depth values passed along are ignored
    // without their flags.
    cleared = SUCCEEDED(d->Clear(1, &rect, D3DCLEAR_STENCIL, 0, 1.0f, 0));
  }
  // If the limited clear fails or there is no valid rectangle, the whole target is cleared,
  // because old marks of value 1 would pass for the new layer's.
  if (!cleared) d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

}  // namespace detail

}  // namespace articulated
