// The decorations around actors on the GL device. The placement tests hold
// status icons and footers to where the current camera puts the actor: the
// footer under the feet at the feet's depth, the icons over the head at a
// size that grows as the camera comes nearer, both hidden when the point
// leaves the depth range. The contact sheet draws a few rows of stand-in
// figures with auras, markers, icons, footers with gauges, a hit mark and
// pop-ups, with pictures the test paints itself, into
// contact/actor_decorations.png for review; nothing is judged there but that
// the sheet was written (the "sheet" CTest label runs it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/random.h"
#include "core/core.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "data/image_table.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/numbers/effect_init.h"
#include "host/fs/fs.h"
#include "host/gpu/image/image.h"
#include "interface/actor.h"
#include "interface/battle_screen.h"
#include "interface/effect_tables.h"
#include "interface/footer.h"
#include "interface/screen_point.h"
#include "interface/status_icons.h"
#include "ui/screen_metrics.h"
#include "ui/widget/image_box.h"
#include "platform/d3d/d3d_vertex.h"
#include "platform/files/pak_archive.h"
#include "puppet/puppet.h"
#include "tests/interface/sheet_png.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/fld_tables.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace I = ostrel::Interface;

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 720;
constexpr float kCell = 5.0f;
// Picture ids the test paints: four status icons, and the footers' frames
// and gauges of both colour sets.
constexpr std::int32_t kIcons[] = {1, 2, 3, 4};
constexpr std::int32_t kFirstFooterPicture = 1212;
constexpr std::int32_t kLastFooterPicture = 1231;

host::image::picture_t Picture(UINT width, UINT height, D3DCOLOR fill, D3DCOLOR edge, bool round) {
  host::image::picture_t p = d3d_test::PictureFiles::Solid(width, height, 0);
  const float cx = (static_cast<float>(width) - 1) / 2, cy = (static_cast<float>(height) - 1) / 2;
  const float r = std::min(cx, cy);
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      D3DCOLOR c = fill;
      if (round) {
        const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        c = d > r + 0.5f ? 0 : d > r - 1.5f ? edge : fill;
      } else if (x == 0 || y == 0 || x + 1 == width || y + 1 == height) {
        c = edge;
      }
      std::memcpy(&p.bgra[(static_cast<std::size_t>(y) * width + x) * 4], &c, 4);
    }
  }
  return p;
}

