// Sprite drawing: the current frame's parts as screen quads, or standing in
// the 3D scene with depths of their own.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/sprites/SpriteScene.h"

namespace {

constexpr float kPi = 3.1415927f;

// Returns null until the application record exists, so both draw methods test the result before
// using it.
IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// Mode 2 adds the alpha-weighted source to the picture. Mode 3 adds nothing of the source and
// darkens the picture by the source's colour. A mode not tested here, such as 0, 1 or 5, gets
// ordinary alpha blending.
void SetBlend(IDirect3DDevice9* device, std::int32_t mode) {
  DWORD source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA;
  if (mode == 2) {
    destination = D3DBLEND_ONE;
  } else if (mode == 3) {
    source = D3DBLEND_ZERO;
    destination = D3DBLEND_INVSRCCOLOR;
  } else if (mode == 4) {
    source = D3DBLEND_ZERO;
    destination = D3DBLEND_INVDESTCOLOR;
  }
  device->SetRenderState(D3DRS_SRCBLEND, source);
  device->SetRenderState(D3DRS_DESTBLEND, destination);
}

// A part's source rectangle in texture pixels, mirrored as the flags say,
// and its draw offset to match.
struct Source {
  float u0, v0, u1, v1;  // pixels; swapped when mirrored
  float w, h, ox, oy;
};
// Mirroring swaps the texture edges but keeps w and h positive, and reflects the offset about the
// sprite's origin. With ox -10 and w 30 the part spans -10 to 20; mirrored, ox becomes -30 + 10 =
// -20 and it spans -20 to 10.
Source SourceOf(const SpriteCell& c, DWORD flags) {
  Source s{static_cast<float>(c.left), static_cast<float>(c.top), static_cast<float>(c.right),
           static_cast<float>(c.bottom), static_cast<float>(c.right - c.left), static_cast<float>(c.bottom - c.top),
           static_cast<float>(c.offsetX), static_cast<float>(c.offsetY)};
  if (flags & ISprite::kMirrorX) {
    std::swap(s.u0, s.u1);
    s.ox = -s.w - s.ox;
  }
  if (flags & ISprite::kMirrorY) {
    std::swap(s.v0, s.v1);
    s.oy = -s.h - s.oy;
  }
  return s;
}

// Texture coordinates per pixel of the texture's allocated size.
void TexelScale(const D3DTexture* t, float& su, float& sv) {
  // A missing texture or a zero size gives a scale of 1, which avoids dividing by zero.
  su = t && t->surfaceWidth ? 1.0f / static_cast<float>(t->surfaceWidth) : 1.0f;
  sv = t && t->surfaceHeight ? 1.0f / static_cast<float>(t->surfaceHeight) : 1.0f;
}

// The part's own turn, with the signs the mirror flags give its axes.
D3DXMATRIX PartTurn(const SpriteCell& c, DWORD flags) {
  // A mirror in x reverses the pitch and a mirror in y the yaw. The roll reverses when exactly one
  // axis is mirrored, since two mirrors cancel out.
  const bool mx = (flags & ISprite::kMirrorX) != 0, my = (flags & ISprite::kMirrorY) != 0;
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, my ? -c.yaw : c.yaw, mx ? c.pitch : -c.pitch, mx != my ? c.roll : -c.roll);
  return m;
}

// Turns the points about (cx, cy) by the matrix (x and y of the result).
void TurnAbout(TVertex* v, int n, float cx, float cy, const D3DXMATRIX& m) {
  // The z of the result is dropped, so a tilted part is only foreshortened: it gets no
  // perspective, and its vertices keep the depth they had.
  for (int k = 0; k < n; ++k) {
    const D3DXVECTOR3 p(v[k].x - cx, v[k].y - cy, 0);
    D3DXVECTOR3 q;
    D3DXVec3TransformCoord(&q, &p, &m);
    v[k].x = q.x + cx;
    v[k].y = q.y + cy;
  }
}

