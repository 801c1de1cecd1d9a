/*
 * Drives five large scripted effects from their own clocks. Each Update compares the clock with a
 * fixed timetable: Crossed fires the one-off events whose moment falls inside the current step,
 * and EmissionCount says how many pieces of a steady stream are due in it. The pieces are separate
 * effects that run on by themselves, so the moves keep only their clock, placement and a few
 * flags. The iceberg, the catastrophe and the tempest also hold the camera path from constructor
 * to destructor, and the two with a field model end at once if it did not load.
 */
#include "effect/status/boss_moves.h"

#include <cmath>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/emitters.h"
#include "effect/kit/explosion_sprites.h"
#include "effect/kit/falling_stone.h"
#include "effect/kit/lightning.h"
#include "effect/kit/magic_circle.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kBossPi = static_cast<float>(kEffectPi);
constexpr float kBossTwoPi = 2 * kBossPi;
// The effect models' folder of the path table.
constexpr int kEffectModelPath = 27;
// These colours have no alpha of their own. Callers put an alpha byte on top, or leave it at 0
// where an alpha track brings the piece up.
constexpr std::uint32_t kIceBlue = 0x6464C8;
constexpr std::uint32_t kIcePurple = 0x643296;

// A fresh angle of a full turn.
float turn() { return kBossTwoPi * TurnFraction(); }

// An alpha byte of 160 to 239 from one word of the shared engine.
std::uint32_t ice_alpha() { return 160 + ostrel::Xorshift::xor128_next() % 80; }

// A glow: a billboard of the picture, depth test as given.
CBillboard* glow(const char* texture, const D3DXVECTOR3& at, float w, float h, std::uint32_t color, double life,
                 int layer, bool depth_test, float rotation = 0, const float* rect = nullptr) {
  CBillboard* b =
      AddTexturedBillboard(texture, new CBillboard(life, BillboardDesc(rotation, at, w, h, color, rect), layer));
  // The result can be null, so callers test it before adding any track.
  if (b) b->m_depthTest = depth_test ? 1 : 0;
  return b;
}

// A flash of the shared growing picture, with the depth test the iceberg's
// pieces keep.
void ice_flash(const D3DXVECTOR3& at, float size, double life) {
  if (CBillboard* b = SpawnTexturedBillboard("circle_11", at, life, size, 0xFF6464C8, 5)) b->m_depthTest = 1;
}

D3DXMATRIX model_matrix(const D3DXVECTOR3& scale, const D3DXVECTOR3& at) {
  D3DXMATRIX scaling, move, world;
  // Scaling comes first in the product, so the position is not scaled with the model.
  D3DXMatrixScaling(&scaling, scale.x, scale.y, scale.z);
  D3DXMatrixTranslation(&move, at.x, at.y, at.z);
  D3DXMatrixMultiply(&world, &scaling, &move);
  return world;
}

// A boss move takes one user of the effect camera path for its life.
void hold_camera_path() { GetCameraAnimation().AddUser(); }

// And gives it back at its end (the keys go with the last user), fading the
// field back to full brightness over a second.
void release_camera_path() {
  // Must be matched one to one with hold_camera_path. Taking the user in the constructor and
  // returning it in the destructor keeps the count right even when a move ends early for lack of a
  // model.
  GetCameraAnimation().RemoveUser();
  SpawnFieldFade(1.0, 1.0f, 0);
}

// The field model of an effect: loaded afresh, so every move places and
// fades its own.
bool load_move_model(EffectFieldModel& holder, const char* name) {
  return LoadEffectFieldModel(holder, name, kEffectModelPath, true);
}

// One rock of a rising stream, its model picked by the coin drawn first:
// the last draw is its spin, then a coin picks its sound.
void throw_rock(std::uint32_t pick, const D3DXVECTOR3& scale, const D3DXVECTOR3& start, float rise, double life) {
  // Only the lowest bit of the pick is used. The callers draw it before the rock's size and place,
  // so moving that draw would change the random numbers all the others receive.
  const float spin = 7.54f * SpawnFraction() - 3.77f;
  new efEffect::CCatasStone(pick & 1 ? "effect\\space_stone02" : "effect\\space_stone01", scale, start, rise, spin,
                            life);
  PlaySoundEffect(ostrel::Xorshift::xor128_next() & 1 ? "ef073" : "ef060", 100, 0);
}

