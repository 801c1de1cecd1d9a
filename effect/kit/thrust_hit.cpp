/*
 * Builds thrust hits from cylinder meshes and billboards, along with impact shafts, shock rings
 * and spark sprays. A thrust keeps its place, direction and impact count in a state struct, and
 * one shared update function turns each frame's time step into the cones and impacts that fall
 * due. Every mesh goes through one helper that builds, textures and orients it, and a mesh that
 * fails to build ends the thrust's update with false. The flare burst stands apart: it advances a
 * private billboard only to report a screen rectangle.
 */
#include "effect/kit/thrust_hit.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/proxy_rects.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kThrustPi = static_cast<float>(kEffectPi);
constexpr float kByte = 1.0f / 255.0f;

// A cone or shaft of the thrust: its mesh built, textured and turned onto
// the axis; deleted (null) when the mesh cannot be built.
CEffectModel* thrust_model(double life, const ModelDesc& desc, std::uint32_t segments, float first_radius,
                           float last_radius, const char* texture, const D3DXVECTOR3& axis) {
  auto* model = new CEffectModel(life, desc, 5);
  // The caller gets either a finished model or null, so it must test the result before setting
  // tracks.
  if (!model->m_model.BuildCylinder(segments, first_radius, last_radius)) {
    delete model;
    return nullptr;
  }
  D3DTexture* picture = nullptr;
  GetEffectTexture(&picture, texture);
  model->SetTexture(picture);
  model->m_axis = axis;
  model->m_axisMode = 1;
  return model;
}

// Replaces only the alpha bytes and keeps the colours. The travelling cones need it, since their
// colours are given with alpha 0.
void ring_alphas(CEffectModel* model, int alpha1, int alpha2) {
  model->m_base.color1 = WithAlpha(model->m_base.color1, static_cast<std::uint32_t>(alpha1));
  model->m_base.color2 = WithAlpha(model->m_base.color2, static_cast<std::uint32_t>(alpha2));
}

}  // namespace

HitThrustState::HitThrustState(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool cold, float size)
    : position(position), direction(direction), size(size), cold(cold) {
  for (const char* name : {"ball_02", "explo_00", "circle_11", "effect06", "effect09"})
    HoldEffectTexture(resources, name);
}

