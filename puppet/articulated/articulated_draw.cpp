// Drawing an evaluated figure: vertex colours from the colour blends, the
// player's colour and the opacities; screen vertices (2D, or on the
// figure's depth plane in 3D, kept in front of a ground plane); and the
// parts as textured quads with their blend modes, first into depth and
// stencil, then in colour where the figure passed the depth test, so the
// figure shows as one layer without fighting between its own parts.
#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "puppet/articulated/render_preprocess.h"

namespace articulated {

using detail::SPartState;
using detail::SVertex;

namespace {

// The quad's corners run in Z order, so its triangles 2-0-1 and 1-3-2 share the diagonal 1-2. The
// fan lays four triangles around vertex 4, one for each outer edge: 0-1, 1-3, 3-2 and 2-0.
constexpr WORD kQuadIndices[6] = {2, 0, 1, 1, 3, 2};
constexpr WORD kFanIndices[12] = {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4};

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The negated test sends NaN to 0 along
// with the negatives, so the cast never sees a value outside the byte range.
std::uint32_t ToByte(float v) {
  if (v >= 1.0f) return 255;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::trunc(v * 255.0f + 0.5f));
}

std::uint32_t Pack(const detail::SColorF& c) {
  return ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b);
}

// The ground plane of the last height asked for.
struct SGround {
  // NaN equals no height, so the first request always builds the plane.
  float height = std::numeric_limits<float>::quiet_NaN();
  D3DXPLANE plane{0.0f, 1.0f, 0.0f, 0.0f};
};

const D3DXPLANE& GroundPlane(float height) {
  static SGround ground;
  // The comma expression registers the reset once, on the first call. The reset puts the NaN
  // height back, which makes the next request build the plane again.
  static const bool registered = (ostrel::on_restore([] { ground = SGround(); }), true);
  (void)registered;
  if (!(ground.height == height)) {
    const D3DXVECTOR3 point(0.0f, height, 0.0f), normal(0.0f, 1.0f, 0.0f);
    D3DXPlaneFromPointNormal(&ground.plane, &point, &normal);
    ground.height = height;
  }
  // The reference is to the one shared plane, so a later call with another height changes what an
  // earlier caller still holds.
  return ground.plane;
}

bool IsNormal(const SPartState& state) { return state.part->type == SsPart::kNormal; }

}  // namespace

// ---- colours -------------------------------------------------------------------------------------

void CArticulated::UpdatePartColor(SPartState& state) {
  // The part's alpha and the player's opacity act as one factor. Three cases follow: one blended
  // colour for the whole part, one for each corner, or the player's colour with its alpha scaled.
  const float o = state.alpha * opacity;
  const int count = state.VertexCount();
  if (state.colorBlend && state.colorBlend->target == detail::SColorBlend::kWhole) {
    const std::uint32_t c = Pack(detail::BlendColor(color, state.colorBlend->entries[0], state.colorBlend->blendType, o));
    for (SVertex& v : state.vertices) v.diffuse = c;
    return;
  }
  if (state.colorBlend && state.colorBlend->target == detail::SColorBlend::kVertex) {
    detail::SColorF mean;
    for (std::size_t i = 0; i < 4; ++i) {
      const detail::SColorF c = detail::BlendColor(color, state.colorBlend->entries[i], state.colorBlend->blendType, o);
      state.vertices[i].diffuse = Pack(c);
      // Each corner adds a quarter of its colour, so the centre vertex of a five-vertex part gets
      // the average. The sum uses the unrounded floats, before Pack clamps them to bytes.
      mean = {mean.r + c.r / 4.0f, mean.g + c.g / 4.0f, mean.b + c.b / 4.0f, mean.a + c.a / 4.0f};
    }
    if (count == 5) state.vertices[4].diffuse = Pack(mean);
    return;
  }
  std::uint32_t c = color;
  // At a factor of exactly 1 the colour passes through unchanged. Otherwise the alpha byte is
  // scaled and rounded: 255 at 0.5 gives 127.5 + 0.5 = 128, and the RGB bytes stay as they are.
  if (o != 1.0f) {
    const float a = static_cast<float>(color >> 24) * o + 0.5f;
    const std::uint32_t alpha = a >= 255.0f ? 255u : !(a > 0.0f) ? 0u : static_cast<std::uint32_t>(std::trunc(a));
    c = (color & 0x00FFFFFFu) | alpha << 24;
  }
  for (SVertex& v : state.vertices) v.diffuse = c;
}

