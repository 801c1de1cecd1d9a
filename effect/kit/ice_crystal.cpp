/*
 * Grows a tapering crystal mesh out of a point and breaks it up when its life ends.
 * SpawnIceCrystal builds the mesh, hangs one of the two shatter functions on it as m_onEnd, and
 * sets the tracks that stretch it and slide its texture. Both shatter functions first spray shards
 * from the crystal's state at that moment, then use the finish value as a length scale for
 * sparkles, or stop there if it is 0. The glow is an independent billboard.
 */
#include "effect/kit/ice_crystal.h"

#include <cmath>
#include <string>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/kit/drifting_pieces.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/rise_curves.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kIceTwoPi = static_cast<float>(2 * kEffectPi);
constexpr char kIceTexture[] = "ice_00";

// The faces fly apart: the mesh as the crystal stands now, textured through
// its current texture rectangle. The crystal keeps no texture name of its
// own; an untextured one sprays untextured shards.
void spray_shards(CEffectModel& crystal) {
  const std::string texture = crystal.m_texture ? kIceTexture : "";
  const D3DXMATRIX world = crystal.WorldMatrix();
  D3DXMATRIX uv;
  // Maps mesh coordinates into the rectangle as u0 + u * (u1 - u0); a 2D texture transform takes
  // its offset from the third row. With u0 = 0.1 and u1 = 2, u = 0.5 becomes 1.05, so the shards
  // keep the picture the faces had.
  D3DXMatrixScaling(&uv, crystal.m_rect[2] - crystal.m_rect[0], crystal.m_rect[3] - crystal.m_rect[1], 1.0f);
  uv._31 = crystal.m_rect[0];
  uv._32 = crystal.m_rect[1];
  crystal.m_model.Shatter(texture.c_str(), crystal.m_layer, &world, &uv, 1.0, 13.0f);
}

// The sum is formed before the shift, giving alpha 80 to 179 over a fixed blue; a remainder of 20
// yields 0x646464C8.
std::uint32_t sparkle_color() { return (ostrel::Xorshift::xor128_next() % 100 + 80) << 24 | 0x6464C8; }

void sparkle_trail(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color, double life) {
  if (CBBAfter* trail = SpawnSparkleTrail(from, size, to, color, life)) trail->m_afterDuration = life / 3;
}

}  // namespace

CEffectModel* SpawnIceCrystal(const IceCrystalRecipe& recipe) {
  const D3DXVECTOR3 start =
      recipe.has_start_scale ? recipe.start_scale : D3DXVECTOR3(recipe.width, 0, recipe.width);
  const ModelDesc desc = MakeModelDesc(recipe.position, start, recipe.rotation, 0x006464C8, 0x006464C8,
                                       {0, 0, recipe.rect_end[0], recipe.rect_end[1]});
  auto* crystal = new CEffectModel(recipe.duration, desc, 5);
  const std::uint32_t segments = recipe.segments ? recipe.segments : 3 + (ostrel::Xorshift::xor128_next() & 1u);
  if (!crystal->m_model.BuildSphere(segments, recipe.rings, 0.0f, static_cast<float>(kEffectPi))) {
    delete crystal;
    return nullptr;
  }
  D3DTexture* picture = nullptr;
  GetEffectTexture(&picture, kIceTexture);
  crystal->SetTexture(picture);
  // Copied out because the callback runs at the end of the crystal's life, when the recipe
  // reference may no longer be valid.
  const std::uint32_t k = recipe.finish;
  if (recipe.needle)
    crystal->m_onEnd = [k](CEffectModel& m) { return ShatterIceNeedle(m, k); };
  else
    crystal->m_onEnd = [k](CEffectModel& m) { return ShatterIceCrystal(m, k); };
  // Needs the built mesh. With the default 255 and -240 a linear ramp crosses 0 after 255 / 495,
  // about 0.52 of the way, so the crystal is already clear just past its middle.
  crystal->m_model.SetRingAlpha(recipe.tip_alpha, recipe.foot_alpha, EaseLinear);
  if (recipe.scroll) {
    const float r1 = SpawnFraction();
    const float r2 = SpawnFraction();
    // Only the u0, v0 corner moves while u1, v1 stay put, so the picture stretches slightly as it
    // slides. Draws of 0.5 and 0.5 take the corner from (0, 0) to (0.05, 0.2).
    SetModelTrack(crystal, kModelTrackRect, LerpFloat4, EaseLinear,
                  {0.1f * r1, 0.1f + 0.2f * r2, recipe.rect_end[0], recipe.rect_end[1]});
  }
  if (recipe.has_axis) {
    crystal->m_axis = recipe.axis;
    crystal->m_axisMode = 1;
  }
  // From the default start scale only y changes, since x and z already stand at width: the crystal
  // shoots out at full thickness.
  SetModelTrack(crystal, kModelTrackScale, LerpVec3, recipe.growth ? recipe.growth : EaseSqrtRisePoint15,
                {recipe.width, recipe.height, recipe.width});
  crystal->m_time = recipe.time;
  return crystal;
}