// The end of life is tested last, so the frame that reaches 0.35 s still makes what falls due in
// it. When a mesh fails, the function leaves at once and the models already made stay.
bool HitThrust2Update(const CEffect& effect, HitThrustState& h, double dt, const float* warm_travel_end) {
  const double t = effect.m_time;
  const D3DXVECTOR3& p = h.position;
  const D3DXVECTOR3& d = h.direction;
  const float s = h.size;
  if (Crossed(t, dt, 0.005)) {
    const std::uint32_t color = h.cold ? 0xFF87CDEB : 0xFFFF6446;
    for (int i = 0; i < 2; ++i) {
      // The cone starts behind the target. The direction is not normalised, so a longer one moves
      // it further back.
      const ModelDesc desc = MakeModelDesc(p - 2.25f * d, D3DXVECTOR3(0, 3, 0), 0, color, color, {0, 0.01f, 2, 1});
      CEffectModel* cone = thrust_model(0.3, desc, 16, 0.1f, 1.4f, "effect06", d);
      if (!cone) return false;
      // The length stays 3 while the width opens from 0 to 2·s, so the size widens the flare but
      // does not lengthen it.
      SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSqrt, {2 * s, 3, 2 * s});
      // Each cone draws its own angle, up to 45 degrees for a fraction of 1, and the two turn in
      // opposite ways.
      const float r = SpawnFraction() * kThrustPi / 4;
      SetModelTrack(cone, kModelTrackRotation, LerpFloat, EaseLinear, {i == 0 ? r : -r});
      SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.3f}, {0.4f});
      if (h.cold)
        cone->m_model.SetRingColors(1, 1, 1, 0, 50 * kByte, 50 * kByte, 200 * kByte, 0, EaseLinear);
      else
        cone->m_model.SetRingColors(1, 1, 1, 0, 200 * kByte, 50 * kByte, 50 * kByte, 0, EaseLinear);
      ring_alphas(cone, 100, 100);
    }
  }
  // A long frame may owe several cones; they share the same t, hence the same place and width, and
  // differ only in their random turn.
  for (std::uint64_t n = EmissionCount(t, dt, 0.045); n > 0; --n) {
    // The clamp keeps 1 - g from going negative in a frame past 0.35 s, where the square root
    // would give NaN. At t = 0.175, g is 0.5 and k about 0.71: the cone sits 1.5·s along the
    // direction and opens to 1.41·s.
    const float g = static_cast<float>(std::min(1.0, t / 0.35));
    const float k = std::sqrt(1 - g);
    const float turn = SpawnFraction();
    const std::uint32_t color = h.cold ? 0x006464C8 : 0x00C86432;
    const ModelDesc desc =
        MakeModelDesc(p + 3 * s * g * d, D3DXVECTOR3(0, 2, 0), 2 * kThrustPi * turn, color, color, {0, 0.01f, 6, 1});
    CEffectModel* cone = thrust_model(0.225, desc, 20, 0.4f, 1.0f, "effect06", d);
    if (!cone) return false;
    SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseSqrt, {2 * s * k, 2, 2 * s * k});
    SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseLinear, {0.35f}, {0.4f});
    static constexpr float kColdEnd[3] = {30 * kByte, 145 * kByte, 1};
    // The caller's colour is read only in the warm set, where it must point to three floats.
    const float* end = h.cold ? kColdEnd : warm_travel_end;
    cone->m_model.SetRingColors(1, 1, 1, 0, end[0], end[1], end[2], 0, EaseLinear);
    ring_alphas(cone, 150, 100);
  }
  // The limit is tested once a frame, not for each impact: with three made and two due, the count
  // ends at five.
  if (h.emitted < 4) {
    // Start and end ring colours are equal in both sets, so a shaft keeps its hue and only its
    // alpha changes.
    const ImpactShaft cold_shaft{0.2, s, 6 * s, 0xFF87CDEB, 0.01f, {135 * kByte, 205 * kByte, 235 * kByte},
                                 {135 * kByte, 205 * kByte, 235 * kByte}, 50, 100};
    const ImpactShaft warm_shaft{0.2, s, 6 * s, 0xFFFF6446, 0.01f, {200 * kByte, 80 * kByte, 50 * kByte},
                                 {200 * kByte, 80 * kByte, 50 * kByte}, 50, 100};
    for (std::uint64_t n = EmissionCount(t, dt, 0.035); n > 0; --n) {
      if (!SpawnImpactShaft(p, d, h.cold ? cold_shaft : warm_shaft)) return false;
      // A missing ring is ignored, while a missing shaft ends the update before the impact is
      // counted.
      SpawnImpactRing("circle_11", p, d, 0.4, h.cold ? 0x646464C8 : 0x64C89664, 1.3f * s);
      ++h.emitted;
    }
  }
  return t < 0.35;
}

CEffectModel* SpawnImpactShaft(const D3DXVECTOR3& position, const D3DXVECTOR3& axis, const ImpactShaft& shaft) {
  // Drawn before the mesh is built, so one random number is used up whether or not that succeeds.
  const float turn = SpawnFraction();
  const float h = shaft.half_size;
  const ModelDesc desc = MakeModelDesc(position, D3DXVECTOR3(h, 0, h), 2 * kThrustPi * turn, shaft.color, shaft.color,
                                       {0, shaft.rect_top, 3, 0.8f});
  CEffectModel* model = thrust_model(shaft.life, desc, 16, 1.0f, 1.0f, "effect01", axis);
  if (!model) return nullptr;
  // With half size 1 and end length 6 the scale runs from (1, 0, 1) to (0, 6, 0): the disc closes
  // as the shaft grows.
  SetModelTrack(model, kModelTrackScale, LerpVec3, EaseSqrt, {0, shaft.end_length, 0});
  SetModelTrack(model, kModelTrackRect, LerpFloat4, EaseSqrt, {0, 0, 1, 1});
  SetModelTrack(model, kModelTrackAlpha, FadeInOut, EaseLinear, {0.3f}, {0.6f});
  model->m_model.SetRingColors(shaft.from[0], shaft.from[1], shaft.from[2], 0, shaft.to[0], shaft.to[1], shaft.to[2],
                               0, EaseLinear);
  ring_alphas(model, shaft.alpha1, shaft.alpha2);
  return model;
}

