// The radar drawn for real on the GL back end (off-screen, 1280 x 720 at
// screen scale 1): the floor's minimap through the battle's link, in the
// bottom-right corner at 5 pixels per cell, with the player's symbol on the
// player's cell, drawn in the screen's draw pass.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/smart_ptr.h"
#include "battle/btSystem.h"
#include "battle/save/battle_save.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/world/data_reset.h"
#include "battle/world/minimap_link.h"
#include "battle/world/player_placement.h"
#include "core/graphic.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/master_tables.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/interface/actor_ops_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/gl_direct3d.h"
#include "tests/support/temp_roots.h"

namespace {

namespace I = ostrel::Interface;
using namespace ostrel::stratum;

class RadarDraw : public actor_ops_test::ActorOps {
 protected:
  void SetUp() override {
    ActorOps::SetUp();
    saved_size_[0] = grid_width;
    saved_size_[1] = grid_height;
    IDirect3D9* d3d = test_support::create_gl_direct3d();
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

// The player's arrival explores: once the placement puts the player in the
// west room, the radar shows that room (its cell in blue, the walls around
// the room's seen cells in white; seen floor stays dark); the corridor and
// the east room stay black until the marker layer's whole-map view shows
// them, and when that is taken back the explored room is shown as before.
TEST_F(RadarDraw, ThePlacedPlayersRoomShowsAndTheWholeMapViewComesAndGoes) {
  constexpr std::int32_t kHero = 0x01000001;
  test_support::temp_roots_t roots;
  ostrel::battle::install_data_hooks();
  ostrel::battle::install_reset_service();
  ostrel::info::unload_master_tables();
  ostrel::data::clear_game_data();
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76, {test_support::fld_record_t(76).i32(0, kHero).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1)}));
  ostrel::battle::set_facade_maker(
      [](ostrel::battle::system_t&) { return std::make_shared<ostrel::test::facade_double_t>(); });
  auto world = ostrel::battle::make_system(false, false);
  ASSERT_TRUE(stratum_test::build_ascii(world->stratum, stratum_test::straight_corridor));
  make_screen([&world](I::battle_screen_t::setup_t& setup) {
    setup.point_to_world = [](float x, float y, float h) { return point_to_world({x, y}, h); };
    setup.minimap = ostrel::battle::minimap_link(world->stratum);
    setup.reveal_floor = ostrel::battle::floor_reveal(world->stratum);
  });
  screen->set_radar_mode(2);
  ostrel::draw::state_t state;
  // The lit pixels of the map's corner by tile column (the 10 x 5 floor at 5
  // pixels per cell), and the blue ones.
  struct lit_t {
    std::int32_t by_column[10] = {};
    std::int32_t blue = 0;
    std::int32_t in(std::int32_t x0, std::int32_t x1) const {
      std::int32_t n = 0;
      for (std::int32_t x = x0; x < x1; ++x) n += by_column[x];
      return n;
    }
  };
  const auto draw = [&] {
    clear();
    core->draw_nodes().draw_all(state);
    lit_t lit;
    com_ptr<IDirect3DSurface9> back, copy;
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    if (FAILED(app_->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || FAILED(back->GetDesc(&desc)) ||
        FAILED(app_->device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                          &copy, nullptr)) ||
        FAILED(app_->device->GetRenderTargetData(back.get(), copy.get())) ||
        FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      ADD_FAILURE() << "the frame cannot be read";
      return lit;
    }
    for (UINT y = 695; y < 720; ++y) {
      for (UINT x = 1230; x < 1280; ++x) {
        D3DCOLOR c;
        std::memcpy(&c, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        c &= 0xffffffu;
        if (c == 0) continue;
        ++lit.by_column[(x - 1230) / 5];
        if ((c & 0xff) > 0x80 && (c >> 16) < 0x80) ++lit.blue;
      }
    }
    copy->UnlockRect();
    return lit;
  };
  app_->device->BeginScene();
  EXPECT_EQ(draw().in(0, 10), 0) << "a new floor shows nothing";

  ASSERT_TRUE(ostrel::battle::set_player(*world, kHero, {1, 2}, 4).ok);
  const lit_t placed = draw();
  EXPECT_GT(placed.blue, 0) << "the player's cell";
  EXPECT_GT(placed.in(0, 4), placed.blue) << "the room's walls";
  EXPECT_EQ(placed.in(5, 10), 0) << "the corridor's far end and the east room";

  run(screen->set_detect_flags(1));
  screen->refresh_markers();
  const lit_t whole = draw();
  EXPECT_GT(whole.in(7, 10), 0) << "the whole map shows";
  EXPECT_EQ(whole.blue, placed.blue);
  run(screen->set_detect_flags(0));
  screen->refresh_markers();
  const lit_t after = draw();
  EXPECT_EQ(std::vector<std::int32_t>(after.by_column, after.by_column + 10),
            std::vector<std::int32_t>(placed.by_column, placed.by_column + 10))
      << "taken back to what was explored";
  app_->device->EndScene();

  world.reset();
  ostrel::data::clear_game_data();
  ostrel::info::unload_master_tables();
}

}  // namespace