// The rotation that turns the up axis onto the direction toward the eye, so
// a burst over the upper hemisphere opens toward the viewer.
D3DXMATRIX toward_viewer() {
  // The negated view direction points from the scene to the eye. Its cross product with the up
  // axis gives the axis to turn about, and the length of that product is the sine of the angle.
  const D3DXVECTOR3 u = -GetEffectCamera().forward;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXVECTOR3 axis;
  D3DXVec3Cross(&axis, &up, &u);
  const float length = D3DXVec3Length(&axis);
  float angle;
  // Looking straight up or down leaves no usable cross product. Any horizontal axis then serves,
  // with no turn or a half turn.
  if (length < 1e-6f) {
    axis = D3DXVECTOR3(-1, 0, 0);
    angle = u.y < 0 ? kBossPi : 0;
  } else {
    axis /= length;
    // The arcsine covers only 0 to 90 degrees, so a direction below the horizon takes the
    // supplement: a length of 0.8 means 53 degrees with u.y = 0.6 and 127 with u.y = -0.6. The
    // clamp keeps a length rounded above 1 from giving NaN.
    angle = std::asin(std::fmin(length, 1.0f));
    if (u.y < 0) angle = kBossPi - angle;
  }
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, angle);
  return m;
}

// A point of the hemisphere burst: a fresh direction with its height made
// positive, scaled by rho and turned toward the viewer.
D3DXVECTOR3 hemisphere_point(const D3DXMATRIX& m, float rho) {
  const float a = turn();
  const float b = turn();
  const D3DXVECTOR3 d = DirectionFromAngles(a, b);
  // The height is made positive before the turn, while the hemisphere still stands upright;
  // afterwards the y axis no longer marks its open side. The result is an offset, to which callers
  // add the centre.
  const D3DXVECTOR3 local(d.x * rho, std::fabs(d.y * rho), d.z * rho);
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &local, &m);
  return out;
}

}  // namespace

namespace efEffect {

// ---- the world's end ----

CWorldEnd::CWorldEnd(const D3DXVECTOR3& position, float scale, std::uint32_t main_color, std::uint32_t sub_color)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5),
      m_position(position),
      m_scale(scale),
      m_mainColor(main_color & 0xFFFFFF),
      m_subColor(sub_color & 0xFFFFFF) {
  PlaySoundEffect("ef075", 100, 0);
  PlaySoundEffect("ef104", 100, 0);
}

