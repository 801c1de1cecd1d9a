// The concentrated strike: light gathers into one point and bursts out of
// it (white flashes, motes drawn inwards, a glow, rings, sparks and three
// waves of flash streaks). Fire-and-forget: the pieces go to the batchers
// and the table at once.
#pragma once

#include "host/gpu/x/d3dx_math.h"

// One strike of size S; heavy doubles the rings and streaks at a lower
// alpha and throws twice the sparks; vertical stands the flash streaks up.
void SpawnConcentratedStrike(const D3DXVECTOR3& position, bool heavy, float size, bool vertical);
// The light strike with level streaks; a size of exactly 0 strikes at 7.
void SpawnConcentratedStrikeLight(const D3DXVECTOR3& position, float size);
// Orange flashes, a second gathering and two fans of hit streaks, then a
// heavy strike (standing streaks when `vertical`); a size of 0 strikes at 7.
void SpawnConcentratedStrikeHeavy(const D3DXVECTOR3& position, float size, bool vertical = false);
