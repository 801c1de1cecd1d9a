/*
 * Draws what lies behind a field's models: a picture as a turning panorama, a ground plane
 * reaching to the horizon or a flat image, and a textured sky plane. The definition's form number
 * chooses how the picture is laid over the rectangle, and the application's eye, look-at point and
 * matrices supply the view. The panorama forms turn the view angles into a span of texture
 * coordinates, while the ground form casts rays through the screen corners. The drawing functions
 * change device states directly and put back only some of them, partly from values the caller
 * passes in, so the caller has to know which ones remain changed.
 */
#include "field/field_background.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "field/field_definition.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

constexpr float kTwoPi = 2.0f * D3DX_PI;

// The members follow the order that the vertex format below prescribes: position with rhw,
// diffuse, specular, texture coordinates. Moving one without the other makes the device read the
// wrong bytes.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct WorldVertex {
  float x, y, z;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kWorldFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

IDirect3DDevice9* BackgroundDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// Direct3D hands float render states back as the bits of a DWORD, so they must be copied and not
// converted: 0x3F800000 becomes 1.0, not 1065353216.
float Bits(DWORD v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

void Addressing(IDirect3DDevice9* d, DWORD u, DWORD v) {
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, u);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, v);
}

// A screen quad over the rectangle (corners half a pixel up and left) with
// texture coordinates from (u0, v0) to (u1, v1).
void ScreenQuad(D3DTexture* picture, const RECT& r, D3DCOLOR tint, const BackgroundSpan& s) {
  // Direct3D 9 puts pixel centres on whole coordinates, so without the shift the texels would fall
  // between pixels and blur under filtering. A rectangle from 0 to 640 is drawn from -0.5 to
  // 639.5.
  const float l = static_cast<float>(r.left) - 0.5f, t = static_cast<float>(r.top) - 0.5f;
  const float rr = static_cast<float>(r.right) - 0.5f, b = static_cast<float>(r.bottom) - 0.5f;
  const ScreenVertex quad[4] = {{l, t, 0, 1, tint, 0, s.u0, s.v0},
                                {rr, t, 0, 1, tint, 0, s.u1, s.v0},
                                {l, b, 0, 1, tint, 0, s.u0, s.v1},
                                {rr, b, 0, 1, tint, 0, s.u1, s.v1}};
  D3DTexture::DrawPrimitive(picture, kScreenFvf, quad, sizeof quad[0]);
}

// The share of a surface that the picture fills: 640 of 1024 gives 0.625. A surface size of 0
// counts as full instead of dividing by zero.
float Ratio(UINT part, UINT whole) { return whole ? static_cast<float>(part) / static_cast<float>(whole) : 1.0f; }

}  // namespace

BackgroundSpan FieldBackgroundSpan(int form, const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, float fieldOfView,
                                   float aspect, float span, float vspan) {
  const D3DXVECTOR3 d = lookAt - eye;
  // The yaw is 0 when looking along +z and grows towards +x. An eye straight above the look-at
  // point gives 0.
  const float yaw = std::atan2(d.x, d.z);
  BackgroundSpan s{0, 1, 0, 1};
  if (form == 1) {
    // The yaw marks the left edge here, and v keeps 0 to 1. With a span of 2, a yaw of pi/2 and a
    // field of view of pi/3, u runs from 0.5 to 0.8333.
    s.u0 = yaw / kTwoPi * span;
    s.u1 = s.u0 + fieldOfView / kTwoPi * span;
    return s;
  }
  const float distance = D3DXVec3Length(&d);
  // Looking down counts as positive. The clamp keeps rounding from pushing the ratio past 1, where
  // asin gives NaN, and equal eye and look-at points count as level.
  const float pitch = distance > 0.0f ? std::asin(std::clamp(-d.y / distance, -1.0f, 1.0f)) : 0.0f;
  // A level view lands in the middle of vspan, straight up on 0 and straight down on vspan.
  const float uc = yaw / kTwoPi * span, vc = (pitch / (D3DX_PI / 2) + 1.0f) * 0.5f * vspan;
  // The view is centred and reaches the full angle to both sides, so it is twice as wide as in
  // form 1: the same numbers give u from 0.1667 to 0.8333.
  s.u0 = uc - span * fieldOfView / kTwoPi;
  s.u1 = uc + span * fieldOfView / kTwoPi;
  s.v0 = vc - fieldOfView / kTwoPi * aspect * vspan;
  s.v1 = vc + fieldOfView / kTwoPi * aspect * vspan;
  return s;
}

