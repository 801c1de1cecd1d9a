// Blend records, draw scopes and texture holders on the null device: every
// state a scope changes must read back as it was once the scope ends.
#include "core/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/field3d.h"
#include "host/gpu/device.h"
#include "platform/d3d/d3d_application.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using namespace ostrel::graphic;

// What the device keeps of the states a scope may touch.
struct Snapshot {
  // Render, stage and sampler states laid end to end, so one comparison covers them all.
  std::vector<DWORD> states;
  DWORD fvf;
  const void* texture0;
  const void* stream0;
  UINT stride0;
  const void* indices;
  D3DLIGHT9 light0;
  bool light0_enabled;

  // Reads the host device's own state instead of calling the Get methods, so taking a snapshot
  // adds no references to the texture or buffers. The pointers serve only to compare identity.
  explicit Snapshot(IDirect3DDevice9* device) {
    const host::gpu::device_state_t& s = host::gpu::device_of(device)->state();
    states.assign(std::begin(s.render), std::end(s.render));
    for (const auto& stage : s.stage) states.insert(states.end(), std::begin(stage), std::end(stage));
    for (const auto& sampler : s.sampler) states.insert(states.end(), std::begin(sampler), std::end(sampler));
    fvf = s.fvf;
    texture0 = s.textures[0];
    stream0 = s.streams[0].buffer;
    stride0 = s.streams[0].stride;
    indices = s.indices;
    light0 = s.lights[0].light;
    light0_enabled = s.lights[0].enabled;
  }
  bool operator==(const Snapshot& o) const {
    // Just slot 0 is compared for the texture, the stream and the light. A scope that touched
    // another slot of these would need the snapshot extended before a missed restore could show.
    return states == o.states && fvf == o.fvf && texture0 == o.texture0 && stream0 == o.stream0 &&
           stride0 == o.stride0 && indices == o.indices && std::memcmp(&light0, &o.light0, sizeof light0) == 0 &&
           light0_enabled == o.light0_enabled;
  }
};

class GraphicTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Values no scope sets, so a missed restore shows.
    IDirect3DDevice9* d = device();
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_FOGCOLOR, 0x123456);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(S_OK, d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr));
    d->SetTexture(0, texture_);
    ASSERT_EQ(S_OK, d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer_, nullptr));
    d->SetStreamSource(0, buffer_, 0, 16);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, -1, 0};
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
  }
  void TearDown() override {
    // The device may be missing if the set-up failed early. Where it exists, the texture and the
    // buffer are unbound before the fixture gives up its references and the base class ends the
    // device.
    if (device()) {
      device()->SetTexture(0, nullptr);
      device()->SetStreamSource(0, nullptr, 0, 0);
    }
    if (texture_) texture_->Release();
    if (buffer_) buffer_->Release();
    DeviceTest::TearDown();
  }
  DWORD Render(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    device()->GetRenderState(s, &v);
    return v;
  }

  IDirect3DTexture9* texture_ = nullptr;
  IDirect3DVertexBuffer9* buffer_ = nullptr;
};

// A capture compares the device's values with the presets and hands out the preset's own object on
// a match, so pointer equality is what these checks rely on. Values that match no preset give a
// record of their own with preset number -1.
TEST_F(GraphicTest, CaptureSharesAMatchingPreset) {
  device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device()->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  std::shared_ptr<raw_blend_t> blend;
  raw_blend_t::capture(blend);
  EXPECT_EQ(raw_blend_t::presets()[0], blend);
  device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  raw_blend_t::capture(blend);
  EXPECT_EQ(-1, blend->preset);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), blend->dest_blend);

  for (std::int32_t number : {0, 2, 3, 5}) {
    SCOPED_TRACE(number);
    raw_blend_ex_t::preset_number(number)->apply();
    std::shared_ptr<raw_blend_ex_t> ex;
    ASSERT_TRUE(raw_blend_ex_t::capture(ex));
    // Presets 0 and 1 hold the same values: the first one found is shared.
    EXPECT_EQ(raw_blend_ex_t::preset_number(number), ex);
  }
  // The device still holds the values of preset 5 from the loop, so changing this one value is
  // enough to leave every preset.
  device()->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80808080);
  std::shared_ptr<raw_blend_ex_t> ex;
  raw_blend_ex_t::capture(ex);
  EXPECT_EQ(-1, ex->preset);
  EXPECT_EQ(0x80808080u, ex->texture_factor);
}

