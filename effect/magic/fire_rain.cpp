/*
 * Runs a timed rain of fire over the viewed point and builds the pieces it throws.
 * CSpecialFire::Update reads the effect's clock and spawns falling balls first, then eruptions
 * that overlap them, alternating spark and stone pillars through a running count. A ball sets its
 * path in its constructor and is then flown by the shared fire ball update, which trails smoke.
 * Pillars and explosion clusters are plain functions that launch sprites and effects and keep no
 * hold on them. The end of the rain, through its destructor, also starts the field fade.
 */
#include "effect/magic/fire_rain.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_fade.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/proxy_rects.h"
#include "effect/kit/view_frames.h"

namespace {

constexpr float kRainPi = static_cast<float>(kEffectPi);

void rain_sound(const char* name) { PlaySoundEffect(name, 100, 0); }


}  // namespace

// Only z comes from the request; x and y come from the view, so the rain falls where the camera
// looks and not where the request is placed. The lean of -0.4712389 is -0.15 pi, or 27 degrees
// from the vertical.
efEffect::CSpecialFire* SpawnSpecialFire(const EffectRequest& request) {
  const D3DXVECTOR3 v = ViewLookAt();
  return new efEffect::CSpecialFire(D3DXVECTOR3(v.x, v.y - 6, request.position.z - 1), -0.4712389f);
}

bool SpawnFirePillar(const D3DXVECTOR3& position, bool stones, double duration, float size, float height,
                     bool depth_test) {
  // The column starts 2 * size wide and 0 high and ends 0 wide and at full height, so it thins out
  // as it shoots up.
  PieceTrack rise{kTrackSize, LerpVec2, EaseSqrtSqrt, {0, height}};
  const PieceRecipe column{"ball_05", 5, duration, {rise}, true, 0.0f, 0.7f, EaseLinear, depth_test};
  BillboardDesc desc(0, position, 2 * size, 0, 0x64C86432, nullptr);
  desc.offset[1] = 1;
  BuildBillboardPiece(column, desc);
  if (CPrimitive* ring = SpawnTexturedPrimitive("circle_02", position, 2 * duration, 1.7f * size, 0xFFC89664, 5))
    ring->m_depthTest = depth_test ? 1 : 0;
  if (stones) {
    for (int i = 0; i < 2; ++i)
      SpawnSparkShower("stone_01", position, size, 2.5f * height, 0.1f * size, 0xFFC86432, 2, 8, depth_test, 0);
    new efEffect::CExplode(position, 3 * size, false, 0x00C85032, 0xFFFFFFFFu, depth_test, 1.0, 0.6f * size,
                           1.3f * size);
    return true;
  }
  for (int i = 0; i < 8; ++i) {
    const float w = (0.1f + 0.4f * SpawnFraction()) * size;
    // Alpha falls in 140 to 254, so the chips differ in strength but share one tint.
    const std::uint32_t alpha = ostrel::Xorshift::xor128_next() % 115 + 140;
    const std::uint32_t color = alpha << 24 | 0xC86432;
    const double life = 0.8 + 0.4 * SpawnFraction();
    const float ra = SpawnFraction(), rb = SpawnFraction();
    const D3DXVECTOR3 q = DirectionFromAngles(2 * kRainPi * ra, 2 * kRainPi * rb);
    const float k = 5 - 4 * SpawnFraction();
    // Sideways speed and lift are scaled by height / 18: at height 18 the lift is 20 to 40, at 9
    // it is 10 to 20. A taller column thus throws its sparks higher.
    const float m = (1 + SpawnFraction()) * height / 18;
    const float up = (20 + 20 * SpawnFraction()) * height / 18;
    ThrowChip("ball_02", position, w, 0, color, 5, life, D3DXVECTOR3(k * q.x * m, up + k * q.y, k * q.z * m),
               D3DXVECTOR3(0, -30, 0), depth_test, 0);
  }
  if (CPrimitive* ring = SpawnTexturedPrimitive("circle_10", position, 0.7, 2.2f * size, 0x64C89664, 5))
    ring->m_depthTest = depth_test ? 1 : 0;
  return true;
}

void SpawnExplosionCluster(const D3DXVECTOR3& position, float scale) {
  for (int i = 0; i < 20; ++i) {
    const D3DXVECTOR3 q = RandomDirection();
    const float size = (0.2f + 0.2f * SpawnFraction()) * scale;
    // Each pair sits 0.04 * scale further out than the one before, in a fresh random direction, so
    // the last, i = 19, is 0.76 * scale from the centre.
    SpawnExplosionSprites(position + q * (static_cast<float>(i) * 0.04f * scale), false, size, 0.7, 0.006 * i);
  }
  for (int i = 0; i < 3; ++i)
    new efEffect::CExplode(position, scale, true, 0x8CC85032, 1, false, 0.7, 0.3f * scale, 0);
  for (const char* name : {"ef073", "ef060", "ef061"}) rain_sound(name);
}