// Screen y runs downwards, so a positive angle turns clockwise: at a quarter turn the offset (1,
// 0) becomes (0, 1), below the centre.
void TurnOnScreen(TVertex* v, int n, float cx, float cy, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k < n; ++k) {
    const float dx = v[k].x - cx, dy = v[k].y - cy;
    v[k].x = cx + dx * c - dy * s;
    v[k].y = cy + dx * s + dy * c;
  }
}

void LogSetTexture(HRESULT hr) { log_fail(hr, "D3D_SetTexture"); }

// A projected point: depth z / w and reciprocal w.
struct Depth {
  float z, rhw;
};

}  // namespace

// The inverse matrix is held as a pointer into app while the rest is copied, so the scene must not
// outlive app.
SpriteScene SpriteScene::Of(const D3DApplication& app) {
  SpriteScene s;
  s.worldToScreen = app.worldToScreen;
  s.screenToWorld = app.screenToWorldValid ? &app.screenToWorld : nullptr;
  s.eye = app.eye;
  s.forward = app.viewDirection;
  s.minZ = app.viewport.MinZ;
  s.maxZ = app.viewport.MaxZ;
  s.pixelsPerUnit = app.pixelsPerUnit;
  return s;
}

// The sprite's blend wins unless it is 5, which defers to the texture, or the texture's own mode
// is 2 or 3. Sprite blend 4 over texture mode 1 gives 4, but over mode 2 gives 2. The cell's
// texture index must already be checked, as both draw loops do.
std::int32_t ISprite::PartBlend(const SpriteCell& cell) const {
  const std::int32_t mode = data->textures[static_cast<std::size_t>(cell.texture)].blend;
  return blend == 5 || mode == 2 || mode == 3 ? mode : blend;
}