TEST_F(GraphicTest, ScopesRestoreEveryStateTheyChanged) {
  struct Case {
    const char* name;
    // A shared pointer to void remembers how to destroy the real type, so scopes of unrelated
    // classes fit in one table and each still runs its own destructor.
    std::function<std::shared_ptr<void>()> open;
    std::function<void()> check;  // while the scope lives
  };
  const Case cases[] = {
      {"2d", [] { return std::make_shared<scope_2d_t>(); },
       [this] {
         DWORD fvf = 0;
         device()->GetFVF(&fvf);
         // 68 is 4 + 64: already transformed positions (XYZRHW) with a diffuse colour.
         EXPECT_EQ(68u, fvf);
         EXPECT_EQ(0u, Render(D3DRS_ZENABLE));
         EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), Render(D3DRS_SRCBLEND));
         // Starts as a value that is not null, so the null checked below must have come from the
         // call.
         IDirect3DBaseTexture9* t = reinterpret_cast<IDirect3DBaseTexture9*>(1);
         device()->GetTexture(0, &t);
         EXPECT_EQ(nullptr, t);
       }},
      {"3d", [] { return std::make_shared<scope_3d_t>(); },
       [this] {
         // The set-up turned lighting off, so the scope itself must have turned it on.
         EXPECT_EQ(1u, Render(D3DRS_LIGHTING));
         EXPECT_EQ(1u, Render(D3DRS_ZENABLE));
       }},
      {"inverted texture", [] { return std::make_shared<auto_invert_texture01_t>(); },
       [this] {
         DWORD op = 0;
         device()->GetTextureStageState(0, D3DTSS_COLOROP, &op);
         EXPECT_EQ(static_cast<DWORD>(D3DTOP_SUBTRACT), op);
         EXPECT_EQ(0, g_ShadersAllowed);
       }},
      {"filter", [] { return std::make_shared<scoped_filter_t>(D3DTEXF_POINT); },
       [this] {
         DWORD f = 0;
         device()->GetSamplerState(0, D3DSAMP_MAGFILTER, &f);
         EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), f);
       }},
      {"2d inside 2d", [] { return std::make_shared<scope_2d_t>(); },
       [this] {
         // The inner scope has to return to the states of the outer one, not to those the fixture
         // set, so the comparison is made while the outer scope is still open.
         const Snapshot outer(device());
         {
           scope_2d_t inner;
         }
         EXPECT_TRUE(outer == Snapshot(device()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapshot before(device());
    {
      auto scope = c.open();
      c.check();
    }
    EXPECT_TRUE(before == Snapshot(device()));
    // This flag is a global outside the device, so the snapshot cannot cover it. The
    // inverted-texture scope sets it to 0 and must bring back 1.
    EXPECT_EQ(1, g_ShadersAllowed);
  }
}

TEST(GraphicFilter, TheTwoDFilterIsDecidedOnceFromTheScreenScale) {
  // No test here sets a scale: the design size, so sprites are point-sampled.
  EXPECT_EQ(static_cast<std::uint32_t>(D3DTEXF_POINT), texture_filter());
  // The answer was fixed by the call above, so a scale that comes later changes nothing. The scale
  // is put back at the end because it is shared with the other tests.
  set_screen_scale(1.5);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DTEXF_POINT), texture_filter());
  set_screen_scale(1.0);
}

