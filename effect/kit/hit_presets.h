// The pictures of ordinary attacks landing: fixed combinations of the kit's
// flares, streaks and rings in one colour scheme each. `rotation` turns the
// flare's pieces (radians). They keep nothing.
#pragma once

#include "host/gpu/x/d3dx_math.h"

namespace efEffect {
class CCombo;
}

void SpawnHitFlareRing(const D3DXVECTOR3& position, float size, float rotation);
void SpawnStandardHitRing(const D3DXVECTOR3& position, float size, float rotation);
void SpawnFlameHitFlareRing(const D3DXVECTOR3& position, float size, float rotation);
void SpawnFlameHitRing(const D3DXVECTOR3& position, float size, float rotation);
void SpawnImpactFlash(const D3DXVECTOR3& position, float size);

// A combo burst in the colour pair of the variant (1 to 7; others grey),
// built in update group 2.
efEffect::CCombo* SpawnColoredCombo(const D3DXVECTOR3& position, int variant, float size);

// Twenty orange glow balls thrown inwards from around the point, half of
// them smaller, each up to 0.07 s late.
void SpawnBallScatter(const D3DXVECTOR3& position, float size);
// Twenty orange rising smoke puffs of the duration, first aged `elapsed`
// - 0.4 s (a negative age waits).
void SpawnSmokeBurst(const D3DXVECTOR3& position, float size, double duration, double elapsed);
