// Slashes drawn across a target at a chosen angle in the plane that faces
// the camera: three bright streaks sweep through the point, two ring waves
// and two flashes open round it, hit streaks fly out and the stronger grades
// add a burst (a spiral of smoke, a spray of ice shards or a crackle of
// bolts). One template in three colourings, each in three grades; the
// bursts are spawn functions of their own too.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

// The angle that draws no slash (the largest finite float).
inline constexpr float kNoSlashAngle = 3.4028235e38f;

// The slash angle in radians from degrees: a negative angle gets a turn
// added, then a negative mirror reflects it (360 - a).
float SlashAngleRadians(float degrees, float mirror);

// Red, or blue with the blue flag; the reach R > 0 adds a smoke spiral.
void SpawnAngledSlashHit(const D3DXVECTOR3& position, bool sound, float scale, float angle, float mirror,
                         float length, float reach, bool ring, bool blue);
void SpawnAngledSlashHitSmall(const D3DXVECTOR3& position, float scale, float angle, float mirror);
void SpawnAngledSlashHitMedium(const D3DXVECTOR3& position, float scale, float angle, float mirror);
void SpawnAngledSlashHitLarge(const D3DXVECTOR3& position, float scale, float angle, float mirror);
// Violet; R > 0 adds a spray of ice shards.
void SpawnIceSlashHit(const D3DXVECTOR3& position, bool sound, float scale, float angle, float mirror, float length,
                      float shards, bool ring);
// Gold (green for variant 3), everything but the first sound of each group
// `delay` seconds late; R > 0 adds a crackle of bolts; kNoSlashAngle leaves
// the streaks out.
void SpawnSparkFountain(const D3DXVECTOR3& position, bool sound, float scale, float angle, float mirror,
                        float length, float bolts, bool ring, int variant, double delay);
// 160 rising smoke puffs on four arms a quarter turn apart, unwinding from
// the centre to the reach over 0.5 s, each arm sweeping half a turn in the
// plane facing the camera; the turn's sense follows the slash direction.
void SpawnSmokeSpiral(const D3DXVECTOR3& position, std::uint32_t color, float scale, float angle, float reach,
                      double delay);
// The spiral itself: puffs of the size on four arms out to the reach, the
// sense +1 or -1, the first puffs `delay` seconds late.
void SpawnPuffSpiral(const D3DXVECTOR3& position, std::uint32_t color, float puff_size, float reach, float sense,
                     double delay);
// Twelve "ice_01" shards flying out in the world x/y plane.
void SpawnIceShardBurst(const D3DXVECTOR3& position, float scale, double delay);
// Thirty bolts running out from the position, each starting within 0.3 s
// after max(0, A - B) seconds.
void SpawnThunderBolts(const D3DXVECTOR3& position, float scale, double start, double lead);
// The large fountain without a slash, glow balls, hit rings and streaks.
void SpawnSparkFountainHit(const D3DXVECTOR3& position, float scale);