TEST(GraphicScale, TheDisplayScaleFollowsTheBackBuffer) {
  const D3DPRESENT_PARAMETERS saved = g_PresentParameters;
  const struct {
    UINT w, h;
    // The smaller of width / 1280 and height / 720. For 2560 by 1080 these are 2.0 and 1.5, giving
    // 1.5; for 640 by 720 they are 0.5 and 1.0, giving 0.5.
    double scale;
  } cases[] = {{1280, 720, 1.0}, {1920, 1080, 1.5}, {2560, 1080, 1.5}, {640, 720, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    g_PresentParameters.BackBufferWidth = c.w;
    g_PresentParameters.BackBufferHeight = c.h;
    EXPECT_DOUBLE_EQ(c.scale, display_scale());
  }
  // Without a back buffer the start-up scale answers.
  g_PresentParameters.BackBufferWidth = 0;
  set_screen_scale(1.25);
  EXPECT_DOUBLE_EQ(1.25, display_scale());
  set_screen_scale(1.0);
  g_PresentParameters = saved;
}

TEST_F(GraphicTest, FailedTextureLoadIsNotRetried) {
  // Counts the attempts and leaves the loading itself to the base class.
  struct Holder : file_texture_t {
    using file_texture_t::file_texture_t;
    int loads = 0;
    void load() override {
      ++loads;
      file_texture_t::load();
    }
  };
  Holder missing(ostrel::basic_string_t("sys\\none.png"), 1);
  scoped_texture_t scope;
  scope.set(0, &missing);
  // The first call tried to load the picture and left the state at -1; this one must see that
  // state and not go to the disk again.
  scope.set(0, &missing);
  EXPECT_EQ(-1, missing.state());
  EXPECT_EQ(1, missing.loads);
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  device()->GetTexture(0, &bound);
  EXPECT_EQ(nullptr, bound);

  d3d_test::PictureFiles pictures;
  pictures.Png("sys\\one.png", 8, 8);
  Holder present(ostrel::basic_string_t("sys\\one.png"), 1);
  scope.set(1, &present);
  EXPECT_EQ(1, present.state());
  device()->GetTexture(1, &bound);
  EXPECT_EQ(present.device_texture(), bound);
  // GetTexture adds a reference for its caller, which has to be given back.
  if (bound) bound->Release();
  device()->SetTexture(1, nullptr);
}

TEST(Graphic, MatricesAndGeometryHelpers) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  m._34 = 2.0f;
  m._11 = 4.0f;
  // Divides the whole matrix by its _34, so 4 becomes 2 and the 1 in _44 becomes 0.5. Scaling
  // every element alike leaves projected points where they were, because the division by w cancels
  // it.
  normalize_projection(m);
  EXPECT_FLOAT_EQ(1.0f, m._34);
  EXPECT_FLOAT_EQ(2.0f, m._11);
  EXPECT_FLOAT_EQ(0.5f, m._44);
  EXPECT_FLOAT_EQ(1.0f, (*default_projection_matrix())._34);
  EXPECT_EQ(identity_matrix().get(), identity_matrix().get());
  const D3DXVECTOR3 eye = default_camera()->eye();
  EXPECT_NEAR(0.0f, eye.x, 1e-3);
  EXPECT_NEAR(100.0f, eye.y, 1e-3);
  EXPECT_NEAR(-100.0f, eye.z, 1e-3);
  // The view matrix looks from that eye at the origin: the origin lands at depth |eye|.
  D3DXVECTOR3 origin(0, 0, 0), seen;
  D3DXVec3TransformCoord(&seen, &origin, default_view_matrix().get());
  // The eye is at (0, 100, -100), so its distance from the origin is the square root of 20000,
  // about 141.42.
  EXPECT_NEAR(141.42136f, seen.z, 1e-2);

  D3DXMATRIX turn, scaled, shifted;
  D3DXMatrixRotationZ(&turn, 0.5f);
  D3DXMatrixScaling(&scaled, 2, 2, 1);
  D3DXMatrixTranslation(&shifted, 10, 20, 0);
  // A transform that only shifts keeps the point filter 1, while turning or scaling raises it to
  // the linear filter 2. A filter already above that stays as it is: 3 remains 3.
  EXPECT_EQ(1u, filter_for_transform(1, identity_matrix().get()));
  EXPECT_EQ(1u, filter_for_transform(1, &shifted));
  EXPECT_EQ(2u, filter_for_transform(1, &turn));
  EXPECT_EQ(2u, filter_for_transform(1, &scaled));
  EXPECT_EQ(3u, filter_for_transform(3, &shifted));

  const std::uint8_t source[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  std::uint8_t dest[2][6];
  std::memset(dest, 0xEE, sizeof dest);
  // Rows of five bytes are asked for, but the source has only four to a row. The fifth byte must
  // become 0 instead of the next row's first byte, and the sixth must keep its 0xEE because it
  // lies beyond the requested width.
  copy_rows(dest, 6, source, 4, 5, 2);
  const std::uint8_t expected[2][6] = {{1, 2, 3, 4, 0, 0xEE}, {5, 6, 7, 8, 0, 0xEE}};
  EXPECT_EQ(0, std::memcmp(expected, dest, sizeof dest));
}

TEST_F(GraphicTest, PullToCameraKeepsTheApparentSize) {
  app_->eye = D3DXVECTOR3(0, 0, 0);
  const struct {
    float start, d, end;
    bool moved;
  } cases[] = {
      {20, 5, 15, true},
      {20, 30, 5, true},  // never nearer than 5
      {3, 1, 3, true},    // already nearer than 5: stays
      {20, 0, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    D3DXVECTOR3 p(0, 0, c.start);
    float scale = 2.0f;
    EXPECT_EQ(c.moved, pull_to_camera(p, scale, c.d));
    EXPECT_FLOAT_EQ(c.end, p.z);
    EXPECT_FLOAT_EQ(2.0f * c.end / c.start, scale);
  }
  D3DXVECTOR3 at_eye(0, 0, 0);
  float scale = 1;
  // At the eye there is no direction to move in and no distance to divide by, so the call must
  // refuse.
  EXPECT_FALSE(pull_to_camera(at_eye, scale, 1));
}

TEST(ViewRecord, TheCounterMovesOnlyWhenTheViewportOrTheViewChanges) {
  D3DApplication app{};
  g_D3DApplication = &app;
  ostrel::core::view_record_t record;
  refresh_view_record(record);
  EXPECT_EQ(1, record.change_counter) << "the first refresh takes the view even when it matches the empty record";
  refresh_view_record(record);
  EXPECT_EQ(1, record.change_counter);
  app.viewport.Width = 640;
  refresh_view_record(record);
  EXPECT_EQ(2, record.change_counter);
  EXPECT_EQ(640u, record.viewport.Width);
  app.viewProjection._11 = 2.0f;
  refresh_view_record(record);
  EXPECT_EQ(3, record.change_counter);
  EXPECT_FLOAT_EQ(2.0f, record.view_projection._11);
  // Past the largest value the counter wraps, skipping 0.
  record.change_counter = -1;
  app.viewport.Height = 480;
  refresh_view_record(record);
  EXPECT_EQ(1, record.change_counter);
  g_D3DApplication = nullptr;
  refresh_view_record(record);  // without a device nothing is taken
  EXPECT_EQ(1, record.change_counter);
}

TEST_F(GraphicTest, RestorersPutBackTransformsViewportAndLightWithTheRecordsCopies) {
  D3DXMATRIX world, view, projection;
  D3DXMatrixTranslation(&world, 1, 2, 3);
  D3DXMatrixScaling(&view, 2, 2, 2);
  D3DXMatrixRotationZ(&projection, 0.5f);
  // Set through the application and not the device, so that its record of the matrices and the
  // device agree before the restorers read them.
  g_D3DApplication->SetTransform(D3DTS_WORLD, &world);
  g_D3DApplication->SetTransform(D3DTS_VIEW, &view);
  g_D3DApplication->SetTransform(D3DTS_PROJECTION, &projection);
  const D3DVIEWPORT9 port{10, 20, 300, 200, 0.0f, 1.0f};
  device()->SetViewport(&port);
  D3DLIGHT9 saved_light{};
  device()->GetLight(0, &saved_light);
  {
    world_matrix_restorer_t w;
    view_matrix_restorer_t v;
    projection_matrix_restorer_t p;
    viewport_restorer_t vp;
    light_restorer_t l(0);
    // An armed restorer has read a value it can put back; one that could not read stays unarmed
    // and writes nothing when it ends.
    EXPECT_TRUE(w.armed() && v.armed() && p.armed() && vp.armed() && l.armed());
    D3DXMATRIX other;
    D3DXMatrixIdentity(&other);
    for (D3DTRANSFORMSTATETYPE s : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) g_D3DApplication->SetTransform(s, &other);
    const D3DVIEWPORT9 whole{0, 0, 64, 64, 0.0f, 1.0f};
    device()->SetViewport(&whole);
    D3DLIGHT9 light = saved_light;
    light.Diffuse.r = 1.0f;
    device()->SetLight(0, &light);
  }
  D3DMATRIX m;
  device()->GetTransform(D3DTS_VIEW, &m);
  EXPECT_EQ(0, std::memcmp(&m, &view, sizeof m));
  EXPECT_EQ(0, std::memcmp(&g_D3DApplication->world, &world, sizeof m)) << "the record's copy comes back too";
  EXPECT_EQ(0, std::memcmp(&g_D3DApplication->projection, &projection, sizeof m));
  D3DVIEWPORT9 vp{};
  device()->GetViewport(&vp);
  EXPECT_EQ(vp.X, 10u);
  EXPECT_EQ(vp.Width, 300u);
  D3DLIGHT9 light{};
  device()->GetLight(0, &light);
  EXPECT_EQ(light.Diffuse.r, saved_light.Diffuse.r);
  // A light that cannot be read is not written back.
  {
    light_restorer_t missing(7);
    EXPECT_FALSE(missing.armed());
  }
  D3DLIGHT9 none{};
  // Setting a light is what makes it exist on a Direct3D 9 device, so a slot that still cannot be
  // read shows that the unarmed restorer wrote nothing there.
  EXPECT_NE(device()->GetLight(7, &none), S_OK);
}

TEST_F(GraphicTest, TheDefaultViewportAndBlendAreMadeOnce) {
  // Equal pointers on the second call show that one shared object is handed out, not an equal
  // copy. It is const because every caller sees the same one.
  const std::shared_ptr<const D3DVIEWPORT9> first = default_viewport();
  EXPECT_EQ(first, default_viewport());
  EXPECT_EQ(first->X, 0u);
  EXPECT_EQ(first->Y, 0u);
  EXPECT_GT(first->Width, 0u);
  EXPECT_EQ(first->MinZ, 0.0f);
  EXPECT_EQ(first->MaxZ, 1.0f);
  const std::shared_ptr<const raw_blend_ex_t> blend = default_blend_ex();
  EXPECT_EQ(blend, default_blend_ex());
  EXPECT_EQ(blend->src_blend, static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(blend->dest_blend, static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(blend->alpha_src_blend, static_cast<std::uint32_t>(D3DBLEND_ONE));
  EXPECT_EQ(blend->alpha_dest_blend, static_cast<std::uint32_t>(D3DBLEND_ZERO));
  EXPECT_EQ(blend->stage1_color_op, static_cast<std::uint32_t>(D3DTOP_DISABLE));
  EXPECT_EQ(blend->stage2_alpha_op, static_cast<std::uint32_t>(D3DTOP_DISABLE));
  EXPECT_EQ(blend->texture_factor, 0xFFFFFFFFu);
}

}  // namespace