bool CWorldEnd::Update(double dt) {
  // Its clock runs at twice the frame time: the table has added the step once.
  m_time += dt;
  const double t = m_time;
  // Crossed and EmissionCount need the full doubled step. Given dt alone they would look at only
  // the later half of the interval and miss events in the earlier half.
  const double step = 2 * dt;
  const double previous = t - step;
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  const std::uint32_t main = m_mainColor;
  auto at = [&](double x) { return Crossed(t, step, x); };
  // Testing the start of the step lets the step that passes 3.0 still emit its share.
  if (previous < 3.0) {
    // Sparks converging on the centre.
    for (std::uint64_t n = EmissionCount(t, step, 0.03); n > 0; --n) {
      const double life = 0.8 + 0.2 * RandomUnit();
      const float w = (1.8f * SpawnFraction() + 1.8f) * s;
      const float a = turn();
      const float b = turn();
      // Sparks start 10 to 15 scale units from the centre, in any direction.
      const D3DXVECTOR3 start = p + DirectionFromAngles(a, b) * ((5 * SpawnFraction() + 10) * s);
      if (CBillboard* spark = glow("ball_02", start, w, w, WithAlpha(main, 0xC8), life, 2, false)) {
        LerpPositionTo(spark, p, EaseSquare);
        FadeAlpha(spark, 0.2f, 0.9f);
      }
    }
    if (m_phase == 0) {
      if (at(0.5))
        for (float g : {5.0f, 10.0f})
          if (CBillboard* core = glow("ball_03", p, 0, 0, WithAlpha(main, 0xFF), 4.2, 2, false)) {
            LerpSizeTo(core, g * s, g * s, EaseSqrt);
            FadeAlpha(core, 0.4f, 0.9f);
          }
      // The next test is not an else, so the pillars can begin in the same step that changes the
      // phase.
      if (at(1.0)) m_phase = 1;
    }
    if (m_phase == 1) {
      // The pillars thicken with time: at scale 1 the factor is 2.5 at t = 1 and about 3.3 at t =
      // 3.
      const float k = static_cast<float>(((t - 1) / 6 + s) * 2.5);
      // Pillars come in twos, and the parity of j gives the two opposite flags.
      const std::uint64_t pillars = 2 * EmissionCount(t, step, 0.3);
      for (std::uint64_t j = 0; j < pillars; ++j) {
        const double life = 1.0 + 0.3 * RandomUnit();
        const float w = (0.2f * SpawnFraction() + 0.9f) * k;
        SpawnTurningStreak(p - D3DXVECTOR3(0, 2 * s, 0), life, w, WithAlpha(main, 0xC8), j % 2 == 0);
      }
    }
    if (at(1.0) || at(2.0)) PlaySoundEffect("ef104", 100, 0);
    return true;
  }
  // Three rings closing in on the centre.
  for (double x : {3.8, 4.0, 4.2}) {
    if (!at(x)) continue;
    // The ring starts flat and 40 scale units across, and its scale track draws it down to nothing
    // in 0.5 s.
    auto* ring = new CEffectModel(
        0.5, MakeModelDesc(p, D3DXVECTOR3(40 * s, 0, 40 * s), 0, WithAlpha(main, 0), WithAlpha(main, 0xFF),
                           {0, 0, 8, 1}),
        2);
    if (ring->m_model.BuildCylinder(32, 0.3f, 1.0f)) {
      D3DTexture* picture = nullptr;
      GetEffectTexture(&picture, "effect06");
      ring->SetTexture(picture);
      SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSquare, {0, 0, 0});
      SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0.3f}, {1.0f});
      constexpr float unit = 1.0f / 255.0f;
      const float r = ((main >> 16) & 0xFF) * unit, g = ((main >> 8) & 0xFF) * unit, b = (main & 0xFF) * unit;
      // Both edges share the main colour; the alphas of 0 and 1 make the band run from clear to
      // solid.
      ring->m_model.SetRingColors(r, g, b, 0, r, g, b, 1, EaseLinear);
      ring->m_depthTest = 0;
    } else {
      delete ring;
    }
    PlaySoundEffect("ef082", 100, 0);
  }
  if (at(4.5)) {
    const std::uint32_t opaque = WithAlpha(main, 0xFF);
    // Everything that collapses is created now but held back by one second on its own clock.
    // Meanwhile the core made last swells from nothing, starting after 0.1 s, so the collapse
    // follows the swelling.
    for (float h : {1.0f, 4.0f})
      if (CBillboard* flare = glow("ball_02", p, 120 * s, h * s, opaque, 1.0, 2, false)) {
        LerpSizeTo(flare, 120 * s, 0, EaseLinear);
        flare->m_time = -1.0;
      }
    if (CBillboard* core = glow("ball_03", p, 15 * s, 15 * s, opaque, 1.0, 2, false)) {
      FadeAlpha(core, 0, 0.2f);
      core->m_time = -1.0;
    }
    if (CBillboard* core = glow("ball_03", p, 30 * s, 30 * s, opaque, 1.0, 2, false)) {
      LerpSizeTo(core, 36 * s, 0, EaseLinear);
      core->m_time = -1.0;
    }
    if (CBillboard* core = glow("ball_03", p, 0, 0, opaque, 1.0, 2, false)) {
      LerpSizeTo(core, 30 * s, 30 * s, EaseLinear);
      core->m_time = -0.1;
    }
    SpawnTexturedBillboard("circle_17", p, 0.6, 60 * s, WithAlpha(main, 0xC8), 2);
    SpawnTexturedBillboard("ring00", p, 2.0, 50 * s, WithAlpha(m_subColor, 0x64), 2);
    PlaySoundEffect("ef933", 100, 0.1);
  }
  if (at(5.5)) SpawnScreenFade(WithAlpha(m_subColor, 0xFF), 1.5, 0.333, 0.666);
  return t < 6.5;
}

// ---- the iceberg ----

CIceberg::CIceberg(const D3DXVECTOR3& position, const D3DXVECTOR3& model_scale, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5),
      m_position(position),
      m_scale(scale),
      m_spreadX(model_scale.x * 70),
      m_spreadY(model_scale.y * 60) {
  // The camera user is taken before the load, so the destructor's release is matched whether or
  // not the model arrives.
  hold_camera_path();
  m_model.highValue = m_model.lowValue = 1;  // fully visible
  if (load_move_model(m_model, kIcebergModel)) {
    PlaceFieldModel(m_model, model_matrix(model_scale, position));
    SetFieldModelAnimation(m_model, 0);
  }
  PlaySoundEffect("ef077b", 100, 0);
}