class DecorationsOnGl : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    screen.reset();
    core.reset();
    DestroyAllEffects();
    GlDeviceTest::TearDown();
    ostrel::image_table_t::instance().unload();
    test_support::forget_actor_table();
    PakUnmountAll();
  }

  // The device, the camera looking at the cells from `eye`, the pictures
  // and the screen; false when there is no GL device here.
  bool Start(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    StartDevice(kWidth, kHeight);
    if (!app_) return false;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&app_->view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&app_->projection, 0.8f, static_cast<float>(kWidth) / kHeight, 1.0f, 400.0f);
    app_->viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device()->SetTransform(D3DTS_WORLD, &identity);
    device()->SetTransform(D3DTS_VIEW, &app_->view);
    device()->SetTransform(D3DTS_PROJECTION, &app_->projection);
    device()->SetViewport(&app_->viewport);
    device()->SetRenderState(D3DRS_ZENABLE, FALSE);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    PaintPictures();
    if (!test_support::write_stand_in_figures()) return false;
    test_support::forget_actor_table();

    core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
    I::battle_screen_t::setup_t setup;
    setup.core = core.get();
    setup.holder = &holder;
    setup.point_to_world = [](float x, float y, float h) { return D3DXVECTOR3(x * kCell, h, y * kCell); };
    setup.rect_to_world = [](const I::rect_t& r, float h) {
      return D3DXVECTOR3((r.x0 + r.x1 - 1) * kCell / 2, h, (r.y0 + r.y1 - 1) * kCell / 2);
    };
    setup.cell_number = [](I::cell_t c) { return c.x + c.y * 16; };
    screen = I::make_battle_screen(setup);
    return true;
  }

  void PaintPictures() {
    std::vector<test_support::fld_record_t> rows;
    const auto row = [&rows](std::int32_t id, float w, float h, const std::string& file) {
      test_support::fld_record_t rec(64);
      rec.i32(0, id).f32(8, -w / 2).f32(12, -h / 2).f32(16, 0).f32(20, 0).f32(24, w).f32(28, h);
      for (std::size_t i = 0; i < file.size(); ++i) rec.u8(32 + i, static_cast<std::uint8_t>(file[i]));
      rows.push_back(rec);
    };
    const D3DCOLOR icon_colours[] = {0xFF40C040, 0xFFC040C0, 0xFF4080FF, 0xFFFFC020};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "deco\\icon" + std::to_string(i);
      files.Png("bmp\\" + name + ".png", Picture(64, 64, icon_colours[i], 0xFFFFFFFF, true));
      row(kIcons[i], 64, 64, name);
    }
    files.Png("bmp\\deco\\frame.png", Picture(64, 10, 0xC0101820, 0xFFD0D8E0, false));
    files.Png("bmp\\deco\\frame_red.png", Picture(64, 10, 0xC0201010, 0xFFFF9040, false));
    files.Png("bmp\\deco\\gauge.png", Picture(60, 6, 0xFF40E060, 0xFF30B048, false));
    files.Png("bmp\\deco\\gauge_red.png", Picture(60, 6, 0xFFFF6030, 0xFFD04020, false));
    for (std::int32_t id = kFirstFooterPicture; id <= kLastFooterPicture; ++id) {
      const bool gauge = id >= 1222;
      const bool red = (id - (gauge ? 1222 : 1212)) >= 5;
      row(id, gauge ? 60.0f : 64.0f, gauge ? 6.0f : 10.0f,
          std::string("deco\\") + (gauge ? "gauge" : "frame") + (red ? "_red" : ""));
    }
    ASSERT_TRUE(test_support::put_fld_table("btImage", 64, rows));
    ostrel::image_table_t::instance().unload();
  }

  std::shared_ptr<I::actor_t> Actor(std::uint32_t serial, std::int32_t x, std::int32_t y, std::int32_t kind = 0,
                                    std::int32_t footer_kind = 0) {
    auto init = std::make_shared<I::unit_actor_init_t>();
    init->serial = serial;
    init->actor_id = test_support::stand_in_id;
    init->x = x;
    init->y = y;
    init->fourth_flag = 1;
    init->actor_kind = kind;
    auto made = screen->make_actor(init);
    if (made && footer_kind) made->footer_kind = footer_kind;
    return made;
  }

  // One frame's input and advance; the detail switch is an input node.
  void Step(double dt) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.input_dt = dt;
    state.process_enabled = true;
    state.input_enabled = true;
    state.on_top = true;
    core->input_nodes().input_all(state);
    core->advance_nodes().advance_all(state);
    if (dt > 0.0) {
      EffectFrameTime = dt;
      UpdateEffects(dt);
    }
  }
  void Run(const I::handle_t& command) {
    screen->actor_container()->push(command);
    Step(0.0);
  }
  void DrawWidgets() {
    ostrel::graphic::scope_2d_t scope;
    ostrel::draw::state_t state;
    core->draw_nodes().prepare_all(state);
    core->draw_nodes().draw_all(state);
  }
  void MoveCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&app_->view, &eye, &at, &up);
    device()->SetTransform(D3DTS_VIEW, &app_->view);
  }

  // A flat upright board for each figure, so the decorations have
  // something to sit around (the stand-in figure draws nothing itself).
  void DrawFigures(const std::vector<std::shared_ptr<I::actor_t>>& actors) {
    struct vertex_t {
      float x, y, z;
      D3DCOLOR c;
    };
    std::vector<vertex_t> v;
    for (const auto& a : actors) {
      const D3DXVECTOR3 p = (**a->puppet).base_position;
      const float h = a->height() * 4.0f, w = 1.5f;
      const D3DCOLOR top = 0xFFB0A890, foot = 0xFF605848;
      v.push_back({p.x - w, p.y, p.z, foot});
      v.push_back({p.x - w, p.y + h, p.z, top});
      v.push_back({p.x + w, p.y, p.z, foot});
      v.push_back({p.x + w, p.y, p.z, foot});
      v.push_back({p.x - w, p.y + h, p.z, top});
      v.push_back({p.x + w, p.y + h, p.z, top});
    }
    device()->SetTexture(0, nullptr);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device()->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(vertex_t));
  }

  d3d_test::PictureFiles files;
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
};

