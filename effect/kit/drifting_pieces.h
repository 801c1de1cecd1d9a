// The drifting pieces the elemental and skill families share: the smoke
// puffs that spread, rise and grow, the flat wind streaks that spin on the
// ground and the glows that flicker or sparkle on their way.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CPrimitive;
class CBBAfter;

// A "smoke" puff that spreads, rises and grows 2.4 times; a drift vector is
// travelled over the life on top of the spread.
CBillboard* SpawnSmokeDrift(const D3DXVECTOR3& position, float size, std::uint32_t color, const D3DXVECTOR3* drift,
                            double duration);
// The fire breath's puff: a narrower spread on the given layer.
CBillboard* SpawnBreathPuff(const D3DXVECTOR3& position, float size, std::uint32_t color, int layer,
                            double duration);
// A "smoke_00" flame puff thrown in a random direction, rising by `rise`.
CBillboard* SpawnFlameSmoke(const D3DXVECTOR3& position, float size, float rise, std::uint32_t color,
                            double duration);
// A flat "wind_00" streak lying on the ground that spins slowly while it
// grows from the start size to the end size and fades.
CPrimitive* SpawnWindStreak(const D3DXVECTOR3& position, std::uint32_t color, double duration, float start_size,
                            float end_size, int layer);

// A "ball_02" glow moving from `from` to `to` whose alpha flickers while it
// brightens to the colour's; null when the batcher refuses it.
CBillboard* SpawnFlickerGlow(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                             double duration);
// A "cross_00" sparkle with afterimages whose alpha pulses five times, drawn
// without depth test.
CBBAfter* SpawnSparkleTrail(const D3DXVECTOR3& from, float size, const D3DXVECTOR3& to, std::uint32_t color,
                            double duration);

// Two billboards on layer 5 that swell and shrink over the duration: a
// "cross_01" of the colour and a "circle_01" glow at a third of its alpha.
void SpawnCrossSparkle(const D3DXVECTOR3& position, std::uint32_t color, double duration, float size,
                       float rotation, double delay);

// |sin(10 pi t)|: five pulses over the life.
double EaseAbsSinFive(double t);
// A "wind_03" whirl turning a full turn a second from s0 to s1.
CBillboard* SpawnWindWhirl(const D3DXVECTOR3& position, float start_size, float end_size, std::uint32_t color,
                           int layer, double duration);
