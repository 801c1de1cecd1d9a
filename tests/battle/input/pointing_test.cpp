#include "battle/input/pointing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "battle/stratum/grid.h"
#include "core/input_info.h"
#include "platform/d3d/d3d_application.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using ostrel::battle::pointing_t;

// A camera straight above the floor: each screen pixel of a 100 x 100
// viewport is one world unit, screen right is east (+x), screen up is north
// (+z), so pixel (x, y) lies over world (x - 50, 0, 50 - y).
D3DXMATRIX top_down() {
  D3DXMATRIX view, projection, combined;
  const D3DXVECTOR3 eye(0.0f, 100.0f, 0.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixOrthoLH(&projection, 100.0f, 100.0f, 1.0f, 201.0f);
  D3DXMatrixMultiply(&combined, &view, &projection);
  return combined;
}

// Looking north along the ground: no line meets the plane.
D3DXMATRIX level_view() {
  D3DXMATRIX view, projection, combined;
  const D3DXVECTOR3 eye(0.0f, 0.0f, -50.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixOrthoLH(&projection, 100.0f, 100.0f, 1.0f, 101.0f);
  D3DXMatrixMultiply(&combined, &view, &projection);
  return combined;
}

constexpr D3DVIEWPORT9 kViewport{0, 0, 100, 100, 0.0f, 1.0f};

class GroundPicking : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    ostrel::stratum::set_grid_size(10, 10);
  }
  void TearDown() override {
    ostrel::stratum::set_grid_size(0, 0);
    BattleTest::TearDown();
  }

  static pointing_t point_at(float x, float y, const ostrel::battle::unit::unit_t* player) {
    pointing_t p;
    p.world = ostrel::battle::pick_ground(x, y, kViewport, top_down());
    ostrel::battle::fill_pointing(p, player);
    return p;
  }
};

TEST_F(GroundPicking, ARayThroughTheScreenPointLandsOnTheFloorCell) {
  const pointing_t p = point_at(60.0f, 40.0f, nullptr);
  EXPECT_NEAR(p.world.x, 10.0f, 1e-3f);
  EXPECT_NEAR(p.world.y, 0.0f, 1e-3f);
  EXPECT_NEAR(p.world.z, 10.0f, 1e-3f);
  EXPECT_NEAR(p.grid.x, 7.0f, 1e-3f);
  EXPECT_NEAR(p.grid.y, 2.0f, 1e-3f);
  EXPECT_EQ(p.cell, (ostrel::stratum::point_t{7, 2}));
  // Without a player there is no offset and no facing.
  EXPECT_TRUE(std::isnan(p.player.x));
  EXPECT_EQ(p.offset, (ostrel::stratum::float_point_t{0.0f, 0.0f}));
  EXPECT_EQ(p.direction, -1);
}

TEST_F(GroundPicking, AViewAlongTheGroundTakesTheFarPoint) {
  const D3DXVECTOR3 w = ostrel::battle::pick_ground(50.0f, 40.0f, kViewport, level_view());
  EXPECT_NEAR(w.x, 0.0f, 1e-3f);
  EXPECT_NEAR(w.y, 10.0f, 1e-3f);
  EXPECT_NEAR(w.z, 51.0f, 1e-3f);
}

TEST_F(GroundPicking, FacingFromThePlayerTowardThePointedCell) {
  const auto row = battle_test::unit_row(1);
  const auto unit = make_unit(&row, {3, 3});
  const auto* player = unit.get();
  struct case_t {
    const char* name;
    float x, y;
    std::int32_t direction;
    ostrel::stratum::point_t cell_offset;
  };
  // Cell (c, r) lies under pixel (5c + 25, 5r + 30) on this 10 x 10 floor.
  const case_t cases[] = {
      {"east, a little north", 60.0f, 40.0f, 2, {4, -1}},
      {"straight north", 40.0f, 40.0f, 0, {0, -1}},
      {"south-west", 35.0f, 50.0f, 5, {-1, 1}},
      {"own cell, off centre to the west", 38.0f, 45.0f, 6, {0, 0}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const pointing_t p = point_at(c.x, c.y, player);
    EXPECT_EQ(p.direction, c.direction);
    EXPECT_EQ(p.cell_offset, c.cell_offset);
    EXPECT_FLOAT_EQ(p.player.x, 3.0f);
    EXPECT_FLOAT_EQ(p.player.y, 3.0f);
  }
  // The player's own cell at exactly its centre has no facing.
  pointing_t exact;
  exact.world = {-10.0f, 0.0f, 5.0f};
  ostrel::battle::fill_pointing(exact, player);
  EXPECT_EQ(exact.cell, (ostrel::stratum::point_t{3, 3}));
  EXPECT_TRUE(std::isnan(exact.angle));
  EXPECT_EQ(exact.direction, -1);
}

TEST_F(GroundPicking, ACaptureKeepsAPointerOffTheClientAreaOnScreen) {
  g_PresentParameters.BackBufferWidth = 100;
  g_PresentParameters.BackBufferHeight = 100;
  ostrel::input_info::input_inf_t cursor;
  cursor.cursor.done = cursor.cursor.wanted;  // no device read
  cursor.cursor.x = -5.5f;
  cursor.cursor.y = 20.5f;
  pointing_t p;
  ostrel::battle::update_pointing(p, cursor, false, nullptr);
  EXPECT_FALSE(p.on_screen);
  ostrel::battle::update_pointing(p, cursor, true, nullptr);
  EXPECT_TRUE(p.on_screen);
  EXPECT_TRUE(p.captured);
  cursor.cursor.x = 99.5f;
  ostrel::battle::update_pointing(p, cursor, false, nullptr);
  EXPECT_TRUE(p.on_screen);
  g_PresentParameters = {};
}

}  // namespace
