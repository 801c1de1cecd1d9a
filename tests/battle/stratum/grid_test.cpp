/*
 * Checks the conversions between cells, cell numbers, world positions, directions and angles, and
 * the tile look-ups built on cell numbers. Cell numbers and world positions depend on a grid size
 * kept outside the helpers, so the tests that need it call set_grid_size first, while the axis and
 * direction helpers work from their arguments alone. An input without an answer comes back as
 * none, NaN, no_cell or -1, and the tests follow these values from one helper into the next.
 */
#include "battle/stratum/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/stratum/grid_cells.h"
#include "tests/battle/stratum/stratum_fixture.h"

namespace {

using namespace ostrel::stratum;
using tile_t = ROGUE::CRogueMap::tile_t;

class Grid : public stratum_test::floor_state_test {};

TEST_F(Grid, CellsMapToTheWorldAndBack) {
  set_grid_size(20, 10);
  // A cell is 5 world units wide and rows run towards negative z. On 20 by 10, cell (0, 0) gives x
  // = (0 - 10) * 5 = -50 and z = (4 - 0) * 5 = 20; cell (19, 9) gives 45 and (4 - 9) * 5 = -25.
  const D3DXVECTOR3 nw = rect_to_world({0, 0, 1, 1});
  EXPECT_EQ(nw, D3DXVECTOR3(-50.0f, 0.0f, 20.0f));
  EXPECT_EQ(grid_no_to_world(to_grid_no({19, 9})), D3DXVECTOR3(45.0f, 0.0f, -25.0f));
  EXPECT_EQ(world_to_axis(-50.0f, 20, false), 0.0f);
  EXPECT_EQ(world_to_axis(20.0f, 10, true), 0.0f);
  EXPECT_TRUE(std::isnan(world_to_axis(NAN, 20, false)));
  // Odd sizes give half cells.
  EXPECT_EQ(axis_to_world(0.0f, 5, false), -12.5f);
  // A NaN height means ground level, so y never carries the NaN that marks a missing x or z.
  EXPECT_EQ(point_to_world({1.0f, 2.0f}, NAN).y, 0.0f);
  EXPECT_EQ(point_to_world({1.0f, 2.0f}, 3.5f).y, 3.5f);
  const D3DXVECTOR3 none = rect_to_world(none_rect);
  EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.z));
  EXPECT_EQ(none.y, 0.0f);
  const D3DXVECTOR3 outside = grid_no_to_world(no_cell);
  EXPECT_TRUE(std::isnan(outside.x) && std::isnan(outside.z));
}

TEST_F(Grid, CellNumbersTestBothCoordinatesAsUnsigned) {
  set_grid_size(20, 10);
  EXPECT_EQ(to_grid_no({3, 2}), static_cast<grid_no>(43));
  // Each coordinate needs its own range check: (20, 0) would otherwise become 0 * 20 + 20 = 20,
  // the number of cell (0, 1).
  for (const point_t p : {point_t{-1, 0}, point_t{0, -1}, point_t{20, 0}, point_t{0, 10}, none_point}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(to_grid_no(p), no_cell);
  }
  EXPECT_EQ(from_grid_no(static_cast<grid_no>(43)), (point_t{3, 2}));
  EXPECT_EQ(from_grid_no(no_cell), none_point);
  // The last cell is 9 * 20 + 19 = 199, so 200 is the first number past the grid.
  EXPECT_EQ(from_grid_no(static_cast<grid_no>(200)), none_point);
  EXPECT_EQ(float_to_grid_no({2.5f, 0.5f}), to_grid_no({2, 0}));
  EXPECT_EQ(float_to_grid_no({NAN, 0.0f}), no_cell);

  // Before the first floor every point is outside.
  set_grid_size(0, 0);
  EXPECT_EQ(to_grid_no({0, 0}), no_cell);
  EXPECT_EQ(from_grid_no(static_cast<grid_no>(0)), none_point);
}

