/*
 * Runs a rock through rise, break and fade on one clock, m_time. The constructor adds the ring and
 * the tubes and LoadCrushMesh fills m_mesh; after that Draw places the mesh and fires the timed
 * bursts, while Update plays the first sounds and advances the mesh clock once Draw has set
 * m_breakStarted. m_mesh is also the sign of life: Update returns false when it is empty, so it
 * has to be loaded before the first update.
 */
#include "effect/kit/crush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/effect_state_guard.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "platform/d3d/d3d_object.h"

namespace efEffect {

namespace {

constexpr float kCrushTwoPi = static_cast<float>(2 * kEffectPi);

// One of the three tubes that flare out of the ground around the rock.
void spawn_tube(const D3DXVECTOR3& at, float width, int i) {
  // The heights are 9, 7.2 and 5.4 widths for i = 0, 1 and 2. A tube starts with no width at all,
  // then widens to 3 widths while it sinks to half its height.
  const float w = static_cast<float>(5 - i) / 5 * 9 * width;
  const float phi = kCrushTwoPi * SpawnFraction();
  PieceTrack widen{kModelTrackScale, LerpVec3, EaseSqrtSqrt, {3 * width, 0.5f * w, 3 * width}};
  PieceTrack turn{kModelTrackRotation, LerpFloat, EaseLinear, {phi + static_cast<float>(kEffectPi / 20)}};
  const PieceRecipe recipe{"effect09", 5, 1.5, {widen, turn}, true, 0.2f, 0.6f, EaseSquare};
  const ModelDesc desc = MakeModelDesc(at, D3DXVECTOR3(0, w, 0), phi, 0x64C85032, 0x64C85032, {0, 0, 4, 1});
  // The lower tubes flare more: the radius is 1.3, then about 1.37, then about 1.43.
  const float top = static_cast<float>(i) / 15 + 1.3f;
  CEffectModel* tube =
      BuildModelPiece(recipe, desc, [top](C3DModel& mesh) { return mesh.BuildCylinder(12, top, 1.0f); });
  if (!tube) return;
  tube->m_base.color1 &= 0xFFFFFFu;  // fades towards the top
  tube->m_cull = 0;
}

}  // namespace

CCrush::CCrush(const D3DXVECTOR3& position, const D3DXVECTOR3& size)
    : CEffect(0, 1, 1, 0.0, 1),
      m_position(position),
      m_size(size),
      m_turn(kCrushTwoPi * SpawnFraction()),
      m_rise(-2 * size.y) {
  const D3DXVECTOR3 c = GroundCentre();
  SpawnTexturedPrimitive("circle_18", c, 1.5, 5 * size.x, 0xF0C86432, 5);
  for (int i = 0; i < 3; ++i) spawn_tube(c, size.x, i);
}

// Defined here, where D3DObject is a complete type: the header only declares it, and this
// destructor lets m_mesh go.
CCrush::~CCrush() = default;

// The lift of 1 is a fixed distance and does not grow with m_size.
D3DXVECTOR3 CCrush::GroundCentre() const { return D3DXVECTOR3(m_position.x, m_position.y + 1, m_position.z); }

bool CCrush::Update(double dt) {
  if (Crossed(m_time, dt, 0.01)) {
    PlaySoundEffect("ef073", 100, 0);
    PlaySoundEffect("ef060", 100, 0);
  }
  // Draw sets the flag, so the mesh clock stays at 0 until the break.
  if (m_breakStarted) m_meshClock += dt;
  // The draw lets the mesh go at the end; a rock on a layer nobody draws
  // lets it go here, so it still ends instead of holding its mesh forever.
  if (m_time >= m_riseTime + 2.3) m_mesh.reset();
  return m_mesh.get() != nullptr;
}

// Kind A (offset) starts on a ring 1.6 widths out; kind B at the rock.
void CCrush::ThrowDebris(int count, bool offset, float speed_base) {
  const float width = m_size.x;
  const D3DXVECTOR3 c = GroundCentre();
  for (int i = 0; i < count; ++i) {
    const float s = (0.15f + 0.35f * SpawnFraction()) * width;
    // The remainder is 0 to 114, so alpha lies between 140 and 254 and fits the byte it is shifted
    // into below.
    const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 115;
    const double duration = 0.8 + 0.4 * RandomUnit();
    const float a = kCrushTwoPi * SpawnFraction();
    const float r = SpawnFraction() * width;
    D3DXVECTOR3 at = c + D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
    if (offset) {
      const float b = kCrushTwoPi * SpawnFraction();
      // Moves the random point of the disc out by 1.6 widths, so the piece starts between 0.6 and
      // 2.6 widths from the centre.
      at += D3DXVECTOR3(1.6f * width * std::cos(b), 0, 1.6f * width * std::sin(b));
    }
    const PieceRecipe recipe{"ball_02", 5, duration, {}, true, 0, 0.7f};
    CBillboard* piece = BuildBillboardPiece(recipe, BillboardDesc(0, at, s, s, alpha << 24 | 0xC86432u, nullptr));
    if (!piece) continue;
    const D3DXVECTOR3 d = RandomDirection();
    const float m = 1.8f - 1.4f * SpawnFraction();
    const float w = 1 + SpawnFraction();
    const float q = speed_base + speed_base * SpawnFraction();
    // The speed scales with the width but the pull of 30 does not, so debris of a wider rock flies
    // higher and takes longer to fall. At width 1 and a base of 6, q is 6 to 12 before the random
    // direction changes it.
    ThrowBallistic(piece, D3DXVECTOR3(m * d.x * w * width, (q + m * d.y) * width, m * d.z * w * width),
                   D3DXVECTOR3(0, -30, 0), EaseLinear);
  }
}

bool CCrush::Draw() {
  if (!m_mesh) return true;
  const double rise_time = m_riseTime;
  const double t = m_time;
  if (t >= rise_time + 2.3) {
    m_mesh.reset();  // the next update ends the rock
    return true;
  }
  const float f = static_cast<float>(std::clamp(t / rise_time, 0.0, 1.0));
  D3DObject* mesh = m_mesh.get();
  // Squaring f makes the rock speed up as it rises. Measured in heights, it starts 0.6 + 2 = 2.6
  // below the position, is 2.1 below halfway through the rise (f = 0.5) and rests 0.6 below.
  mesh->position = D3DXVECTOR3(m_position.x, m_position.y - 0.6f * m_size.y + m_rise * (1 - f * f), m_position.z);
  mesh->scale = 1.2f * m_size;
  mesh->rotation = D3DXVECTOR3(0, m_turn, 0);
  mesh->flags |= D3DObject::kWorldDirty;
  // This check and the next are separate and have a flag each, so a first draw as late as 1 s
  // fires both bursts, and later draws repeat neither.
  if (!m_debrisThrown && t >= rise_time) {
    m_debrisThrown = true;
    ThrowDebris(24, true, 6);
  }
  if (!m_breakStarted && t >= rise_time + 0.8) {
    m_breakStarted = true;
    SpawnTexturedPrimitive("circle_11", GroundCentre(), 0.7, 8 * m_size.x, 0xC8C86432, 5);
    ThrowDebris(12, false, 8);
    PlaySoundEffect("ef060", 100, 0);
    PlaySoundEffect("ef061", 100, 0);
  }
  // A mesh without animations would log a failure every frame; it only moves.
  if (mesh->controller) mesh->SetAnimation(0, 0);
  mesh->Advance(m_meshClock);
  // With a rise of 0.15 s the rock is solid until 1.95 s and let go at 2.45 s.
  if (t < rise_time + 1.8) {
    mesh->SetAlpha(255);
    mesh->Render();
    return true;
  }
  // Falls from 1 to 0 in half a second: 0.25 s into the fade it is 0.5, which gives alpha 127.
  const double fade = std::clamp(1 - 2 * (t - rise_time - 1.8), 0.0, 1.0);
  mesh->SetAlpha(static_cast<int>(fade * 255));
  // The guards are named so that they live until the function returns; an unnamed one would be
  // destroyed on its own line, before Render.
  SavedRenderState blend(D3DRS_ALPHABLENDENABLE, TRUE);
  SavedRenderState source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SavedRenderState destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SavedRenderState alpha_test(D3DRS_ALPHATESTENABLE, FALSE);
  SavedRenderState depth_write(D3DRS_ZWRITEENABLE, FALSE);
  mesh->Render();
  return true;
}

}  // namespace efEffect

bool LoadCrushMesh(efEffect::CCrush* rock, const char* cache_key) {
  // A null rock gives false before m_mesh is touched.
  return rock && LoadEffectMesh(rock->m_mesh.put(), "crush_break", cache_key);
}