CIceberg::~CIceberg() {
  release_camera_path();
  ReleaseEffectFieldModel(m_model);
}

void CIceberg::EmitChips(double previous, std::uint64_t ticks) {
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  for (std::uint64_t i = 0; i < ticks; ++i) {
    // Each tick has its own time within the step, so a long frame spreads its chips along the
    // climb instead of piling them on one spot. At 0.635 s x is 0.5 and f 0.125; with scale 1 and
    // a spread of 60 the emitter is then at -1.25, still just under the floor.
    const float x = static_cast<float>((previous + 0.01 * static_cast<double>(i)) / 1.27);
    const float f = x * x * x;
    const float grow = 1 + f * s;
    // Climbs from below the floor to the top of the ice, slowly at first.
    const D3DXVECTOR3 e(p.x, p.y - 10 * s + (m_spreadY + 10 * s) * f, p.z);
    {
      const double life = 1.0 + 0.2 * RandomUnit();
      const float a = turn();
      const float b = turn();
      const D3DXVECTOR3 at = e + DirectionFromAngles(a, b) * (10 * grow * SpawnFraction());
      const float w = (0.5f * SpawnFraction() + 0.5f) * grow;
      const float rotation = turn();
      const std::uint32_t color = ice_alpha() << 24 | kIceBlue;
      if (CBillboard* chip = glow("cross_00", at, w, w, color, life, 5, true, rotation)) {
        // The fall speed follows the width, so larger chips drop faster.
        MoveWithVelocity(chip, D3DXVECTOR3(0, -(2 * SpawnFraction() + 4) * w, 0), EaseSquare);
        FadeAlpha(chip, 0, 1.0f, EaseFlicker);
      }
    }
    for (int j = 1; j <= 2; ++j) {
      const double life = 1.0 + 0.2 * RandomUnit();
      const float a = turn();
      const float b = turn();
      const D3DXVECTOR3 at = e + DirectionFromAngles(a, b) * (6 * grow * SpawnFraction());
      // The first sparkle is purple, the second blue and up to twice as wide.
      const float w = (SpawnFraction() + 0.5f) * grow * static_cast<float>(j);
      const std::uint32_t color = ice_alpha() << 24 | (j == 1 ? kIcePurple : kIceBlue);
      if (CBillboard* sparkle = glow("ball_02", at, w, w, color, life, 5, true))
        MoveWithVelocity(sparkle, D3DXVECTOR3(0, -(2 * SpawnFraction() + 4) * w, 0), EaseSquare);
    }
  }
}

