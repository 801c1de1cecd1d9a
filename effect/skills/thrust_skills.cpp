/*
 * Spawns piercing hits along a direction. CHitThrust3 keeps the thrust state and passes each
 * update to the shared HitThrust2Update, whose result decides how long it lives. The spawn
 * functions add sounds, rings, sparks or lightning around it, and the angle versions turn a
 * heading into a direction first.
 */
#include "effect/skills/thrust_skills.h"

#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning_strike.h"

namespace efEffect {

CHitThrust3::CHitThrust3(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, bool cold, float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1), m_thrust(position, direction, cold, size) {}

bool CHitThrust3::Update(double dt) {
  // The cold thrust passes these values too; the choice between warm and cold is made at
  // construction.
  static constexpr float kWarmTravelEnd[3] = {1, 100.0f / 255.0f, 70.0f / 255.0f};
  return HitThrust2Update(*this, m_thrust, dt, kWarmTravelEnd);
}

}  // namespace efEffect

void SpawnRedThrust(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale, double delay) {
  auto* thrust = new efEffect::CHitThrust3(position, direction, false, 0.5f * scale);
  // The negative start time matches the delay given to both sounds, so picture and sound begin
  // together.
  thrust->m_time = -delay;
  PlaySoundEffect("ef704", 100, delay);
  PlaySoundEffect("ef044", 100, delay);
}

void SpawnBlueThrust(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float scale) {
  // The second ring starts 0.08 s after the first; passing the direction orients both rings and
  // the disc by the thrust.
  for (int i = 0; i < 2; ++i)
    if (CPrimitive* ring = SpawnTexturedPrimitiveSqrt("circle_11", position, 0.4, 2 * scale, 0x646464C8, &direction))
      ring->m_time = -0.08 * i;
  SpawnTexturedPrimitiveSqrt("circle_04", position, 0.4, 4 * scale, 0x64FFFFFF, &direction);
  SpawnTintedThrustSparks(position, 0, scale);
  new efEffect::CHitThrust3(position, direction, true, 0.5f * scale);
  for (const char* name : {"ef704", "ef933", "ef061", "ef806"}) PlaySoundEffect(name, 100, 0);
}

void SpawnThunderThrust(const D3DXVECTOR3& position, float scale, float angle) {
  EffectRequest strike;
  strike.position = position;
  // The x field carries the heading angle here, not a vector component.
  strike.direction.x = angle;
  strike.scale = 0.3f * scale;
  // This works out to twice the scale: a scale of 3 gives a strike scale of 0.9 and a length of 6.
  strike.param1.f = 0.3f * scale * 20 / 3;
  SpawnLightningStrike(strike, true);
  SpawnBlueThrust(position, YawDirection(angle), scale);
}

void SpawnRedThrustAtAngle(const D3DXVECTOR3& position, float scale, float angle) {
  SpawnRedThrust(position, YawDirection(angle), scale, 0);
}

void SpawnBlueThrustAtAngle(const D3DXVECTOR3& position, float scale, float angle) {
  SpawnBlueThrust(position, YawDirection(angle), scale);
}
