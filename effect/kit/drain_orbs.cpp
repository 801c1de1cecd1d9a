/*
 * Sends glowing orbs from one point to another. The creators call release, which makes a row of
 * CDrain objects and staggers them through negative start times. On its first update an orb builds
 * its ribbon and head; on each update it blends its launch direction into the direction of the
 * goal, moves, feeds the ribbon and sheds motes. It ends in the update that reaches the goal,
 * after giving the head a finite life.
 */
#include "effect/kit/drain_orbs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kDrainTwoPi = static_cast<float>(2 * kEffectPi);

struct drain_set_t {
  std::uint32_t beam, head, mote;
};
constexpr drain_set_t kBlue{0xC82828B4, 0x78283CFF, 0xA05050B4};
constexpr drain_set_t kMagenta{0xC8B428B4, 0x78FF3CFF, 0xA0B450B4};
constexpr drain_set_t kGreen{0xC828B428, 0x7828FF3C, 0xA050B450};

void release(const drain_set_t& set, int count, const D3DXVECTOR3& a, const D3DXVECTOR3& b, float size, double speed,
             double delay) {
  for (int i = 0; i < count; ++i) {
    auto* orb = new efEffect::CDrain(a, b, size, speed, set.beam, set.head, set.mote);
    // The constructor has already registered the orb, so its clock is set back right after it.
    // With a delay of 0.5 the third orb starts at -0.7, and its sound is given the same 0.7 s.
    orb->m_time = -(0.1 * i + delay);
    PlaySoundEffect("ef048", 100, 0.1 * i + delay);
  }
}

}  // namespace

namespace efEffect {

CDrain::CDrain(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float size, double speed,
               std::uint32_t beam_color, std::uint32_t head_color, std::uint32_t mote_color)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_position(source),
      m_goal(goal),
      m_size(size),
      m_speed(speed),
      m_beamColor(beam_color),
      m_headColor(head_color),
      m_moteColor(mote_color) {
  const float b = kDrainTwoPi * SpawnFraction();
  const float a = kDrainTwoPi * SpawnFraction();
  D3DXVECTOR3 d = DirectionFromAngles(a, b);
  // Makes the launch point steeply up whatever direction was drawn: at size 0.3 the upward part is
  // at least 2.6 before normalizing.
  d.y = std::fabs(d.y) + 2 + 2 * size;
  D3DXVec3Normalize(&m_launch, &d);
  RegisterEffect(this, 1);
}

// Called from the first update rather than the constructor, so ribbon and head do not exist before
// the orb starts to move.
void CDrain::MakeRibbon() {
  const float w = 0.7f * m_size;
  m_beam = new CEffectBeam(m_beamColor, false, m_trailLife, 1.6f * w, 1.0f);
  SetBeamTexture(m_beam, "beam_00");
  m_beam->m_texLeft = 0;
  m_beam->m_texRight = 0.25f;
  m_beam->AddPoint(m_position);
  static constexpr float kLowerLeft[4] = {0, 0.5f, 0.5f, 1};
  const BillboardDesc desc(0, m_position, 6 * w, 6 * w, m_headColor, kLowerLeft);
  // The flight time is not known yet, so the head gets an endless life; Update shortens it on
  // arrival.
  auto* head = new CBillboard(FLT_MAX, desc, 5);
  D3DTexture* texture = nullptr;
  if (GetEffectTexture(&texture, "par01")) head->SetTexture(texture);
  m_beam->AttachBillboard(head);
}

void CDrain::ShedMote() {
  const double life = 0.4 + 0.2 * RandomUnit();
  const float z = (1 + 2 * SpawnFraction()) * m_size;
  const float a = kDrainTwoPi * SpawnFraction();
  const float q = 3 * SpawnFraction() * m_size;
  const D3DXVECTOR3 at = m_position + D3DXVECTOR3(q * std::cos(a), 0, q * std::sin(a));
  const BillboardDesc desc(0, at, z, z, m_moteColor, nullptr);
  CBillboard* mote = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 5));
  // Drawn even when the mote was refused, so a mote takes the same number of random draws either
  // way.
  const float drop = (8 + 4 * SpawnFraction()) * m_size;
  if (mote) LerpPositionTo(mote, at - D3DXVECTOR3(0, drop, 0), EaseSquare);
}

