// The kyper bursts: thirty sprites of the "kyper0" sheet that start high
// over the target, swing out over a control point and come down outside it,
// appearing over 0.6 s; the thin green streaks that shoot up in a ring; and
// the whirl of three bursts with stacked wind rings and a whirlwind column.
#pragma once

#include "host/gpu/x/d3dx_math.h"

void SpawnKyperBurst(double life, double delay, const D3DXVECTOR3& position, float size, float radius, float height);
void SpawnRisingStreaks(double delay, const D3DXVECTOR3& position, float size, float radius);
void SpawnKyperWhirl(const D3DXVECTOR3& position, float scale);
