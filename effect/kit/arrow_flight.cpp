/*
 * Places, draws and decorates things that fly along a curved path. ArrowFraction turns elapsed
 * time into a fraction; ArrowWorld asks the path for a point and heading at that fraction and
 * builds the matrix that ArrowMesh::Render takes. The other functions dress the flight: a held
 * glow is drawn at once, while sparkles and spray go to the batcher with their motion already set.
 */
#include "effect/kit/arrow_flight.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_fade.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"

namespace {

constexpr float kArrowTwoPi = static_cast<float>(2 * kEffectPi);

// Quadratic curve in powers of q: q = 0 gives p0, q = 1 gives p2 and q = 0.5 gives p0/4 + p1/2 +
// p2/4. q is not clamped, and Direction relies on that when it samples past 1.
D3DXVECTOR3 bezier(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, float q) {
  return p0 + (p1 - p0) * (2 * q) + (p2 - p1 * 2 + p0) * (q * q);
}

}  // namespace

D3DXVECTOR3 ArrowPath::Point(float f) const {
  // The inner control points lie a quarter of the start-to-target vector either side of the apex,
  // so both halves meet there with the same tangent. Changing one side alone would put a kink in
  // the path.
  const D3DXVECTOR3 quarter = (target - start) * 0.25f;
  if (f < 0.5f) return bezier(start, apex - quarter, apex, 2 * f);
  return bezier(apex, apex + quarter, target, 2 * f - 1);
}

D3DXVECTOR3 ArrowPath::Direction(float f) const {
  const D3DXVECTOR3 quarter = (target - start) * 0.25f;
  const bool first = f < 0.5f;
  const float q = first ? 2 * f : 2 * f - 1;
  const D3DXVECTOR3 p0 = first ? start : apex, p1 = first ? apex - quarter : apex + quarter;
  const D3DXVECTOR3 p2 = first ? apex : target;
  D3DXVECTOR3 d = bezier(p0, p1, p2, q + 0.1f) - bezier(p0, p1, p2, q);
  D3DXVec3Normalize(&d, &d);
  return d;
}

float ArrowFraction(double t, double flight_time) {
  // A flight of no time has arrived: dividing by it would give no position.
  if (!(flight_time > 0)) return 1.0f;
  return static_cast<float>(std::clamp(t / flight_time, 0.0, 1.0));
}

D3DXMATRIX ArrowWorld(const ArrowPath& path, float f, double flight_time, float size, float pivot) {
  // Truncating makes the spin end on a whole number of half turns: 0.4 s gives 25.6, so 25, and
  // the angle at f = 1 is 25 pi.
  const double turns = flight_time > 0 ? std::trunc(std::min(64 * flight_time, 1e6)) : 0;
  D3DXMATRIX spin, turn, shift, scale, move;
  D3DXMatrixRotationY(&spin, static_cast<float>(turns * kEffectPi * f));
  D3DXVECTOR3 axis;
  float angle = 0;
  efEffect::AxisAngleBetween(&axis, &angle, D3DXVECTOR3(0, 1, 0), path.Direction(f));
  D3DXMatrixRotationAxis(&turn, &axis, angle);
  D3DXMatrixTranslation(&shift, 0, pivot * (1 - 0.8f * f), 0);
  D3DXMatrixScaling(&scale, size, size, size);
  const D3DXVECTOR3 at = path.Point(f);
  D3DXMatrixTranslation(&move, at.x, at.y, at.z);
  // Row vectors pass through from left to right. The shift precedes the scale so that it grows
  // with the size, and the spin precedes the turn because the length still lies on the y axis
  // there.
  return shift * scale * spin * turn * move;
}

ArrowMesh::ArrowMesh() = default;
ArrowMesh::~ArrowMesh() = default;

bool ArrowMesh::Load(const char* name, const char* key) {
  // A mesh already held wins whatever name is passed, so a second call cannot swap it.
  if (m_mesh) return true;
  return LoadEffectMesh(&m_mesh, name, key);
}

