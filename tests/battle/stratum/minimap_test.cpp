// The minimap drawn for real on the GL back end (off-screen) and read back
// from the back buffer: a 640 x 360 buffer at screen scale 0.5, so the screen
// rectangle is the whole buffer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "battle/stratum/implement.h"
#include "core/graphic.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using namespace ostrel::stratum;

class MinimapDraw : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    saved_size_[0] = grid_width;
    saved_size_[1] = grid_height;
    StartDevice(640, 360);
    if (!app_) return;
    ostrel::graphic::set_screen_scale(0.5);
    ASSERT_TRUE(stratum_test::build_ascii(holder_, stratum_test::straight_corridor));
    ASSERT_TRUE(holder_.map->radar_map);
    ASSERT_TRUE(holder_.map->open_map);
  }
  void TearDown() override {
    holder_ = {};
    ostrel::graphic::set_screen_scale(1.0);
    set_grid_size(saved_size_[0], saved_size_[1]);
    GlDeviceTest::TearDown();
  }
  // Draws at 32 design pixels per tile (16 screen pixels) in the corner:
  // the 10 x 5 tile floor covers (480, 280) to (640, 360).
  void draw() {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    holder_.map->draw_minimap(32.0f, false);
  }
  // The centre of a tile's square on screen.
  D3DCOLOR tile_pixel(std::int32_t x, std::int32_t y, std::int32_t dx = 8, std::int32_t dy = 8) {
    return BackBufferPixel(static_cast<UINT>(480 + x * 16 + dx), static_cast<UINT>(280 + y * 16 + dy));
  }
  static bool near(D3DCOLOR got, D3DCOLOR want) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
      if (std::abs(a - b) > 2) return false;
    }
    return true;
  }
  holder_t holder_;
  std::uint32_t saved_size_[2] = {};
};

constexpr D3DCOLOR minimap_black = 0xff000000;
constexpr D3DCOLOR minimap_blue = 0xff4444ff;   // 0xFF4040FF in four bits per channel
constexpr D3DCOLOR minimap_white = 0xffffffff;

TEST_F(MinimapDraw, ANewFloorShowsNothing) {
  draw();
  EXPECT_EQ(tile_pixel(4, 2), minimap_black);
  EXPECT_EQ(tile_pixel(1, 1), minimap_black);
}

TEST_F(MinimapDraw, TouchShowsTheVisitedTileAndDarkensItsSquare) {
  holder_.floor->touch({4, 2}, 1);
  draw();
  EXPECT_TRUE(near(tile_pixel(4, 2), minimap_blue)) << std::hex << tile_pixel(4, 2);  // visited
  EXPECT_TRUE(near(tile_pixel(5, 2), minimap_black)) << std::hex << tile_pixel(5, 2);  // seen only
  // The wall above the corridor shows its minimap_white strip along the corridor side.
  EXPECT_TRUE(near(tile_pixel(4, 1, 8, 14), minimap_white)) << std::hex << tile_pixel(4, 1, 8, 14);
  EXPECT_TRUE(near(tile_pixel(4, 1, 8, 4), minimap_black));
  // Beyond the square nothing is known.
  EXPECT_EQ(tile_pixel(7, 2), minimap_black);
}

TEST_F(MinimapDraw, CentredDrawSitsInTheMiddleOfTheScreen) {
  holder_.floor->reveal_all();
  holder_.floor->touch_cells({to_grid_no({4, 2}), to_grid_no({5, 2})});
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
  holder_.map->draw_minimap(32.0f, true);
  EXPECT_TRUE(holder_.map->centred);
  EXPECT_FLOAT_EQ(holder_.map->drawn_width, 160.0f);
  // (640 - 160) / 2 = 240, (360 - 80) / 2 = 140.
  EXPECT_TRUE(near(BackBufferPixel(240 + 4 * 16 + 8, 140 + 2 * 16 + 8), minimap_blue));
  EXPECT_EQ(BackBufferPixel(480 + 4 * 16 + 8, 280 + 2 * 16 + 8), minimap_black);
}

TEST_F(MinimapDraw, DeviceLossAndResetKeepTheVisibleMap) {
  holder_.floor->touch({4, 2}, 1);
  draw();
  const D3DCOLOR before[3] = {tile_pixel(4, 2), tile_pixel(5, 2), tile_pixel(4, 1, 8, 14)};
  holder_.map->on_device_reset(false);
  EXPECT_FALSE(holder_.map->radar_map);
  holder_.map->on_device_reset(true);
  draw();
  EXPECT_EQ(tile_pixel(4, 2), before[0]);
  EXPECT_EQ(tile_pixel(5, 2), before[1]);
  EXPECT_EQ(tile_pixel(4, 1, 8, 14), before[2]);
}

}  // namespace