// The result is the share of the object's own colour: 1 is no fog and 0 is full fog. Linear fog
// from 100 to 300 gives 0.75 at a depth of 150. An unknown mode gives 1, a result that is not
// finite gives 0.
float FieldFogFactor(DWORD mode, float density, float start, float end, float w) {
  float f = 1.0f;
  switch (mode) {
    case D3DFOG_EXP: f = std::exp(-density * w); break;
    case D3DFOG_EXP2: f = std::exp(-(density * w) * (density * w)); break;
    case D3DFOG_LINEAR: f = end != start ? (end - w) / (end - start) : 0.0f; break;
    default: break;
  }
  return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

void DrawLandscape(D3DTexture* picture, D3DCOLOR tint, const SFieldSetting& setting, const RECT& rect) {
  IDirect3DDevice9* d = BackgroundDevice();
  if (!d || !picture) return;
  const D3DApplication& app = *g_D3DApplication;
  const D3DXMATRIX viewProjection = app.view * app.projection;
  D3DXMATRIX inverse;
  // A view that cannot be inverted gives no rays to cast, so nothing is drawn.
  if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection)) return;
  const float height = setting.bgFormValue;
  const float top = static_cast<float>(rect.top), bottom = static_cast<float>(rect.bottom);
  const float left = static_cast<float>(rect.left), right = static_cast<float>(rect.right);
  const float w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  // The horizon: the point of the ground straight ahead at the fog's end,
  // or at infinity (a direction) without fog.
  D3DXVECTOR3 ahead = app.lookAt - app.eye;
  ahead.y = 0;
  D3DXVec3Normalize(&ahead, &ahead);
  D3DXVECTOR4 horizon;
  if (setting.fogEnabled) {
    const D3DXVECTOR3 p(app.lookAt.x + ahead.x * setting.fogEnd, height, app.lookAt.z + ahead.z * setting.fogEnd);
    D3DXVec3Transform(&horizon, &p, &viewProjection);
  } else {
    // With w at 0 the camera's position drops out of the transform and only the direction counts.
    const D3DXVECTOR4 direction(ahead.x, 0, ahead.z, 0);
    D3DXVec4Transform(&horizon, &direction, &viewProjection);
  }
  float from = top;
  // A w of 0 or less means the horizon is not in front of the eye, and the ground then starts at
  // the top edge. Otherwise clip space is turned into a row: y/w of 0.2 in a rectangle 600 high
  // lies 240 below its top.
  if (horizon.w > 0.0f) {
    const float row = top + (1.0f - horizon.y / horizon.w) * (h / 2);
    if (row > top) from = row;
  }
  if (!(from < bottom)) return;  // the ground lies below the rectangle

  // The quad is already in screen space, where Direct3D computes no vertex fog, so the device's
  // fog settings are read back and the factor is worked out here for each corner.
  DWORD fogOn = 0, tableMode = 0, vertexMode = 0, density = 0, start = 0, end = 0;
  d->GetRenderState(D3DRS_FOGENABLE, &fogOn);
  d->GetRenderState(D3DRS_FOGTABLEMODE, &tableMode);
  d->GetRenderState(D3DRS_FOGVERTEXMODE, &vertexMode);
  d->GetRenderState(D3DRS_FOGDENSITY, &density);
  d->GetRenderState(D3DRS_FOGSTART, &start);
  d->GetRenderState(D3DRS_FOGEND, &end);
  const DWORD mode = tableMode != D3DFOG_NONE ? tableMode : vertexMode;

  const float xs[4] = {left, right, left, right}, ys[4] = {from, from, bottom, bottom};
  ScreenVertex quad[4];
  const float su = setting.bgImageValue1 != 0.0f ? setting.bgImageValue1 : 1.0f;
  const float sv = setting.bgImageValue2 != 0.0f ? setting.bgImageValue2 : 1.0f;
  for (int i = 0; i < 4; ++i) {
    // The ray through the corner, between the near and the far plane.
    const float cx = (xs[i] - left) / w * 2.0f - 1.0f, cy = 1.0f - (ys[i] - top) / h * 2.0f;
    D3DXVECTOR3 nearPoint(cx, cy, 0.0f), farPoint(cx, cy, 1.0f);
    D3DXVec3TransformCoord(&nearPoint, &nearPoint, &inverse);
    D3DXVec3TransformCoord(&farPoint, &farPoint, &inverse);
    const D3DXVECTOR3 ray = farPoint - nearPoint;
    // A corner on or above the horizon meets the ground far away.
    float t = ray.y != 0.0f ? (height - nearPoint.y) / ray.y : -1.0f;
    // t counts in lengths of the near-to-far ray: from y 10 with ray.y at -100, ground at height 0
    // is met at 0.1. A corner whose ray misses the ground gets the cap, which keeps the
    // coordinates finite.
    if (!(t > 0.0f) || !std::isfinite(t)) t = 1e6f;
    t = std::min(t, 1e6f);
    const D3DXVECTOR3 ground = nearPoint + ray * t;
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &ground, &viewProjection);
    // Keeps both divisions below finite when the point lies at or behind the eye.
    const float cw = clip.w > 1e-6f ? clip.w : 1e-6f;
    D3DCOLOR specular = 0xFF000000u;
    if (fogOn) {
      const float f = FieldFogFactor(mode, Bits(density), Bits(start), Bits(end), cw);
      // The factor travels in the alpha of the specular colour: 0.75 becomes 191, or 0xBF000000.
      // Without fog it stays at 0xFF, which leaves the colour alone.
      specular = static_cast<D3DCOLOR>(std::lround(f * 255.0f)) << 24;
    }
    // The true 1/w makes the texture recede with the ground although the quad is flat on screen.
    // Texture coordinates come from world positions, so the picture stays fixed to the ground as
    // the camera moves: x 50 with su 100 gives u 0.5.
    quad[i] = {xs[i] - 0.5f,  ys[i] - 0.5f, std::clamp(clip.z / cw, 0.0f, 1.0f), 1.0f / cw, tint, specular,
               ground.x / su, -ground.z / sv};
  }
  D3DTexture::DrawPrimitive(picture, kScreenFvf, quad, sizeof quad[0]);
}