// Recolours the parts already in the draw list without touching positions, so the list must be up
// to date when this is called.
void CArticulated::UpdateColors() {
  for (SPartState* state : drawList) UpdatePartColor(*state);
}

// ---- screen vertices ----------------------------------------------------------------------------

void CArticulated::UpdateScreenVertices() {
  verticesDirty = false;
  const D3DApplication* app = g_D3DApplication;
  // The clamp needs a 3D placement, a ground height, a camera whose eye is above its target, and a
  // usable inverse matrix; if one is missing, the depths come from the placement plane alone.
  const bool clampToGround = mode3D && !std::isnan(groundHeight) && app && app->eye.y > app->lookAt.y &&
                             app->screenToWorldValid;
  const D3DXPLANE* ground = clampToGround ? &GroundPlane(groundHeight) : nullptr;
  for (SPartState* state : drawList) {
    const int count = state->VertexCount();
    for (int i = 0; i < count; ++i) {
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &state->positions[static_cast<std::size_t>(i)], &rootMatrix);
      if (!mode3D) {
        p.z = position.z;
      } else {
        // The line through both points runs along the depth axis, so its hit on the placement
        // plane changes z but keeps the screen x and y. If the plane is parallel to that line
        // there is no hit, and the transformed z stays.
        const D3DXVECTOR3 nearPoint(p.x, p.y, 1.0f), farPoint(p.x, p.y, 0.0f);
        D3DXVECTOR3 hit;
        if (D3DXPlaneIntersectLine(&hit, &placementPlane, &nearPoint, &farPoint)) p = hit;
        if (ground) {
          D3DXVECTOR3 world, onGround;
          D3DXVec3TransformCoord(&world, &p, &app->screenToWorld);
          // Follows the line from the eye through the vertex to the ground and projects that point
          // back to the screen for its depth. The smaller depth wins: a vertex at 0.80 over ground
          // at 0.75 is drawn at 0.75, so the ground does not hide it.
          if (D3DXPlaneIntersectLine(&onGround, ground, &app->eye, &world)) {
            D3DXVECTOR3 screen;
            D3DXVec3TransformCoord(&screen, &onGround, &app->worldToScreen);
            p.z = std::min(p.z, screen.z);
          }
        }
      }
      SVertex& v = state->vertices[static_cast<std::size_t>(i)];
      v.x = p.x;
      v.y = p.y;
      v.z = p.z;
      // The vertices are already in screen space; an equal rhw on all of them makes colours and
      // texture coordinates interpolate linearly across the screen.
      v.rhw = 1.0f;
    }
  }
}

// ---- drawing -------------------------------------------------------------------------------------

