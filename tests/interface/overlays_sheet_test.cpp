// A contact sheet of the screen overlays and the message boxes, drawn on GL
// with the packed sample data's pictures, for review: eight frames of the
// battle screen at half size, each over a lit floor and the heads-up
// display: the range scope, the HUD lost (its gauges and numbers gone), the
// darkness (the floor lit with the light and ambient the darkness gives the
// stage), the alert, the miasma, a notice, a yes/no question with its cursor
// on the no row, and the widest range scope. Written to
// overlays_sheet.png in the build folder; nothing is judged but that the
// sheet was written (the "sheet" CTest label runs it).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "host/gpu/image/image.h"
#include "interface/battle_screen.h"
#include "interface/overlays.h"
#include "platform/files/pak_archive.h"
#include "tests/interface/config_file.h"
#include "tests/platform/d3d/back_buffer.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_roots.h"
#include "tests/support/ui_tables.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/menu2/widgets.h"
#include "ui/msgbox/message_boxes.h"
#include "ui/widget/image_text.h"

namespace {

namespace I = ostrel::Interface;

constexpr UINT kOverlaysWidth = 1280;
constexpr UINT kOverlaysHeight = 720;

struct floor_vertex_t {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR colour;
};

class OverlaySheet : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    screen.reset();
    core.reset();
    widget_test::ResetWidgets();
    GlDeviceTest::TearDown();
    ostrel::forget_charcode_sets();
    PakUnmountAll();
  }

  // A battle screen on a fresh core with the heads-up display of a floor.
  void fresh() {
    screen.reset();
    core.reset();
    widget_test::ResetWidgets();
    core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
    I::battle_screen_t::setup_t setup;
    setup.core = core.get();
    setup.holder = &holder;
    screen = I::make_battle_screen(setup);
    screen->make_status_drawers(1, 12, {38, 3, 95, 0.0f}, {50, 6, 200, 0.0f}, 3);
    run(screen->add_valet_cockpit(4, 71, 9, 30, 30, 0, false));
    run(screen->log(std::uint64_t{1}, "Wanderer enters Mossy Cave 2F."));
    step(0.5);
  }
  void step(double seconds) {
    for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
      ostrel::inputter::state_t state;
      state.dt = 1.0 / 60.0;
      state.process_enabled = true;
      core->advance_nodes().advance_all(state);
    }
  }
  void run(I::handle_t command) { screen->container()->push(std::move(command)); }
  // A few frames of the toolkit, so a new menu has its size and place.
  void settle_menus() {
    for (int i = 0; i < 3; ++i) {
      ostrel::draw::state_t state;
      core->draw_nodes().prepare_all(state);
      menu2::CWidgets::GetInstance().Frame();
      menu2::CWidgets::GetInstance().EndFrame();
    }
  }

  // A floor of tiles under a warm light from above and a cool ambient, as a
  // stage lights it; the scene's own lights (a darkness's among them) and
  // its ambient, when it has one, are added as the battle's 3D holder adds
  // them.
  void draw_floor() {
    IDirect3DDevice9* d = device();
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    const D3DXVECTOR3 eye(0.0f, 60.0f, -60.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 16.0f / 9.0f, 1.0f, 500.0f);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    d->SetMaterial(&material);
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1.0f, 0.94f, 0.84f, 1.0f};
    sun.Direction = D3DXVECTOR3(0.3f, -1.0f, 0.4f);
    d->SetLight(0, &sun);
    d->LightEnable(0, TRUE);
    std::uint32_t ambient = 0xFF464A60u;
    const ostrel::core::scene_t& scene = *holder.impl->scene;
    for (DWORD i = 1; i < 8; ++i) {
      if (scene.lights[i].Type != 0) d->SetLight(i, &scene.lights[i]);
      d->LightEnable(i, scene.lights[i].Type != 0 ? TRUE : FALSE);
    }
    if (scene.ambient) ambient = *scene.ambient;
    d->SetRenderState(D3DRS_AMBIENT, ambient);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTexture(0, nullptr);
    std::vector<floor_vertex_t> tiles;
    for (int z = -6; z < 6; ++z) {
      for (int x = -10; x < 10; ++x) {
        const D3DCOLOR c = ((x + z) & 1) ? 0xFF8C8470u : 0xFF6E6A5Cu;
        const float x0 = x * 6.0f, z0 = z * 6.0f, x1 = x0 + 5.8f, z1 = z0 + 5.8f;
        for (const auto& [px, pz] : {std::pair{x0, z0}, {x1, z0}, {x1, z1}, {x0, z0}, {x1, z1}, {x0, z1}})
          tiles.push_back({px, 0.0f, pz, 0.0f, 1.0f, 0.0f, c});
      }
    }
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(tiles.size() / 3), tiles.data(), sizeof(floor_vertex_t));
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
  }

  // One frame: the floor, then the screen's drawers and the toolkit's menus;
  // kept at half size in the sheet's cell.
  void shoot(int cell) {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0C101C, 1.0f, 0);
    draw_floor();
    {
      ostrel::graphic::scope_2d_t scope;
      ostrel::draw::state_t state;
      core->draw_nodes().prepare_all(state);
      core->draw_nodes().draw_all(state);
    }
    menu2::CWidgets::GetInstance().Frame();
    menu2::CWidgets::GetInstance().EndFrame();
    const std::vector<D3DCOLOR> pixels = d3d_test::ReadBackBuffer(device());
    ASSERT_EQ(pixels.size(), std::size_t{kOverlaysWidth} * kOverlaysHeight);
    const UINT ox = (cell % 4) * (kOverlaysWidth / 2), oy = (cell / 4) * (kOverlaysHeight / 2);
    for (UINT y = 0; y < kOverlaysHeight / 2; ++y) {
      for (UINT x = 0; x < kOverlaysWidth / 2; ++x) {
        unsigned sum[4] = {};
        for (UINT k = 0; k < 4; ++k) {
          const D3DCOLOR c = pixels[(2 * y + k / 2) * kOverlaysWidth + 2 * x + k % 2];
          for (int b = 0; b < 4; ++b) sum[b] += (c >> (8 * b)) & 0xFF;
        }
        std::uint8_t* out = &sheet.bgra[((oy + y) * sheet.width + ox + x) * 4];
        for (int b = 0; b < 3; ++b) out[b] = static_cast<std::uint8_t>(sum[b] / 4);
        out[3] = 0xFF;
      }
    }
  }

  test_support::temp_roots_t roots;
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
  host::image::picture_t sheet;
};

