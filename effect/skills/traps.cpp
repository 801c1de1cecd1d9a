/*
 * Draws traps and ground fires and the bursts that go with them. CSetTrap registers itself, owns
 * three flat pieces and stays until SetAlpha(0) starts its fade; CGroundFire keeps emitting puffs
 * until a zero alpha stops it. Both take their update group from the spawn state at construction.
 * PreRunGroundFire fills a new fire with puffs of graded ages so that it seems to have burned for
 * a while.
 */
#include "effect/skills/traps.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/effect_state_guard.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rise_curves.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_application.h"

namespace {

constexpr float kTrapTwoPi = static_cast<float>(2 * kEffectPi);
const D3DXVECTOR3 kUp(0, 1, 0);

void trap_sound(const char* name, double delay = 0) { PlaySoundEffect(name, 100, delay); }

std::uint32_t trap_update_mask() { return EffectSpawnGroup2 ? 2u : 1u; }

// The up vector as normal lays the piece flat on the ground. The result can be null, and callers
// check it.
CPrimitive* flat(const char* texture, double life, const D3DXVECTOR3& at, float size, std::uint32_t color,
                 float rotation = 0) {
  return static_cast<CPrimitive*>(AddTexturedBillboard(
      texture, new CPrimitive(BillboardDesc(rotation, at, size, size, color, nullptr), 5, 0, kUp, 0, life)));
}

void emit_ground_puff(const D3DXVECTOR3& p, std::uint32_t color, float s, float rise, double duration,
                      double start_age, int layer) {
  const float z = (0.6f + 0.29999995f * SpawnFraction()) * s;
  const float rotation = kTrapTwoPi * SpawnFraction();
  const float a = kTrapTwoPi * SpawnFraction();
  // The fraction scales the radius directly, so puffs gather more densely near the middle than at
  // the rim.
  const float rho = SpawnFraction() * s;
  const D3DXVECTOR3 at = p + D3DXVECTOR3(rho * std::cos(a), 0, rho * std::sin(a));
  CBillboard* puff =
      AddTexturedBillboard("smoke_00", new CBillboard(duration, BillboardDesc(rotation, at, z, z, color, nullptr), layer));
  if (!puff) return;
  const float d = static_cast<float>(duration);
  // The duration divides below, so a zero one leaves the puff without motion. Speed goes with 1 /
  // d and acceleration with 1 / d², which makes short flames and long smoke climb similar heights:
  // at s = 1 the speed is 1.67 for 0.6 s and 0.33 for 3 s.
  if (d > 0)
    ThrowBallistic(puff, D3DXVECTOR3(0, s / d, 0), D3DXVECTOR3(0, (0.75f + 0.5f * SpawnFraction()) * rise / (d * d), 0),
                   EaseLinear);
  LerpSizeTo(puff, 2.4f * z, 2.4f * z, EaseLinear);
  FadeAlpha(puff, 0.2f, 0.6f);
  // A start age above zero lets the puff appear part of the way through its course.
  puff->m_time = start_age;
}

}  // namespace