void CArticulated::Draw(CRenderPreprocess& pre, BlendFilter filter) {
  // The opacity test is negated so that NaN also draws nothing.
  if (!visible || !(opacity > 0.0f) || (color >> 24) == 0 || !anime) return;
  IDirect3DDevice9* d = pre.device();
  if (!d) return;
  // The ground clamp depends on the eye and the screen matrices, which no placement flag follows.
  // A new view serial therefore marks the vertices, and must do so before Prepare runs.
  if (!std::isnan(groundHeight) && cameraSerial != detail::ViewSerial()) {
    cameraSerial = detail::ViewSerial();
    verticesDirty = true;
  }
  CCameraSnapshot captured;
  const CCameraSnapshot* cam = pre.camera;
  // Place3D has to come before the depth test below, which reads the position it sets. The
  // caller's camera is preferred; the device is read only when there is none.
  if (mode3D) {
    if (!cam) {
      captured.Capture();
      cam = &captured;
    }
    Place3D(*cam);
  }
  // Written as a negated range so that a NaN depth is rejected too.
  if (!(position.z >= 0.0f && position.z <= 1.0f)) return;
  Prepare(cam);

  // Depth and stencil only: where some part of the figure lies in front of the scene.
  pre.Begin();
  DWORD zfunc = D3DCMP_LESSEQUAL;
  pre.backup.Captured(D3DRS_ZFUNC, zfunc);
  // Inclusive depth tests become strict, so a pixel at the depth already stored fails. The parts
  // of a figure often share a depth, and the first one drawn then keeps the pixel.
  d->SetRenderState(D3DRS_ZFUNC, zfunc == D3DCMP_LESSEQUAL ? D3DCMP_LESS : zfunc == D3DCMP_GREATEREQUAL ? D3DCMP_GREATER
                                                                                                      : zfunc);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  // The stencil is replaced where the depth test passes, which leaves a mark of the figure's
  // visible pixels for the colour pass.
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  pre.backup.Apply(D3DRS_ALPHAREF, 0);
  pre.backup.Apply(D3DRS_ALPHATESTENABLE, TRUE);
  pre.backup.Apply(D3DRS_ZENABLE, TRUE);
  pre.backup.Apply(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  // Reverse order: the part that ends up on top in the colour pass claims its depth first.
  for (auto it = drawList.rbegin(); it != drawList.rend(); ++it) {
    if (IsNormal(**it)) DrawPart(**it, pre, filter, 1);
  }

  // Colour, only there.
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  // The first pass has already stored the figure's own depth, and the strict test would reject the
  // same parts now. Visibility comes from the stencil mark alone.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  pre.backup.Apply(D3DRS_COLORWRITEENABLE, 0xF);

  const detail::SClipRect* clip = pre.ClipRect();
  if (overlayColor != 0 && clip && clip->valid) {
    // The overlay's alpha, the player's alpha and the opacity multiply: 255, 255 and 0.5 give
    // 127.5, truncated to 127. If the product is zero, the draw ends with no colour written.
    const double a = (overlayColor >> 24) / 255.0 * ((color >> 24) / 255.0) * static_cast<double>(opacity);
    if (!(a > 0.0)) return;
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::min(255.0, std::trunc(a * 255.0)));
    const std::uint32_t c = (overlayColor & 0x00FFFFFFu) | alpha << 24;
    // One rectangle over the clip area is enough, since the stencil test cuts it to the figure's
    // shape. The half-pixel shift puts its edges on Direct3D 9 pixel borders.
    struct {
      float x, y, z, rhw;
      std::uint32_t diffuse;
    } quad[4] = {{static_cast<float>(clip->left) - 0.5f, static_cast<float>(clip->top) - 0.5f, 0.0f, 1.0f, c},
                 {static_cast<float>(clip->right) - 0.5f, static_cast<float>(clip->top) - 0.5f, 0.0f, 1.0f, c},
                 {static_cast<float>(clip->right) - 0.5f, static_cast<float>(clip->bottom) - 0.5f, 0.0f, 1.0f, c},
                 {static_cast<float>(clip->left) - 0.5f, static_cast<float>(clip->bottom) - 0.5f, 0.0f, 1.0f, c}};
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetVertexDeclaration(nullptr);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    d->SetTexture(0, nullptr);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
    return;
  }
  if (overlayColor != 0) {
    // A silhouette without a clip rectangle: the parts in the overlay's colour.
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, overlayColor);
    // Each painted pixel clears its stencil, so with a non-zero reference a second part
    // overlapping it fails the equality test, and a translucent overlay is not blended twice.
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
  }
  for (SPartState* state : drawList) {
    if (IsNormal(*state)) DrawPart(*state, pre, filter, 2);
  }
}