TEST_F(OverlaySheet, DISABLED_EveryOverlayAndBothBoxesOnTheSampleData) {
  const std::string pak = std::string(test_support::binary_dir) + "/game00.pak";
  ASSERT_TRUE(std::ifstream(pak).good()) << "build the sample first: " << pak;
  ASSERT_TRUE(PakOpen(std::wstring(pak.begin(), pak.end()).c_str(), nullptr));
  StartDevice(kOverlaysWidth, kOverlaysHeight);
  if (!app_) return;
  test_support::fill_ui_tables();
  fresh();
  draw_floor();  // the stage's light takes its slot before a darkness looks for one
  // Two miasma stages, the second at 55 per cent (a loose table over the
  // packed one).
  interface_test::write_config({{55, 0.2f}, {58, 0.55f}}, {{53, 2}});
  sheet.width = kOverlaysWidth / 2 * 4;
  sheet.height = kOverlaysHeight;
  sheet.bgra.assign(std::size_t{sheet.width} * sheet.height * 4, 0);

  fresh();  // the range scope around the play area
  auto holder_token = std::make_shared<int>(0);
  run(screen->scope(1, holder_token, true));
  step(0.1);
  shoot(0);

  fresh();  // the HUD lost
  run(screen->show_loss(true, 0));
  step(0.6);
  shoot(1);

  fresh();  // darkness at 0.5
  run(screen->dark(2, 0.5f));
  step(1.0);
  shoot(2);

  fresh();  // the alert, fully shown
  run(screen->show_alert(true));
  step(0.8);
  shoot(3);

  fresh();  // the miasma's second stage
  run(screen->warning_level(1, true));
  step(0.1);
  shoot(4);

  fresh();  // a notice of two rows, the second a value row
  I::notice_msgbox_t::create(*core, "You cannot move now.\r\n+Your feet are held fast.", {}, 0.0f);
  settle_menus();
  shoot(5);

  fresh();  // a question, the cursor on the no row
  I::query_msgbox_t::create(*core, "Go down the stairs?", {}, false);
  settle_menus();
  shoot(6);

  fresh();  // the widest range scope
  run(screen->scope(7, holder_token, true));
  step(0.1);
  shoot(7);

  std::vector<std::uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(host::image::write_png(sheet, false, bytes, &why)) << why;
  const std::string out = std::string(test_support::binary_dir) + "/overlays_sheet.png";
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << out;
  std::printf("overlays sheet: %s\n", out.c_str());
}

}  // namespace