void DrawFieldBackground(D3DTexture* picture, const SFieldSetting& setting, const RECT& rect, D3DCOLOR tint,
                         DWORD lighting, DWORD fog) {
  IDirect3DDevice9* d = BackgroundDevice();
  if (!d || !picture) return;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // Depth is neither tested nor written, so whatever is drawn afterwards covers the background at
  // any distance.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const D3DApplication& app = *g_D3DApplication;
  // The definition's value is scaled to the part of the surface that the picture fills: 640 of
  // 1024 with a value of 2 gives 1.25.
  const float span = Ratio(picture->imageWidth, picture->surfaceWidth) * setting.bgImageValue1;
  const float vspan = Ratio(picture->imageHeight, picture->surfaceHeight) * setting.bgImageValue2;
  switch (setting.bgForm) {
    case 1:
      Addressing(d, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP);
      ScreenQuad(picture, rect, tint,
                 FieldBackgroundSpan(1, app.eye, app.lookAt, setting.fieldOfView, setting.aspect, span, vspan));
      break;
    case 2: {
      Addressing(d, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR);
      // A definition without its own aspect takes the rectangle's.
      const float aspect = setting.aspect > 0.0f ? setting.aspect
                           : rect.bottom > rect.top
                               ? static_cast<float>(rect.right - rect.left) / static_cast<float>(rect.bottom - rect.top)
                               : 1.0f;
      ScreenQuad(picture, rect, tint,
                 FieldBackgroundSpan(2, app.eye, app.lookAt, setting.fieldOfView, aspect, span, vspan));
      break;
    }
    case 3:
      Addressing(d, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR);
      // This must come before the call, since DrawLandscape reads the fog switch back from the
      // device.
      d->SetRenderState(D3DRS_FOGENABLE, fog);
      DrawLandscape(picture, tint, setting, rect);
      break;
    default: {
      Addressing(d, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
      const float dest[4] = {static_cast<float>(rect.left), static_cast<float>(rect.top),
                             static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
      // The source is measured in picture pixels, so values of 1 show the whole picture and 0.5
      // its left or upper half.
      const float src[4] = {0, 0, static_cast<float>(picture->imageWidth) * setting.bgImageValue1,
                            static_cast<float>(picture->imageHeight) * setting.bgImageValue2};
      D3DTexture::Draw(picture, dest, src, tint, 0.0f);
      break;
    }
  }
  // Lighting and fog return to the caller's values, while addressing and depth go to fixed ones.
  // Blending and alpha test stay off.
  Addressing(d, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  d->SetRenderState(D3DRS_LIGHTING, lighting);
  d->SetRenderState(D3DRS_FOGENABLE, fog);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void DrawSkyPlane(D3DTexture* sky, const SFieldSetting& setting, const D3DXVECTOR3& axis, float angle,
                  const D3DXVECTOR3& base, double time, D3DCOLOR colour, DWORD fog, D3DCOLOR fogColour) {
  IDirect3DDevice9* d = BackgroundDevice();
  if (!d || !sky) return;
  // The plane may be seen from either side. Culling, lighting, ambient and fog keep these values
  // after the return; only the depth states and the world matrix are set back.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  D3DXMATRIX world0, turn, move, world;
  d->GetTransform(D3DTS_WORLD, &world0);
  D3DXMatrixRotationAxis(&turn, &axis, angle);
  D3DXMatrixTranslation(&move, base.x, base.y, base.z);
  // The plane turns about its own origin and is then moved to the base. The other order would
  // swing the base around the axis.
  world = turn * move;
  d->SetTransform(D3DTS_WORLD, &world);
  const float x = setting.skyHalfWidth, y = setting.skyHeight, z = setting.skyHalfDepth, r = setting.skyRepeat;
  // The texture slides with time, and the product is formed in double before it is narrowed: a
  // rate of 0.01 at time 100 shifts it by one whole repeat.
  const float u = static_cast<float>(setting.skyValue1 * time), v = static_cast<float>(setting.skyValue2 * time);
  WorldVertex quad[4] = {{-x, y, z, colour, u, v},
                         {x, y, z, colour, u + r, v},
                         {-x, y, -z, colour, u, v + r},
                         {x, y, -z, colour, u + r, v + r}};
  D3DTexture::DrawPrimitive(sky, kWorldFvf, quad, sizeof quad[0]);
  // The same quad is drawn again without a texture, in the fog's colour with alpha 0x80, about
  // half: 0xFF8090A0 becomes 0x808090A0. The fog colour's own alpha is dropped.
  if (fog) {
    // The fog veils the sky by half.
    for (WorldVertex& q : quad) q.diffuse = (fogColour & 0x00FFFFFFu) | 0x80000000u;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DTexture::DrawPrimitive(nullptr, kWorldFvf, quad, sizeof quad[0]);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  d->SetTransform(D3DTS_WORLD, &world0);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}
