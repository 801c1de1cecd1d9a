/*
 * Sprays and scatters short-lived sprites, most of them animated from a texture sheet. The bubble
 * emitter fixes its heading frame once in the constructor and then, in each Update, throws batches
 * of bubbles that fly on without it. The streak and splash spawners keep no state: they create all
 * their billboards in one call and spread them over time through negative clocks. A sprite that is
 * refused is skipped, and the rest carry on.
 */
#include "effect/magic/bubble_splash.h"

#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSprayTwoPi = static_cast<float>(2 * kEffectPi);
constexpr float kSprayPi = static_cast<float>(kEffectPi);

// The 0.7 s matches the life given in splash_sprite, so change both together. Cell size times
// columns has to come to 1 to span the texture, as the callers' 0.5 by 2 and 0.25 by 4 do.
SpriteSheetAnim splash_sheet(float cell, std::uint32_t columns) {
  SpriteSheetAnim sheet;
  sheet.mode = 2;
  sheet.duration = 0.7;
  sheet.cellWidth = sheet.cellHeight = cell;
  sheet.columns = sheet.rows = columns;
  sheet.frameCount = 4;
  sheet.firstFrame = 0;
  sheet.curve = EaseLinear;
  return sheet;
}

// A sprite of the sheet on layer 2 for 0.7 s; null when refused.
CBBSprite* splash_sprite(const char* texture, const D3DXVECTOR3& at, float size, std::uint32_t color,
                         const SpriteSheetAnim& sheet) {
  auto* sprite = new CBBSprite(0.7, BillboardDesc(0, at, size, size, color, nullptr), 2);
  // The sheet is set before the sprite is handed over, so the raw pointer is not touched after a
  // refusal.
  sprite->m_sheet = sheet;
  return static_cast<CBBSprite*>(AddTexturedBillboard(texture, sprite));
}

// Grows to twice its size, fades in and out; drawn through everything.
void splash_tracks(CBillboard* splash, float size) {
  LerpSizeTo(splash, 2 * size, 2 * size, EaseLinear);
  FadeAlpha(splash, 0.1f, 0.8f);
  splash->m_depthTest = 0;
}

}  // namespace

namespace efEffect {

CBubblePoison::CBubblePoison(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, std::uint32_t color,
                             float size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_direction(direction),
      m_size(size),
      m_color(color) {
  D3DXVECTOR3 axis;
  float angle;
  AxisAngleBetween(&axis, &angle, D3DXVECTOR3(0, 1, 0), direction);
  D3DXMatrixRotationAxis(&m_frame, &axis, angle);
  for (const char* name : {"ef807z", "ef703", "ef061"}) PlaySoundEffect(name, 100, 0);
}

bool CBubblePoison::Update(double dt) {
  static const SpriteSheetAnim kBubble = splash_sheet(0.5f, 2);
  const std::uint64_t n = 10 * EmissionCount(m_time, dt, 0.1);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float v = 0.6f + 0.4f * SpawnFraction();
    CBBSprite* bubble = splash_sprite("bubble_00", m_position, v, m_color, kBubble);
    if (!bubble) continue;
    const float b = kSprayTwoPi * TurnFraction();
    const D3DXVECTOR3 across(std::cos(b), 0, std::sin(b));
    D3DXVECTOR3 w;
    D3DXVec3TransformCoord(&w, &across, &m_frame);
    // The frame turns a horizontal circle into one square to the heading. With a unit heading the
    // sideways part of up to 0.6 opens the cone to about 31 degrees. The heading is not normalised
    // here, so its length also scales the reach; m_size scales the reach but not the bubbles.
    const D3DXVECTOR3 q = m_direction + 0.6f * SpawnFraction() * w;
    const float m = (0.8f + 0.4f * SpawnFraction()) * m_size;
    LerpPositionTo(bubble, m_position + m * q, EaseSqrt);
    FadeAlpha(bubble, 0.1f, 0.7f);
    bubble->m_depthTest = 0;
  }
  return m_time < 1.0;
}

}  // namespace efEffect

CEffect* SpawnSwingStreaks(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale;
  const D3DXVECTOR3 anchor = p - D3DXVECTOR3(0, s, 0);
  for (int i = 0; i < 20; ++i) {
    // The growth of 0.05 per streak is not scaled: at scale 1 the bases run from 1 to 1.95.
    const float base = 0.05f * static_cast<float>(i) + s;
    const double life = 0.4 + 0.1 * RandomUnit();
    const float k = (0.9f + 0.20000005f * SpawnFraction()) * base;
    BillboardDesc desc(0, anchor, 0.5f * k, 0, 0xC86464C8, nullptr);
    desc.offset[1] = -1;
    CBillboard* streak = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 5));
    if (!streak) continue;
    LerpSizeTo(streak, 1.25f * k, 5 * k, EaseLinear);
    // Neighbouring streaks turn half a circle in opposite senses, which shares them out over the
    // two sides.
    LerpRotationTo(streak, i % 2 == 1 ? kSprayPi : -kSprayPi, EaseSqrt);
    FadeAlpha(streak, 0.4f, 0.9f);
    streak->m_depthTest = 0;
    streak->m_time = -0.05 * i;
  }
  for (int j = 0; j < 2; ++j) {
    const float w = (j == 0 ? 2.5f : 5.0f) * s;
    CBillboard* glow =
        AddTexturedBillboard("ball_03", new CBillboard(1.5, BillboardDesc(0, p, 0, 0, 0xFF6464C8, nullptr), 5));
    if (!glow) continue;
    LerpSizeTo(glow, w, 2 * w, EaseSqrt);
    FadeAlpha(glow, 0.1f, 0.8f);
    glow->m_depthTest = 0;
  }
  PlaySoundEffect("ef104", 100, 0);
  return nullptr;
}

void SpawnBloodSplashScatter(const D3DXVECTOR3& position, float scale) {
  static const SpriteSheetAnim kSplash = splash_sheet(0.25f, 4);
  // At scale 3, s is 1: the splashes lie up to 3.8 away at sizes 0.5 to 1, and the large one
  // starts at 2.8 and grows to 5.6.
  const float s = scale / 3;
  for (int i = 0; i < 24; ++i) {
    const float b = kSprayTwoPi * TurnFraction();
    const float c = kSprayTwoPi * TurnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(c, b);
    // The square root pushes the splashes outward: half of them land beyond 0.71 of the full
    // reach.
    const float r = std::sqrt(SpawnFraction()) * 3.8f * s;
    const float z = (0.5f + 0.5f * SpawnFraction()) * s;
    CBBSprite* splash = splash_sprite("blood_00", position + r * d, z, 0xFFFFFFFF, kSplash);
    if (!splash) continue;
    splash_tracks(splash, z);
    splash->m_time = -(0.28 + 0.02 * i);
  }
  const float big = 2.8f * s;
  if (CBBSprite* splash = splash_sprite("blood_00", position, big, 0xFFFFFFFF, kSplash)) splash_tracks(splash, big);
  for (const char* name : {"ef098", "sb022", "sb023"}) PlaySoundEffect(name, 100, 0);
}

void SpawnBloodBurst(const D3DXVECTOR3& position, float scale) {
  static const SpriteSheetAnim kBurst = splash_sheet(0.25f, 4);
  const float big = 2.8f * (scale / 3);
  if (CBBSprite* splash = splash_sprite("blood_01", position, big, 0xFFFFFFFF, kBurst)) splash_tracks(splash, big);
  PlaySoundEffect("se089", 100, 0);
}
