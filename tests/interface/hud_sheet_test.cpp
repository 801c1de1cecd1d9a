// A contact sheet of the whole heads-up display, drawn on GL with the packed
// sample data's pictures and glyphs, for review: the player panel, MP, TP,
// floor and DP displays, three companion panels, the caption band and log
// lines, written to hud_sheet.png in the build folder. Nothing is judged
// but that the sheet was written; the "sheet" CTest label runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "interface/battle_screen.h"
#include "interface/facade_types.h"
#include "platform/files/pak_archive.h"
#include "tests/interface/sheet_png.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_roots.h"
#include "ui/widget/image_text.h"

namespace {

namespace I = ostrel::Interface;

class HudSheet : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    screen.reset();
    core.reset();
    GlDeviceTest::TearDown();
    ostrel::forget_charcode_sets();
    PakUnmountAll();
  }
  void step(double dt) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.process_enabled = true;
    core->advance_nodes().advance_all(state);
  }
  void run(I::handle_t command) { screen->container()->push(std::move(command)); }

  test_support::temp_roots_t roots;
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
};

TEST_F(HudSheet, DISABLED_TheFullHudOnTheSampleData) {
  const std::string pak = std::string(test_support::binary_dir) + "/game00.pak";
  ASSERT_TRUE(std::ifstream(pak).good()) << "build the sample first: " << pak;
  ASSERT_TRUE(PakOpen(std::wstring(pak.begin(), pak.end()).c_str(), nullptr));
  StartDevice(1280, 720);
  if (!app_) return;
  device()->SetRenderState(D3DRS_ZENABLE, FALSE);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
  I::battle_screen_t::setup_t setup;
  setup.core = core.get();
  setup.holder = &holder;
  screen = I::make_battle_screen(setup);
  screen->make_status_drawers(1, 12, {38, 3, 95, 0.0f}, {50, 6, 200, 0.0f}, 3);
  auto caption_hold = std::make_shared<int>(0);
  run(screen->caption("Mossy Cave 1F", caption_hold, 0));
  run(screen->add_valet_cockpit(4, 71, 9, 30, 30, 0, false));
  run(screen->add_valet_cockpit(5, 72, 7, 8, 40, 1, false));
  run(screen->add_valet_cockpit(6, 73, 3, 12, 25, 2, false));
  run(screen->change_dp(40, true));
  run(screen->log(std::uint64_t{1}, "Wanderer enters Mossy Cave 1F."));
  run(screen->log(std::uint64_t{2}, "The bat attacks! Wanderer takes 4 damage."));
  run(screen->mp_flash(2));
  for (int i = 0; i < 90; ++i) step(1.0 / 60.0);

  {
    ostrel::graphic::scope_2d_t scope;
    ostrel::draw::state_t state;
    core->draw_nodes().prepare_all(state);
    core->draw_nodes().draw_all(state);
  }
  const std::string out = std::string(test_support::binary_dir) + "/hud_sheet.png";
  std::string why;
  ASSERT_TRUE(sheet_test::SaveBackBuffer(device(), 1280, 720, out, &why)) << why;
  std::printf("hud sheet: %s\n", out.c_str());
}

}  // namespace
