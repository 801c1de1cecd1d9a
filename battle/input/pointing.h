// Ground picking for the battle main node: the mouse position turned into a
// point on the floor's ground plane, a grid position and cell, and the offset
// and facing from the active player toward it.
#pragma once

#include <cstdint>
#include <limits>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::input_info {
class input_inf_t;
}

namespace ostrel::battle {

// Where the mouse points; every value starts as "none".
struct pointing_t {
  static constexpr float nan = std::numeric_limits<float>::quiet_NaN();

  stratum::float_point_t screen{nan, nan};
  D3DXVECTOR3 world{nan, nan, nan};
  stratum::float_point_t grid{nan, nan};
  stratum::point_t cell = stratum::none_point;
  stratum::float_point_t player{nan, nan};
  stratum::float_point_t offset{0.0f, 0.0f};
  stratum::point_t cell_offset{0, 0};
  float angle = nan;
  std::int32_t direction = -1;
  stratum::float_point_t previous_screen{nan, nan};
  bool captured = false;
  bool on_screen = false;
};

// The world point under the screen point: the line through its near and far
// unprojections (through the viewport and the combined view-projection
// matrix) meets the ground plane y = 0, or the far point when the line runs
// parallel to it.
D3DXVECTOR3 pick_ground(float x, float y, const D3DVIEWPORT9& viewport, const D3DXMATRIX& view_projection);

// The floor's grid axes of a world point on a floor of the given size.
stratum::float_point_t ground_to_grid(const D3DXVECTOR3& world, std::int32_t width, std::int32_t height);

// Fills everything after the screen and world points from them: grid
// position and cell on the current grid, and with a player its offset and
// facing toward the pointed cell.
void fill_pointing(pointing_t& p, const unit::unit_t* player);

// The per-frame update: the cursor record (refreshed when it changed), the
// capture state, the back buffer size, then the pick through the scene's
// viewport and view-projection matrix kept by the device record.
void update_pointing(pointing_t& p, input_info::input_inf_t& cursor, bool captured, const unit::unit_t* player);

}  // namespace ostrel::battle
