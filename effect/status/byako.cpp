/*
 * Moves a glowing head in a straight line to a target with a beam trailing it, and builds a rain
 * of timed strikes from that effect. Each update makes sure the beam exists, moves the head, hands
 * its position to the beam as a new point and sheds sparks around it. The beam and its glow
 * outlast the effect, so the update that arrives must also give the glow an end. Delays are
 * written as a negative m_time: a piece whose clock starts at -1 begins one second later.
 */
#include "effect/status/byako.h"

#include <cfloat>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion.h"
#include "effect/kit/lightning.h"
#include "effect/status/held_pieces.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kByakoTwoPi = static_cast<float>(2 * kEffectPi);

}  // namespace

// The table is static, so the returned reference stays valid. The switch maps the number to a row:
// variant 5 gives the third one.
const ByakoColors& ByakoColorSet(int variant) {
  static constexpr ByakoColors kSets[5] = {{0xC8B42828, 0x78FF3C28, 0xA0B45050},
                                           {0xC88C8C28, 0x78C8C828, 0xA08C8C50},
                                           {0xC87828B4, 0x78B43CFF, 0xA07850B4},
                                           {0xC82828C8, 0x783C3CFF, 0xA05050C8},
                                           {0xC828A028, 0x7828DC28, 0xA050A050}};
  switch (variant) {
    case 1: return kSets[0];
    case 4: return kSets[1];
    case 5: return kSets[2];
    case 7: return kSets[3];
    default: return kSets[4];
  }
}

namespace efEffect {

CByako::CByako(const D3DXVECTOR3& from, const D3DXVECTOR3& to, double point_life, double flight_time,
               float width_factor, int colour_set)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      pointLife(point_life),
      flightTime(flight_time),
      head(from),
      start(from),
      target(to),
      widthFactor(width_factor),
      variant(colour_set) {
  RegisterEffect(this, 5);
}

// Called from the first update before the head moves, so the beam's first point lies at the start.
// A width factor of 1.2 gives w = 0.84 and a glow 5.04 across.
void CByako::MakeBeam() {
  const ByakoColors& colors = ByakoColorSet(variant);
  const float w = 0.7f * widthFactor;
  beam = new CEffectBeam(colors.beam, true, pointLife, 1.6f * w, 1.0f);
  SetBeamTexture(beam, "beam_00");
  beam->m_texLeft = 0;
  beam->m_texRight = 0.25f;
  beam->AddPoint(head);
  beam->m_ageFade = 0;
  static constexpr float kLowerLeft[4] = {0, 0.5f, 0.5f, 1};
  // The flight's length is not built into the glow: FLT_MAX keeps it lit until Update sets a real
  // duration on arrival.
  auto* glow = new CBillboard(FLT_MAX, BillboardDesc(0, head, 6 * w, 6 * w, colors.head, kLowerLeft), 5);
  D3DTexture* picture = nullptr;
  if (GetEffectTexture(&picture, "par01")) glow->SetTexture(picture);
  glow->m_depthTest = 0;
  beam->AttachBillboard(glow);
  beam->m_depthTest = 0;
}

void CByako::ShedSpark() {
  const ByakoColors& colors = ByakoColorSet(variant);
  const double life = 0.4 + 0.2 * RandomUnit();
  const float g = (1 + 2 * SpawnFraction()) * widthFactor;
  const std::uint32_t alpha = 100 + ostrel::Xorshift::xor128_next() % 60;
  const float phi = kByakoTwoPi * SpawnFraction();
  const float rho = 3 * SpawnFraction() * widthFactor;
  // The offset is flat, around the head's own height; the spark then sinks by at least 8 times the
  // width factor while it lives.
  const D3DXVECTOR3 at = head + D3DXVECTOR3(rho * std::cos(phi), 0, rho * std::sin(phi));
  CBillboard* spark =
      AddTexturedBillboard("ball_02", new CBillboard(life, BillboardDesc(0, at, g, g, WithAlpha(colors.spark, alpha), nullptr), 5));
  if (!spark) return;
  LerpPositionTo(spark, at - D3DXVECTOR3(0, (8 + 4 * SpawnFraction()) * widthFactor, 0), EaseSquare);
}

bool CByako::Update(double dt) {
  const double t = m_time;
  if (!beam) MakeBeam();
  bool arrives = false;
  if (!arrived) {
    // A flight time of 0 or less skips the division and counts as complete. At t = 0.05 of a 0.1
    // flight f is 0.5, so the head is halfway.
    const double f = flightTime > 0 ? t / flightTime : 1.0;
    if (f < 1) {
      head = start + (target - start) * static_cast<float>(f);
    } else {
      arrives = true;
      arrived = 1;
      head = target;
      if (!beam->m_billboards.empty()) {
        CBillboard* glow = beam->m_billboards.front();
        // The glow gets pointLife more seconds, and the fade start is a fraction of the new
        // duration. Arriving at t = 0.1 with a point life of 0.3 gives a duration of 0.4 and a
        // fade from 0.25 of it, which is the moment of arrival.
        glow->m_duration = t + pointLife;
        FadeAlpha(glow, 0, static_cast<float>(t / (t + pointLife)));
      }
    }
  }
  // This also runs on the arriving update, after head was set to target, so the beam ends exactly
  // there and not at the last step before it.
  beam->AddPoint(head);
  for (std::uint64_t n = EmissionCount(t, dt, 1.0 / 45); n > 0; --n) ShedSpark();
  return !arrives;
}

}  // namespace efEffect