// The ring starts at size 0 and opens quickly at first, slowing down along the square root curve.
// Returns null when the billboard could not be added.
CPrimitive* SpawnImpactRing(const char* texture, const D3DXVECTOR3& position, const D3DXVECTOR3& axis, double life,
                            std::uint32_t color, float size) {
  const BillboardDesc desc(0, position, 0, 0, color, nullptr);
  auto* ring = static_cast<CPrimitive*>(AddTexturedBillboard(texture, new CPrimitive(desc, 5, 1, axis, 0, life)));
  if (!ring) return nullptr;
  LerpSizeTo(ring, size, size, EaseSqrt);
  FadeAlpha(ring, 0.2f, 0.3f);
  return ring;
}

namespace efEffect {

CHitThrust2::CHitThrust2(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool cold, float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_thrust(position, direction, cold, size) {
  PlaySoundEffect("ef704", 100, 0);
  PlaySoundEffect("ef933", 100, 0);
}

// The shared update reads only the clock of the effect passed in; all else it changes is in
// m_thrust.
bool CHitThrust2::Update(double dt) {
  // This edition's travelling cones fade to blue in both sets.
  static constexpr float kTravelEnd[3] = {30 * kByte, 145 * kByte, 1};
  return HitThrust2Update(*this, m_thrust, dt, kTravelEnd);
}

CFlareBurst::CFlareBurst(const D3DXVECTOR3& position, double duration, double start_time, float angle, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, start_time, 0) {
  BillboardDesc desc(0, position, 1.4f * scale, 1.2f * scale, 0xFFFFFFFF, nullptr);
  // The angle is used as a plain factor, with no sine or cosine: 0.5 shifts the proxy by -0.3.
  desc.offset[0] = -0.6f * angle;
  // The proxy is not handed to a billboard list, so this object owns it and the destructor deletes
  // it.
  m_proxy = new CBillboard(duration, desc, 5);
}

CFlareBurst::~CFlareBurst() { delete m_proxy; }

bool CFlareBurst::Update(double dt) { return LightningVoltUpdate(*this, m_proxy, dt); }

void CFlareBurst::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRect(m_proxy, rects); }

}  // namespace efEffect

void SpawnTintedThrustSparks(const D3DXVECTOR3& position, std::uint32_t tint, float scale) {
  const float s = 0.35f * scale;
  // Only a tint of exactly 0 turns white; 0xFF000000 gives black sparks.
  const std::uint32_t rgb = tint == 0 ? 0xFFFFFFu : tint & 0xFFFFFFu;
  for (int i = 0; i < 24; ++i) {
    const double life = 0.4 + 0.1 * RandomUnit();
    const float ul = SpawnFraction();
    // At scale 1, s is 0.35 and the length runs from 0.84 to about 1.37; the width below is 0.2%
    // to 2% of it.
    const float length = (1.6f + 0.99999988f * ul) * 1.5f * s;
    const float rotation = 2 * kThrustPi * SpawnFraction();
    const float uw = SpawnFraction();
    const float width = (0.002f + 0.018f * uw) * length;
    // Gives 160 to 239, which fits the alpha byte once shifted up by 24 bits.
    const std::uint32_t alpha = 160 + ostrel::Xorshift::xor128_next() % 80;
    const float travel = 2.7f + 0.5f * SpawnFraction();
    // The negative clock holds a spark back by up to 0.2 s, so the spray does not leave as one
    // burst. A spark that was not made skips this draw.
    if (CBillboard* spark = SpawnSparkBall(position, alpha << 24 | rgb, life, width, length, rotation, travel))
      spark->m_time = -0.2 * RandomUnit();
  }
}

void SpawnThrustSparks(const EffectRequest& request) {
  // Tint 0 selects white, so the request lends only its position and scale.
  SpawnTintedThrustSparks(request.position, 0, request.scale);
  PlaySoundEffect("ef061", 100, 0);
  PlaySoundEffect("sb006", 100, 0);
}
