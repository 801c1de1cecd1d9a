/*
 * Builds spinning rings, wind slashes and cones, and combines them into complete hits with sounds.
 * A rotating hit makes its rings once and then emits slashes by elapsed time until its emission
 * time is over; the cones and slashes are single pieces whose tracks carry them to their end. The
 * composing functions start everything in one call and stagger the pieces by giving them negative
 * ages. Nothing made here is kept, so a caller that wants to change a piece must use the returned
 * pointer.
 */
#include "effect/kit/rotate_hit.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/magic_circle.h"
#include "effect/vertex_mgr.h"

namespace {

const D3DXVECTOR3 kRotateUp(0, 1, 0);

void play_rotate_sounds(std::initializer_list<const char*> names) {
  for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

void texture_model(CEffectModel* model, const char* name) {
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, name);
  model->SetTexture(texture);
}

}  // namespace

namespace efEffect {

// The rings share size and colour and differ only in the sign of their spin. They are separate
// effects of 0.6 s, so they outlast a hit whose emission time is 0.3 s.
CRotateHit::CRotateHit(const D3DXVECTOR3& position, float size, std::uint32_t color, double emission_time)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_color(color),
      m_emissionTime(emission_time) {
  const float s = size;
  for (float spin : {0.9424778f, -0.9424778f}) {
    const ModelDesc desc =
        MakeModelDesc(position, D3DXVECTOR3(0, 0.15f * s, 0), 0, color, color, {0, 0.01f, 6, 1});
    auto* ring = new CEffectModel(0.6, desc, 5);
    // A ring whose mesh cannot be built stays for its time and shows nothing.
    if (!ring->m_model.BuildCylinder(32, 1.2f, 0.65f)) continue;
    texture_model(ring, "effect01");
    SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseLinear, {1.4f * s, 0.15f * s, 1.4f * s});
    SetModelTrack(ring, kModelTrackRotation, VelocityFloat, EaseLinear, {spin});
    SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0}, {0.35f});
    // The upper, wider edge opaque and the lower faint.
    ring->m_base.color1 = WithAlpha(ring->m_base.color1, 255);
    ring->m_base.color2 = WithAlpha(ring->m_base.color2, 50);
  }
  RegisterEffect(this, 1);
}

// Emits first and tests the time afterwards, so the update that ends the effect still gives its
// slashes. At one per 0.025 s, an emission time of 0.3 s makes about a dozen.
bool CRotateHit::Update(double dt) {
  const std::uint64_t n = EmissionCount(m_time, dt, 0.025);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint32_t alpha = 100 + ostrel::Xorshift::xor128_next() % 50;
    const double duration = 0.35 + 0.15 * RandomUnit();
    const float r = SpawnFraction();
    // For size 9 the slashes grow from 1 to between 7.2 and 15.3.
    const float end_size = m_size * (0.8f + 0.9f * r);
    const float turn = SpawnFraction();
    SpawnWindSlash(m_position + kRotateUp, 1.0f, end_size, static_cast<float>(2 * kEffectPi) * turn,
                   alpha << 24 | 0xFFFFFFu, &kRotateUp, duration);
  }
  return m_emissionTime > m_time;
}

}  // namespace efEffect

CEffectModel* SpawnBlastCone(const BlastCone& c) {
  const ModelDesc desc = MakeModelDesc(c.start, c.scale, 0, 0xFFFF6446, 0xFFFF6446, {0, 0, 3, 1});
  auto* cone = new CEffectModel(c.duration, desc, 5);
  // Unlike the rings above, a cone without a mesh is deleted at once, so the caller gets either a
  // complete cone or null.
  if (!cone->m_model.BuildCylinder(32, 1.2f, c.last_radius)) {
    delete cone;
    return nullptr;
  }
  texture_model(cone, "effect06");
  SetModelTrack(cone, kModelTrackPosition, LerpVec3, EaseSqrt, {c.end.x, c.end.y, c.end.z});
  SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSqrt, {c.end_scale.x, c.end_scale.y, c.end_scale.z});
  SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.1f}, {0.7f});
  cone->m_model.SetRingColors(1.0f, 230 / 255.0f, 180 / 255.0f, 0, 200 / 255.0f, 50 / 255.0f, 50 / 255.0f, 0,
                              EaseLinear);
  // Only the alpha bytes change here; the red base colour given in the description stays.
  cone->m_base.color1 = WithAlpha(cone->m_base.color1, 0);
  cone->m_base.color2 = WithAlpha(cone->m_base.color2, 150);
  cone->m_axis = c.axis;
  cone->m_axisMode = 1;
  cone->m_time = c.time;
  return cone;
}