using DecorationPlacement = DecorationsOnGl;

// The letterbox figures can disagree with the transform the widgets are drawn
// with (on a 4:3 window the widgets stretch over the whole viewport, here the
// figures of such a window stand beside the reference one): a point the
// decorations put on the virtual screen still draws back on its pixel.
TEST_F(DecorationPlacement, VirtualPointsDrawBackOnTheirPixels) {
  StartDevice(kWidth, kHeight);
  if (!app_) GTEST_SKIP() << "no GL device";
  const D3DXMATRIX& m = ostrel::core::screen_transform();
  if (!(m._11 > 0.0f && m._22 > 0.0f)) GTEST_SKIP() << "the screen transform was fixed before a device";
  const ui::screen_metrics_t saved = ui::ScreenMetrics();
  ui::ScreenMetrics().screen_rect = {0, 75, 800, 525};
  ui::ScreenMetrics().screen_scale = 0.625;
  for (const float p : {0.0f, 120.0f, 300.0f, 430.0f, 599.0f}) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(I::virtual_x(p) * m._11 + m._41, p, 1e-3f);
    EXPECT_NEAR(I::virtual_y(p) * m._22 + m._42, p, 1e-3f);
  }
  ui::ScreenMetrics() = saved;
}

TEST_F(DecorationPlacement, FootersSitUnderTheFeetAtTheirDepth) {
  if (!Start({30.0f, 50.0f, -25.0f}, {30.0f, 0.0f, 20.0f})) return;
  // Kind 1 puts its panel over the foot point, the lower kinds under it.
  struct row_t {
    std::uint32_t serial;
    std::int32_t x, y, kind;
    float drop;
  };
  const row_t rows[] = {{1, 2, 2, 1, -4.0f}, {2, 6, 5, 12, 10.0f}, {3, 9, 1, 8, 10.0f}};
  std::vector<std::shared_ptr<I::actor_t>> actors;
  for (const row_t& r : rows) actors.push_back(Actor(r.serial, r.x, r.y, 0, r.kind));
  Run(screen->footer(1, "Bat"));
  Run(screen->footer_hp(2, 0, 40.0, 25.0));
  Run(screen->footer(3, "Wanderer", 30.0, 30.0, 0));
  Step(1.0 / 60.0);
  DrawWidgets();
  for (std::size_t i = 0; i < actors.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(actors[i] && actors[i]->footer);
    const I::footer_t& f = *actors[i]->footer;
    const D3DXVECTOR3 p = (**actors[i]->puppet).base_position;
    D3DXVECTOR3 s;
    ASSERT_TRUE(I::project_to_screen({p.x, 0.05f, p.z}, s));
    ASSERT_TRUE(f.transform);
    EXPECT_EQ(f.transform->_41, I::virtual_x(static_cast<float>(I::round_even(s.x))));
    EXPECT_EQ(f.transform->_42, I::virtual_y(static_cast<float>(I::round_even(s.y)) + rows[i].drop));
    EXPECT_GT(f.transform->_41, 0.0f);
    EXPECT_LT(f.transform->_41, static_cast<float>(kWidth));
    EXPECT_FLOAT_EQ(f.depth, s.z);
    EXPECT_EQ(f.alpha, 1.0);
  }
  // Farther from the camera is deeper.
  EXPECT_LT(actors[2]->footer->depth, actors[0]->footer->depth);
  EXPECT_LT(actors[0]->footer->depth, actors[1]->footer->depth);

  // Turned away from the camera's range the footer is hidden.
  MoveCamera({30.0f, 50.0f, 200.0f}, {30.0f, 0.0f, 260.0f});
  DrawWidgets();
  for (const auto& a : actors) EXPECT_EQ(a->footer->alpha, 0.0);
}

