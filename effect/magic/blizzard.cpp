/*
 * Builds the snow spells from short-lived billboards and ring meshes. A blizzard is an emitter:
 * for each 0.01 s tick its Update throws four slanted streaks and one snowball and keeps no hold
 * on them. The area form is timed by a proxy it owns, while the free form, which the pair and quad
 * spawners create, runs on its own clock. The frost vortex has no emitter; one call makes all its
 * pieces and staggers them with delays and negative clocks.
 */
#include "effect/magic/blizzard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/proxy_rects.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSnowPi = static_cast<float>(kEffectPi);
constexpr float kSlant = -1.9198622f;  // -110 degrees
constexpr float kByte = 1.0f / 255.0f;

void snow_sound(const char* name) { PlaySoundEffect(name, 100, 0); }

std::uint32_t snow_color() { return (ostrel::Xorshift::xor128_next() % 80 + 160) << 24 | 0xFFFFFF; }

// Two blizzards of widths k = 1 and 1.3 times the scale per pass; the quad
// adds the wider pair.
void blizzards(const D3DXVECTOR3& p, float s, bool quad, bool discs) {
  // At scale 1 the half sizes come to 12 and 15.6, and the quad adds 16.5 and 21.45. The pointers
  // can be dropped because the free form registers itself.
  for (int i = 0; i < 2; ++i) {
    const float k = (1 + 0.3f * static_cast<float>(i)) * s;
    new efEffect::CBlizzard(p, 8 * s, 12 * k, true, !discs, 3.0, 0);
    if (quad) new efEffect::CBlizzard(p, 11 * s, 16.5f * k, true, !discs, 3.0, 0);
  }
}

}  // namespace

// The eased progress e drives three rates: the radius shrinks with its fourth root, the angle
// makes two turns with its square and the height climbs with its cube. At e = 0.5 the radius is
// down to 0.16 of a[1], the angle has gone half a turn and the height is an eighth of a[2]. A zero
// duration counts as finished, and the clamp keeps pow from a negative base, which would give NaN.
bool TrackSpiralIn(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float*) {
  const double e = ApplyEase(user.curve, duration == 0 ? 1.0 : time / duration);
  const double r = a[1] * (1 - std::pow(std::max(e, 0.0), 0.25));
  const double theta = a[0] + 4 * kEffectPi * e * e;
  out[0] = static_cast<float>(base[0] + r * std::sin(theta));
  out[1] = static_cast<float>(base[1] + a[2] * e * e * e);
  out[2] = static_cast<float>(base[2] + r * std::cos(theta));
  return true;
}