// The break-up at 4.9 s: three rings 0.05 s apart and two mote clouds a little above the base,
// then 64 fragments and 64 shards thrown from the base over the half sphere that faces the viewer.
void CIceberg::Shatter() {
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  const D3DXVECTOR3 q = p + D3DXVECTOR3(0, 3 * s, 0);
  for (int i = 0; i < 3; ++i)
    if (CEffectModel* ring = SpawnRingWaveNoDepth(q, 0xC86464C8, 64 * s, 0xC8643296, 0.3f, 0.5))
      ring->m_time = -0.05 * i;
  new CConcentrate(q, 0x78FFFFFF, 5, 0.15, 0.005, 48 * s, 0.2f);
  new CConcentrate(q, 0x786464C8, 5, 0.15, 0.005, 48 * s, 0.2f);
  // Worked out once, so all the pieces share one opening direction, the camera's at the moment of
  // the break.
  const D3DXMATRIX m = toward_viewer();
  for (int i = 0; i < 64; ++i) {
    const double life = 0.7 + 0.4 * RandomUnit();
    const float w = (2 * SpawnFraction() + 2) * s;
    auto* fragment = static_cast<CBBAfter*>(
        AddTexturedBillboard("cross_00", new CBBAfter(life, BillboardDesc(0, p, w, w, kIceBlue, nullptr), 5)));
    if (!fragment) continue;
    fragment->m_afterInterval = 0.1;
    fragment->m_afterDuration = life / 3;
    // Fragments travel 35 to 65 scale units; the shards below use 65 as their base and reach 45.5
    // to 84.5.
    const float rho = (0.6f * SpawnFraction() + 0.7f) * 50 * s;
    LerpPositionTo(fragment, p + hemisphere_point(m, rho), EaseSqrt);
    // The fragment's colour has alpha 0, so this track is what makes it visible.
    LerpAlphaTo(fragment, 0.7f + 0.2f * SpawnFraction(), EaseFlicker);
  }
  for (int i = 0; i < 64; ++i) {
    const double life = 0.9 + 0.5 * RandomUnit();
    const float w = (4 * SpawnFraction() + 4) * s;
    const float rotation = turn();
    const std::uint32_t color = ice_alpha() << 24 | kIceBlue;
    // "ice_04" shows its lower right quarter; "ice_05" any quarter but the
    // lower left.
    static constexpr float kQuarters[3][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0.5f, 0.5f, 1, 1}};
    const bool second = ostrel::random_range(ostrel::random_range_full) & 1;
    // A quarter is drawn only for the second picture, so the number of random draws differs
    // between shards. The table is static, which keeps the pointer valid after this call.
    const float* rect = second ? kQuarters[ostrel::Xorshift::xor128_next() % 3] : kQuarters[2];
    CBillboard* shard = glow(second ? "ice_05" : "ice_04", p, w, w, color, life, 5, true, rotation, rect);
    if (!shard) continue;
    const float rho = (0.6f * SpawnFraction() + 0.7f) * 65 * s;
    LerpPositionTo(shard, p + hemisphere_point(m, rho), EaseSqrt);
    // The spin lies between minus and plus half a turn, so shards tumble both ways.
    SpinAt(shard, turn() - kBossPi, EaseLinear);
    FadeAlpha(shard, 0.1f, 0.8f);
  }
  for (const char* name : {"ef093", "ef095", "ef376"}) PlaySoundEffect(name, 100, 0);
  PlaySoundEffect("ef382", 95, 0);
  PlaySoundEffect("ef806", 100, 0);
}

void CIceberg::EmitRisingSparks(double previous, std::uint64_t ticks) {
  for (std::uint64_t i = 0; i < ticks; ++i) {
    // Measures progress through the 0.6 s after the break. The first step can begin before 4.9,
    // and the clamp keeps the square root away from a negative number.
    const double x = std::fmax(0.0, (previous + 0.01 * static_cast<double>(i) - 4.9) / 0.6);
    // The square root makes the radius open fast and then slow down: at 5.05 s x is 0.25 and the
    // radius is already half the spread.
    const float rho = static_cast<float>(std::sqrt(x)) * m_spreadX;
    for (int j = 1; j <= 2; ++j) {
      const double life = 0.7 + 0.1 * RandomUnit();
      const float a = turn();
      const float b = turn();
      const D3DXVECTOR3 at = m_position + DirectionFromAngles(a, b) * (SpawnFraction() * rho);
      const float w = (2 * SpawnFraction() + 2) * static_cast<float>(j);
      const std::uint32_t color = ice_alpha() << 24 | kIceBlue;
      CBillboard* spark = glow("ball_02", at, 0.4f * w, w, color, life, 5, true);
      if (!spark) continue;
      MoveWithVelocity(spark, D3DXVECTOR3(0, (2 * SpawnFraction() + 2) * w, 0), EaseLinear);
      LerpSizeTo(spark, 0.1f * w, 5 * w, EaseLinear);
      FadeAlpha(spark, 0.1f, 0.7f);
    }
  }
}