// A unit whose feet are just past the top edge is out of the picture, and so
// is its footer, which would otherwise hang into the view under its feet.
TEST_F(DecorationPlacement, AFootJustPastTheTopEdgeTakesItsFooterAlong) {
  if (!Start({30.0f, 50.0f, -25.0f}, {30.0f, 0.0f, 20.0f})) return;
  auto far = Actor(1, 6, 8, 0, 12);
  auto near = Actor(2, 6, 2, 0, 12);
  Run(screen->footer_hp(1, 0, 40.0, 25.0));
  Run(screen->footer_hp(2, 0, 40.0, 25.0));
  Step(1.0 / 60.0);
  const D3DXVECTOR3 p = (**far->puppet).base_position;
  const auto foot_row = [&p] {
    D3DXVECTOR3 s;
    EXPECT_TRUE(I::project_to_screen({p.x, 0.05f, p.z}, s));
    return s.y;
  };
  // The camera backs away until the far unit's feet pass the top edge.
  float back = 0.0f;
  while (foot_row() >= 0.0f && back < 200.0f) {
    back += 0.25f;
    MoveCamera({30.0f, 50.0f, -25.0f - back}, {30.0f, 0.0f, 20.0f - back});
  }
  const float row = foot_row();
  ASSERT_LT(row, 0.0f);
  ASSERT_GT(row, -10.0f);  // its footer, 10 pixels below the feet, would show
  DrawWidgets();
  EXPECT_EQ(far->footer->alpha, 0.0);
  EXPECT_EQ(near->footer->alpha, 1.0);

  // A step closer and it is back with its footer.
  MoveCamera({30.0f, 50.0f, -25.0f - back + 1.0f}, {30.0f, 0.0f, 20.0f - back + 1.0f});
  ASSERT_GE(foot_row(), 0.0f);
  DrawWidgets();
  EXPECT_EQ(far->footer->alpha, 1.0);
}

TEST_F(DecorationPlacement, IconsSitOverTheHeadAndGrowAsTheCameraNears) {
  if (!Start({30.0f, 50.0f, -25.0f}, {30.0f, 10.0f, 30.0f})) return;
  auto a = Actor(1, 6, 6);
  ASSERT_TRUE(a);
  Run(screen->actor_condition(1, {kIcons[0], kIcons[1]}, {}));
  ASSERT_TRUE(a->conditions);
  DrawWidgets();
  const I::conditions_t& icons = *a->conditions;
  ASSERT_TRUE(icons.transform);
  const D3DXVECTOR3 p = (**a->puppet).base_position;
  D3DXVECTOR3 foot, head;
  ASSERT_TRUE(I::project_to_screen(p, foot));
  ASSERT_TRUE(I::project_to_screen(p + D3DXVECTOR3(0, a->height(), 0), head));
  const float far_scale = icons.transform->_11;
  EXPECT_GT(far_scale, 0.0f);
  EXPECT_FLOAT_EQ(icons.depth, head.z);
  // Over the head, right of the figure's centre line.
  EXPECT_LT(icons.transform->_42, I::virtual_y(foot.y));
  EXPECT_GT(icons.transform->_41, I::virtual_x(static_cast<float>(I::round_even(foot.x))));
  EXPECT_EQ(icons.alpha, 1.0);

  MoveCamera({30.0f, 30.0f, 5.0f}, {30.0f, 5.0f, 30.0f});
  DrawWidgets();
  EXPECT_GT(icons.transform->_11, far_scale * 1.5f);

  MoveCamera({30.0f, 50.0f, 200.0f}, {30.0f, 0.0f, 260.0f});
  DrawWidgets();
  EXPECT_EQ(icons.alpha, 0.0);
}

using DecorationsSheet = DecorationsOnGl;