namespace efEffect {

CBlizzard::CBlizzard(const D3DXVECTOR3& centre, float radius, float half_size, bool free_form, bool no_disc,
                     double duration, double start_time)
    : CEffect(free_form ? kEffectLogicLayer : 5, 1, 1, start_time, free_form ? 5 : 0),
      m_duration(duration),
      m_centre(centre),
      m_radius(radius),
      m_halfSize(half_size) {
  if (!free_form) {
    // The proxy is held here instead of going through AddTexturedBillboard: Update steps it by
    // hand and the destructor deletes it.
    m_proxy = new CBillboard(duration, BillboardDesc(0, centre, 0, 0, 0xFFFFFFFF, nullptr), 5);
    LerpSizeTo(m_proxy, radius, radius, EaseRoot16);
  }
  if (!no_disc) {
    const BillboardDesc desc(0, centre, 0, 0, 0x786464C8, nullptr);
    if (CBillboard* disc = AddTexturedBillboard("circle_11", new CBillboard(duration, desc, 5))) {
      LerpSizeTo(disc, radius, radius, EaseRoot16);
      FadeAlpha(disc, 0, 0.8f);
      disc->m_depthTest = 0;
    }
  }
}

CBlizzard::~CBlizzard() { delete m_proxy; }

bool CBlizzard::Update(double dt) {
  const bool area = m_proxy != nullptr;
  double step = dt;
  if (area) {
    // A masked-out area form steps by zero, so its proxy's clock stands still; the free form has
    // no such gate and uses dt as it comes.
    step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
    m_proxy->m_time += step;
    if (!m_proxy->Update(step)) return false;
  }
  const double t = m_time;
  const float q = m_halfSize;
  const D3DXVECTOR3& c = m_centre;
  const std::int64_t ticks = TruncatedTicks(t, step, 0.01);
  for (std::int64_t i = 0; i < 4 * ticks; ++i) {
    const double life = 0.3 + 0.1 * RandomUnit();
    const float length = (0.2f + 0.2f * SpawnFraction()) * q;
    const float width = (0.002f + 0.018f * SpawnFraction()) * length;
    const std::uint32_t color = snow_color();
    // Odd streaks start on the +x side, shifted by +0.3 q in y, at -110 degrees; even ones mirror
    // that on the other side at 70 degrees.
    const bool odd = (i & 1) != 0;
    const float rotation = odd ? kSlant : kSnowPi + kSlant;
    const float side = odd ? 1.0f : -1.0f;
    const float v = 2 * SpawnFraction() - 1;
    // In the free form f runs from 2 at mid height (v = 0) to 1 at v = -1 or 1. It stretches both
    // the sideways reach and the streak's length, which gives the lens outline.
    const float f = area ? 1.0f : 2 - std::fabs(v);
    const D3DXVECTOR3 p(c.x + side * SpawnFraction() * q * f, c.y + q * v + 0.3f * side * q, c.z);
    const float travel = 2.7f + 0.5f * SpawnFraction();
    SpawnSparkBall(p, color, life, width, f * length, rotation, travel);
  }
  for (std::int64_t n = ticks; n > 0; --n) {
    const double life = 0.6 + 0.2 * RandomUnit();
    const float b = (0.05f + 0.05f * SpawnFraction()) * q;
    const std::uint32_t color = snow_color();
    const float v = 2 * SpawnFraction() - 1;
    const float d = area ? 1.0f : std::cos((0.5f * v - 0.2f) * kSnowPi) * 0.5f + 1;
    const float k = area ? 1.0f : 1.2f;
    const D3DXVECTOR3 p(c.x + q * d, c.y + q * v * k + 0.3f * q, c.z);
    const BillboardDesc desc(kSlant, p, 0.5f * b, b, color, nullptr);
    CBillboard* ball = AddTexturedBillboard("ball_02", new CBillboard(life, desc, 5));
    if (!ball) continue;
    // The unit vector at -110 degrees is about (-0.94, -0.34), so a ball starting q * d to the +x
    // side ends near 0.88 * q * d on the other side.
    LerpPositionTo(ball, p + 2 * q * d * D3DXVECTOR3(std::sin(kSlant), std::cos(kSlant), 0), EaseSinHalf);
    FadeAlpha(ball, 0.1f, 0.9f);
    ball->m_depthTest = 0;
  }
  // An area form whose proxy ran out has already returned false above, so only the free form needs
  // the test against m_duration.
  return area || t < m_duration;
}

void CBlizzard::AddScreenRects(std::vector<EffectScreenRect>& rects) { ProxyScreenRect(m_proxy, rects); }

}  // namespace efEffect

void SpawnBlizzardPair(const D3DXVECTOR3& position, float scale) {
  blizzards(position, scale, false, true);
  for (const char* name : {"ef077b", "ef117c", "ef121"}) snow_sound(name);
}

void SpawnBlizzardQuad(const D3DXVECTOR3& position, float scale) {
  blizzards(position, scale, true, true);
  for (const char* name : {"ef077b", "ef117c", "ef121", "ef075"}) snow_sound(name);
}

void SpawnBlizzardQuadSilent(const D3DXVECTOR3& position, float scale) { blizzards(position, scale, true, false); }

