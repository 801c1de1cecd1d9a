// The 3D holder's camera, lights, field loading and effect modes; the
// take-along holder; the round-shadow batch.
#include "core/has_3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/round_shadow.h"
#include "core/take_along.h"
#include "platform/d3d/d3d_application.h"
#include "tests/core/core_fixture.h"
#include "tests/host/gpu/gpu_test_device.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/effect_services_double.h"
#include "tests/support/field_double.h"

namespace {

using core_test::CoreTest;

// The effect services that note the effect mode, and whether the field is
// rendering, at each step of the effects.
class mode_watch_t : public ostrel::test::effect_services_double_t {
 public:
  void UpdateEffectsFwd(double dt) override {
    // The base class does its own bookkeeping first; the globals are then read as they stand
    // during the step, since the holder puts them back afterwards.
    effect_services_double_t::UpdateEffectsFwd(dt);
    modes.emplace_back(g_EffectMode, g_FieldRendering);
  }
  std::vector<std::pair<int, bool>> modes;
};

class Has3dTest : public CoreTest {
 protected:
  // Tests call this before they advance the holder, so that the watching double sits in the
  // services slot when the effects are stepped.
  static mode_watch_t& mode_watch() {
    return ostrel::test::installed_double<mode_watch_t>(ostrel::core::has_3d_services_slot());
  }
  ostrel::core::has_3d_t holder;
  // Bound to the holder declared above it. The order of the two members matters, because the
  // holder must be built before its inner object can be referred to.
  ostrel::core::has_3d_t::implement_t& impl = *holder.impl;
};

TEST_F(Has3dTest, LoadFieldWidensTheViewOfNarrowScreens) {
  const struct {
    const char* name;
    // Below 16:9 the field of view grows by the ratio of the aspects: 0.8 * 1.7778 / 1.3333 is
    // about 1.0667 for 4:3. From 16:9 upwards it stays at 0.8.
    float aspect, fov;
  } cases[] = {{"4:3", 4.0f / 3.0f, 0.8f * (16.0f / 9.0f) / (4.0f / 3.0f)}, {"16:9", 16.0f / 9.0f, 0.8f},
               {"21:9", 21.0f / 9.0f, 0.8f}};
  const auto field = ostrel::test::field_double_t::install();
  field->camera = ostrel::graphic::raw_camera_t{};
  field->camera->target = D3DXVECTOR3(1, 2, 3);
  field->perspective = ostrel::core::_FLDPERS{0.8f, 1.5f, 1.0f, 500.0f};
  const D3DPRESENT_PARAMETERS saved = g_PresentParameters;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The back buffer the field is drawn into: 720 lines at the case's aspect.
    g_PresentParameters.BackBufferHeight = 720;
    // Rounded because the product may come out slightly below a whole number, and cutting it off
    // would lose a pixel column. The widths are 960, 1280 and 1680.
    g_PresentParameters.BackBufferWidth = static_cast<UINT>(std::lround(720 * c.aspect));
    auto shared = impl.scene->shared_perspective;  // someone else still holds the old record
    const bool ok = impl.load_field([](ostrel::core::scene_t&, CFieldMap*,
                                       std::vector<ostrel::core::has_3d_t::implement_t::model_t>& models) {
      models.emplace_back();  // an empty entry is dropped
      return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_NEAR(c.fov, impl.scene->shared_perspective->fov, 1e-5);
    // The old record is still held by the test, so the load must put a new one in the scene and
    // leave the other holder's values alone.
    EXPECT_NE(shared, impl.scene->shared_perspective);
    EXPECT_FLOAT_EQ(3.0f, impl.scene->camera.target.z);
    EXPECT_TRUE(impl.models.empty());
    EXPECT_EQ(&impl, ostrel::core::current_3d_holder());
  }
  g_PresentParameters = saved;
}

TEST_F(Has3dTest, CameraSmoothingAndShakes) {
  // A factor of 4 moves the camera 1 / (4 + 1) of the remaining way in this step, so from 0
  // towards 10 it reaches 2.
  impl.set_camera_target(10.0f, 0.0f, 0.0f, 4.0f);
  impl.scene->target_camera.distance = 7.0f;  // no factor: taken at once
  ostrel::inputter::state_t step;
  step.dt = 1.0 / 60.0;
  impl.advance(step);
  EXPECT_NEAR(2.0f, impl.scene->camera.target.x, 1e-5);  // one fifth of the way
  EXPECT_FLOAT_EQ(7.0f, impl.scene->camera.distance);
  step.dt = 0;
  impl.advance(step);
  EXPECT_NEAR(2.0f, impl.scene->camera.target.x, 1e-5);  // nothing moves without time
  impl.add_shake(1.0f, 1.0);
  impl.add_shake(5.0f, 0.0);  // finished at once
  step.dt = 0.25;
  impl.advance(step);
  ASSERT_EQ(1u, impl.scene->shakes.size());
  // The amplitude fades in a straight line over the duration: after 0.25 of 1.0 second, 1.0 has
  // become 0.75. The next advance passes the end, and the shake is removed.
  EXPECT_FLOAT_EQ(0.75f, impl.scene->shakes[0].amplitude);
  step.dt = 1.0;
  impl.advance(step);
  EXPECT_TRUE(impl.scene->shakes.empty());
}

TEST_F(Has3dTest, LightSlots) {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  EXPECT_EQ(0, impl.free_light());
  EXPECT_TRUE(impl.set_light(0, light));
  EXPECT_TRUE(impl.set_light(2, light));
  // The lowest free slot is returned, so with 0 and 2 taken the answer is 1. There are eight
  // slots, 0 to 7; when all are taken the answer is -1, and slot 8 is refused.
  EXPECT_EQ(1, impl.free_light());
  for (int i = 0; i < 8; ++i) impl.set_light(i, light);
  EXPECT_EQ(-1, impl.free_light());
  EXPECT_FALSE(impl.set_light(8, light));
}

TEST_F(Has3dTest, EffectsRunInTheOverrideModeAndTheModesComeBack) {
  const std::vector<std::pair<int, bool>>& seen = mode_watch().modes;
  ostrel::inputter::state_t step;
  step.dt = 0.1;
  impl.advance(step);
  auto alive = std::make_shared<int>(1);
  // The test keeps the owning pointer through the next advance, during which the effects run in
  // mode 2 with the field marked as rendering. Without an override the mode is -1.
  impl.override = alive;
  impl.advance(step);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(-1, seen[0].first);
  EXPECT_EQ(2, seen[1].first);
  EXPECT_TRUE(seen[1].second);
  EXPECT_EQ(-1, g_EffectMode);
  EXPECT_FALSE(g_FieldRendering);
}

TEST_F(Has3dTest, DuringATimeStopOnlyTheTimeStopGroupOfEffectsMoves) {
  const std::vector<std::pair<int, bool>>& modes = mode_watch().modes;
  ostrel::inputter::state_t step;
  step.dt = 0.1;
  auto token = std::make_shared<int>(0);
  // The scene does not keep the token alive: once the test resets its pointer the time stop is
  // over, and the next step goes back to mode -1.
  impl.scene->stop_token = token;
  impl.advance(step);
  token.reset();
  impl.advance(step);
  std::vector<int> seen;
  for (const auto& [mode, rendering] : modes) seen.push_back(mode);
  EXPECT_EQ(seen, (std::vector<int>{2, -1}));
  EXPECT_EQ(-1, g_EffectMode);
}

TEST_F(CoreTest, TakeAlongEndsTheStepItsObjectFinishes) {
  // Finished after a single advance, so one update of the core has to advance it, notice that it
  // is done and let it go.
  struct object_t : ostrel::core::TAKE_ALONG_HOLDER::holder_i {
    bool is_finished() override { return advances >= finish_after; }
    void advance(ostrel::inputter::state_t&) override { ++advances; }
    int advances = 0;
    int finish_after = 1;
  };
  auto core = core_test::make_core();
  auto object = std::make_shared<object_t>();
  std::weak_ptr<object_t> watch = object;
  auto holder = ostrel::core::TAKE_ALONG_HOLDER::take_along(*core, object);
  std::weak_ptr<ostrel::core::TAKE_ALONG_HOLDER::implement_t> holder_watch = holder;
  holder.reset();
  // With both local pointers gone, only the core's side keeps the holder and its object alive
  // until the update.
  object.reset();
  EXPECT_FALSE(watch.expired());
  CProcess* body = new CProcess("Battle");
  core->update(body, false, 0.02);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(holder_watch.expired());
}

// A node that reads the states the shadows are drawn with.
struct state_probe_t : ostrel::render::node_t {
  void render() override {}
  void render_pass(const ostrel::render::pass_t&) override {
    IDirect3DDevice9* d = g_D3DApplication->device;
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    d->GetRenderState(D3DRS_SRCBLEND, &source);
    d->GetRenderState(D3DRS_DESTBLEND, &destination);
    d->GetTextureStageState(0, D3DTSS_COLOROP, &colour_op);
    d->GetTextureStageState(0, D3DTSS_ALPHAOP, &alpha_op);
    d->GetTextureStageState(0, D3DTSS_ALPHAARG1, &alpha_arg1);
    d->GetTextureStageState(0, D3DTSS_ALPHAARG2, &alpha_arg2);
    d->GetTextureStageState(1, D3DTSS_COLOROP, &second_colour_op);
  }
  // 9 is none of the values expected below, so a state that was never read fails its check.
  DWORD lighting = 9, blend = 9, source = 9, destination = 9, colour_op = 9, alpha_op = 9, alpha_arg1 = 9,
        alpha_arg2 = 9, second_colour_op = 9;
};

// The shadows take the shape of their picture whatever the stage before them
// left set (lighting on, the vertex alpha alone): the picture's alpha times
// the vertex's, blended over the floor; the states are put back afterwards.
TEST_F(Has3dTest, ShadowsAreDrawnWithTheirPicturesAlpha) {
  IDirect3DDevice9* d = use_null_device();
  // These are the wrong settings on purpose. Selecting the diffuse argument alone would ignore the
  // picture's alpha and draw each shadow as a full square.
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  auto probe = std::make_shared<state_probe_t>();
  impl.shadows.push_back(probe);
  impl.draw_shadows();
  EXPECT_EQ(probe->lighting, FALSE);
  EXPECT_EQ(probe->blend, TRUE);
  EXPECT_EQ(probe->source, DWORD{D3DBLEND_SRCALPHA});
  EXPECT_EQ(probe->destination, DWORD{D3DBLEND_INVSRCALPHA});
  EXPECT_EQ(probe->colour_op, DWORD{D3DTOP_MODULATE});
  EXPECT_EQ(probe->alpha_op, DWORD{D3DTOP_MODULATE});
  EXPECT_EQ(probe->alpha_arg1, DWORD{D3DTA_TEXTURE});
  EXPECT_EQ(probe->alpha_arg2, DWORD{D3DTA_DIFFUSE});
  EXPECT_EQ(probe->second_colour_op, DWORD{D3DTOP_DISABLE});
  // The probe saw the states during the draw; from here on the device is read again to see that
  // the earlier values are back.
  DWORD value = 0;
  d->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, TRUE);
  d->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(value, DWORD{D3DBLEND_ONE});
  d->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
  EXPECT_EQ(value, DWORD{D3DTOP_SELECTARG1});
  d->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, DWORD{D3DTOP_MODULATE});
}

