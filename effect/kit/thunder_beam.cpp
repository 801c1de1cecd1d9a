/*
 * Grows two beam arms out of a centre as mirrored spirals and strews bolts and sparks along them.
 * The constructor builds both arms with their head glows and takes them out of the effect
 * registry, so from then on Update must advance them, Draw must draw them and the destructor must
 * free them. Update ages the arms first, then lays new points and decorations from the spiral
 * formula in Offset. Once the growth is over, m_finished stops the laying, and the effect stays
 * alive until both arms have faded.
 */
#include "effect/kit/thunder_beam.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/kit/arrow_flight.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_texture.h"

namespace {

constexpr float kSpiralPi = static_cast<float>(kEffectPi);

// The attached billboards count too, so an expired trail is still updated and drawn while its head
// glows fade.
bool arm_done(const CEffectBeam* arm) { return arm->m_expired && arm->m_billboards.empty(); }

}  // namespace

namespace efEffect {

CThunderBeam::CThunderBeam(const D3DXVECTOR3& centre, float start_angle, bool purple, bool keep_default_bolt_texture,
                           double duration, float beam_width, float radius)
    : CEffect(5, 1, 1, 0.0, 1),
      m_duration(duration),
      m_centre(centre),
      m_width(beam_width),
      m_radius(radius),
      m_startAngle(start_angle),
      m_purple(purple),
      m_keepBoltTexture(keep_default_bolt_texture) {
  const std::uint32_t glow = purple ? 0xFF6464C8 : 0xFF969632;
  for (CEffectBeam*& arm : m_arms) {
    arm = new CEffectBeam(0x96FFFFFF, true, 0.7, beam_width, -20);
    arm->m_flags |= CEffect::kKeep;
    // Left in the registry, the arm would be advanced there as well as by Update, and its lifetime
    // would no longer belong to this effect alone.
    UnregisterEffect(arm);
    SetBeamTexture(arm, purple ? "beam_00" : "beam_02");
    arm->m_texLeft = purple ? 0.5f : 0.75f;
    arm->m_texRight = purple ? 0.75f : 1.0f;
    arm->m_depthTest = 0;
    for (const char* texture : {"shine_00", "ball_02"}) {
      const BillboardDesc desc(0, centre, 8 * beam_width, 8 * beam_width, glow, nullptr);
      // The glows live half as long again as the growth, so they are still there to fade when the
      // spiral reaches full size.
      auto* head = new CBillboard(1.5 * duration, desc, 5);
      D3DTexture* picture = nullptr;
      if (GetEffectTexture(&picture, texture)) head->SetTexture(picture);
      FadeAlpha(head, 0.1f, 0.8f);
      head->m_depthTest = 0;
      arm->AttachBillboard(head);
    }
  }
}

CThunderBeam::~CThunderBeam() {
  for (CEffectBeam* arm : m_arms) delete arm;
}

// The radius grows linearly while the angle falls by 3 pi. With radius 4, start angle 0 and g =
// 0.5, the angle is pi/2 - 1.5 pi = -pi and the radius 2, giving about (-2, 0, 0).
D3DXVECTOR3 CThunderBeam::Offset(double g) const {
  const float f = static_cast<float>(std::min(1.0, g));
  const float a = kSpiralPi / 2 - 3 * kSpiralPi * f + m_startAngle;
  const float r = m_radius * f;
  return D3DXVECTOR3(r * std::cos(a), 0, r * std::sin(a));
}

bool CThunderBeam::Update(double dt) {
  bool all_done = true;
  for (CEffectBeam* arm : m_arms) {
    if (!arm) return false;
    if (arm_done(arm)) continue;
    arm->m_time += dt;
    arm->Update(dt);
    all_done = false;
  }
  if (all_done) return false;
  if (m_finished) return true;
  const double t = m_time;
  const D3DXVECTOR3& c = m_centre;
  // Each point is placed at its own time, 0.03 s apart from the start of the frame, so a long
  // frame still gives a smooth curve instead of one straight jump.
  const std::uint64_t points = EmissionCount(t, dt, 0.03);
  for (std::uint64_t i = 0; i < points; ++i) {
    const double g = std::min(1.0, (t - dt + 0.03 * static_cast<double>(i)) / m_duration);
    const D3DXVECTOR3 s = Offset(g);
    m_arms[0]->AddPoint(c + s);
    m_arms[1]->AddPoint(c - s);
    // Past the end the clamp would give the same position again, so further points would only pile
    // up there.
    if (g >= 1) break;
  }
  // The regular points lag by up to a step, so the last one is moved to where the head is at this
  // moment.
  const D3DXVECTOR3 head = Offset(t / m_duration);
  m_arms[0]->SetLastPoint(c + head);
  m_arms[1]->SetLastPoint(c - head);
  const std::uint32_t spark_color = m_purple ? 0xFF6464C8 : 0xFF969632;
  const std::uint64_t bolts = EmissionCount(t, dt, 0.06);
  for (std::uint64_t j = 0; j < bolts; ++j) {
    // A bolt spans 0.12 s of the spiral, from this time back to tj - 0.12, with its middle at tj -
    // 0.06 pushed aside by the random bend.
    const double tj = t - dt + 0.06 * static_cast<double>(j);
    const D3DXVECTOR3 q0 = Offset(tj / m_duration);
    const D3DXVECTOR3 q1 = Offset((tj - 0.06) / m_duration);
    const D3DXVECTOR3 q2 = Offset((tj - 0.12) / m_duration);
    const float b = 2 * kSpiralPi * SpawnFraction();
    const float a = 2 * kSpiralPi * SpawnFraction();
    const D3DXVECTOR3 bend = 6 * m_width * DirectionFromAngles(a, b);
    const float width = (0.3f + 0.9f * SpawnFraction()) * m_width / 0.4f;
    const float step = 2 + 2 * SpawnFraction();
    const int segments = static_cast<int>(4 + 4 * SpawnFraction());
    for (int k = 0; k < 4; ++k) {
      // Two bolts go to each arm; the side only mirrors the spiral offsets, while the bend is
      // shared by all four.
      const float side = k < 2 ? 1.0f : -1.0f;
      auto* bolt = new ::CLightningVolt(0.7, c + side * q0, c + side * q1 + bend, c + side * q2, width, step, segments);
      if (!m_keepBoltTexture) GetEffectTexture(&bolt->m_texture, "thunder_04");
      bolt->m_depthTest = 0;
      bolt->m_taperedEnds = 1;
    }
    double last_g = 0;
    for (int pair = 0; pair < 5; ++pair) {
      // Sparks fall up to 0.6 s behind the bolt. The last pair's share decides the finish: with a
      // duration of 1 and a random draw of 0.5, tj must reach 1.3 before the laying stops.
      const double g = std::min(1.0, (tj - 0.6 * SpawnFraction()) / m_duration);
      last_g = g;
      // The radius is scattered by about a tenth either way, so the sparks sit around the arm and
      // not exactly on the curve Offset gives.
      const float r = (0.9f + 0.2f * SpawnFraction()) * m_radius * static_cast<float>(g);
      const float angle = kSpiralPi / 2 - 3 * kSpiralPi * static_cast<float>(g) + m_startAngle;
      const D3DXVECTOR3 q(r * std::cos(angle), 0, r * std::sin(angle));
      const double life = 0.2 + 0.1 * RandomUnit();
      const float z = (1.2f + 2.4f * SpawnFraction()) * m_width;
      for (const D3DXVECTOR3& at : {c + q, c - q}) {
        CBillboard* spark =
            AddTexturedBillboard("ball_02", new CBillboard(life, BillboardDesc(0, at, z, z, spark_color, nullptr), 5));
        if (!spark) continue;
        FadeAlpha(spark, 0, 1.0f, EaseFlicker);
        spark->m_depthTest = 0;
      }
    }
    if (last_g >= 1) {
      m_finished = true;
      return true;
    }
  }
  return true;
}

bool CThunderBeam::Draw() {
  for (CEffectBeam* arm : m_arms) {
    if (!arm) return false;
    if (!arm_done(arm)) arm->Draw();
  }
  return true;
}

}  // namespace efEffect