void ISprite::Draw(bool applyBlend) {
  // The bounds start inside out so that the first part's edges replace them. They stay that way
  // when no part is drawn, and drawn is set all the same.
  bounds = {0x7FFFFFFF, 0x7FFFFFFF, static_cast<LONG>(0x80000001), static_cast<LONG>(0x80000001)};
  IDirect3DDevice9* device = Device();
  if (!data || !device || frame < 0 || frame >= kSpriteFirstWord) {
    drawn = true;
    return;
  }
  const float depth = (flags & kScreenDepth) ? z : 0.0f;
  const auto [first, last] = data->FrameCells(static_cast<std::uint16_t>(frame));
  bool pivotSet = false;
  float pivotX = 0, pivotY = 0;
  for (const std::uint32_t* it = first; it != last; ++it) {
    const SpriteCell& c = data->cells[*it];
    // Skips a cell without a valid texture index; PartBlend and the lookup below index the list
    // without a check.
    if (c.texture < 0 || static_cast<std::size_t>(c.texture) >= data->textures.size()) continue;
    D3DTexture* texture = data->textures[static_cast<std::size_t>(c.texture)].texture.get();
    if (applyBlend) SetBlend(device, PartBlend(c));
    const Source s = SourceOf(c, flags);
    // The position is converted apart from the scaled offsets, so every part shifts by the same
    // whole pixels. Neighbouring parts also stay joined: at scale 1.5, one ending at 21 and one
    // starting at 21 both convert 31.5 and get the same edge.
    const std::int32_t px = ostrel::saturate_to_int32(x), py = ostrel::saturate_to_int32(y);
    const float x0 = static_cast<float>(ostrel::saturate_to_int32(s.ox * scaleX) + px);
    const float y0 = static_cast<float>(ostrel::saturate_to_int32(s.oy * scaleY) + py);
    const float x1 = static_cast<float>(ostrel::saturate_to_int32((s.ox + s.w) * scaleX) + px);
    const float y1 = static_cast<float>(ostrel::saturate_to_int32((s.oy + s.h) * scaleY) + py);

    // Filter 0 leaves the device's own filters in force. A filter set here stays on the device
    // after the part, while the mip filter is put back.
    if (filter != 0) {
      device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
      device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    }
    DWORD savedMip = D3DTEXF_NONE;
    device->GetSamplerState(0, D3DSAMP_MIPFILTER, &savedMip);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER,
                            g_MipMap && filter > 1 ? ((flags & kPointMip) ? D3DTEXF_POINT : D3DTEXF_LINEAR)
                                                   : D3DTEXF_NONE);
    // The first part drawn fixes the pivot for the whole frame, so the parts turn together as one
    // rigid picture. A NaN pivot means that part's vertical middle; otherwise it counts upwards
    // from y, or downwards when mirrored: y 300, pivot 40 and scaleY 2 give 220, or 380 mirrored.
    if (rotation != 0 && !pivotSet) {
      pivotSet = true;
      pivotX = x;
      pivotY = std::isnan(pivot) ? (y0 + y1) * 0.5f
               : (flags & kMirrorY) ? y + pivot * scaleY
                                    : y - pivot * scaleY;
    }
    const bool partTurns = c.pitch != 0 || c.yaw != 0 || c.roll != 0;
    if (!partTurns && rotation == 0) {
      const float dest[4] = {x0, y0, x1, y1};
      const float src[4] = {s.u0, s.v0, s.u1, s.v1};
      // The depth reaches the texture's draw through this global, which is put back at once so
      // that later 2D drawing keeps its own depth.
      const float saved = g_2DDepth;
      g_2DDepth = depth;
      D3DTexture::Draw(texture, dest, src, color, 0.0f);
      g_2DDepth = saved;
    } else {
      float su, sv;
      TexelScale(texture, su, sv);
      // Corners run top left, top right, bottom left, bottom right, the order a two-triangle strip
      // needs. The reciprocal w of 1 keeps the texture free of perspective.
      TVertex v[4] = {
          {x0, y0, depth, 1.0f, color, s.u0 * su, s.v0 * sv},
          {x1, y0, depth, 1.0f, color, s.u1 * su, s.v0 * sv},
          {x0, y1, depth, 1.0f, color, s.u0 * su, s.v1 * sv},
          {x1, y1, depth, 1.0f, color, s.u1 * su, s.v1 * sv},
      };
      // The part's own turn comes first because its centre is taken from the unrotated edges;
      // after the sprite's rotation the part would no longer lie around that centre.
      if (partTurns) TurnAbout(v, 4, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, PartTurn(c, flags));
      if (rotation != 0) TurnOnScreen(v, 4, pivotX, pivotY, rotation);
      const HRESULT hr = device->SetTexture(0, texture ? texture->texture.get() : nullptr);
      if (FAILED(hr)) LogSetTexture(hr);
      device->SetFVF(TVertex::kFvf);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertex));
    }
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, savedMip);
    // The bounds take the edges from before any turn, so neither a part's turn nor the sprite's
    // rotation changes them.
    bounds.left = std::min<LONG>(bounds.left, static_cast<LONG>(x0));
    bounds.top = std::min<LONG>(bounds.top, static_cast<LONG>(y0));
    bounds.right = std::max<LONG>(bounds.right, static_cast<LONG>(x1));
    bounds.bottom = std::max<LONG>(bounds.bottom, static_cast<LONG>(y1));
  }
  drawn = true;
}

