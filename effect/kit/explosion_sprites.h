// The pieces of a fire eruption that the finishers share: a pair of
// animated explosion sprites, and chips or sparks thrown up and out of a
// point that fall back under gravity.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;

// A chip or spark thrown from its start under gravity, fading after 0.7 of
// its life; null when its layer refuses it.
CBillboard* ThrowChip(const char* texture, const D3DXVECTOR3& at, float size, float rotation, std::uint32_t color,
                      int layer, double duration, const D3DXVECTOR3& velocity, const D3DXVECTOR3& gravity,
                      bool depth_test, double delay);
// Two "explo_16" sprites playing their 4 x 4 sheet once, on layers 2 and 5.
bool SpawnExplosionSprites(const D3DXVECTOR3& position, bool depth_test, float size, double duration, double delay);
// n chips of the texture thrown up and out of the position, falling back.
bool SpawnSparkShower(const char* texture, const D3DXVECTOR3& position, float spread, float rise, float size,
                      std::uint32_t color, int layer, int count, bool depth_test, double delay);
