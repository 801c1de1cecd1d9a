// Fields of crush craters laid out on a diamond-shaped grid, bigger in the
// middle and smaller towards the edge; each crater is an effect of its own.
#pragma once

#include "host/gpu/x/d3dx_math.h"

// Five craters one grid step apart, each after a magic-circle burst; the
// craters show `delay` seconds later, the bursts of row r 0.02 r later still.
void SpawnCrushDiamond1(const D3DXVECTOR3& centre, float scale, double delay);
// Thirteen craters with the heavy sounds.
void SpawnCrushDiamond2(const D3DXVECTOR3& centre, float scale);
// Twenty-five craters with the heavy sounds.
void SpawnCrushDiamond3(const D3DXVECTOR3& centre, float scale);
