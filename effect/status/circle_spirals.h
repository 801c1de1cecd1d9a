// Three magic circles stacked over the target: one set spirals in and
// vanishes, one holds and shrinks away, one pulses.
#pragma once

#include "effect/billboard_track.h"
#include "host/gpu/x/d3dx_math.h"

// With e the eased age, r = e A.x and a = A.y + e A.z: the base plus
// (r sin a, 0, r cos a); it always runs.
bool TrackSwirl(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                const float* a, const float* b);

void SpawnCircleSwirl(const D3DXVECTOR3& position, float scale);
void SpawnCircleShrink(const D3DXVECTOR3& position, float scale);
void SpawnCirclePulse(const D3DXVECTOR3& position, float scale);