namespace efEffect {

CSetTrap::CSetTrap(const D3DXVECTOR3& position, float size)
    : CEffect(5, trap_update_mask(), 1, 0.0, 0) {
  RegisterEffect(this, 1);
  const float s = size;
  const struct {
    int layer;
    std::uint32_t color;
    const char* texture;
    float size;
  } kPieces[3] = {{6, m_stainColor, "circle_02", s}, {5, m_webColor, "s_spiderweb", 0.8f * s},
                  {5, m_webColor, "circle_17", 1.2f * s}};
  for (const auto& piece : kPieces) {
    auto* p = new CPrimitive(BillboardDesc(0, position, 0, 0, piece.color, nullptr), piece.layer, 0, kUp, 0, 2.0);
    D3DTexture* texture = nullptr;
    if (GetEffectTexture(&texture, piece.texture)) p->SetTexture(texture);
    LerpSizeTo(p, piece.size, piece.size, EaseSqrtRisePoint15);
    m_pieces.push_back(p);
  }
  // These two glows repeat the web and the outer circle. They are not in m_pieces, so the
  // destructor leaves them alone, and they start one second late, together with the delayed sound
  // below.
  for (const auto& glow : {kPieces[1], kPieces[2]})
    if (CPrimitive* p = flat(glow.texture, 1.0, position, glow.size, m_webColor)) {
      FadeAlpha(p, 0.4f, 0.6f);
      p->m_time = -1.0;
    }
  trap_sound("ef109b");
  trap_sound("ef075");
  trap_sound("ef107", 1.0);
}

CSetTrap::~CSetTrap() {
  for (CPrimitive* piece : m_pieces) delete piece;
}

void CSetTrap::SetAlpha(int alpha) {
  // Only zero has an effect. The second test keeps a repeated call from starting the fade again.
  if (alpha == 0 && m_fadeDuration == 0) m_fadeDuration = kFade;
}

bool CSetTrap::Update(double dt) {
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0;
  // The cap holds the factor below at zero or more; a negative value could not be converted to an
  // unsigned alpha.
  if (m_fadeDuration > 0) m_fadeElapsed = std::min(m_fadeDuration, m_fadeElapsed + step);
  for (CPrimitive* piece : m_pieces) {
    if (m_fadeDuration > 0) {
      const double k = 1 - m_fadeElapsed / m_fadeDuration;
      // The alpha is worked out from the unfaded colour in each step, so rounding does not pile
      // up: 200 at half the fade gives 100.
      const std::uint32_t c = piece->m_layer == 6 ? m_stainColor : m_webColor;
      const std::uint32_t a = static_cast<std::uint32_t>((c >> 24) * k);
      piece->m_base.color = piece->m_cur.color = WithAlpha(c, a);
      piece->m_baseAlpha = static_cast<float>(a) / 255.0f;
    }
    piece->m_time += step;
    // The result is ignored, so a piece that reaches the end of its 2 s does not end the trap.
    piece->Update(step);
  }
  // True until a fade has run its full course; with no fade begun the trap stays.
  return !(m_fadeDuration > 0 && m_fadeElapsed >= m_fadeDuration);
}

bool CSetTrap::Draw() {
  if (g_D3DApplication) {
    // The world matrix is reset first, so a transform left by an earlier draw cannot move the
    // pieces.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g_D3DApplication->SetTransform(D3DTS_WORLD, &identity);
  }
  for (CPrimitive* piece : m_pieces) {
    if (piece->m_layer == 6) {
      // The stain darkens what lies behind it by its own colour.
      SavedRenderState source(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      // With these factors the target keeps 1 minus the source colour: a source red of 0.25 leaves
      // 75 percent of the red behind it.
      SavedRenderState destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
      piece->DrawImmediate();
    } else {
      piece->DrawImmediate();
    }
  }
  return true;
}

CGroundFire::CGroundFire(const D3DXVECTOR3& position, std::uint32_t color, bool fire, float size, float rise)
    : CEffect(5, trap_update_mask(), 1, 0.0, 0),
      m_position(position),
      m_size(size),
      m_rise(rise),
      m_color(color),
      m_fire(fire) {}

void CGroundFire::SetColor(std::uint32_t argb) {
  // Other colours are ignored; a zero alpha serves as the signal to stop, and puffs already made
  // play on.
  if ((argb >> 24) == 0) m_stopped = true;
}

void CGroundFire::SetAlpha(int alpha) {
  if (alpha == 0) m_stopped = true;
}

bool CGroundFire::Update(double dt) {
  if (m_stopped) return false;
  // One puff is due every 0.06 s, so about 10 flames of 0.6 s or 50 smoke puffs of 3 s are alive
  // at a time.
  const std::uint64_t n = EmissionCount(m_time, dt, 0.06);
  for (std::uint64_t i = 0; i < n; ++i) {
    if (m_fire)
      EmitGroundFireFlame(m_position, m_color, m_size, m_rise, 0.6, m_emissionAge);
    else
      EmitGroundFireSmoke(m_position, m_color, m_size, m_rise, 3.0, m_emissionAge);
  }
  return true;
}

}  // namespace efEffect

void SpawnWebSnare(const D3DXVECTOR3& position, float size) {
  const float s = size;
  for (const auto& [texture, half] : {std::pair{"s_spiderweb", 0.8f * s}, std::pair{"circle_17", 1.2f * s}})
    if (CPrimitive* p = flat(texture, 1.2, position, half, 0xC86464C8)) FadeAlpha(p, 0.4f, 0.6f);
  for (int i = 0; i < 6; ++i) {
    CPrimitive* web = flat("s_spiderweb", 0.6, position, 0, 0x646464C8, kTrapTwoPi * SpawnFraction());
    if (!web) continue;
    LerpSizeTo(web, 1.5f * s, 1.5f * s, EaseSqrt);
    FadeAlpha(web, 0, 0.6f);
    // The webs start 0.1 s apart; the last begins at 0.5 s and ends at 1.1 s, within the 1.2 s of
    // the two pieces above.
    web->m_time = -0.1 * i;
  }
  for (const char* name : {"ef107", "ef075b", "ef098", "ef103"}) trap_sound(name);
}

void SpawnWhirlSparks(const D3DXVECTOR3& position, float size, double duration) {
  const float s = size;
  // One streak for each full 0.1 s, at most 100: 1.25 s gives 12. A duration of zero or less gives
  // none, but the sparks below still appear.
  const double count = duration > 0 ? std::min(std::trunc(duration / 0.1), 100.0) : 0.0;
  for (int i = 0; i < static_cast<int>(count); ++i)
    if (CBillboard* streak = SpawnWindStreak(position, 0xA06464C8, 0.8, 0.1f * s, 1.2f * s, 5)) streak->m_time = -0.1 * i;
  for (int i = 0; i < 20; ++i) {
    const float z = 0.1f + 0.4f * SpawnFraction();
    // The remainder keeps alpha between 140 and 254, so it fits the top byte after the shift.
    const std::uint32_t alpha = 140 + ostrel::Xorshift::xor128_next() % 115;
    const double life = 0.6 + 0.3 * RandomUnit();
    CBillboard* spark =
        AddTexturedBillboard("ball_03", new CBillboard(life, BillboardDesc(0, position, z, z, alpha << 24 | 0x6464C8, nullptr), 5));
    if (!spark) continue;
    const float b = kTrapTwoPi * SpawnFraction();
    const float c = kTrapTwoPi * SpawnFraction();
    const D3DXVECTOR3 v = DirectionFromAngles(c, b);
    const float speed = 5 - 4 * SpawnFraction();
    const float q = (1 + SpawnFraction()) * s / 8;
    // The upward speed grows with size while the pull of -30 stays fixed, so larger whirls throw
    // their sparks higher.
    const float up = (15 + 15 * SpawnFraction()) * s / 8;
    ThrowBallistic(spark, D3DXVECTOR3(speed * v.x * q, up + speed * v.y, speed * v.z * q), D3DXVECTOR3(0, -30, 0),
                   EaseLinear);
    FadeAlpha(spark, 0, 0.7f);
  }
  trap_sound("ef600");
}

void EmitGroundFireFlame(const D3DXVECTOR3& position, std::uint32_t color, float size, float rise, double duration,
                         double start_age) {
  emit_ground_puff(position, color, size, rise, duration, start_age, 5);
}

void EmitGroundFireSmoke(const D3DXVECTOR3& position, std::uint32_t color, float size, float rise, double duration,
                         double start_age) {
  emit_ground_puff(position, color, size, rise, duration, start_age, 2);
}

efEffect::CGroundFire* PreRunGroundFire(efEffect::CGroundFire* fire, int updates, double age) {
  for (int i = 0; i < updates; ++i) {
    // The clock is moved here because Update reads m_time without advancing it.
    fire->m_time += 1.0 / 60;
    // Earlier passes stand for older puffs: with 60 updates and an age of 1 s, the first pass uses
    // 1.0 and the last 1 - 59 / 60, about 0.017.
    fire->m_emissionAge = age - i / 60.0;
    fire->Update(1.0 / 60);
  }
  // Back to zero, so that puffs from normal updates start at the beginning of their course.
  fire->m_emissionAge = 0;
  return fire;
}
