// The shared spawn functions: the recurring pieces of the battle effects
// (glows, flashes, streaks, rings, smoke puffs, blood, slashes) built from
// billboards that go to the per-layer batchers at once. They keep nothing;
// each returns the last piece it made (null when that piece was refused).
// Every random value is drawn from the shared engine in a fixed order, so
// the same seed gives the same pieces.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CPrimitive;
class CBBSprite;
class CEffectModel;
struct EffectRequest;

// The colours of the element numbers 1 to 6; any other number the last row.
std::uint32_t ElementColorARGB(int k);
std::uint32_t ElementColorRGB(int k);
std::uint32_t ElementShadeRGB(int k);

// One textured piece that grows from nothing to the half size S and fades
// out after 0.7 of its life.
CBillboard* SpawnTexturedBillboard(const char* texture, const D3DXVECTOR3& position, double duration, float size,
                                   std::uint32_t color, int layer);
CBillboard* SpawnTexturedBillboardSqrt(const char* texture, const D3DXVECTOR3& position, double duration,
                                       float size, std::uint32_t color, int layer);
// `count` of those pieces, each `step` seconds after the previous, the first
// `delay` late; refused ones are skipped.
struct TexturedSeries {
  const char* texture;
  int count;
  double step, delay, life;
};
void SpawnTexturedBillboardSeries(const TexturedSeries& series, const D3DXVECTOR3& position, float size,
                                  std::uint32_t color, int layer);
CPrimitive* SpawnTexturedPrimitive(const char* texture, const D3DXVECTOR3& position, double duration, float size,
                                   std::uint32_t color, int layer);
// On layer 5; a given facing vector tilts the quad onto it.
CPrimitive* SpawnTexturedPrimitiveSqrt(const char* texture, const D3DXVECTOR3& position, double duration,
                                       float size, std::uint32_t color, const D3DXVECTOR3* facing);

// A flat ring of the mesh effect growing in the ground plane: inner colour
// at the inner edge, outer colour at the outer, the texture repeated eight
// times around and F times across; null when its mesh cannot be built.
CEffectModel* SpawnRingWave(const D3DXVECTOR3& position, std::uint32_t inner_color, float size,
                            std::uint32_t outer_color, float texture_repeat, double duration);
// The same ring turned to face the camera, drawn without depth test.
CEffectModel* SpawnRingWaveNoDepth(const D3DXVECTOR3& position, std::uint32_t inner_color, float size,
                                   std::uint32_t outer_color, float texture_repeat, double duration);

CPrimitive* SpawnMovingGlow(const D3DXVECTOR3& start, std::uint32_t color, float width, float height,
                            const D3DXVECTOR3& direction, float distance, double duration);
CBillboard* SpawnSparkBall(const D3DXVECTOR3& position, std::uint32_t color, double duration, float width,
                           float height, float rotation, float rise);
CBillboard* SpawnSparkBallShrink(const D3DXVECTOR3& position, std::uint32_t color, float width, float height,
                                 float rotation, float start_offset, double duration);
bool SpawnFloorCircle(const D3DXVECTOR3& position, double duration, float start_size, float end_size,
                      std::uint32_t color, int layer, bool depth_test);
CBillboard* SpawnSmokePuff(const D3DXVECTOR3& position, std::uint32_t color, float scale,
                           const D3DXVECTOR3* velocity);
bool SpawnSmokePuffs(const D3DXVECTOR3& position, std::uint32_t color, float scale, const D3DXVECTOR3* velocity,
                     double start_time);

// Flashes and glow bursts; a delay keeps the pieces hidden and still for
// that long.
CBillboard* SpawnShineFlash(const D3DXVECTOR3& position, std::uint32_t color, float size, std::uint32_t target,
                            double duration, double delay);
CBillboard* SpawnGlowBurst(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay);
CBillboard* SpawnGlowBalls(const D3DXVECTOR3& position, std::uint32_t color, float size);
// Glows in the glow colour, a flash from the flash colour toward its target
// and the hit sound of the size.
void SpawnElementHit(const D3DXVECTOR3& position, std::uint32_t glow_color, float size, std::uint32_t flash_color,
                     std::uint32_t flash_target);
// The element hit of the request's element (param1) at its position and scale.
void SpawnElementHitByIndex(const EffectRequest& request);

// Streaks thrown out from a position (duration base D: each lives 0.35 D).
void SpawnHitStreaks(const D3DXVECTOR3& position, std::uint32_t color, float size, int count, float width,
                     double duration_base, double delay);
void SpawnHitStreaksAlong(const D3DXVECTOR3& position, std::uint32_t color, float size, int count, float width,
                          double duration_base, double delay);
void SpawnHitStreaksToward(const D3DXVECTOR3& position, std::uint32_t color, float length, float width,
                           double duration_base, double delay);
void SpawnBallStreaks(const D3DXVECTOR3& position, std::uint32_t color, float length, float width, int count,
                      double duration_base, double delay);

CBillboard* SpawnHitRing(const D3DXVECTOR3& position, std::uint32_t color, float size, int count,
                         float flash_factor, double delay);
void SpawnDoubleRing(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay);

CBillboard* SpawnHitFlare(const D3DXVECTOR3& position, std::uint32_t line_color, float size, float rotation,
                          std::uint32_t color, float stretch, bool streaks, double delay);
CBillboard* SpawnHitBurst(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay);
// The request's param1 is the angle in degrees (mirrored when the request
// faces left), param2 the colour pair, its scale the size.
CBillboard* SpawnHitFlareLarge(const EffectRequest& request, double delay);
void SpawnHitFlareLargeWithSound(const EffectRequest& request);

CBBSprite* SpawnBloodSplash(const D3DXVECTOR3& position, float size);
CBBSprite* SpawnBloodSpray(const D3DXVECTOR3& position, float size);

// Two "hit1" stars that burst from nothing to the size in 0.2 s, the second
// 0.05 s late, drawn without depth test on layer 5; both `delay` later.
void SpawnHitStars(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay = 0);

CBillboard* SpawnSlashStreak(const D3DXVECTOR3& position, float rotation, float size, float stretch,
                             double duration);
void SpawnCrossSlashHit(const D3DXVECTOR3& position, float size, float angle);

// Fixed combinations of the pieces above; the flare ones pass the caller's
// rotation on.
void SpawnGlowRingHit(const D3DXVECTOR3& position, float size);
void SpawnStreakShineHit(const D3DXVECTOR3& position, float size);
void SpawnOrangeFlareHit(const D3DXVECTOR3& position, float size, float rotation);
void SpawnOrangeFlareHitLong(const D3DXVECTOR3& position, float size, float rotation);
void SpawnPinkFlareHit(const D3DXVECTOR3& position, float size, float rotation);
void SpawnBlueFlareHitSmall(const D3DXVECTOR3& position, float size, float rotation);
void SpawnStandardHit(const D3DXVECTOR3& position, float size, float rotation);
