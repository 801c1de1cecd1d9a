// Whirlwinds, fire spirals and thunder hits: a column of wind streaks with
// spiralling sparkles, fires closing in on a spiral before a burst, spinning
// wind streaks standing or lying flat, and a thunder hit of rings, flashes,
// streaks and bolts. Each spawns its pieces and keeps nothing.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

// Two hundred streaks rising 12 over a second, thirty spirals of sparkles
// and two cure glows, with their sounds.
void SpawnRisingWhirlwind(const D3DXVECTOR3& position, float scale);
// Fifty-one pairs of fires on a spiral closing in on the centre, whose big
// fire bursts with flames, ring waves and a gathering at 2 s; `speed`
// divides every delay (2 plays it twice as fast).
void SpawnFireSpiral(const D3DXVECTOR3& position, float scale, double speed);
// The fast spiral, then three rings of eight fires widening from 1.2 s.
void SpawnFireSpiralRings(const D3DXVECTOR3& position, float scale);
// `count` steps 0.05 s apart of a turning streak in the colour and a fainter
// one; with an extra factor above 0 a white one widening to that many times
// twice the scale.
void SpawnWindVortex(const D3DXVECTOR3& position, std::uint32_t color, int count, float extra, float scale);
// Three steps of the same streaks lying flat on the floor, red.
void SpawnFlatWindVortex(const D3DXVECTOR3& position, float extra, float scale);
// Two ring waves, two flashes, streaks and bolts, all `delay` + 0.1 s late,
// and two sounds at once.
void SpawnThunderHit(const D3DXVECTOR3& position, float scale, double delay);