bool CDrain::Update(double dt) {
  if (!m_beam) MakeRibbon();
  D3DXVECTOR3 v = m_goal - m_position;
  const float dist = D3DXVec3Length(&v);
  // An orb already at its goal has no direction, and dividing by a zero distance would spoil the
  // position.
  if (dist > 0) v /= dist;
  const double e = m_speed * m_time;
  const float k = static_cast<float>(std::min(1.0, e));
  // The pull of the goal grows from 0 to 1 as the launch fades from 0.6 to 0. At k = 0.5 the move
  // is half the goal direction plus 0.3 of the launch, which bends the path into a curve.
  const D3DXVECTOR3 m = v * k + m_launch * (0.6f * (1 - k));
  bool arrives = false;
  if (!m_arrived) {
    // The step is 60 units a second at full pull. m_speed does not change it; it sets how soon the
    // blend completes. The blend is at most 1 long, so a move stays shorter than the distance
    // left.
    const float step = static_cast<float>(60 * dt);
    if (dist > step) {
      m_position += m * step;
    } else {
      arrives = true;
      m_arrived = 1;
      m_position = m_goal;
      if (!m_beam->m_billboards.empty()) {
        CBillboard* head = m_beam->m_billboards.front();
        // At speed 1, where e equals the orb's time, an arrival at 0.6 s gives the head a life of
        // 0.9 s with the fade starting at two thirds, which is the moment of arrival.
        head->m_duration = e + m_trailLife;
        FadeAlpha(head, 0, static_cast<float>(e / (e + m_trailLife)));
      }
    }
  }
  // Adds at most one point per update, however long the step. It runs after the move, so a point
  // added on arrival lies on the goal itself.
  if (std::floor(60 * e) != std::floor(60 * (e - dt))) m_beam->AddPoint(m_position);
  if (std::floor(45 * e) != std::floor(45 * (e - dt))) ShedMote();
  return !arrives;
}

}  // namespace efEffect

void SpawnDrainBlue(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale) {
  release(kBlue, 3, source, goal, 0.3f * scale, 1.0, 0);
  PlaySoundEffect("ef104", 100, 0);
}

void SpawnDrainMagenta(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale) {
  release(kMagenta, 3, source, goal, 0.3f * scale, 1.0, 0);
  PlaySoundEffect("ef104", 100, 0);
}

static void delayed(const drain_set_t& set, const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale,
                    double delay) {
  // The orbs and both sounds share the one delay, so they stay together.
  release(set, 3, source, goal, 0.3f * scale, 1.0, delay);
  PlaySoundEffect("ef098", 100, delay);
  PlaySoundEffect("ef103", 100, delay);
}

void SpawnDrainBlueDelayed(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale, double delay) {
  delayed(kBlue, source, goal, scale, delay);
}

void SpawnDrainMagentaDelayed(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale, double delay) {
  delayed(kMagenta, source, goal, scale, delay);
}

void SpawnDrainGreenDelayed(const D3DXVECTOR3& source, const D3DXVECTOR3& goal, float scale, double delay) {
  delayed(kGreen, source, goal, scale, delay);
}

void SpawnDrainFromRequest(const EffectRequest& request) {
  const float side = RequestLength(request.param1.f) * request.direction.x;
  const D3DXVECTOR3 a = request.position + D3DXVECTOR3(RequestLength(side), RequestLength(request.param2.f), 0);
  // Six orbs leave 0.1 s apart, the last at 0.5 s, at half the size factor of the other sets.
  // Speed 2 completes the turn towards the goal in 0.5 s instead of 1 s.
  release(kMagenta, 6, a, request.position, 0.15f * request.scale, 2.0, 0);
  PlaySoundEffect("ef098", 100, 0);
  PlaySoundEffect("ef103", 100, 0);
}