namespace efEffect {

CSpFire::CSpFire(const D3DXVECTOR3& position, float size, float angle, double flight_time, float distance)
    : CFireFlight(kEffectLogicLayer, 0.0, 0, size, 0xC8C85032) {
  m_flightTime = flight_time;
  m_target = D3DXVECTOR3(position.x, position.y, position.z - 1);
  // The start is worked back from the landing point. With the rain's angle of -0.15 pi and
  // distance of 30 it lies about 13.6 toward -x and 26.7 up.
  m_start = m_target + D3DXVECTOR3(std::sin(angle), std::cos(angle), 0) * distance;
  const float to[3] = {m_target.x, m_target.y, m_target.z};
  const float none[3] = {0, 0, 0};
  m_proxy = NewFireProxy(m_start, size, m_color, flight_time, LerpVec3, to, none);
  SpawnFireBallPiece(m_start, size, m_color, flight_time, LerpVec3, to, none, false);
  rain_sound("ef064");
  rain_sound("ef063");
  // The base is given register kind 0, so the ball registers here, once its proxy and path are
  // ready.
  RegisterEffect(this, 1);
}

CSpecialFire::CSpecialFire(const D3DXVECTOR3& centre, float angle)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0), m_centre(centre), m_angle(angle) {
  m_proxy = new CBillboard(1.0, BillboardDesc(0, centre, 100, 100, 0xFFFFFFFF, nullptr), 5);
  HoldEffectTexture(m_resources, "explo_16");
  rain_sound("ef147");
  rain_sound("ef148");
  RegisterEffect(this, 1);
}

// Its end gives the field back its full brightness over a second, as every
// effect that may have darkened it does.
CSpecialFire::~CSpecialFire() {
  delete m_proxy;
  m_proxy = nullptr;
  SpawnFieldFade(1.0, 1.0f, 0);
}

bool CSpecialFire::Update(double dt) {
  if (!m_proxy) return false;
  // The proxy's result is ignored: it was built with a duration of 1.0, while the rain runs until
  // 3.2.
  m_proxy->m_time += dt;
  m_proxy->Update(dt);
  const double t = m_time;
  const D3DXVECTOR3& p = m_centre;
  if (t < 1.6) {
    for (std::uint64_t n = EmissionCount(t, dt, 0.015); n > 0; --n) {
      const float x = -30 + 60 * SpawnFraction();
      new CSpFire(D3DXVECTOR3(p.x + x, p.y, p.z), 4.0f, m_angle, 0.8, 30);
    }
  }
  if (t >= 0.8 && t < 2.0) {
    for (std::uint64_t n = EmissionCount(t, dt, 0.05); n > 0; --n) {
      const float th = 2 * kRainPi * SpawnFraction();
      // A plain fraction crowds the pillars toward the centre, while the square root in rho2 below
      // spreads the explosions evenly over their disc: a fraction of 0.25 gives 7.5 here and 18
      // there.
      const float rho = 30 * SpawnFraction();
      // The count rises once per eruption, so even ones throw sparks and odd ones stones.
      const bool stones = (m_pillars & 1) != 0;
      const double life = 0.5 + 0.2 * SpawnFraction();
      const float size = (0.2f + 0.2f * SpawnFraction()) * 30;
      const float height = (0.4f + 0.4f * SpawnFraction()) * 30;
      SpawnFirePillar(D3DXVECTOR3(p.x + rho * std::cos(th), p.y, p.z + rho * std::sin(th) + 9), stones, life, size,
                      height, false);
      const float th2 = 2 * kRainPi * SpawnFraction();
      const float rho2 = 36 * std::sqrt(SpawnFraction());
      const float size2 = (0.2f + 0.2f * SpawnFraction()) * 30;
      const double life2 = 0.6 + 0.1 * SpawnFraction();
      SpawnExplosionSprites(D3DXVECTOR3(p.x + rho2 * std::cos(th2), p.y, p.z + rho2 * std::sin(th2) + 9), false,
                            size2, life2, 0);
      ++m_pillars;
      rain_sound((ostrel::Xorshift::xor128_next() & 1u) == 0 ? "ef061" : "ef803");
    }
  }
  // Plays when this step crosses a multiple of 2 s: with t = 2.01 and dt = 0.03 the floors are 1
  // and 0.
  if (t - dt < 2.2 && std::floor(t / 2) != std::floor((t - dt) / 2)) rain_sound("ef077b");
  // Nothing is emitted after 2.0 s; the remaining time holds back the destructor's field fade
  // while the last eruptions play.
  return t < 3.2;
}

void CSpecialFire::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRect(m_proxy, rects); }

}  // namespace efEffect
