// The rising smoke puff of the fires and of many skill effects: a
// "smoke_00" puff that drifts out, slows and turns back a little while it
// rises faster and faster.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

class CBillboard;

// Ends 3.5 to 5 sizes above its start after the duration; `spread` scales
// the drift; `start_elapsed` is its first age (negative: a delay). A
// duration of 0 or less gives a puff that ends at once. Null when refused.
CBillboard* SpawnRisingSmoke(const D3DXVECTOR3& position, std::uint32_t color, double duration, float size,
                             double start_elapsed, float spread, int layer, bool depth_test);
CBillboard* SpawnRisingSmokeNoDepth(const D3DXVECTOR3& position, std::uint32_t color, double duration, float size,
                                    double start_elapsed, float spread, int layer);

// Three "smoke_00" puffs a third of a turn apart thrown out from the point
// (plus the drift, when given), rising, growing and turning a little;
// `start_elapsed` is their first age, `rate` speeds their lives up.
bool SpawnSmokeWisp(const D3DXVECTOR3& position, std::uint32_t color, float size, const D3DXVECTOR3* drift,
                    double start_elapsed, double rate);