// The timetable: an opening flash at 0.5, chips climbing until 1.27, bursts at the top from 2.0 to
// 3.5, the break at 4.9 with sparks until 5.5, a frozen pose from 6.2 and the end at 6.8.
bool CIceberg::Update(double dt) {
  const double t = m_time;
  if (!m_model.model || t >= 6.8) return false;
  const double previous = t - dt;
  const D3DXVECTOR3& p = m_position;
  const float big = 30 * m_scale;
  // The height at which the climb in EmitChips finishes, so the later flashes sit where the chips
  // arrived.
  const D3DXVECTOR3 top = p + D3DXVECTOR3(0, m_spreadY, 0);
  auto at = [&](double x) { return Crossed(t, dt, x); };
  if (at(0.5)) {
    ice_flash(p, 0.8f * big, 1.0);
    SpawnRingWaveNoDepth(p, 0xFF6464C8, 0.7f * big, 0xA0643296, 1.0f, 1.2);
    SpawnRingWave(p, 0xFF6464C8, 1.6f * big, 0xA0643296, 1.0f, 1.2);
    // Two glints opening into a turned cross.
    const float w = 0.4f * big, h = 1.6f * big;
    // One glint keeps its width and grows tall, the other keeps its height and grows wide, both
    // from 0 to 1.6 times big. The eighth of a turn sets the pair on the diagonals.
    for (int i = 0; i < 2; ++i)
      if (CBillboard* glint = glow("cross_01", p, i == 0 ? w : 0, i == 0 ? 0 : w, 0xFF6464C8, 1.0, 5, false,
                                   kBossPi / 4)) {
        LerpSizeTo(glint, i == 0 ? w : h, i == 0 ? h : w, EaseSqrt);
        FadeAlpha(glint, 0.1f, 0.8f);
      }
    for (const char* name : {"ef933", "ef075", "ef805"}) PlaySoundEffect(name, 100, 0);
  }
  // The start of the step is tested against the limit so that the step passing 1.27 still emits.
  // EmitChips receives that same start to time its ticks.
  if (t >= 0 && previous < 1.27) EmitChips(previous, EmissionCount(t, dt, 0.01));
  if (at(2.0)) {
    SpawnRingWaveNoDepth(top, 0xFF6464C8, 3.6f * big, 0xA0643296, 1.0f, 0.5);
    ice_flash(top, 2 * big, 0.7);
    new CConcentrate(top, 0x786464C8, 5, 0.15, 0.005, 40 * m_scale, 0.3f);
    for (const char* name : {"ef051", "ef093", "ef095"}) PlaySoundEffect(name, 100, 0);
  }
  if (at(2.7)) ice_flash(top, 1.5f * big, 0.7);
  if (t >= 2.7 && t < 3.5)
    for (std::uint64_t n = EmissionCount(t, dt, 0.05); n > 0; --n) {
      const float size = (0.6f * SpawnFraction() + 0.9f) * big;
      const float theta = turn();
      // The radius is drawn without a square root, so flashes crowd toward the middle of the ice.
      const float r = SpawnFraction() * m_spreadX;
      ice_flash(top + D3DXVECTOR3(std::cos(theta) * r, 0, std::sin(theta) * r), size, 0.7);
      PlaySoundEffect("ef933", 100, 0);
    }
  if (at(2.9)) PlaySoundEffect("ef806", 100, 0);
  // A yes or no test: a long frame with several ticks due still plays the sound once.
  if (t >= 2.9 && t < 3.7 && EmissionCount(t, dt, 0.05) > 0) PlaySoundEffect("ef005", 100, 0);
  if (at(4.9)) Shatter();
  if (t >= 4.9 && previous < 5.5) EmitRisingSparks(previous, EmissionCount(t, dt, 0.01));
  if (t >= 6.2 && !m_stopped) {
    // The ice stops in its last pose.
    m_stopped = true;
    SetFieldModelAnimated(m_model, false);
  }
  return true;
}

// ---- the catastrophe ----

CCatastrophe::CCatastrophe(D3DXVECTOR3 position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5), m_position(position), m_scale(scale) {
  hold_camera_path();
  // The texture is held through m_resources for the whole move and let go in the destructor.
  HoldEffectTexture(m_resources, "explo_16");
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXPlaneFromPointNormal(&m_ground, &m_position, &up);
}

CCatastrophe::~CCatastrophe() {
  release_camera_path();
  m_resources.Clear();
}