// Without a facing the mode is 0 and the up vector only fills the argument. The cast holds because
// the object passed in is a CPrimitive; a refused one comes back null.
CPrimitive* SpawnWindSlash(const D3DXVECTOR3& position, float start_size, float end_size, float rotation,
                           std::uint32_t color, const D3DXVECTOR3* facing, double duration) {
  const BillboardDesc desc(rotation, position, start_size, start_size, color, nullptr);
  auto* p = static_cast<CPrimitive*>(AddTexturedBillboard(
      "wind_00", new CPrimitive(desc, 5, facing ? 1 : 0, facing ? *facing : kRotateUp, 0, duration)));
  if (!p) return nullptr;
  LerpSizeTo(p, end_size, end_size, EaseSquare);
  FadeAlpha(p, 0.3f, 0.7f);
  p->m_depthTest = 1;
  return p;
}

void SpawnRotateHitRed(const D3DXVECTOR3& position) {
  play_rotate_sounds({"ef073", "ef810"});
  new efEffect::CRotateHit(position, 9, 0xC8C83232, 0.3);
}

void SpawnRotateHitField(const D3DXVECTOR3& position) {
  // The eight neighbouring grid cells, walked twice, each burst 0.02 s later.
  static const D3DXVECTOR3 kCells[8] = {{5, 0, 0},  {5, 0, -5}, {0, 0, -5}, {-5, 0, -5},
                                        {-5, 0, 0}, {-5, 0, 5}, {0, 0, 5},  {5, 0, 5}};
  // The ages fall from 0 to -0.3, so the last burst starts 0.3 s after the first. The index modulo
  // 8 starts the second round at the first cell again.
  for (int i = 0; i < 16; ++i) SpawnMagicCircleBurst(position + kCells[i % 8], false, 3, 6, 0.3, -0.02 * i);
  play_rotate_sounds({"ef060", "ef061", "ef073", "ef810"});
  new efEffect::CRotateHit(position, 12, 0xC86464C8, 0.3);
}

void SpawnConeBlast(const D3DXVECTOR3& position, float angle) {
  play_rotate_sounds({"ef073", "ef810", "ef703"});
  // Already of length 1: angle 0 points along +z and a quarter turn along +x.
  const D3DXVECTOR3 d(std::sin(angle), 0, std::cos(angle));
  // Each cone flies from 6 to 18 units out while it opens from a line to its full width. They
  // start 0.08 s apart and last 0.3 s, so the last one ends after 0.54 s.
  for (int i = 0; i < 4; ++i)
    SpawnBlastCone({0.3, position + 6 * d, position + 18 * d, D3DXVECTOR3(0, -24, 0), D3DXVECTOR3(3.6f, -6, 3.6f), d,
                -0.08 * i});
  play_rotate_sounds({"ef044"});
  new efEffect::CRotateHit(position, 12, 0xC8C83232, 0.3);
}

void SpawnConeThrust(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, double delay) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &direction);
  // The reverse of the blast: the cones close to a line as they fly. The delay holds back both,
  // the second 0.1 s more; a delay of 0.2 gives ages of -0.2 and -0.3. The direction is normalised
  // first, so its length does not change the reach.
  for (int i = 0; i < 2; ++i)
    SpawnBlastCone({0.25, position + 7.5f * n, position + 30 * n, D3DXVECTOR3(4.5f, -7.5f, 4.5f), D3DXVECTOR3(0, -30, 0), n,
                -(0.1 * i) - delay});
  PlaySoundEffect("ef044", 100, delay);
}
