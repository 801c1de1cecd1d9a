// Table-driven effects: one row of "btEffect" turned into segments (a
// source-side and a target-side world point each), one effect per segment.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/gpu/x/d3dx_math.h"
#include "interface/facade_types.h"

namespace ostrel::Interface {

struct effectinf_t;

struct effect_segment_t {
  D3DXVECTOR3 source;  // the first point (the target side when reversed)
  D3DXVECTOR3 target;
};

// The facing of a unit direction 0 to 7 (north 0, east pi/2); NaN otherwise.
float direction_angle(std::int32_t direction);

// The segments of a row from the centre of `source`, in target order.
// `world` maps cell coordinates and a height to world units.
using cell_world_t = std::function<D3DXVECTOR3(float x, float y, float height)>;
std::vector<effect_segment_t> effect_segments(const effectinf_t& row, const rect_t& source, std::int32_t direction,
                                              const std::vector<std::pair<float, float>>& targets,
                                              const std::vector<std::pair<float, float>>& points,
                                              const std::vector<cell_t>& cells, const cell_world_t& world);

}  // namespace ostrel::Interface