// Draws one part for the depth pass (bit 1) or the colour pass (bit 2). The preprocess remembers
// the last blend, addressing and filters, so device state is set again only on a change; code that
// sets these states elsewhere during a draw must keep that cache true.
void CArticulated::DrawPart(SPartState& state, CRenderPreprocess& pre, BlendFilter filter, int passBits) {
  if (!state.cellMap) return;
  IDirect3DDevice9* d = pre.device();
  if (!d) return;
  std::int32_t mode = RemappedBlend(state.blend);
  // The binary search needs a sorted filter. It tests the remapped mode before the depth pass
  // replaces it with -1, so both passes admit the same parts.
  if (!filter.empty() && !std::binary_search(filter.begin(), filter.end(), mode)) return;
  if (!(passBits & 2)) mode = -1;

  if (mode != pre.cachedBlend) {
    pre.cachedBlend = mode;
    switch (mode) {
      case -1:
      case SPartState::kMix:
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        break;
      case SPartState::kAdd:
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
      // Subtracts the source, weighted by its alpha, from the target: 0.8 under a source of 0.5 at
      // alpha 0.4 becomes 0.6.
      case SPartState::kSub:
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_REVSUBTRACT);
        d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
        d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_DESTALPHA);
        break;
      case SPartState::kMul:
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        d->SetRenderState(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
        break;
      // A mode without a case keeps the blend states of the part drawn before it.
      default:
        break;
    }
    const std::int32_t mul = mode == SPartState::kMul ? 1 : 0;
    if (mode != SPartState::kNone && mul != pre.cachedMul) {
      pre.cachedMul = mul;
      if (mul) {
        // Transparent texels multiply by white: the current colour blended
        // toward the factor by its own alpha.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_RESULTARG, pre.stage0ResultArg);
        d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // The white that stage 1 blends toward: a colour of 0.4 at alpha 0.5 becomes 0.4 x 0.5 + 1
        // x 0.5 = 0.7, and at alpha 0 the target is multiplied by 1.
        d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
      } else {
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      }
    }
  }

  const SsCellMap& map = *state.cellMap;
  const std::int32_t address = map.wrapMode == SsCellMap::kClamp    ? D3DTADDRESS_CLAMP
                               : map.wrapMode == SsCellMap::kMirror ? D3DTADDRESS_MIRROR
                                                                    : D3DTADDRESS_WRAP;
  if (address != pre.cachedAddress) {
    pre.cachedAddress = address;
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, static_cast<DWORD>(address));
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, static_cast<DWORD>(address));
  }
  // A cell map can force linear filtering only with its override flag set; any other setting falls
  // back to the caller's filters.
  const bool linear = map.overrideTexSettings && map.filterMode == SsCellMap::kLinear;
  const DWORD mag = linear ? D3DTEXF_LINEAR : pre.magFilter;
  const DWORD min = linear ? D3DTEXF_LINEAR : pre.minFilter;
  if (mag != pre.cachedMagFilter) {
    pre.cachedMagFilter = mag;
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
  }
  if (min != pre.cachedMinFilter) {
    pre.cachedMinFilter = min;
    d->SetSamplerState(0, D3DSAMP_MINFILTER, min);
  }

  const int count = state.VertexCount();
  // Snapping edits the stored vertices during the depth pass, so the colour pass covers the same
  // pixels. 10.3 becomes 9.5, and 9.5 stays 9.5, so drawing again without new vertices does not
  // make the part drift.
  if ((mag < D3DTEXF_LINEAR || min < D3DTEXF_LINEAR) && (passBits & 1)) {
    // Point sampling: corners on pixel centres, so texels map whole.
    for (int i = 0; i < count; ++i) {
      SVertex& v = state.vertices[static_cast<std::size_t>(i)];
      v.x = std::trunc(v.x + 0.5f) - 0.5f;
      v.y = std::trunc(v.y + 0.5f) - 0.5f;
    }
  }

  IDirect3DTexture9* texture = map.texture ? map.texture->Texture2D() : nullptr;
  if (const HRESULT hr = d->SetTexture(0, texture); FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));

  const WORD* indices = count == 5 ? kFanIndices : kQuadIndices;
  const UINT triangles = count == 5 ? 4 : 2;
  const auto draw = [&] {
    d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(count), triangles, indices, D3DFMT_INDEX16,
                              state.vertices.data(), sizeof(SVertex));
  };
  DWORD zwrite = FALSE;
  if (pre.alphaRef != 0 && SUCCEEDED(d->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite)) && zwrite) {
    // Texels that pass the caller's alpha test at the reference write depth;
    // the rest are drawn again without it.
    DWORD ref = 0, func = D3DCMP_ALWAYS;
    d->GetRenderState(D3DRS_ALPHAREF, &ref);
    d->GetRenderState(D3DRS_ALPHAFUNC, &func);
    d->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(pre.alphaRef));
    draw();
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The comparison codes run from 1 to 8 with opposites adding up to 9: GREATER (5) becomes
    // LESSEQUAL (4). The two draws thus split the texels with no overlap, and the soft ones still
    // mark the stencil without writing depth.
    d->SetRenderState(D3DRS_ALPHAFUNC, 9 - func);
    draw();
    // The next part reads these states again to decide on its own split, so they go back to the
    // pass's values.
    d->SetRenderState(D3DRS_ALPHAFUNC, func);
    d->SetRenderState(D3DRS_ALPHAREF, ref);
    d->SetRenderState(D3DRS_ZWRITEENABLE, zwrite);
  } else {
    draw();
  }
}

}  // namespace articulated