// Writes one part's screen vertices to out, which needs room for six, and returns how many: 0 to
// skip the part, 4 for a quad, 6 for a standing part bent at the anchor. Position and size come
// from the projected anchor alone, so the part faces the screen; depths come from separately
// projected points. pivotY is shared between the frame's parts and is NaN until one sets it.
int ISprite::Part3D(const SpriteCell& c, int index, const SpriteScene& scene, float& pivotY, TVertex* out) const {
  const auto inRange = [&scene](float d) { return d >= scene.minZ && d <= scene.maxZ; };
  const bool outside = (flags & kDrawOutside) != 0;
  const D3DXVECTOR3 anchor(x + offsetX, y + offsetY, z + offsetZ);
  D3DXVECTOR4 a;
  D3DXVec3Transform(&a, &anchor, &scene.worldToScreen);
  if (a.w == 0) return 0;
  const float az = a.z / a.w;
  if (!inRange(az) && !outside) return 0;
  const float arhw = 1.0f / a.w, ax = a.x * arhw, ay = a.y * arhw;

  const Source s = SourceOf(c, flags);
  if (s.w == 0 || s.h == 0) return 0;  // no area, and no ratio to take
  // Edges as fractions of the part's size, measured from the anchor: oy -100 with h 120 gives ey0
  // -0.83 and ey1 0.17, so most of the part stands above the anchor.
  const float ex0 = s.ox / s.w, ex1 = (s.ox + s.w) / s.w, ey0 = s.oy / s.h, ey1 = (s.oy + s.h) / s.h;
  const float ws = s.w / pixelsPerUnit * scaleX, hs = s.h / pixelsPerUnit * scaleY;
  const float left = ex0 * ws, right = ex1 * ws, top = ey0 * hs, bottom = ey1 * hs;

  // Pulls the point used for depth back towards the camera. The position on screen still comes
  // from the unpulled anchor.
  const D3DXVECTOR3 p = anchor - scene.forward * depthPull;
  const float k = depthSpacing;
  // Higher points lean back, and later parts of the frame lie in front.
  const auto project = [&](float px, float py, float pz, float lean) {
    // With k 2, a lean of 10 and index 3, z changes by 3 - 10.5 = -7.5. A depthSpacing of 0
    // removes both shifts.
    const D3DXVECTOR3 w(px, py, pz + lean * 0.15f * k - 1.75f * k * static_cast<float>(index));
    D3DXVECTOR4 q;
    D3DXVec3Transform(&q, &w, &scene.worldToScreen);
    // An infinite depth fails the range test of a plain part, and for a standing part is clamped
    // to maxZ.
    return q.w == 0 ? Depth{std::numeric_limits<float>::infinity(), 0} : Depth{q.z / q.w, 1.0f / q.w};
  };
  const bool standing = (flags & (kStanding | kGroundCut)) != 0;
  Depth firstDepth{}, secondDepth{}, lying{};
  float knee = 1;
  if (!standing) {
    firstDepth = project(p.x, 2 * p.y - top, p.z, p.y - top);
    secondDepth = project(p.x, 2 * p.y - bottom, p.z, p.y - bottom);
    if ((!inRange(firstDepth.z) || !inRange(secondDepth.z)) && !outside) return 0;
  } else {
    D3DXVECTOR3 t(p.x, p.y - top, p.z), f(p.x, p.y, p.z);
    // The part below the anchor is laid along the ground by shifting its end in z. The shift
    // shrinks as the view steepens and is zero looking straight down: with forward.y -0.5 and
    // bottom 0.5 it is 0.5 * 3.14 * 0.5, about 0.79.
    D3DXVECTOR3 l(p.x, p.y, p.z - (1 - std::fabs(scene.forward.y)) * kPi * bottom);
    if (c.scaleX != 1 || c.scaleY != 1) {
      const float cx = p.x + (left + right) / 2, cy = p.y + (top + bottom) / 2;
      for (D3DXVECTOR3* q : {&t, &f, &l}) {
        q->x = cx + c.scaleX * (q->x - cx);
        q->y = cy + c.scaleY * (q->y - cy);
      }
    }
    // A point outside the depth range does not skip a standing part; its
    // depth is held at the range's edge.
    const auto clamped = [&scene](Depth d) {
      // Written as a negated test so that a NaN depth also becomes minZ.
      if (!(d.z >= scene.minZ)) d.z = scene.minZ;
      if (d.z > scene.maxZ) d.z = scene.maxZ;
      return d;
    };
    firstDepth = clamped(project(t.x, t.y, t.z, t.y));
    secondDepth = clamped(project(f.x, f.y, f.z, f.y));
    lying = clamped(project(l.x, l.y, l.z, l.y));
    // The anchor's place down the part's height: oy -100 and h 120 give 0.83. At 1 or more nothing
    // reaches below the anchor, so there is nothing to lay down and the plain quad serves.
    knee = -ey0;
  }

  // Screen pixels per image pixel at the anchor's distance: w 10, a scene scale of 800 and a
  // sprite scale of 20 give 4, so a part 40 pixels wide covers 160 before scaleX.
  const float fs = arhw * scene.pixelsPerUnit / pixelsPerUnit;
  const float x0 = ax + ex0 * s.w * fs * scaleX, x1 = ax + ex1 * s.w * fs * scaleX;
  const float y0 = ay + ey0 * s.h * fs * scaleY, y1 = ay + ey1 * s.h * fs * scaleY;

  const D3DTexture* texture = data->textures[static_cast<std::size_t>(c.texture)].texture.get();
  float su, sv;
  TexelScale(texture, su, sv);
  const float u0 = s.u0 * su, u1 = s.u1 * su, v0 = s.v0 * sv, v1 = s.v1 * sv;

  const bool partTransform = c.pitch != 0 || c.yaw != 0 || c.roll != 0 || c.scaleX != 1 || c.scaleY != 1;
  // Only a part without a turn, scale or rotation is bent. The others use the quad below, with the
  // depths of the top and the foot.
  if (standing && knee < 1 && !partTransform && rotation == 0) {
    const float vk = v0 + (v1 - v0) * knee;
    // One reciprocal w for all three rows keeps the texture evenly spread; separate values would
    // distort it in perspective.
    const float rhw = secondDepth.rhw;
    out[0] = {x0, y0, firstDepth.z, rhw, color, u0, v0};
    out[1] = {x1, y0, firstDepth.z, rhw, color, u1, v0};
    out[2] = {x0, ay, secondDepth.z, rhw, color, u0, vk};
    out[3] = {x1, ay, secondDepth.z, rhw, color, u1, vk};
    out[4] = {x0, y1, lying.z, rhw, color, u0, v1};
    out[5] = {x1, y1, lying.z, rhw, color, u1, v1};
    // The lying end stops where it meets the ground plane through the anchor.
    if ((flags & kGroundCut) && scene.screenToWorld && anchor.y < scene.eye.y) {
      // Stays infinite when neither corner gives a crossing, and then the depth is left alone.
      float cut = std::numeric_limits<float>::infinity();
      for (int v = 4; v < 6; ++v) {
        const D3DXVECTOR3 screen(out[v].x, out[v].y, out[v].z);
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &screen, scene.screenToWorld);
        // Follows the ray from the eye through the corner down to the anchor's height: with the
        // eye 10 above it and ray.y -4, the factor is 2.5. A level ray never meets the plane and
        // is skipped.
        const D3DXVECTOR3 ray = world - scene.eye;
        if (ray.y == 0) continue;
        const D3DXVECTOR3 ground = scene.eye + ray * ((anchor.y - scene.eye.y) / ray.y);
        D3DXVECTOR4 g;
        D3DXVec3Transform(&g, &ground, &scene.worldToScreen);
        if (g.w != 0) cut = std::min(cut, g.z / g.w);
      }
      // The cut can only bring the end nearer, and both corners take the nearer crossing so that
      // the edge keeps one depth.
      if (cut < lying.z) out[4].z = out[5].z = cut;
    }
    return 6;
  }

  const float rhw = firstDepth.rhw;
  out[0] = {x0, y0, firstDepth.z, rhw, color, u0, v0};
  out[1] = {x1, y0, firstDepth.z, rhw, color, u1, v0};
  out[2] = {x0, y1, secondDepth.z, rhw, color, u0, v1};
  out[3] = {x1, y1, secondDepth.z, rhw, color, u1, v1};
  if (partTransform) {
    // Scaling about the centre leaves the centre in place, so the turn that follows can use the
    // same point.
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    for (int v = 0; v < 4; ++v) {
      out[v].x = cx + (out[v].x - cx) * c.scaleX;
      out[v].y = cy + (out[v].y - cy) * c.scaleY;
    }
    if (c.pitch != 0 || c.yaw != 0 || c.roll != 0) TurnAbout(out, 4, cx, cy, PartTurn(c, flags));
  }
  if (rotation != 0) {
    // The first part to get here sets the pivot and later parts reuse it, so the frame turns as
    // one. The pivot is in image pixels; fs brings it to the screen.
    if (std::isnan(pivotY)) {
      pivotY = std::isnan(pivot) ? (y0 + y1) * 0.5f
               : (flags & kMirrorY) ? ay + pivot * fs * scaleY
                                    : ay - pivot * fs * scaleY;
    }
    TurnOnScreen(out, 4, ax, pivotY, rotation);
  }
  return 4;
}

