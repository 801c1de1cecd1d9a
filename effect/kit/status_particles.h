// The particle spawn functions the status, item and special-move effects
// share: rising glow balls, bubbles, arcing puffs and wind swirls.
// Each makes its billboards and returns at once.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CBBSprite;

// 30 glow balls rising from a disc of the radius, 0.01 s apart after the delay.
void SpawnGlowBallBurst(const D3DXVECTOR3& position, std::uint32_t color, float radius, int layer, double delay);
// A bubble sprite that plays its 2 x 2 sheet over 1 s and holds the last cell.
CBBSprite* SpawnBubbleSprite(const D3DXVECTOR3& position, float size, std::uint32_t color, int layer);
// One puff thrown out on an arc, pulled back and lifted.
CBillboard* SpawnArcSmokePuff(const D3DXVECTOR3& position, std::uint32_t color, float scale, float spread, int layer,
                              double duration, double start_time);
CBillboard* SpawnArcGlowPuff(const D3DXVECTOR3& position, std::uint32_t color, float scale, double duration,
                             double start_time);
// One wind streak orbiting the centre four turns a second; true when made.
bool SpawnWindSwirl(const D3DXVECTOR3& centre, float start_size, float end_size, float radius, float start_azimuth,
                    double duration, double delay);
// A whirlwind of 120 swirls, widest at mid-height, with its sounds.
void SpawnWindColumn(const D3DXVECTOR3& position, float scale, float height, double delay);
