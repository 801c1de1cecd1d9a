/*
 * Draws a strip of points as filled quads in screen pixels, built on the CPU and sent as one
 * triangle list from user memory. Draw turns each pair of neighbouring points into bands through
 * add_segment, then draws them under the states that Begin sets and End puts back. The two state
 * tables drive both saving and restoring, so a state added to either is handled in both places.
 * The saved block doubles as the flag for being between Begin and End.
 */
#include "host/gpu/x/d3dx_line.h"

#include <cmath>

namespace host::gpu::x_line {
namespace {

struct render_value_t {
  D3DRENDERSTATETYPE state;
  DWORD value;
};
// The blending and raster states of line drawing: alpha-blended, no depth,
// no culling (a strip may turn either way), no lighting or fog.
constexpr render_value_t kLineRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_FOGENABLE, FALSE},
};

struct stage_value_t {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};
// The vertex colour alone, whatever texture stage 0 had.
constexpr stage_value_t kLineStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

constexpr std::size_t kRenderCount = sizeof kLineRenderStates / sizeof kLineRenderStates[0];
constexpr std::size_t kStageCount = sizeof kLineStageStates / sizeof kLineStageStates[0];

}  // namespace
}  // namespace host::gpu::x_line

using namespace host::gpu::x_line;

// The value arrays run parallel to the state tables, index for index. Each value has its own flag
// because a failed read leaves nothing worth restoring, and End skips it.
struct ID3DXLine::saved_t {
  DWORD render[kRenderCount];
  bool render_saved[kRenderCount];
  DWORD stage[kStageCount];
  bool stage_saved[kStageCount];
  DWORD fvf = 0;
  bool fvf_saved = false;
  IDirect3DBaseTexture9* texture = nullptr;
  bool texture_saved = false;
};

ID3DXLine::ID3DXLine(IDirect3DDevice9* device) : device_(device) {
  if (device_) device_->AddRef();
}

ID3DXLine::~ID3DXLine() {
  // A pair left open is closed while the device reference is still held, since End calls the
  // device.
  if (saved_) End();
  if (device_) device_->Release();
}

HRESULT ID3DXLine::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  if (device_) device_->AddRef();
  return device_ ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT ID3DXLine::Begin() {
  // Pairs do not nest: a second Begin would save the line states over the caller's own.
  if (!device_ || saved_) return D3DERR_INVALIDCALL;
  saved_ = new saved_t();
  for (std::size_t i = 0; i < kRenderCount; ++i) {
    saved_->render_saved[i] = SUCCEEDED(device_->GetRenderState(kLineRenderStates[i].state, &saved_->render[i]));
    device_->SetRenderState(kLineRenderStates[i].state, kLineRenderStates[i].value);
  }
  for (std::size_t i = 0; i < kStageCount; ++i) {
    const stage_value_t& s = kLineStageStates[i];
    saved_->stage_saved[i] = SUCCEEDED(device_->GetTextureStageState(s.stage, s.state, &saved_->stage[i]));
    device_->SetTextureStageState(s.stage, s.state, s.value);
  }
  saved_->fvf_saved = SUCCEEDED(device_->GetFVF(&saved_->fvf));
  saved_->texture_saved = SUCCEEDED(device_->GetTexture(0, &saved_->texture));
  // This format has to match vertex_t field for field: x, y, z, rhw, then the colour.
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device_->SetTexture(0, nullptr);
  return D3D_OK;
}

HRESULT ID3DXLine::End() {
  if (!device_ || !saved_) return D3DERR_INVALIDCALL;
  saved_t* s = saved_;
  // Cleared before the restoring starts, so the object already counts as outside a pair.
  saved_ = nullptr;
  if (s->texture_saved) device_->SetTexture(0, s->texture);
  // GetTexture added a reference. It is dropped after SetTexture, so the texture stays alive until
  // the device holds it again.
  if (s->texture) s->texture->Release();
  if (s->fvf_saved) device_->SetFVF(s->fvf);
  for (std::size_t i = kStageCount; i-- > 0;) {
    const stage_value_t& st = kLineStageStates[i];
    if (s->stage_saved[i]) device_->SetTextureStageState(st.stage, st.state, s->stage[i]);
  }
  for (std::size_t i = kRenderCount; i-- > 0;) {
    if (s->render_saved[i]) device_->SetRenderState(kLineRenderStates[i].state, s->render[i]);
  }
  delete s;
  return D3D_OK;
}

