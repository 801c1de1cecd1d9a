// The radar drawn for real on the GL back end (off-screen, 1280 x 720 at
// screen scale 1): the floor's minimap through the battle's link, in the
// bottom-right corner at 5 pixels per cell, with the player's symbol on the
// player's cell, drawn in the screen's draw pass.
#include <gtest/gtest.h>

#include <memory>

#include "battle/minimap_link.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "core/graphic.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/interface/actor_ops_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

namespace I = ostrel::Interface;
using namespace ostrel::stratum;

class RadarDraw : public actor_ops_test::ActorOps {
 protected:
  void SetUp() override {
    ActorOps::SetUp();
    saved_size_[0] = grid_width;
    saved_size_[1] = grid_height;
    IDirect3D9* d3d = host::gpu::create_direct3d("gl");
    if (!d3d) GTEST_SKIP() << "no GL back end here";
    app_ = new D3DApplication();
    app_->direct3d = d3d;
    g_D3DApplication = app_;
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    params.BackBufferWidth = 1280;
    params.BackBufferHeight = 720;
    ASSERT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
    ostrel::graphic::set_screen_scale(1.0);
    ASSERT_TRUE(stratum_test::build_ascii(floor_, stratum_test::straight_corridor));
    make_screen([this](I::battle_screen_t::setup_t& setup) {
      setup.point_to_world = [](float x, float y, float h) { return point_to_world({x, y}, h); };
      setup.minimap = ostrel::battle::minimap_link(floor_);
    });
  }
  void TearDown() override {
    screen.reset();
    core.reset();
    floor_ = {};
    if (app_) app_->Destroy();
    g_D3DApplication = nullptr;
    set_grid_size(saved_size_[0], saved_size_[1]);
    ActorOps::TearDown();
  }
  void clear() { app_->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0); }
  D3DCOLOR pixel(UINT x, UINT y) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(app_->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0xdeadbeef;
    const D3DCOLOR value = d3d_test::ReadSurfacePixel(app_->device, back, x, y);
    back->Release();
    return value | 0xff000000;
  }
  // Inside a tile's square: the 10 x 5 floor covers (1230, 695) to (1280, 720).
  D3DCOLOR tile_pixel(std::int32_t x, std::int32_t y) {
    return pixel(static_cast<UINT>(1230 + x * 5 + 2), static_cast<UINT>(695 + y * 5 + 2));
  }

  D3DApplication* app_ = nullptr;
  holder_t floor_;
  std::uint32_t saved_size_[2] = {};
};

TEST_F(RadarDraw, TheMapSitsInTheCornerWithThePlayerOnItsCell) {
  floor_.floor->touch({4, 2}, 1);
  floor_.floor->touch({7, 2}, 0);
  ASSERT_TRUE(add_kind(1, 13, 4, 2));
  run(screen->marker({}));

  // The minimap on its own, at the radar's small-map size.
  app_->device->BeginScene();
  clear();
  floor_.map->draw_minimap(5.0f, false);
  const D3DCOLOR corridor = tile_pixel(7, 2);
  const D3DCOLOR under_player = tile_pixel(4, 2);
  ASSERT_NE(corridor, 0xff000000u) << "the visited corridor shows";

  clear();
  screen->set_radar_mode(2);
  ostrel::draw::state_t state;
  core->draw_nodes().draw_all(state);
  EXPECT_EQ(tile_pixel(7, 2), corridor) << std::hex << tile_pixel(7, 2);
  EXPECT_EQ(tile_pixel(0, 0), 0xff000000u) << "unexplored wall";
  EXPECT_EQ(pixel(1220, 707), 0xff000000u) << "left of the map";
  const D3DCOLOR pip = tile_pixel(4, 2);
  EXPECT_NE(pip, under_player);
  EXPECT_EQ(pip, 0xffffffffu) << std::hex << pip << ": the player's white symbol";
  // Off again: nothing is drawn.
  clear();
  screen->set_radar_mode(1);
  core->draw_nodes().draw_all(state);
  EXPECT_EQ(tile_pixel(7, 2), 0xff000000u);
  app_->device->EndScene();
}

}  // namespace