TEST(RoundShadow, EachDrawEmptiesTheBatch) {
  ostrel::core::ROUND_SHADOW::shadow_t shadow;
  // The second round fills the batch afresh, so a draw that kept its old vertices or indices would
  // be noticed. The six indices form two triangles sharing the edge from 1 to 2.
  for (int i = 0; i < 2; ++i) {
    shadow.vertices.resize(4);
    shadow.indices = {0, 1, 2, 2, 1, 3};
    shadow.draw(7);
    EXPECT_TRUE(shadow.vertices.empty());
    EXPECT_TRUE(shadow.indices.empty());
  }
  EXPECT_EQ(2u, shadow.draw_count);
}

}  // namespace

namespace {

TEST_F(Has3dTest, RenderTakesACameraSnapshotWhenTheViewChanges) {
  D3DApplication app{};
  g_D3DApplication = &app;
  impl.scene->camera = {D3DXVECTOR3(0, 0, 0), 0.0f, 0.7853982f, 10.0f};
  impl.render(nullptr, nullptr);
  // A copy, so the later renders cannot change the values it is compared by.
  const auto first = impl.scene->snapshot;
  EXPECT_EQ(1u, first.serial);
  EXPECT_NEAR(10.0f, first.distance, 1e-3);
  impl.render(nullptr, nullptr);
  EXPECT_EQ(1u, impl.scene->snapshot.serial);  // nothing changed
  impl.scene->camera.distance = 20.0f;
  impl.render(nullptr, nullptr);
  EXPECT_EQ(2u, impl.scene->snapshot.serial);
  EXPECT_NEAR(20.0f, impl.scene->snapshot.distance, 1e-3);
  // The frame serial counts every render, while the snapshot's serial counts only those in which
  // the view had changed: three renders, two snapshots.
  EXPECT_EQ(3u, impl.frame_serial);
  // The application is a local object, so the global must not point to it after the test.
  g_D3DApplication = nullptr;
}

// A rendered-function runs once, after the holder's next render; one
// registered before it and not yet run runs first.
TEST_F(Has3dTest, RenderedFunctionsRunOnceAfterTheNextRenderOldestFirst) {
  std::vector<int> ran;
  impl.rendered_function([&ran] { ran.push_back(1); });
  impl.rendered_function([&ran] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty()) << "nothing before a render";
  impl.render(nullptr, nullptr);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  impl.render(nullptr, nullptr);
  EXPECT_EQ(ran, (std::vector<int>{1, 2})) << "each runs once";
  // One that registers another while it runs leaves it for the next render.
  impl.rendered_function([this, &ran] {
    ran.push_back(3);
    // The inner function is registered while the batch of this render is being run, so it must not
    // join that batch; it adds its 4 only on the fourth render.
    impl.rendered_function([&ran] { ran.push_back(4); });
  });
  impl.render(nullptr, nullptr);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  impl.render(nullptr, nullptr);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(Has3dTest, EveryFrameRefreshesTheViewRecordAfterSettingTheCamera) {
  const auto field = ostrel::test::field_double_t::install();
  D3DApplication app{};
  g_D3DApplication = &app;
  impl.render(nullptr, nullptr);
  impl.render(nullptr, nullptr);
  g_D3DApplication = nullptr;
  // Two renders must leave exactly two entries, so a refresh that is skipped or doubled in a frame
  // fails.
  EXPECT_EQ(2, std::count(field->journal.begin(), field->journal.end(), "refresh_view_record()"));
}

TEST_F(Has3dTest, RenderTakesTheScreenMatricesOfTheCameraItSets) {
  // The 3D sprites place their corners through these matrices.
  D3DApplication app{};
  // The viewport has the same 4:3 shape as the perspective set below, and its middle is at 800 / 2
  // and 600 / 2.
  app.viewport = {0, 0, 800, 600, 0.0f, 1.0f};
  g_D3DApplication = &app;
  impl.scene->camera = {D3DXVECTOR3(3, 0, 4), 0.0f, 0.7853982f, 10.0f};
  *impl.scene->shared_perspective = {0.8f, 4.0f / 3.0f, 1.0f, 1000.0f};
  impl.render(nullptr, nullptr);
  g_D3DApplication = nullptr;
  // The looked-at point lands in the viewport's middle.
  D3DXVECTOR3 screen;
  const D3DXVECTOR3 target(3, 0, 4);
  // The transform includes the division by w, so the result is already in pixels.
  D3DXVec3TransformCoord(&screen, &target, &app.worldToScreen);
  EXPECT_NEAR(screen.x, 400.0f, 1e-2);
  EXPECT_NEAR(screen.y, 300.0f, 1e-2);
  EXPECT_GT(app.pixelsPerUnit, 0.0f);
}

// Notes stage 0's colour operation as each pass draws it.
struct stage_probe_t : ostrel::render::node_t {
  void render() override {}
  void render_pass(const ostrel::render::pass_t& pass) override {
    DWORD op = 0;
    g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    // The pass number is kept beside the operation so that a failing check can name its pass.
    ops.emplace_back(pass.pass, op);
  }
  std::vector<std::pair<int, DWORD>> ops;
};

TEST_F(Has3dTest, EachPassDrawsInvertedWhileTheInversionHolderLives) {
  D3DApplication* app = d3d_test::StartNullDevice();
  ASSERT_NE(app, nullptr);
  auto probe = std::make_shared<stage_probe_t>();
  impl.render_nodes.push(probe);
  impl.install_screen_inversion();
  auto inversion = std::make_shared<ostrel::core::inversion_t>();
  // The scene only watches the holder: resetting the test's pointer further down is all it takes
  // to end the inversion.
  impl.scene->inversion = inversion;
  impl.render(nullptr, nullptr);
  // One render runs eight passes over the node, and each has to be checked because the inversion
  // is set up and taken back pass by pass.
  ASSERT_EQ(probe->ops.size(), 8u);
  for (const auto& [pass, op] : probe->ops) EXPECT_EQ(op, DWORD{D3DTOP_SUBTRACT}) << "pass " << pass;
  // Each pass puts the device back as it ends: nothing after the scene is inverted.
  EXPECT_FALSE(inversion->has_value());
  DWORD after = 0;
  app->device->GetTextureStageState(0, D3DTSS_COLOROP, &after);
  EXPECT_EQ(after, DWORD{D3DTOP_MODULATE});
  // The holder released, the scene draws as it was.
  probe->ops.clear();
  inversion.reset();
  impl.render(nullptr, nullptr);
  ASSERT_EQ(probe->ops.size(), 8u);
  for (const auto& [pass, op] : probe->ops) EXPECT_EQ(op, DWORD{D3DTOP_MODULATE}) << "pass " << pass;
  // The device is ended before the global pointer to its application is cleared, leaving nothing
  // behind for the tests that follow.
  app->Destroy();
  g_D3DApplication = nullptr;
}

// Draws a textured quad over the pixels [16, 48) in its pass.
struct textured_quad_t : ostrel::render::node_t {
  void render() override {}
  void render_pass(const ostrel::render::pass_t& p) override {
    if (p.pass == pass) draw(16, 48);
  }
  void draw(float from, float to) const {
    IDirect3DDevice9* d = g_D3DApplication->device;
    // The vertices are given in screen pixels and skip the transforms. Direct3D 9 puts pixel
    // centres on whole numbers, so the shift by half a pixel lines the edges up with the pixel
    // borders: 16 to 48 becomes 15.5 to 47.5 and covers pixels 16 to 47.
    const host::gpu::test::rhw_vertex_t v[4] = {{from - 0.5f, from - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                                {to - 0.5f, from - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                                {from - 0.5f, to - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                                {to - 0.5f, to - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    d->SetTexture(0, texture);
    d->SetFVF(host::gpu::test::rhw_fvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  }
  // Only borrowed; the test that made the texture releases it.
  IDirect3DTexture9* texture = nullptr;
  int pass = 1;
};

class Has3dOnGl : public d3d_test::GlDeviceTest {
 protected:
  ostrel::core::has_3d_t holder;
  ostrel::core::has_3d_t::implement_t& impl = *holder.impl;
};

TEST_F(Has3dOnGl, ATimeStopDrawsThePassesInvertedAndNothingElse) {
  StartDevice(64, 64);
  // A skip inside StartDevice returns from that function only, so the test has to leave by itself
  // before it touches a device that is not there.
  if (IsSkipped()) return;
  IDirect3DTexture9* texture =
      host::gpu::test::make_texture(device(), 4, 4, D3DFMT_A8R8G8B8, [](UINT, UINT) { return 0xFF3060A0u; });
  ASSERT_NE(texture, nullptr);
  auto quad = std::make_shared<textured_quad_t>();
  quad->texture = texture;
  impl.render_nodes.push(quad);
  impl.install_screen_inversion();
  auto inversion = std::make_shared<ostrel::core::inversion_t>();
  impl.scene->inversion = inversion;
  impl.render_pass(1);
  // Each colour channel is taken from FF: 30 becomes CF, 60 becomes 9F and A0 becomes 5F, while
  // alpha stays FF. The pixel at 5, 5 lies outside the quad and stays black, so the inversion
  // works on what is drawn and not on the whole screen.
  EXPECT_TRUE(host::gpu::test::color_near(BackBufferPixel(32, 32), 0xFFCF9F5F));
  EXPECT_TRUE(host::gpu::test::color_near(BackBufferPixel(5, 5), 0xFF000000));
  // Drawn after the pass, the same quad keeps its colours.
  quad->draw(50, 60);
  EXPECT_TRUE(host::gpu::test::color_near(BackBufferPixel(55, 55), 0xFF3060A0));
  inversion.reset();
  // Draws over the inverted pixels in the same place, so the plain colour read next must come from
  // this pass.
  impl.render_pass(1);
  EXPECT_TRUE(host::gpu::test::color_near(BackBufferPixel(32, 32), 0xFF3060A0));
  // Unbound before the test gives up its own reference, so the device no longer uses the texture.
  device()->SetTexture(0, nullptr);
  texture->Release();
}

}  // namespace
