// A barrage of eight blue hits on one spot, 0.1 s apart: each a pair of
// flashes, two clouds of motes drawn inwards and sixteen blue streaks flung
// out in the vertical plane.
#pragma once

#include "host/gpu/x/d3dx_math.h"

void SpawnBlueHitBurst(const D3DXVECTOR3& position, float size, double delay);
// The eight hits and their sound (and a second one with `extra_sound`).
void SpawnBlueHitBarrage(const D3DXVECTOR3& position, bool extra_sound, float size);
