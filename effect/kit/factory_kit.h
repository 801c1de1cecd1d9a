// Small pieces that only the numbered effects (and one skill flash) use:
// two fixed glow and streak combinations, a coloured smoke cloud and the
// colour sets of the element numbers.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

void SpawnGlowRingBurst(const D3DXVECTOR3& position, float scale);
void SpawnStreakFlashPair(const D3DXVECTOR3& position, float scale);
// One smoke burst raised by a quarter of the scale; its clock starts at the
// start time (negative: later).
bool SpawnSmokeCloudColored(const D3DXVECTOR3& position, std::uint32_t color, float scale,
                            const D3DXVECTOR3* velocity, double start_time);

// The four colours of the element index 1 to 6 (any other index: the first
// row); a null pointer skips its colour.
void ElementFlareColors(int index, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d);
void ElementBurstColors(int index, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d);
void ElementBurstColorsSoft(int index, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d);
