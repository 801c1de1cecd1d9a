#include "effect/magic/fire_rain.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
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

// A chip or spark thrown from its start under gravity, fading after 0.7 of
// its life; null when its layer refuses it.
CBillboard* throw_chip(const char* texture, const D3DXVECTOR3& at, float size, float rotation, std::uint32_t color,
                       int layer, double duration, const D3DXVECTOR3& velocity, const D3DXVECTOR3& gravity,
                       bool depth_test, double delay) {
  PieceTrack fly{kTrackPosition, BallisticVec3, EaseLinear, {velocity.x, velocity.y, velocity.z},
                 {gravity.x, gravity.y, gravity.z}};
  const PieceRecipe recipe{texture, layer, duration, {fly}, true, 0.0f, 0.7f, EaseLinear, depth_test, delay};
  return BuildBillboardPiece(recipe, BillboardDesc(rotation, at, size, size, color, nullptr));
}

}  // namespace

efEffect::CSpecialFire* SpawnSpecialFire(const EffectRequest& request) {
  const D3DXVECTOR3 v = ViewLookAt();
  return new efEffect::CSpecialFire(D3DXVECTOR3(v.x, v.y - 6, request.position.z - 1), -0.4712389f);
}

bool SpawnFirePillar(const D3DXVECTOR3& position, bool stones, double duration, float size, float height,
                     bool depth_test) {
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
    const std::uint32_t alpha = ostrel::Xorshift::xor128_next() % 115 + 140;
    const std::uint32_t color = alpha << 24 | 0xC86432;
    const double life = 0.8 + 0.4 * SpawnFraction();
    const float ra = SpawnFraction(), rb = SpawnFraction();
    const D3DXVECTOR3 q = DirectionFromAngles(2 * kRainPi * ra, 2 * kRainPi * rb);
    const float k = 5 - 4 * SpawnFraction();
    const float m = (1 + SpawnFraction()) * height / 18;
    const float up = (20 + 20 * SpawnFraction()) * height / 18;
    throw_chip("ball_02", position, w, 0, color, 5, life, D3DXVECTOR3(k * q.x * m, up + k * q.y, k * q.z * m),
               D3DXVECTOR3(0, -30, 0), depth_test, 0);
  }
  if (CPrimitive* ring = SpawnTexturedPrimitive("circle_10", position, 0.7, 2.2f * size, 0x64C89664, 5))
    ring->m_depthTest = depth_test ? 1 : 0;
  return true;
}

bool SpawnExplosionSprites(const D3DXVECTOR3& position, bool depth_test, float size, double duration, double delay) {
  SpriteSheetAnim sheet;
  sheet.mode = 2;
  sheet.duration = duration;
  sheet.cellWidth = sheet.cellHeight = 0.25f;
  sheet.columns = sheet.rows = 4;
  sheet.frameCount = 16;
  for (int i = 0; i < 2; ++i) {
    const PieceRecipe recipe{"explo_16",  i == 0 ? 2 : 5, duration, {}, true, i == 0 ? 0.2f : 0.0f,
                             i == 0 ? 0.7f : 0.5f, EaseLinear, depth_test, delay};
    BuildSpritePiece(recipe, BillboardDesc(0, position, size, size, 0xA0FFFFFF, nullptr), sheet);
  }
  return true;
}

bool SpawnSparkShower(const char* texture, const D3DXVECTOR3& position, float spread, float rise, float size,
                      std::uint32_t color, int layer, int count, bool depth_test, double delay) {
  const std::uint32_t alpha0 = color >> 24;
  const std::uint32_t rgb = color & 0xFFFFFFu;
  for (int i = 0; i < count; ++i) {
    const float ra = SpawnFraction(), rb = SpawnFraction();
    const D3DXVECTOR3 q = DirectionFromAngles(2 * kRainPi * ra, 2 * kRainPi * rb);
    const float length = spread * (1 - 0.8f * SpawnFraction());
    const D3DXVECTOR3 start = position + q * length;
    const float chip = (0.3f + 1.2f * SpawnFraction()) * size;
    const float rotation = 2 * kRainPi * SpawnFraction();
    const auto alpha = std::min<std::uint32_t>(
        255, static_cast<std::uint32_t>((0.7f + 0.6f * SpawnFraction()) * static_cast<float>(alpha0)));
    const double life = 0.8 + 0.4 * SpawnFraction();
    const float r1 = SpawnFraction(), r2 = SpawnFraction();
    const D3DXVECTOR3 velocity((1 + r1) * length * q.x, (1 + r2) * rise + length * q.y, (1 + r1) * length * q.z);
    throw_chip(texture, start, chip, rotation, alpha << 24 | rgb, layer, life, velocity, D3DXVECTOR3(0, -2 * rise, 0),
               depth_test, delay);
  }
  return true;
}

void SpawnExplosionCluster(const D3DXVECTOR3& position, float scale) {
  for (int i = 0; i < 20; ++i) {
    const D3DXVECTOR3 q = RandomDirection();
    const float size = (0.2f + 0.2f * SpawnFraction()) * scale;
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
  m_start = m_target + D3DXVECTOR3(std::sin(angle), std::cos(angle), 0) * distance;
  const float to[3] = {m_target.x, m_target.y, m_target.z};
  const float none[3] = {0, 0, 0};
  m_proxy = NewFireProxy(m_start, size, m_color, flight_time, LerpVec3, to, none);
  SpawnFireBallPiece(m_start, size, m_color, flight_time, LerpVec3, to, none, false);
  rain_sound("ef064");
  rain_sound("ef063");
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

CSpecialFire::~CSpecialFire() { delete m_proxy; }

bool CSpecialFire::Update(double dt) {
  if (!m_proxy) return false;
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
      const float rho = 30 * SpawnFraction();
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
  if (t - dt < 2.2 && std::floor(t / 2) != std::floor((t - dt) / 2)) rain_sound("ef077b");
  return t < 3.2;
}

void CSpecialFire::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRect(m_proxy, rects); }

}  // namespace efEffect
