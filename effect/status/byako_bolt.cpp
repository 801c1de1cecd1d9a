#include "effect/status/byako_bolt.h"

#include <cfloat>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/explosion.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBoltTwoPi = static_cast<float>(2 * kEffectPi);

struct beam_colors_t {
  std::uint32_t beam, head, spark;
};
constexpr beam_colors_t kBeamColors[5] = {{0xC8B42828, 0x78FF3C28, 0xA0B45050},
                                          {0xC88C8C28, 0x78C8C828, 0xA08C8C50},
                                          {0xC87828B4, 0x78B43CFF, 0xA07850B4},
                                          {0xC82828C8, 0x783C3CFF, 0xA05050C8},
                                          {0xC828A028, 0x7828DC28, 0xA050A050}};

// One beam strike from the user to the target: a glowing head that runs in
// a straight line over the flight time, a beam trail behind it and sparks
// falling from it; it ends in the update it arrives, the trail and head
// fading out after it. (The bolt's own: the beam strikes of the boss moves
// are built beside it.)
class ByakoBeam : public CEffect {
 public:
  ByakoBeam(const D3DXVECTOR3& start, const D3DXVECTOR3& target, double point_life, double flight_time,
            float width_factor, int variant)
      : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
        m_pointLife(point_life),
        m_flightTime(flight_time),
        m_head(start),
        m_start(start),
        m_target(target),
        m_widthFactor(width_factor),
        m_colors(kBeamColors[VariantColorRow(variant)]) {
    RegisterEffect(this, 1);
  }

  bool Update(double dt) override {
    const float w = 0.7f * m_widthFactor;
    if (!m_beam) {
      m_beam = new CEffectBeam(m_colors.beam, true, m_pointLife, 1.6f * w, 1.0f);
      SetBeamTexture(m_beam, "beam_00");
      m_beam->m_texLeft = 0;
      m_beam->m_texRight = 0.25f;
      m_beam->AddPoint(m_head);
      m_beam->m_ageFade = 0;
      static constexpr float kLowerLeft[4] = {0, 0.5f, 0.5f, 1};
      auto* head = new CBillboard(FLT_MAX, BillboardDesc(0, m_head, 6 * w, 6 * w, m_colors.head, kLowerLeft), 5);
      D3DTexture* texture = nullptr;
      if (GetEffectTexture(&texture, "par01")) head->SetTexture(texture);
      head->m_depthTest = 0;
      m_beam->AttachBillboard(head);
      m_beam->m_depthTest = 0;
    }
    bool arrives = false;
    if (!m_arrived) {
      const double t = m_time;
      const double f = t / m_flightTime;
      if (f < 1) {
        m_head = m_start + (m_target - m_start) * static_cast<float>(f);
      } else {
        arrives = true;
        m_arrived = 1;
        m_head = m_target;
        if (!m_beam->m_billboards.empty()) {
          CBillboard* head = m_beam->m_billboards.front();
          head->m_duration = t + m_pointLife;
          FadeAlpha(head, 0, static_cast<float>(t / (t + m_pointLife)));
        }
      }
    }
    m_beam->AddPoint(m_head);
    for (std::uint64_t n = EmissionCount(m_time, dt, 1.0 / 45); n > 0; --n) ShedSpark();
    return !arrives;
  }

 private:
  void ShedSpark() {
    const double life = 0.4 + 0.2 * RandomUnit();
    const float g = (1 + 2 * SpawnFraction()) * m_widthFactor;
    const std::uint32_t alpha = 100 + ostrel::Xorshift::xor128_next() % 60;
    const float phi = kBoltTwoPi * SpawnFraction();
    const float rho = 3 * SpawnFraction() * m_widthFactor;
    const D3DXVECTOR3 at = m_head + D3DXVECTOR3(rho * std::cos(phi), 0, rho * std::sin(phi));
    CBillboard* spark = AddTexturedBillboard(
        "ball_02", new CBillboard(life, BillboardDesc(0, at, g, g, WithAlpha(m_colors.spark, alpha), nullptr), 5));
    if (!spark) return;
    LerpPositionTo(spark, at - D3DXVECTOR3(0, (8 + 4 * SpawnFraction()) * m_widthFactor, 0), EaseSquare);
  }

  std::uint8_t m_arrived = 0;
  double m_pointLife;
  double m_flightTime;
  D3DXVECTOR3 m_head;
  D3DXVECTOR3 m_start;
  D3DXVECTOR3 m_target;
  float m_widthFactor;
  beam_colors_t m_colors;
  CEffectBeam* m_beam = nullptr;  // the table's: it ends when its points and head have
};

}  // namespace

const ByakoBoltColors& ByakoBoltColorSet(int variant) {
  static constexpr ByakoBoltColors kSets[5] = {{0xC8C86432, 0xC83232, 0xC86432, 0x64C86432},
                                               {0xC8969632, 0x502814, 0x969632, 0x64969632},
                                               {0xC8C86496, 0x28143C, 0xC86496, 0x64C86496},
                                               {0xC86464C8, 0x3232C8, 0x6464C8, 0x646464C8},
                                               {0xC864FA14, 0x145014, 0x64FA14, 0x6464FA14}};
  return kSets[VariantColorRow(variant)];
}

void SpawnVariantImpact(const D3DXVECTOR3& position, int variant, float size, double delay) {
  const ByakoBoltColors& set = ByakoBoltColorSet(variant);
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", position, 0.4, 3 * size, set.impact_ring, nullptr))
      ring->m_time = -(delay + 0.08 * i);
  if (CPrimitive* flash = SpawnTexturedPrimitiveSqrt("circle_04", position, 0.4, 6 * size, 0x64FFFFFF, nullptr))
    flash->m_time = -delay;
  auto* explosion = new efEffect::CExplosion(position, true, 1.0f, variant, size);
  explosion->m_time = -delay;
}

void SpawnByakoBolt(const D3DXVECTOR3& start, const D3DXVECTOR3& target, float scale, int variant,
                    double travel_time) {
  // A travel time that is no time at all arrives at once rather than never.
  const double t = travel_time > 0 ? travel_time : 0;
  const ByakoBoltColors& set = ByakoBoltColorSet(variant);
  for (int i = 0; i < 3; ++i) {
    const double delay = 0.07 * i;
    SpawnHitStreaksToward(start, set.streak, 0.1f, 13.5f, 1.0, delay);
    SpawnShineFlash(start, set.flash_end, 18.75f, set.flash_start, 0.2, delay);
  }
  for (int i = 0; i < 2; ++i) new ByakoBeam(start, target, 0.3, t, 1.2f, variant);
  for (const char* name : {"ef044", "ef082", "ef933"}) PlaySoundEffect(name, 100, 0);
  SpawnVariantImpact(target, variant, scale, t);
}
