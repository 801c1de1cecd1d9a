// The two blossom special moves: one great blow with rings on the ground, a
// rotating blow and eight columns of falling blossoms, and a flurry of
// twenty-four slashes round the target, each with its stars, streaks, an
// X-slash and a puff of blossoms. Both keep nothing.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

void SpawnSakuraStorm(const D3DXVECTOR3& position);
// Slash i starts 0.03 i s after the call, in colour i mod 4: pink, violet,
// red, white.
void SpawnSakuraSlashes(const D3DXVECTOR3& position);
// The bright colour of slash i (its stars and blossoms); the dim one has the
// alpha 0x96 (its streaks and X-slash).
std::uint32_t SakuraSlashColor(int slash);