TEST_F(DecorationsSheet, DISABLED_MarkersAurasIconsFootersAndHitMarks) {
  const std::string pak = std::string(test_support::binary_dir) + "/game00.pak";
  ASSERT_TRUE(std::ifstream(pak).good()) << "build the sample first: " << pak;
  ASSERT_TRUE(PakOpen(std::wstring(pak.begin(), pak.end()).c_str(), nullptr));
  if (!Start({30.0f, 48.0f, -22.0f}, {30.0f, 0.0f, 20.0f})) return;
  InitEffectSystem();
  ostrel::game_random = ostrel::xorshift128_t{1, 2, 3, 4};  // the same sheet every run

  // Rows front to back: footers, icons, a hit mark and pop-ups; marked
  // units of marker kinds 1-6 with their footers; auras 7-12; auras 1-6.
  std::vector<std::shared_ptr<I::actor_t>> actors;
  const std::int32_t footer_kinds[] = {1, 12, 12, 8, 0, 0};
  for (std::uint32_t i = 0; i < 24; ++i) {
    const std::int32_t col = static_cast<std::int32_t>(i % 6), row = static_cast<std::int32_t>(i / 6);
    const std::int32_t footer_kind = row == 0 ? footer_kinds[col] : row == 1 ? col + 1 : 0;
    actors.push_back(Actor(i + 1, 1 + col * 2, 1 + row * 2, 0, footer_kind));
    ASSERT_TRUE(actors.back()) << i;
  }
  Run(screen->footer(1, "Bat"));
  Run(screen->footer_hp(2, 0, 40.0, 25.0));
  Run(screen->footer_hp(3, 1, 40.0, 6.0));
  Run(screen->footer_hp(4, 0, 30.0, 22.0));
  Run(screen->actor_condition(5, {kIcons[0], kIcons[1], kIcons[2]}, {}));
  Run(screen->actor_condition(6, {kIcons[3]}, {}));
  std::set<std::uint32_t> marked;
  for (std::uint32_t s = 7; s <= 12; ++s) marked.insert(s);
  Run(screen->marker(marked));
  for (std::uint32_t s = 7; s <= 12; ++s)
    Run(screen->footer(s, "Marked " + std::to_string(s - 6), 10.0 + 5.0 * (s - 7), 40.0, 0));
  for (std::int32_t k = 1; k <= 12; ++k)
    Run(screen->aura(static_cast<std::uint32_t>(k <= 6 ? 18 + k : 6 + k), {k, 1.0f}, true));

  ASSERT_TRUE(test_support::put_fld_table("btSingly", 32, {[] {
    test_support::fld_record_t rec(32);
    const float nan = std::nanf("");
    rec.i32(0, 1).i32(4, 437).f32(8, nan).f32(12, 1.5f).f32(16, 0.5f).f32(20, nan).f32(24, nan).u8(28, 1);
    return rec;
  }()}));
  ostrel::fld_t<I::singlyinf_t>::instance().unload();
  ASSERT_NE(I::singlyinf_t::find(1), nullptr);
  const std::vector<I::hit_target_t> targets = {{2, {3, 1, 4, 2}}};
  Run(screen->pop_hp({5, 1, 6, 2}, 3, -12.7, true));
  Run(screen->pop_hp({1, 1, 2, 2}, 1, 8.0, false));
  Run(screen->pop_levelup({11, 1, 12, 2}, 6, 1, false));
  for (int i = 0; i < 20; ++i) Step(1.0 / 60.0);
  Run(screen->hit_effect(1, {1, 1, 2, 2}, targets,
                         [this](I::extent_t& e, std::uint32_t unit) { return screen->actor_size(e, unit); }));
  for (int i = 0; i < 2; ++i) Step(1.0 / 60.0);

  // The widgets a footer makes while it draws are laid out on the next
  // frame's pass: the sheet is the second frame.
  for (int frame = 0; frame < 2; ++frame) {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    DrawFigures(actors);
    // As a battle scene leaves the device for its effect layers: blended,
    // unlit, the diffuse colour modulating the picture.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device()->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    UpdateEffectCamera();
    for (int layer = 0; layer < kEffectLayerCount; ++layer) DrawEffectLayer(layer, 0xFFFFFFFFu);
    DrawWidgets();
  }
  const char* folder = std::getenv("SOLMARCH_CONTACT_DIR");
  const std::string dir = folder ? folder : std::string(test_support::binary_dir) + "/contact";
  ASSERT_TRUE(host::fs::create_folders(dir)) << dir;
  const std::string out = dir + "/actor_decorations.png";
  std::string why;
  ASSERT_TRUE(sheet_test::SaveBackBuffer(device(), kWidth, kHeight, out, &why)) << why;
  std::printf("actor decorations sheet: %s\n", out.c_str());
}

}  // namespace