// Everything is created in this one call and spread out by negative clocks. Strike i has its
// ground glow at d = 0.075 i, its beams at d + 1 and its explosion at d + 1.1, when the 0.1 second
// flight ends; the last strike has d = 2.175 and explodes at 3.275. The scale changes the sizes of
// the pieces but not the disc or the height of the sky point.
void SpawnByakoStrikes(const D3DXVECTOR3& position, float scale) {
  const float s = scale;
  for (int i = 0; i < 30; ++i) {
    const double d = 0.075 * i;
    const float phi = kByakoTwoPi * SpawnFraction();
    // The square root spreads the strikes evenly over the disc's area; without it they would crowd
    // the centre. A fraction of 0.25 gives r = 10.
    const float r = 20 * std::sqrt(SpawnFraction());
    const D3DXVECTOR3 ground = position + D3DXVECTOR3(r * std::cos(phi), 0, r * std::sin(phi));
    const D3DXVECTOR3 sky = ground + D3DXVECTOR3(5, 20, 0);
    if (CBillboard* glow = AddTexturedBillboard(
            "ball_05", new CPrimitive(BillboardDesc(0, ground, 0, 0, 0xF0C85032, nullptr), 5, 0, D3DXVECTOR3(0, 1, 0), 0,
                                      2.0))) {
      SetPieceTrack(glow, kTrackSize, TrackTowardWithin, EaseLinear, {7 * s, 7 * s}, {0.5f});
      FadeAlpha(glow, 0.5f, 0.95f);
      glow->m_time = -d;
    }
    for (int k = 0; k < 2; ++k) (new efEffect::CByako(sky, ground, 0.3, 0.1, 2 * s, 1))->m_time = -(d + 1.0);
    if (i % 2 == 0)
      for (const char* name : {"ef044", "ef082", "ef933"}) PlaySoundEffect(name, 100, d + 1);
    (new efEffect::CExplosion(ground, i % 3 == 0, 0.3f, 1, 8 * s))->m_time = -(d + 1.1);
  }
  for (double delay : {0.0, 0.9, 1.8})
    for (const char* name : {"ef077", "ef147", "ef148"}) PlaySoundEffect(name, 100, delay);
  PlaySoundEffect("ef104", 100, 0);
}
