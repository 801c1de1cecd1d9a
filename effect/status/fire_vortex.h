// The two sizes of the fire vortex: the small one starts a cold burning area
// and a cold fire storm at once; the large one first draws five contracting
// red rings on the ground and sixty smoke flames spiralling up around the
// target in three streams, and starts the warm fire 0.6 s later.
#pragma once

#include "effect/billboard_track.h"
#include "host/gpu/x/d3dx_math.h"

// With e the eased fraction and f = e^2: the base plus (R sin q, H f, R cos q)
// at the angle q = q0 + 3 pi f, from A = (q0, R, H); it always runs.
bool TrackSpiralRise(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                     const float* a, const float* b);

void SpawnFireBurst(const D3DXVECTOR3& position);
void SpawnFireVortex(const D3DXVECTOR3& position, float size);