TEST_F(Grid, PointsConvertWithNoneAndHalvesToEven) {
  const float_point_t f = to_float_point({none, 7});
  EXPECT_TRUE(std::isnan(f.x));
  EXPECT_EQ(f.y, 7.0f);
  // Exact halves go to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4.
  EXPECT_EQ(to_int_point({2.5f, -2.5f}), (point_t{2, -2}));
  EXPECT_EQ(to_int_point({3.5f, 0.49f}), (point_t{4, 0}));
  EXPECT_EQ(to_int_point({NAN, 1.4f}), (point_t{none, 1}));
  // Far outside the 32-bit range the coordinate saturates instead of wrapping.
  EXPECT_EQ(to_int_point({1e20f, -1e20f}), (point_t{INT32_MAX, INT32_MIN}));
}

TEST_F(Grid, RectangleCentres) {
  // x1 and y1 are exclusive and the centre is in cell coordinates, so a one-cell rectangle gives
  // that cell. For {2, 2, 6, 4} the x centre is (2 + 6 - 1) / 2 = 3.5.
  EXPECT_EQ(rect_centre({3, 4, 4, 5}), (float_point_t{3.0f, 4.0f}));
  EXPECT_EQ(rect_centre({2, 2, 6, 4}), (float_point_t{3.5f, 2.5f}));
  const float_point_t none = rect_centre(none_rect);
  EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y));
  EXPECT_EQ(rects_centre({2, 2, 6, 4}, {2, 2, 6, 4}), (float_point_t{3.5f, 2.5f}));
  EXPECT_EQ(rects_centre({0, 0, 1, 1}, {4, 2, 5, 3}), (float_point_t{2.0f, 1.0f}));
  EXPECT_EQ(rects_centre({0, 0, 1, 1}, {0, 2, 1, 3}), (float_point_t{0.0f, 1.0f}));
}

TEST_F(Grid, DirectionTables) {
  // The vectors are compared exactly, so this has to round to the same float as the table under
  // test.
  const float s = 1.0f / static_cast<float>(std::sqrt(2.0));
  struct row {
    int dir;
    point_t offset;
    float_point_t vector;
  };
  const row rows[] = {
      {0, {0, -1}, {0.0f, -1.0f}}, {1, {1, -1}, {s, -s}},      {2, {1, 0}, {1.0f, 0.0f}},   {3, {1, 1}, {s, s}},
      {4, {0, 1}, {0.0f, 1.0f}},   {5, {-1, 1}, {-s, s}},      {6, {-1, 0}, {-1.0f, 0.0f}}, {7, {-1, -1}, {-s, -s}},
      {8, {0, 0}, {0.0f, 0.0f}},   {-1, {0, 0}, {0.0f, 0.0f}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.dir);
    EXPECT_EQ(dir_offset(r.dir), r.offset);
    EXPECT_EQ(dir_vector(r.dir), r.vector);
    // Directions 8 and -1 have the zero vector, which has no angle to turn back into a direction.
    if (r.dir >= 0 && r.dir < 8) {
      // The angle of a direction's vector gives the direction back.
      EXPECT_EQ(angle_dir(dir_angle(r.vector.x, r.vector.y)), r.dir);
      EXPECT_EQ(angle_dir(offset_angle(r.offset.x, r.offset.y)), r.dir);
    }
  }
}