// Rocks rise until 4.4 s and blasts come from 0.55 to 6.0 s. The remaining time to 7.5 lets the
// last pieces play out before the destructor gives the camera back.
bool CCatastrophe::Update(double dt) {
  const double t = m_time;
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  if (t < 4.4)
    for (std::uint64_t n = EmissionCount(t, dt, 0.03); n > 0; --n) {
      // A rock rising out of the floor.
      const std::uint32_t pick = ostrel::Xorshift::xor128_next();
      const double life = (0.8 + 0.4 * RandomUnit()) * 3;
      const float a = (0.6f * SpawnFraction() + 1.2f) * s;
      const float b = (0.7f * SpawnFraction() + 0.7f) * a;
      const float theta = turn();
      // The square root spreads the rocks evenly over the floor: a draw of 0.25 lands at half the
      // radius. Without it they would bunch at the centre.
      const float rho = 45 * s * std::sqrt(SpawnFraction());
      const D3DXVECTOR3 start = p + D3DXVECTOR3(std::cos(theta) * rho, -22.5f * b, std::sin(theta) * rho);
      // The start lies below the floor in proportion to the rock's height, and the rise adds that
      // depth back, so the part above the floor is 112.5 for every size.
      throw_rock(pick, D3DXVECTOR3(a, b, a), start, 22.5f * b + 112.5f, life);
    }
  if (t >= 0.55 && t < 6.0)
    for (std::uint64_t n = EmissionCount(t, dt, 0.1); n > 0; --n) {
      const float theta = turn();
      const float reach = 45 * SpawnFraction() * s;
      const float width = (0.2f * SpawnFraction() + 0.2f) * 45 * s;
      const float height = (0.4f * SpawnFraction() + 0.4f) * 45 * s;
      const double life = 0.5 + 0.4 * RandomUnit();
      // The parity of the blast count alternates the variant from one burst to the next. The count
      // is a member so that the alternation carries over between frames.
      SpawnLavaBurst(p + D3DXVECTOR3(std::cos(theta), 0, std::sin(theta)) * reach, m_blastCount % 2 == 1, width,
                     height, life, true);
      for (int i = 0; i < 3; ++i) {
        const float angle = turn();
        const float r = 54 * s * std::sqrt(SpawnFraction());
        const float size = (0.2f * SpawnFraction() + 0.2f) * 45 * s;
        SpawnExplosionSprites(p + D3DXVECTOR3(std::cos(angle), 0, std::sin(angle)) * r, true, size, 1.0, 0);
      }
      ++m_blastCount;
      PlaySoundEffect(ostrel::Xorshift::xor128_next() & 1 ? "ef061" : "ef803", 100, 0);
    }
  // This trio of sounds repeats every 2 s in the early part of the move, at most once per frame.
  if (t - dt < 4.5 && EmissionCount(t, dt, 2.0) > 0)
    for (const char* name : {"ef077b", "ef147", "ef148"}) PlaySoundEffect(name, 100, 0);
  return t < 7.5;
}

// ---- the tempest ----

CTempest::CTempest(const D3DXVECTOR3& position, float scale)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 5), m_position(position), m_scale(scale) {
  hold_camera_path();
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXPlaneFromPointNormal(&m_ground, &m_position, &up);
  if (load_move_model(m_model, kTempestModel)) {
    SetFieldModelAlpha(m_model, 0);  // invisible until it forms
    PlaceFieldModel(m_model, model_matrix(D3DXVECTOR3(scale, scale, scale), position));
    SetFieldModelAnimation(m_model, 0);
    const float dx = m_model.boxMax.x - m_model.boxMin.x;
    const float dz = m_model.boxMax.z - m_model.boxMin.z;
    // Half the diagonal of the model's footprint, scaled: a 6 by 8 box at scale 2 gives 10. Update
    // uses it with the height to keep the lightning within the model.
    m_radius = std::sqrt(dx * dx + dz * dz) / 2 * scale;
    m_height = (m_model.boxMax.y - m_model.boxMin.y) * scale;
  }
  PlaySoundEffect("ef077b", 100, 0);
}

CTempest::~CTempest() {
  release_camera_path();
  ReleaseEffectFieldModel(m_model);
}