void ArrowMesh::Render(const D3DXMATRIX& world) const {
  if (!m_mesh) return;
  m_mesh->world = world;
  m_mesh->flags |= D3DObject::kFramesDirty;
  m_mesh->Advance(0);
  SavedRenderState lighting(D3DRS_LIGHTING, FALSE);
  m_mesh->Render();
}

void SetBeamTexture(CEffectBeam* beam, const char* name) {
  if (!beam) return;
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, name);
  beam->m_texture = com_ptr<D3DTexture>::attach(texture);
}

void DrawHeldGlow(CBillboard* glow, const D3DXVECTOR3& at, bool keep_depth) {
  if (!glow) return;
  glow->m_cur.position[0] = at.x;
  glow->m_cur.position[1] = at.y;
  glow->m_cur.position[2] = at.z;
  if (keep_depth) {
    glow->DrawImmediate();
    return;
  }
  SavedRenderState depth(D3DRS_ZENABLE, FALSE);
  glow->DrawImmediate();
}

void SpawnArrowSparkles(const D3DXVECTOR3& p, const D3DXVECTOR3& direction, float size, bool rise_first) {
  const BillboardDesc glow_desc(0, p, 1.2f * size, 1.2f * size, 0xC86464C8, nullptr);
  if (CBillboard* glow = AddTexturedBillboard("ball_02", new CBillboard(0.7, glow_desc, 5))) {
    LerpSizeTo(glow, 0, 0, EaseLinear);
    glow->m_depthTest = 0;
  }
  for (int i = 0; i < 2; ++i) {
    const double life = 0.8 + 0.2 * SpawnFraction();
    const float k = (0.3f + 0.3f * SpawnFraction()) * size;
    float rise = 0;
    // Either branch makes one random draw for rise; only its place before or after the angle and
    // radius changes.
    if (rise_first) rise = SpawnFraction();
    const float q = kArrowTwoPi * SpawnFraction();
    const float r = 8 - 4 * SpawnFraction();
    if (!rise_first) rise = SpawnFraction();
    const BillboardDesc desc(0, p, k, k, 0xC86464C8, nullptr);
    CBillboard* sparkle = AddTexturedBillboard("cross_00", new CBillboard(life, desc, 5));
    if (!sparkle) continue;
    const D3DXVECTOR3 v(r * std::cos(q) + 6 * direction.x, (8 * rise - 4) + 6 * direction.y,
                        r * std::sin(q) + 6 * direction.z);
    ThrowBallistic(sparkle, v * size, D3DXVECTOR3(0, -30, 0), EaseLinear);
    LerpAlphaTo(sparkle, 0, EaseFlicker);
    sparkle->m_depthTest = 0;
  }
}

void SpawnGlowSpray(const D3DXVECTOR3& position, std::uint32_t color, float size) {
  for (int i = 0; i < 24; ++i) {
    const double life = 0.3 + 0.2 * SpawnFraction();
    const float k = (0.3f + 0.4f * SpawnFraction()) * 0.7f;
    const std::uint32_t alpha = ostrel::Xorshift::xor128_next() % 127 + 128;
    const BillboardDesc desc(0, position, k, k, WithAlpha(color, alpha), nullptr);
    CBillboard* glow = AddTexturedBillboard("ball_03", new CBillboard(life, desc, 5));
    const float speed = (0.6f + 0.6f * SpawnFraction()) * size;
    const float b = kArrowTwoPi * SpawnFraction();
    const float a = kArrowTwoPi * SpawnFraction();
    if (!glow) continue;
    const D3DXVECTOR3 d = DirectionFromAngles(a, b);
    // fabs keeps the spray above the point. With a unit d and size 1 the speed is 0.6 to 1.2, so a
    // glow climbs at most 3.6 and strays at most 0.72 sideways.
    LerpPositionTo(glow, position + D3DXVECTOR3(0.6f * d.x, std::fabs(3 * d.y), 0.6f * d.z) * speed, EaseSqrt);
    FadeAlpha(glow, 0.2f, 0.8f);
    glow->m_depthTest = 0;
  }
  SpawnAutoLight(position, (color >> 16 & 0xFF) / 255.0f, (color >> 8 & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 (color >> 24) / 255.0f, 3 * size, 0.05, 0.3, 0.2);
}
