/*
 * Builds lightning that fills an area out of many short-lived pieces. SpawnRailgun reads the
 * request, starts the sounds, flashes and delayed bolt fans, and returns a CRailgun, whose
 * constructor makes the beam and whose Update adds rings and cones at the muzzle. A hidden
 * billboard is the railgun's clock: when it ends, the shot ends. CThunder works separately,
 * marking grid cells as it strikes them, and the two small functions at the end supply a ground
 * ring and a thunder ball.
 */
#include "effect/magic/railgun.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "base/random.h"
#include "effect/billboard.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_cases.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/lightning.h"
#include "effect/kit/lightning_strike.h"
#include "effect/kit/proxy_rects.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kRailPi = static_cast<float>(kEffectPi);

}  // namespace

namespace efEffect {

CRailgun::CRailgun(const D3DXVECTOR3& position, float width, bool blue, double duration, float direction,
                   float length)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_duration(duration),
      m_position(position),
      m_direction(direction),
      m_length(length),
      m_width(width),
      m_blue(blue) {
  const float w = width, l = length;
  const bool negative = direction < 0;
  BillboardDesc screen(0, position, l, 0, 0xFFFFFFFF, nullptr);
  // The offset has the opposite sign to the direction, which lays the area on the side the beam
  // reaches to. It starts with no height and opens to 0.35 of the width.
  screen.offset[0] = negative ? 1.0f : -1.0f;
  m_screen = new CBillboard(duration, screen, 5);
  LerpSizeTo(m_screen, l, 0.35f * w, EasePlateauLate);
  // Takes the last quarter of the picture across and l / w / 4 of it along, so the pattern follows
  // the beam's proportions: length 150 and width 10 give 3.75.
  const float rect[4] = {0.75f, 0, 1.0f, l / w / 4};
  // The beam is an upright strip turned a quarter turn to either side, so its height is the reach
  // and its width, growing from 0 to w / 2, is the thickness.
  BillboardDesc beam_desc(negative ? kRailPi / 2 : -kRailPi / 2, position, 0, l, 0xFFFFFFFF, rect);
  beam_desc.offset[1] = -1;
  if (CBillboard* beam = AddTexturedBillboard(blue ? "beam_00" : "beam_02", new CBillboard(duration, beam_desc, 5))) {
    LerpSizeTo(beam, w / 2, l, EasePlateauLate);
    BillboardTrack& scroll = beam->m_tracks[kTrackRect];
    scroll.interpolator = VelocityFloat4;
    scroll.user.curve = EaseLinear;
    // Both ends of the rectangle move at the same rate, so the picture scrolls along the beam
    // without being stretched.
    const float rate[4] = {0, -5, 0, -5};
    std::copy(rate, rate + 4, scroll.a);
    beam->m_depthTest = 0;
  }
}

CRailgun::~CRailgun() { delete m_screen; }

bool CRailgun::Update(double dt) {
  if (!m_screen) return false;
  const double step = (m_updateMask & EffectUpdateMask) ? dt : 0.0;
  m_screen->m_time += step;
  // The hidden billboard was given the shot's duration, so its end is the railgun's end.
  if (!m_screen->Update(step)) return false;
  const double t = m_time, t0 = t - step, limit = 0.9 * m_duration;
  // New rings and cones stop at 90% of the duration, 1.8 s for a shot of 2 s, but the effect stays
  // alive until the billboard ends it.
  if (!(t0 < limit)) return true;
  const float w = m_width;
  // Serves as the rings' orientation and the cones' axis: direction 0 leaves it upright, 1 or -1
  // leans it 45 degrees.
  const D3DXVECTOR3 tilt(m_direction, 1, 0);
  const std::uint64_t n = EmissionCount(t, step, 0.05);
  for (std::uint64_t i = 0; i < n; ++i) {
    // A step may straddle the limit; pieces due after it are dropped.
    if (t0 + 0.05 * static_cast<double>(i) > limit) break;
    const BillboardDesc ring_desc(0, m_position, 0, 0, m_blue ? 0x78643296 : 0x78C86432, nullptr);
    if (CBillboard* ring =
            AddTexturedBillboard("circle_02", new CPrimitive(ring_desc, 5, 1, tilt, 0, 0.3))) {
      LerpSizeTo(ring, 0.88f * w, 0.88f * w, EaseSqrtSqrt);
      FadeAlpha(ring, 0, 0.7f);
      ring->m_depthTest = 0;
    }
    const float turn = 2 * kRailPi * SpawnFraction();
    const std::uint32_t color = m_blue ? 0x64643296 : 0x64C86432;
    PieceRecipe recipe;
    recipe.texture = "effect09";
    recipe.duration = 0.3;
    recipe.depth_test = false;
    const ModelDesc desc =
        MakeModelDesc(m_position, D3DXVECTOR3(0.56f * w, 3.2f * w, 0.56f * w), turn, color, color, {0, 0, 3, 1});
    // A cone whose mesh cannot be built is left out at once.
    CEffectModel* cone = BuildModelPiece(recipe, desc, [](C3DModel& m) { return m.BuildCylinder(12, 1.5f, 1.0f); });
    if (!cone) continue;
    cone->m_base.color1 = WithAlpha(cone->m_base.color1, 0);
    // Over its 0.3 s the cone widens from 0.56 to 0.8 of the width while its height shrinks from
    // 3.2 widths to nothing, and it turns by 9 degrees.
    SetModelTrack(cone, kModelTrackScale, LerpVec3, EaseLinear, {0.8f * w, 0, 0.8f * w});
    SetModelTrack(cone, kModelTrackRotation, LerpFloat, EaseLinear, {turn + kRailPi / 20});
    SetModelTrack(cone, kModelTrackAlpha, FadeInOut, EaseSquare, {0.2f}, {0.6f});
    cone->m_axis = tilt;
    cone->m_axisMode = 1;
    cone->m_cull = 0;
  }
  return true;
}

void CRailgun::AddScreenRects(std::vector<EffectScreenRect>& rects) { StrikeScreenRects(m_screen, rects); }

CThunder::CThunder(const D3DXVECTOR3& position, float bolt_height, float bolt_width, float ring_size)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 1),
      m_position(position),
      m_boltWidth(bolt_width),
      m_ringSize(ring_size),
      m_boltHeight(bolt_height) {
  // Cell (3, 3) is marked without a bolt from this class, and the count starts at 1 to agree with
  // the grid. The two must stay in step, since the count decides when the field is finished: 35
  // strikes remain.
  m_cells[6 * 3 + 3] = 1;
  m_strikes = 1;
}

