/*
 * Turns the mouse position into a place on the floor and a direction from the player. A ray
 * through the cursor is cut with the plane y = 0, the hit is converted to grid coordinates, and
 * the offset, angle and direction are taken from the player's area. update_pointing sets the
 * screen and world fields before fill_pointing, which derives the rest from the world point.
 */
#include "battle/input/pointing.h"

#include <cmath>

#include "battle/stratum/grid.h"
#include "battle/unit/unit.h"
#include "core/input_info.h"
#include "platform/d3d/d3d_application.h"

namespace ostrel::battle {

namespace {

const D3DXPLANE& ground_plane() {
  static const D3DXPLANE plane = [] {
    D3DXPLANE p;
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXPlaneFromPointNormal(&p, &origin, &up);
    return p;
  }();
  return plane;
}

// A missing coordinate becomes NaN, so a difference taken with it is NaN too instead of a number
// made from the marker value.
float nan_if_none(std::int32_t v) { return v == stratum::none ? pointing_t::nan : static_cast<float>(v); }

}  // namespace

D3DXVECTOR3 pick_ground(float x, float y, const D3DVIEWPORT9& viewport, const D3DXMATRIX& view_projection) {
  // The same pixel at depth 0 and depth 1 gives the two ends of the ray on the near and far
  // planes.
  const D3DXVECTOR3 screen[2] = {{x, y, 0.0f}, {x, y, 1.0f}};
  D3DXVECTOR3 ends[2];
  D3DXVec3UnprojectArray(ends, sizeof(D3DXVECTOR3), screen, sizeof(D3DXVECTOR3), &viewport, nullptr, nullptr,
                         &view_projection, 2);
  D3DXVECTOR3 hit;
  if (D3DXPlaneIntersectLine(&hit, &ground_plane(), &ends[0], &ends[1])) return hit;
  // A ray parallel to the floor has no hit, so its far end stands in.
  return ends[1];
}

stratum::float_point_t ground_to_grid(const D3DXVECTOR3& world, std::int32_t width, std::int32_t height) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Grid rows run against world z. With a height of 10, z = 0 gives 9 - 5 = 4, and two cells
  // further along z gives 9 - 7 = 2.
  return {world.x / stratum::world_cell + w * 0.5f, (h - 1.0f) - (world.z / stratum::world_cell + h * 0.5f)};
}

void fill_pointing(pointing_t& p, const unit::unit_t* player) {
  p.grid = ground_to_grid(p.world, static_cast<std::int32_t>(stratum::grid_width),
                          static_cast<std::int32_t>(stratum::grid_height));
  p.cell = stratum::to_int_point(p.grid);
  if (!player) {
    p.player = {pointing_t::nan, pointing_t::nan};
    p.offset = {0.0f, 0.0f};
    p.cell_offset = {0, 0};
    p.angle = pointing_t::nan;
    p.direction = -1;
    return;
  }
  p.player = stratum::rect_centre(player->area);
  p.offset = {p.grid.x - p.player.x, p.grid.y - p.player.y};
  const stratum::point_t rounded = stratum::to_int_point(p.offset);
  p.cell_offset = rounded;
  const stratum::point_t top_left{player->area.x0, player->area.y0};
  // In another cell the angle runs from cell to cell, so it stays the same wherever the mouse is
  // within that cell: from (4, 4) to (6, 4) it uses (2, 0). On the player's top-left cell that
  // difference would be zero, so the fractional offset from the centre is used.
  if (p.cell != top_left) {
    const float dx = nan_if_none(p.cell.x) - nan_if_none(top_left.x);
    const float dy = nan_if_none(p.cell.y) - nan_if_none(top_left.y);
    p.angle = stratum::dir_angle(dx, dy);
  } else {
    p.angle = stratum::dir_angle(p.offset.x, p.offset.y);
  }
  p.direction = stratum::angle_dir(p.angle);
}

void update_pointing(pointing_t& p, input_info::input_inf_t& cursor, bool captured, const unit::unit_t* player) {
  cursor.cursor.read_if_needed();
  const float x = cursor.cursor.x;
  const float y = cursor.cursor.y;
  const float width = static_cast<float>(g_PresentParameters.BackBufferWidth);
  const float height = static_cast<float>(g_PresentParameters.BackBufferHeight);
  p.captured = captured;
  // The far edges are exclusive: at a width of 1280, x = 1279 is inside and 1280 is not. A
  // captured mouse counts as on screen wherever it is.
  p.on_screen = captured || (x >= 0.0f && y >= 0.0f && x < width && y < height);
  p.screen = {x, y};
  if (const D3DApplication* app = g_D3DApplication) {
    p.world = pick_ground(x, y, app->viewport, app->viewProjection);
  } else {
    p.world = {pointing_t::nan, pointing_t::nan, pointing_t::nan};
  }
  fill_pointing(p, player);
}

}  // namespace ostrel::battle