// Draws the frame's parts that belong to the pass, in frame order. Part3D gives the screen
// vertices, which are drawn as they are or, for a lit sprite, put back into the world for the
// device to light. No blend state is set here, so the caller must have set the one the pass needs.
void ISprite::Draw3D(int pass) {
  IDirect3DDevice9* device = Device();
  if (!data || !device || frame < 0 || frame >= kSpriteFirstWord) {
    drawn = true;
    return;
  }
  const SpriteScene scene = SpriteScene::Of(*g_D3DApplication);
  const bool lit = (flags & kLit) != 0;
  D3DMATERIAL9 savedMaterial{};
  D3DVIEWPORT9 viewport{};
  D3DXMATRIX projection, view, world;
  D3DXVECTOR3 normal(0, 0, 0);
  if (lit) {
    device->GetMaterial(&savedMaterial);
    device->GetViewport(&viewport);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_WORLD, &world);
    D3DMATERIAL9 m{};
    // Only the colour is scaled by brightness, not the alpha. A brightness of 1 maps a byte of 255
    // to 1.0, and larger values go beyond that.
    const float b = brightness / 255.0f;
    m.Diffuse = {static_cast<float>((color >> 16) & 0xFF) * b, static_cast<float>((color >> 8) & 0xFF) * b,
                 static_cast<float>(color & 0xFF) * b, static_cast<float>(color >> 24) / 255.0f};
    m.Ambient = m.Diffuse;
    device->SetMaterial(&m);

    // One light direction for the whole sprite: the lights' half vectors
    // blended by weight, heaviest first.
    const D3DXVECTOR3 anchor(x + offsetX, y + offsetY, z + offsetZ);
    D3DXVECTOR3 toAnchor = anchor - scene.eye, camera;
    D3DXVec3Normalize(&camera, &toAnchor);
    std::vector<std::pair<float, D3DXVECTOR3>> kept;
    for (DWORD i = 0; i < 8; ++i) {
      BOOL on = FALSE;
      D3DLIGHT9 light{};
      if (FAILED(device->GetLightEnable(i, &on)) || !on || FAILED(device->GetLight(i, &light))) continue;
      float weight = 1;
      D3DXVECTOR3 direction(light.Direction.x, light.Direction.y, light.Direction.z);
      // Directional lights keep full weight. Others fade by their attenuation: factors 1, 0.1 and
      // 0 at distance 10 give a falloff of 2 and a weight of 0.5. A spot light's cone is not
      // considered.
      if (light.Type != D3DLIGHT_DIRECTIONAL) {
        const D3DXVECTOR3 position(light.Position.x, light.Position.y, light.Position.z);
        direction = anchor - position;
        const float d = D3DXVec3Length(&direction);
        if (d > light.Range) continue;
        const float falloff = light.Attenuation0 + light.Attenuation1 * d + light.Attenuation2 * d * d;
        if (!(falloff > 0)) continue;
        weight = 1 / falloff;
      }
      const D3DCOLORVALUE& dc = light.Diffuse;
      // The midpoint of the strongest and weakest channel, so a colour of (1, 0.5, 0) counts 0.5.
      // A black light is dropped.
      const float lightness = (std::max({dc.r, dc.g, dc.b}) + std::min({dc.r, dc.g, dc.b})) / 2;
      if (!(lightness > 0)) continue;
      weight *= lightness;
      D3DXVECTOR3 unit, half;
      D3DXVec3Normalize(&unit, &direction);
      const D3DXVECTOR3 mid = (unit - camera) * 0.5f + camera;
      D3DXVec3Normalize(&half, &mid);
      kept.emplace_back(weight, half);
    }
    // A stable sort keeps equally heavy lights in slot order, which matters because the blend
    // below depends on the order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Without a usable light the normal simply faces the eye.
    D3DXVECTOR3 blended = camera;
    if (!kept.empty()) {
      blended = kept[0].second;
      float total = kept[0].first;
      for (std::size_t i = 1; i < kept.size(); ++i) {
        // Weights 1 and 0.5 give t 0.25 and a new total of 1 - 0.5 * 0.25 = 0.875. As the weights
        // descend, t never passes one half, so a lighter light cannot outweigh the blend so far.
        const float t = kept[i].first / total * 0.5f;
        if (!(t > 0)) break;
        total += (kept[i].first - total) * t;
        const D3DXVECTOR3 toward = blended + (kept[i].second - blended) * t;
        D3DXVec3Normalize(&blended, &toward);
      }
    }
    // The blended vector points from the lights and eye towards the sprite; a surface normal must
    // point back at them.
    normal = -blended;
  }

  DWORD savedMip = D3DTEXF_NONE, minFilter = D3DTEXF_NONE, savedCull = D3DCULL_CCW;
  device->GetSamplerState(0, D3DSAMP_MIPFILTER, &savedMip);
  device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER,
                          !g_MipMap || minFilter < D3DTEXF_LINEAR ? D3DTEXF_NONE
                          : (flags & kPointMip)                    ? D3DTEXF_POINT
                                                                   : D3DTEXF_LINEAR);
  device->GetRenderState(D3DRS_CULLMODE, &savedCull);
  // A part's turn or a negative scale can reverse the winding, and culling would then hide the
  // part.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  const auto [first, last] = data->FrameCells(static_cast<std::uint16_t>(frame));
  float pivotY = std::numeric_limits<float>::quiet_NaN();
  int index = 0;
  // The index also counts skipped cells, so a part keeps the same depth step whichever pass draws
  // it.
  for (const std::uint32_t* it = first; it != last; ++it, ++index) {
    const SpriteCell& c = data->cells[*it];
    if (c.texture < 0 || static_cast<std::size_t>(c.texture) >= data->textures.size()) continue;
    const SpriteTexture& t = data->textures[static_cast<std::size_t>(c.texture)];
    // The all-parts pass goes by the texture's own blend, while a single pass compares the blend
    // after the sprite's override.
    const bool belongs = pass == kSpritePassAll ? t.blend < 5 : PartBlend(c) == pass;
    if (!belongs) continue;
    TVertex v[6];
    const int n = Part3D(c, index, scene, pivotY, v);
    if (n == 0 || (color >> 24) == 0) continue;
    const HRESULT hr = device->SetTexture(0, t.texture ? t.texture->texture.get() : nullptr);
    if (FAILED(hr)) LogSetTexture(hr);
    if (!lit) {
      device->SetFVF(TVertex::kFvf);
      // A strip of n vertices holds n - 2 triangles: 2 for a quad, 4 for a bent part.
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(n - 2), v, sizeof(TVertex));
      continue;
    }
    // Lit parts go back into the world at the anchor's depth, so the
    // scene's lights shade them with the sprite's one normal.
    struct LitVertex {
      float x, y, z, nx, ny, nz, u, v;
    };
    // The layout must match the vertex format set below: position, normal, then one texture
    // coordinate pair, eight floats in all.
    static_assert(sizeof(LitVertex) == 32);
    const D3DXVECTOR3 anchor(x + offsetX, y + offsetY, z + offsetZ);
    D3DXVECTOR4 a;
    D3DXVec3Transform(&a, &anchor, &scene.worldToScreen);
    const float az = a.w != 0 ? a.z / a.w : 0;
    D3DXVECTOR3 screen[6], placed[6];
    // Every vertex takes the anchor's depth, so the depths Part3D worked out do not reach a lit
    // part. Unprojecting with the device's own matrices makes its transform land on the same
    // screen points.
    for (int k = 0; k < n; ++k) screen[k] = D3DXVECTOR3(v[k].x, v[k].y, az);
    D3DXVec3UnprojectArray(placed, sizeof(D3DXVECTOR3), screen, sizeof(D3DXVECTOR3), &viewport, &projection, &view,
                           &world, static_cast<UINT>(n));
    LitVertex lv[6];
    for (int k = 0; k < n; ++k)
      lv[k] = {placed[k].x, placed[k].y, placed[k].z, normal.x, normal.y, normal.z, v[k].u, v[k].v};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(n - 2), lv, sizeof(LitVertex));
  }

  device->SetRenderState(D3DRS_CULLMODE, savedCull);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, savedMip);
  if (lit) device->SetMaterial(&savedMaterial);
  drawn = true;
}
