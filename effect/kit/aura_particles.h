// The battle actors' aura particles and the smoke puffs the fire and
// explosion effects trail: single ballistic pieces handed to the batchers at
// once. Nothing here keeps state; each spawn returns its piece (null when the
// batcher refused it), and the presets go on past a refused one.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;

// A "ball_02" glow that rises 4.75 to 7 times its size over the duration,
// spreads sideways (drag pulls the spread back), grows by 1.6 and turns from
// the start colour to the end colour.
CBillboard* SpawnAuraParticle(const D3DXVECTOR3& position, float size, std::uint32_t start_color,
                              std::uint32_t end_color, int layer, double duration);

// Ten points on a ring of the radius around the position, one or two aura
// particles of the size at each, living one second.
void SpawnAuraRed(const D3DXVECTOR3& position, float radius, float size);
void SpawnAuraSmoke(const D3DXVECTOR3& position, float radius, float size);
void SpawnAuraSmokeBlue(const D3DXVECTOR3& position, float radius, float size);
void SpawnAuraWatery(const D3DXVECTOR3& position, float radius, float size);
// The pulse colours 0 to 7 (0 is fully transparent); any other index makes
// nothing and is logged once.
void SpawnAuraPulse(const D3DXVECTOR3& position, float radius, float size, int preset);