TEST_F(Grid, TurnsAndAngles) {
  struct turn {
    int dir, step, expected;
  };
  // Steps wrap modulo 8 either way: 3 - 11 = -8 gives 0. INT32_MAX leaves 7, so 5 + 7 = 12 gives
  // 4, although adding it to 5 directly would overflow. A direction outside 0 to 7 gives -1
  // whatever the step.
  for (const turn& t : {turn{0, -1, 7}, turn{7, 1, 0}, turn{8, 1, -1}, turn{-1, 1, -1}, turn{3, -11, 0}, turn{0, 16, 0},
                        turn{2, 3, 5}, turn{5, INT32_MAX, 4}}) {
    SCOPED_TRACE(testing::Message() << t.dir << " " << t.step);
    EXPECT_EQ(turn_dir(t.dir, t.step), t.expected);
  }
  // Angle 0 points to negative y and grows towards positive x; world_angle measures the same way
  // from positive z, because rows and z run in opposite directions.
  EXPECT_EQ(dir_angle(0.0f, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(dir_angle(1.0f, 0.0f), 1.5707964f);
  EXPECT_FLOAT_EQ(dir_angle(-1.0f, -1.0f), -0.78539819f);
  EXPECT_TRUE(std::isnan(dir_angle(0.0f, 0.0f)));
  EXPECT_TRUE(std::isnan(offset_angle(0, 0)));
  EXPECT_EQ(world_angle({0.0f, 0.0f, 5.0f}), 0.0f);
  EXPECT_FLOAT_EQ(world_angle({5.0f, 0.0f, 0.0f}), 1.5707964f);
  EXPECT_TRUE(std::isnan(world_angle({0.0f, 7.0f, 0.0f})));
  EXPECT_EQ(angle_dir(NAN), -1);
  EXPECT_EQ(angle_dir(-1.5707964f), 6);
  EXPECT_EQ(angle_dir(0.39269909f), 0);  // an exact half goes to the even direction
  EXPECT_EQ(angle_dir(1.1780972f), 2);
  // 6.283185 / (pi / 4) is just under 8 and rounds to 8, which must wrap to 0.
  EXPECT_EQ(angle_dir(6.2831850f), 0);  // just below a full turn
}

TEST_F(Grid, CellLookUpsReadTheOutsideRecordOutsideTheGrid) {
  set_grid_size(3, 2);
  std::vector<tile_t> tiles(6);
  tiles[4] = {1, ROGUE::CRogueMap::tile_room, 2, 1, 0, 0, 0};
  tiles[5] = {2, ROGUE::CRogueMap::tile_corridor, -1, 1, 0, 0, 0};
  // Addresses are compared to show that the look-up returns the stored record itself: (1, 1) is 1
  // * 3 + 1 = 4.
  EXPECT_EQ(&cell_at(tiles, {1, 1}), &tiles[4]);
  EXPECT_EQ(&cell_at(tiles, {3, 0}), &outside_tile);
  EXPECT_EQ(&cell_at(tiles, none_point), &outside_tile);
  EXPECT_EQ(outside_tile.kind, ROGUE::CRogueMap::tile_wall);
  EXPECT_EQ(outside_tile.room, -1);
  // Tiles store rooms counted from 1 and room_of counts from 0, so the stored 2 comes back as 1.
  EXPECT_EQ(room_of(tiles, static_cast<grid_no>(4)), 1);
  EXPECT_EQ(room_of(tiles, static_cast<grid_no>(5)), -1);  // a corridor
  EXPECT_EQ(room_of(tiles, static_cast<grid_no>(0)), -1);  // a wall (room 0)
  EXPECT_EQ(room_of(tiles, no_cell), -1);
  EXPECT_EQ(grid_index(tiles, {1, 1}), (std::pair<std::int32_t, grid_no>{1, static_cast<grid_no>(4)}));
  EXPECT_EQ(grid_index(tiles, {-1, 0}), (std::pair<std::int32_t, grid_no>{-1, no_cell}));
  // A grid size larger than the floor's tiles: the cell number is valid, the
  // record is the outside one.
  const std::span<const tile_t> fewer(tiles.data(), 4);
  EXPECT_EQ(&cell_at(fewer, {1, 1}), &outside_tile);
  EXPECT_EQ(grid_index(fewer, {1, 1}), (std::pair<std::int32_t, grid_no>{-1, static_cast<grid_no>(4)}));
}

}  // namespace