bool ShatterIceCrystal(CEffectModel& crystal, std::uint32_t k) {
  spray_shards(crystal);
  if (k == 0) return false;
  const D3DXVECTOR3 at = crystal.m_position;
  for (int i = 0; i < 2; ++i) {
    const double life = 0.7 + 0.4 * SpawnFraction();
    const float w = 0.6f + 0.6f * SpawnFraction();
    const float length = (0.7f + 0.6f * SpawnFraction()) * static_cast<float>(k);
    const std::uint32_t color = sparkle_color();
    const float r4 = SpawnFraction();
    const float r5 = SpawnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(kIceTwoPi * r5, kIceTwoPi * r4);
    sparkle_trail(at, w, at + length * d, color, life);
  }
  return false;
}

bool ShatterIceNeedle(CEffectModel& needle, std::uint32_t k) {
  spray_shards(needle);
  if (k == 0) return false;
  const D3DXVECTOR3 at = needle.m_position;
  const float kf = static_cast<float>(k);
  for (int i = 0; i < 2; ++i) {
    const double life = 0.7 + 0.4 * SpawnFraction();
    const float w = 0.6f + 0.6f * SpawnFraction();
    const std::uint32_t color = sparkle_color();
    const float length = (0.7f + 0.6f * SpawnFraction()) * kf;
    const float a1 = kIceTwoPi * TurnFraction();
    const float a2 = kIceTwoPi * TurnFraction();
    const D3DXVECTOR3 d = DirectionFromAngles(a1, a2);
    // The extra height equals the trail's length, so the possible end points form a sphere resting
    // on the needle's position instead of one centred on it, and the trails tend upwards.
    sparkle_trail(at, w, at + length * d + D3DXVECTOR3(0, length, 0), color, life);
  }
  static constexpr float kRise[4] = {2, 2, 1, 1};
  // The direction is not normalised, so rise sets both slope and distance: 2 climbs at about 63
  // degrees over 2.24 * reach, 1 at 45 degrees over 1.41 * reach.
  for (float rise : kRise) {
    const float w = (0.1f - 0.06f * SpawnFraction()) * kf;
    const double life = 0.4 + 0.1 * RandomUnit();
    const float rotation = kIceTwoPi * SpawnFraction();
    const BillboardDesc desc(rotation, at, w, w, 0xC86464C8, nullptr);
    CBillboard* b = AddTexturedBillboard("ice_01", new CBillboard(life, desc, 5));
    // These draws come before the null test, so a refused splinter uses up as many random numbers
    // as an accepted one.
    const float theta = kIceTwoPi * TurnFraction();
    const float reach = 0.7f * kf + SpawnFraction() * (1.3f * kf - 0.7f * kf);
    const double late = 0.15 * RandomUnit();
    if (!b) continue;
    LerpPositionTo(b, at + reach * D3DXVECTOR3(std::cos(theta), rise, std::sin(theta)), EaseSqrt);
    FadeAlpha(b, 0.1f, 0.7f);
    b->m_depthTest = 0;
    b->m_time = -late;
  }
  return false;
}

CBillboard* SpawnIceGlow(const D3DXVECTOR3& position, float size, std::uint32_t color, double duration,
                         double delay) {
  const BillboardDesc desc(0, position, size, size, color, nullptr);
  CBillboard* b = AddTexturedBillboard("ball_02", new CBillboard(duration, desc, 5));
  if (!b) return nullptr;
  FadeAlpha(b, 0.1f, 0.9f);
  b->m_depthTest = 0;
  b->m_time = -delay;
  return b;
}