bool CThunder::Update(double dt) {
  for (std::uint64_t n = EmissionCount(m_time, dt, 0.01); n > 0; --n) {
    D3DXVECTOR3 ground;
    bool found = false;
    // Guesses cells until a free one turns up. The bound keeps the loop finite when guesses keep
    // landing on struck cells.
    for (int tries = 0; tries < 10000 && !found; ++tries) {
      const int i = ostrel::random_range(ostrel::random_range_full) % 6;
      const int j = ostrel::random_range(ostrel::random_range_full) % 6;
      if (m_cells[6 * i + j] != 0) continue;
      m_cells[6 * i + j] = 1;
      ++m_strikes;
      // Cells lie 6 units apart and centred on the position: index 0 is at -15, index 5 at +15.
      ground = m_position + D3DXVECTOR3((static_cast<float>(i) - 2.5f) * 6, 0, (static_cast<float>(j) - 2.5f) * 6);
      found = true;
    }
    // Without a cell the bolt falls anywhere on a disc of radius 18 and the count stays as it was.
    // The square root spreads the points evenly over the disc instead of crowding its middle.
    if (!found) {
      const float q = 2 * kRailPi * SpawnFraction();
      const float r = 18 * std::sqrt(SpawnFraction());
      ground = m_position + D3DXVECTOR3(r * std::cos(q), 0, r * std::sin(q));
    }
    const D3DXVECTOR3 top = ground + D3DXVECTOR3(0, m_boltHeight, 0);
    const D3DXVECTOR3 middle = (top + ground) / 2;
    for (int k = 0; k < 3; ++k) {
      auto* bolt = new ::CLightningVolt(1.0, top, middle, ground, (k == 0 ? 1.2f : 0.6f) * m_boltWidth, 0, 0);
      bolt->m_taperedEnds = 1;
    }
    // The count is already raised here, so the first strike is number 2 and has no ring; the third
    // cell has one, and so on alternately.
    if (m_strikes % 2 == 1) SpawnThunderGroundRing(ground, 0x646464C8, 0.7f, 13 * m_ringSize);
    SpawnThunderBall(ground, 6 * m_boltWidth, 1.2f, 1.1, true);
    // Leaves from inside the loop, so emissions still due in this step are dropped once the grid
    // is full.
    if (m_strikes >= 36) return false;
  }
  return true;
}

}  // namespace efEffect