bool CTempest::Update(double dt) {
  const double t = m_time;
  if (!m_model.model || t >= 7.0) return false;
  // Nothing shows for the first 0.8 s; from there u counts the time since the tornado began to
  // form.
  if (t < 0.8) return true;
  const double u = t - 0.8;
  auto at = [&](double x) { return Crossed(t, dt, x); };
  if (at(0.8)) {
    PlaySoundEffect("ef117b", 100, 0);
    PlaySoundEffect("ef940b", 100, 0);
  }
  if (at(3.1333)) PlaySoundEffect("ef077b", 100, 0);
  if (at(4.3)) PlaySoundEffect("ef940b", 100, 0);
  if (at(5.4667)) PlaySoundEffect("ef077b", 100, 0);
  // It shows from the top down, stands whole, and fades from the bottom up.
  const float v = static_cast<float>(u);
  // The two gradient values stay 2 apart and join the solid stretch at the same point on both
  // sides: they go from 0 and -2 at u = 0 to 3 and 1 at u = 2, and start down again from 3 and 1
  // at u = 5.
  if (u < 2)
    StartFieldModelGradient(m_model, 1.5f * v, 1.5f * v - 2);
  else if (u < 5)
    SetFieldModelAlpha(m_model, 1.0f);
  else
    StartFieldModelGradient(m_model, 1.5f * (7 - v), 1.5f * (7 - v) - 2);
  // Darkens the field; release_camera_path in the destructor brings the brightness back.
  if (Crossed(u, dt, 0.7)) SpawnFieldFade(1.0, 0.0f, 0);
  if (u >= 1.4 && u < 4.9)
    for (std::uint64_t n = EmissionCount(u, dt, 0.2); n > 0; --n) {
      // Between 0.1 and 0.7 of the radius, so no volt stands on the axis or at the rim.
      const float distance = (0.7f - 0.6f * SpawnFraction()) * m_radius;
      const float angle = turn();
      const D3DXVECTOR3 foot = m_position + D3DXVECTOR3(std::cos(angle), 0, std::sin(angle)) * distance;
      const D3DXVECTOR3 top = foot + D3DXVECTOR3(0, m_height, 0);
      const D3DXVECTOR3 middle = foot + D3DXVECTOR3(0, m_height / 2, 0);
      // Two volts share the same three points, a thin one over a wide one.
      for (float width : {1.0f, 0.5f}) new CLightningVolt(0.7, top, middle, foot, width, 0, 0);
    }
  if (u >= 1.4 && u < 3.5)
    for (std::uint64_t n = EmissionCount(u, dt, 0.1); n > 0; --n) {
      // A rock sucked up into the tornado.
      const std::uint32_t pick = ostrel::Xorshift::xor128_next();
      const double life = (0.8 + 0.4 * RandomUnit()) * 3;
      const float a = 0.3f * SpawnFraction() + 0.6f;
      const float b = (0.7f * SpawnFraction() + 0.7f) * a;
      const float r1 = SpawnFraction();
      // The outer limit is itself drawn, from 48 to 80, and the square root then spreads the rocks
      // over that disc.
      const float distance = (80 - 32 * r1) * std::sqrt(SpawnFraction());
      const float angle = turn();
      const D3DXVECTOR3 start =
          m_position + D3DXVECTOR3(std::cos(angle) * distance, -40 * b, std::sin(angle) * distance);
      throw_rock(pick, D3DXVECTOR3(a, b, a), start, 40 * b + 120, life);
    }
  return true;
}

// ---- the magma pool ----

CMagma::CMagma(const D3DXVECTOR3& position, float scale)
    : CEffect(5, 1, 1, 0.0, 0), m_position(position), m_scale(scale) {}

void CMagma::SetPosition(const D3DXVECTOR3* position) { CopyEffectPosition(m_position, position); }

// The pool has no end of its own, since this returns true on every path. It reads the position
// afresh at each emission, so after SetPosition the next splash comes from the new place.
bool CMagma::Update(double dt) {
  const D3DXVECTOR3& p = m_position;
  const float s = m_scale;
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.1); n > 0; --n) {
    // The same picture twice at one size: a bright one on layer 5 and a black one on layer 2.
    SpawnTexturedPrimitive("circle_02", p, 0.5, 0.7f * 1.7f * s, 0xFFC89664, 5);
    SpawnTexturedPrimitive("circle_02", p, 0.5, 0.7f * 1.7f * s, 0xC8000000, 2);
    for (int i = 0; i < 8; ++i) {
      const double life = 0.8 + 0.4 * RandomUnit();
      const float w = (0.4f * SpawnFraction() + 0.1f) * 0.7f * s;
      // Gives alphas from 140 to 254, so the sum stays within one byte before the shift.
      const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 115;
      CBillboard* drop = glow("ball_02", p, w, w, alpha << 24 | 0xC86432u, life, 5, true);
      if (!drop) continue;
      const float a = turn();
      const float b = turn();
      const D3DXVECTOR3 d = DirectionFromAngles(a, b);
      const float m = 5 - 4 * SpawnFraction();
      // At scale 9 this factor is 1: the drop gets an upward speed of 20 to 40, changed by at most
      // 5 through d.y, against a constant pull of 30. Smaller pools throw lower because the pull
      // does not scale.
      const float k = 2 * s / 18;
      const float q = (SpawnFraction() + 2) * k;
      const float up = (20 * SpawnFraction() + 20) * k;
      ThrowBallistic(drop, D3DXVECTOR3(m * q * d.x, m * d.y + up, m * q * d.z), D3DXVECTOR3(0, -30, 0), EaseLinear);
      FadeAlpha(drop, 0, 0.7f);
    }
  }
  return true;
}

}  // namespace efEffect