void SpawnFrostVortex(const D3DXVECTOR3& position, float scale) {
  const D3DXVECTOR3& p = position;
  const float s = scale;
  for (int i = 0; i < 10; ++i) {
    const PieceRecipe recipe{.texture = "effect06",
                             .duration = 0.7,
                             .tracks = {{.track = kModelTrackScale, .interpolator = LerpVec3}},
                             .fade = true,
                             .fade_in = 0.4f,
                             .fade_out = 0.9f,
                             .delay = 0.1 * i};
    const ModelDesc desc = MakeModelDesc(p, D3DXVECTOR3(4 * s, 0, 4 * s), 0, 0x506464C8, 0x783232C8, {0, 0, 8, 1});
    CEffectModel* ring =
        BuildModelPiece(recipe, desc, [](C3DModel& mesh) { return mesh.BuildCylinder(32, 0.5f, 1.0f); });
    if (!ring) continue;
    ring->m_model.SetRingColors(100 * kByte, 100 * kByte, 200 * kByte, 80 * kByte, 50 * kByte, 50 * kByte,
                                200 * kByte, 120 * kByte, EaseLinear);
  }
  for (int arm = 0; arm < 6; ++arm) {
    for (int j = 0; j < 50; ++j) {
      const float z = (0.3f + 0.15f * SpawnFraction()) * s;
      const float rotation = 2 * kSnowPi * SpawnFraction();
      const BillboardDesc desc(rotation, p, z, z, 0x78F0F0F0, nullptr);
      CBillboard* puff = AddTexturedBillboard("smoke", new CBillboard(0.8, desc, 2));
      if (!puff) continue;
      BillboardTrack& spiral = puff->m_tracks[kTrackPosition];
      spiral.interpolator = TrackSpiralIn;
      spiral.user.curve = EaseLinear;
      spiral.a[0] = static_cast<float>(arm) * kSnowPi / 3;
      spiral.a[1] = 6 * s;
      spiral.a[2] = 5 * s;
      LerpSizeTo(puff, 1.5f * z, 1.5f * z, EaseSqrt);
      FadeAlpha(puff, 0.15f, 0.7f);
      const float grey = (0.7f + 0.3f * SpawnFraction()) * 0.9411765f;
      const float rgba[4] = {grey, grey, grey, 0.47058827f};
      LerpColorTo(puff, rgba, EaseSquare);
      // The negative clock is a delay: the 50 puffs of an arm set off 0.02 s apart, the last at
      // 0.98 s, and so string out along one shared spiral.
      puff->m_time = -0.02 * j;
    }
  }
  for (int i = 0; i < 25; ++i) {
    const float f = static_cast<float>(i) / 25;
    const float theta = 2 * kSnowPi * TurnFraction();
    const float m = 0.9f + 0.2f * SpawnFraction();
    // The same quarter-root shrink as the smoke's, with f in place of time. For i = 12, f is 0.48,
    // the radius about 1.0 times the scale before jitter, and the sparkle starts after 0.88 s.
    const float rho = (1 - std::pow(f, 0.25f)) * 6 * s * m;
    const float y = p.y + (0.7f + 0.6f * SpawnFraction()) * 5 * s * f;
    const float g = (0.15f + 0.15f * SpawnFraction()) * s;
    const D3DXVECTOR3 at(p.x + rho * std::cos(theta), y, p.z + rho * std::sin(theta));
    const BillboardDesc desc(kSnowPi / 4, at, g, g, 0xFFFFFFFF, nullptr);
    CBillboard* sparkle = AddTexturedBillboard("cross_01", new CBillboard(0.3, desc, 5));
    if (!sparkle) continue;
    FadeAlpha(sparkle, 0.4f, 0.6f);
    sparkle->m_depthTest = 0;
    sparkle->m_time = -(0.4 + 0.04 * i);
  }
  for (const char* name : {"ef048", "ef075", "ef098", "ef112", "ef077"}) snow_sound(name);
}
