// The magic-circle burst that marks a spot on the floor: a pillar of light
// that shoots up and narrows, two flat rings and eight sparks thrown up that
// fall back. Fire-and-forget: the pieces go to the batchers at once.
#pragma once

#include "host/gpu/x/d3dx_math.h"

// One burst of eleven pieces on layer 5. `spread` is the pillar's height and
// the sparks' launch speed; every piece takes the depth flag and starts at
// `start_time` (negative: delayed). The sparks live 0.8 to 1.2 s whatever
// the life. Always true.
bool SpawnMagicCircleBurst(const D3DXVECTOR3& position, bool depth_test, float size, float spread, double life,
                           double start_time);
// A lava splash: the burst's pillar of the width narrowing as it rises to
// the height, its "circle_02" disc and, unless left out, its eight drops;
// no outer ring. The pieces start at once.
void SpawnLavaBurst(const D3DXVECTOR3& position, bool no_drops, float width, float height, double life,
                    bool depth_test);
// Bursts on a diamond of `rings` rings (1: one burst, 3: 13, 4: 25; none
// for 0 or less) spaced half the scale apart, each row 0.02 s after the one
// nearer negative z.
void SpawnMagicCircleDiamond(const D3DXVECTOR3& position, int rings, float scale, double delay);
// A three-ring diamond, a red rotating hit and its four sounds.
void SpawnMagicCircleStrike(const D3DXVECTOR3& position, float scale);
