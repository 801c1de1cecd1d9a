/*
 * Emits a stream of separate billboards for a limited time. Every Update of CAria reads the
 * current position, scale and alpha to make new rings and streaks, while pieces already made keep
 * what they were given. The functions at the end choose colours, life and radius and return the
 * object, so that its holder can go on steering it.
 */
#include "effect/kit/casting_aria.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/billboard.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace efEffect {

CAria::CAria(const D3DXVECTOR3& position, std::uint32_t color1, std::uint32_t color2, std::uint32_t color3,
             double duration, float radius)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_duration(duration),
      m_position(position.x, position.y, position.z - 1),
      m_radius(0.75f * radius),
      m_color1(color1),
      m_color2(color2),
      m_color3(color3) {
  RegisterEffect(this, 1);
  PlaySoundEffect("ef805", 100, 0);
}

// Takes the point as given, without the constructor's shift in z; null leaves the old one.
void CAria::SetPosition(const D3DXVECTOR3* position) {
  if (position) m_position = *position;
}

void CAria::SetScale(float scale) { m_scale = scale; }

void CAria::SetAlpha(int alpha) { m_alpha = alpha; }

bool CAria::SetSwitch(int on, int unused) {
  (void)unused;
  m_ringsOn = on != 0 ? 1 : 0;
  return true;
}

bool CAria::Update(double dt) {
  constexpr float kAriaTurn = static_cast<float>(2 * kEffectPi);
  const float k = m_scale * m_radius;
  const double t = m_time;
  // A ring is due when a multiple of 0.2 s falls within the last step: t = 0.41 with dt = 0.016
  // takes the floor from 1 to 2. A longer step still yields one ring. A life of 1.2 s gives rings
  // at about 0.4, 0.6, 0.8 and 1.0 s.
  if (m_ringsOn && t > 0.3 && t < m_duration - 0.1 && std::floor(t / 0.2) != std::floor((t - dt) / 0.2)) {
    const std::uint32_t color = static_cast<std::uint32_t>(m_alpha) << 24 | (m_color1 & 0xFFFFFFu);
    const BillboardDesc desc(0, m_position, 0, 0, color, nullptr);
    if (CBillboard* ring = AddTexturedBillboard("circle_17", new CBillboard(0.6, desc, 5))) {
      ring->m_depthTest = 0;
      LerpSizeTo(ring, 2.4f * k, 2.4f * k, EaseSquare);
      FadeAlpha(ring, 0, 0.7f);
    }
  }
  const std::uint64_t sets = EmissionCount(t, dt, 0.03);
  for (std::uint64_t i = 0; i < sets; ++i) {
    for (int streak = 0; streak < 3; ++streak) {
      const double life = 0.5 + 0.1 * RandomUnit();
      // Streak 0 is long and very thin, 3 to 4 k at 0.5 to 1 percent width; the other two are 1.6
      // to 2.6 k at 5 to 10 percent.
      const float length = k * ((streak == 0 ? 3.0f : 1.6f) + SpawnFraction());
      const float width = length * (streak == 0 ? 0.005f + 0.005f * SpawnFraction() : 0.05f + 0.05f * SpawnFraction());
      const std::uint32_t w = ostrel::Xorshift::xor128_next();
      // max keeps a negative alpha from wrapping to a huge unsigned value. A draw of 200 at alpha
      // 128 gives 25600 / 255 = 100.
      const std::uint32_t alpha = (w % 95 + 160) * static_cast<std::uint32_t>(std::max(m_alpha, 0)) / 255;
      const std::uint32_t rgb = streak == 0 ? m_color1 : streak == 1 ? m_color2 : m_color3;
      const float offset = 1.8f + 0.6f * SpawnFraction();
      const float rotation = SpawnFraction() * kAriaTurn;
      SpawnSparkBallShrink(m_position, WithAlpha(rgb, alpha), width, length, rotation, offset, life);
    }
  }
  return m_duration > t;
}

}  // namespace efEffect

efEffect::CAria* SpawnAriaVariant(const D3DXVECTOR3& position, int variant, float radius, double duration) {
  struct colors_t {
    std::uint32_t c1, c2, c3;
  };
  static constexpr colors_t kVariants[] = {
      {0xFF6446, 0xC83232, 0xC86432}, {0x6464C8, 0x3232C8, 0x643296}, {0x64F064, 0x64F064, 0x32C832},
      {0x969632, 0xC89664, 0x3C3C14}, {0xC86496, 0x643296, 0x28143C}, {0xC86432, 0x502814, 0x502814},
      {0x5FBEFF, 0x6464C8, 0x3232C8}};
  const colors_t c = variant >= 1 && variant <= 7 ? kVariants[variant - 1] : colors_t{0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  return new efEffect::CAria(position, c.c1, c.c2, c.c3, duration, radius);
}

efEffect::CAria* SpawnAriaFromRequest(const EffectRequest& request) {
  const double life = RequestSeconds(request.param2.f);
  // param1 is a float; saturating avoids the undefined conversion of a value outside the int
  // range, and such a variant then comes out white.
  return SpawnAriaVariant(request.position, ostrel::saturate_to_int32(request.param1.f), request.scale,
                          life == 0 ? 1.2 : life);
}