efEffect::CRailgun* SpawnRailgun(const EffectRequest& request) {
  const D3DXVECTOR3& p = request.position;
  const float s = request.scale, a = request.direction.x;
  const double charge = RequestSeconds(request.param1.f);
  const bool blue = request.param2.f != 0;
  for (const char* name : {blue ? "ef925c" : "ef925b", blue ? "ef077d" : "ef077c", "ef048", "ef082", "ef153", "ef810",
                           "ef931"})
    PlaySoundEffect(name, 100, 0);
  for (int i = 0; i < 2; ++i)
    SpawnShineFlash(p, blue ? 0x643296 : 0xC86432, 3 * s, blue ? 0x003232C8 : 0x00C83232, 1.5 * charge, 0);
  // One fan per 0.2 s over the first 90% of the charge, and at least one: 2 s gives 9 fans, 0.1 s
  // gives 0.45, raised to 1.
  const int fans = ostrel::saturate_to_int32(std::max(1.0, 0.9 * charge / 0.2));
  const char* texture = blue ? "thunder_00" : "thunder_04";
  for (int b = 0; b < fans; ++b)
    for (int k = 1; k <= 4; ++k) {
      // Angles of 22.5, 45, 67.5 and 90 degrees, mirrored above and below, make eight bolts a fan.
      // The 0.7 added to the cosine keeps even the 90 degree pair leaning to the shot's side.
      const float f = static_cast<float>(k) * kRailPi / 8;
      for (float g : {-1.0f, 1.0f}) {
        const float r = 4 + 2 * SpawnFraction();
        const D3DXVECTOR3 end = p + D3DXVECTOR3(a * (std::cos(f) + 0.7f) * s * r, g * std::sin(f) * s * r, 0);
        CLightningRun* run = SpawnLightningRun(texture, p, p + (end - p) / 2, end, 0.2f * s, 0.8f * s,
                                               ostrel::saturate_to_int32(3 * s), 0.3, 0.7f * s);
        run->m_depthTest = 0;
        // A negative time makes the bolt wait: the fourth pair of the third fan starts 0.4 + 0.06
        // = 0.46 s late.
        run->m_time = -(0.2 * b + 0.02 * (k - 1));
      }
    }
  return new efEffect::CRailgun(p + D3DXVECTOR3(0, 0, -1), s, blue, charge, a, 150);
}

bool SpawnThunderGroundRing(const D3DXVECTOR3& position, std::uint32_t color, float duration, float size) {
  return SpawnTexturedBillboardSqrt("circle_11", position, duration, size, color, 5) != nullptr;
}

void SpawnThunderBallFlash(const D3DXVECTOR3& position, float size) {
  PlaySoundEffect("ef153", 100, 0);
  // The ball keeps a base size of 5.5 however small the request: size 3 gives 10.
  SpawnThunderBall(position, 1.5f * size + 5.5f, 0.7f, 0.5, true);
}