HRESULT ID3DXLine::SetWidth(float width) {
  // Written as a negated comparison so that NaN fails too; infinity is caught by the second test.
  if (!(width > 0.0f) || !std::isfinite(width)) return D3DERR_INVALIDCALL;
  width_ = width;
  return D3D_OK;
}

HRESULT ID3DXLine::SetAntialias(BOOL antialias) {
  antialias_ = antialias ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT ID3DXLine::OnLostDevice() { return D3D_OK; }
HRESULT ID3DXLine::OnResetDevice() { return D3D_OK; }

// One segment as bands across its direction: the solid core and, with
// antialiasing, a one-pixel band on each side whose outer edge is clear.
// A line thinner than a pixel keeps its coverage by fading its colour.
void ID3DXLine::add_segment(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR color) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Repeated points have no direction, and dividing by their length would give NaN corners, so
  // they add nothing.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  const float nx = -dy / length;
  const float ny = dx / length;
  const float half = width_ * 0.5f;

  // Offsets across the line and their colours, from one side to the other.
  float across[4];
  D3DCOLOR colors[4];
  int bands = 0;
  if (!antialias_) {
    across[0] = -half;
    across[1] = half;
    colors[0] = colors[1] = color;
    bands = 1;
  } else {
    // The core is half a pixel narrower on each side because the two feathers together cover as
    // much as one solid pixel. Width 3 gives a core of 1 and offsets -2, -1, 1, 2: two solid
    // pixels plus two halves make 3.
    const float core = half > 0.5f ? half - 0.5f : 0.0f;
    D3DCOLOR inner = color;
    if (width_ < 1.0f) {
      // Width 0.5 turns alpha 255 into 127. The core has no width here, so the feathers alone
      // carry the line.
      const DWORD alpha = static_cast<DWORD>(static_cast<float>(color >> 24) * width_);
      inner = (alpha << 24) | (color & 0x00FFFFFFu);
    }
    const D3DCOLOR clear = color & 0x00FFFFFFu;
    across[0] = -core - 1.0f;
    across[1] = -core;
    across[2] = core;
    across[3] = core + 1.0f;
    colors[0] = colors[3] = clear;
    colors[1] = colors[2] = inner;
    bands = 3;
  }
  const auto at = [&](const D3DXVECTOR2& p, int k) {
    return vertex_t{p.x + nx * across[k], p.y + ny * across[k], 0.0f, 1.0f, colors[k]};
  };
  for (int k = 0; k < bands; ++k) {
    if (across[k] == across[k + 1]) continue;  // a core of no width
    const vertex_t a0 = at(a, k), a1 = at(a, k + 1), b0 = at(b, k), b1 = at(b, k + 1);
    // Two triangles per band, six vertices. Three points make 4 triangles plain and 12 with
    // antialiasing.
    vertices_.insert(vertices_.end(), {a0, b0, b1, a0, b1, a1});
  }
}

HRESULT ID3DXLine::Draw(const D3DXVECTOR2* vertices, DWORD count, D3DCOLOR color) {
  if (!device_) return D3DERR_INVALIDCALL;
  // Tested before the pointer, so a null array with a count of 0 or 1 succeeds.
  if (count < 2) return D3D_OK;
  if (!vertices) return D3DERR_INVALIDCALL;
  vertices_.clear();
  for (DWORD i = 0; i + 1 < count; ++i) add_segment(vertices[i], vertices[i + 1], color);
  if (vertices_.empty()) return D3D_OK;
  // Inside a caller's pair the states are already set, and the pair stays open for further draws.
  const bool own_begin = saved_ == nullptr;
  if (own_begin && FAILED(Begin())) return D3DERR_INVALIDCALL;
  const HRESULT hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices_.size() / 3),
                                              vertices_.data(), sizeof(vertex_t));
  if (own_begin) End();
  return hr;
}

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
  if (!device || !line) return D3DERR_INVALIDCALL;
  *line = new ID3DXLine(device);
  return D3D_OK;
}
