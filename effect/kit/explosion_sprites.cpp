/*
 * Builds short-lived billboards through the kit's piece recipes. SpawnSparkShower draws a random
 * direction, start, size, alpha and life for each chip and hands them to ThrowChip, which packs
 * velocity and gravity into one ballistic position track. SpawnExplosionSprites skips that path
 * and gives two sprite pieces the same sheet animation. Nothing is kept between calls, and the
 * delay goes to each piece unchanged.
 */
#include "effect/kit/explosion_sprites.h"

#include <algorithm>
#include <cmath>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn_kit.h"

namespace {

constexpr float kSpritePi = static_cast<float>(kEffectPi);

}  // namespace

CBillboard* ThrowChip(const char* texture, const D3DXVECTOR3& at, float size, float rotation, std::uint32_t color,
                       int layer, double duration, const D3DXVECTOR3& velocity, const D3DXVECTOR3& gravity,
                       bool depth_test, double delay) {
  PieceTrack fly{kTrackPosition, BallisticVec3, EaseLinear, {velocity.x, velocity.y, velocity.z},
                 {gravity.x, gravity.y, gravity.z}};
  const PieceRecipe recipe{texture, layer, duration, {fly}, true, 0.0f, 0.7f, EaseLinear, depth_test, delay};
  return BuildBillboardPiece(recipe, BillboardDesc(rotation, at, size, size, color, nullptr));
}

bool SpawnExplosionSprites(const D3DXVECTOR3& position, bool depth_test, float size, double duration, double delay) {
  SpriteSheetAnim sheet;
  sheet.mode = 2;
  sheet.duration = duration;
  // Four cells of 0.25 span the sheet each way and 4 x 4 makes the 16 frames, so these numbers
  // must change together.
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
    const D3DXVECTOR3 q = DirectionFromAngles(2 * kSpritePi * ra, 2 * kSpritePi * rb);
    // Between 0.2 and 1 times the spread, so no chip starts right at the centre.
    const float length = spread * (1 - 0.8f * SpawnFraction());
    const D3DXVECTOR3 start = position + q * length;
    const float chip = (0.3f + 1.2f * SpawnFraction()) * size;
    const float rotation = 2 * kSpritePi * SpawnFraction();
    // Without the cap a bright colour would wrap: 1.25 x 220 is 275, and the shift by 24 would
    // keep only 19 of it.
    const auto alpha = std::min<std::uint32_t>(
        255, static_cast<std::uint32_t>((0.7f + 0.6f * SpawnFraction()) * static_cast<float>(alpha0)));
    const double life = 0.8 + 0.4 * SpawnFraction();
    const float r1 = SpawnFraction(), r2 = SpawnFraction();
    // The velocity follows the start offset, so chips keep flying outwards; the rise is added on y
    // even for chips that start below the centre.
    const D3DXVECTOR3 velocity((1 + r1) * length * q.x, (1 + r2) * rise + length * q.y, (1 + r1) * length * q.z);
    ThrowChip(texture, start, chip, rotation, alpha << 24 | rgb, layer, life, velocity, D3DXVECTOR3(0, -2 * rise, 0),
               depth_test, delay);
  }
  return true;
}
