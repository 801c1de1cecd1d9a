/*
 * Draws small figures built from a six-cell sheet and checks the outcome in two ways. The first
 * fixture renders into a 96 x 64 back buffer and reads pixels back, which covers occlusion, blend
 * modes, the alpha reference and the overlay. The second uses the null device and looks at draw
 * counts, vertices and device state. Both go the same way: figure() builds a project,
 * write_project stores it, Create loads it and Update(0.0) poses it before bounds are taken or
 * anything is drawn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "bench/recording_device.h"
#include "puppet/articulated/project_cache.h"
#include "puppet/articulated/render_preprocess.h"
#include "tests/puppet/articulated/articulated_fixture.h"

namespace {

using namespace articulated_test;
using articulated::CArticulated;
using articulated::CExternalTransformRenderPreprocess3D;

// The sheet's cells, 16 x 16 each from the left: blue, red at alpha 128,
// grey, clear, red, red at alpha 200 over the left half and 100 over the right.
constexpr D3DCOLOR kSheet[6] = {0xFF0000FF, 0x80FF0000, 0xFF808080, 0x00000000, 0xFFFF0000, 0};
// Same order as kSheet: figure() places cell i at x = 16 * i, so a name moved here would show
// another colour.
const char* const kCells[6] = {"blue", "red128", "grey", "clear", "red", "half"};

void write_sheet(d3d_test::PictureFiles& files) {
  host::image::picture_t p = d3d_test::PictureFiles::Solid(96, 16, 0);
  for (UINT y = 0; y < 16; ++y) {
    for (UINT x = 0; x < 96; ++x) {
      D3DCOLOR c = kSheet[x / 16];
      // The sixth cell has two alphas, so its 0 in kSheet is never used: columns 80 to 87 get
      // alpha 200 (0xC8), columns 88 to 95 alpha 100 (0x64).
      if (x / 16 == 5) c = (x % 16) < 8 ? 0xC8FF0000 : 0x64FF0000;
      // A D3DCOLOR is 0xAARRGGBB, which little-endian memory holds as B, G, R, A, the byte order
      // of the picture, so the four bytes are copied as they are.
      std::memcpy(&p.bgra[(y * 96 + x) * 4], &c, 4);
    }
  }
  files.Png("articulated/sheet.png", p);
}

// Parts of the sheet's cells, each at its x offset, in drawing order.
struct drawn_part_t {
  // The defaults let a test write {"blue", 0} for a plainly mixed part. The strings are kept as
  // pointers, so pass literals or text that outlives the part.
  drawn_part_t(const char* c, float at, const char* b = "mix") : cell(c), x(at), blend(b) {}
  const char* cell;
  float x;
  const char* blend;
};
project_t figure(const std::vector<drawn_part_t>& drawn) {
  project_t p;
  cellmap_t map{"sheet", "sheet.png", {}};
  for (int i = 0; i < 6; ++i) map.cells.push_back({kCells[i], 16.0f * i, 0, 16, 16});
  p.maps.push_back(map);
  pack_t pack{"pack", {}, {"sheet"}, {}};
  anime_t a{"a", 10, 10, {}};
  // The same name, "p0", "p1" and so on, goes into the pack's part list and the animation's, which
  // ties a part to its attributes. The index i keeps the caller's order as the drawing order.
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const std::string name = "p" + std::to_string(i);
    pack.parts.push_back({name, static_cast<int>(i), -1, "normal", drawn[i].blend});
    a.parts.push_back({name,
                       {at0("CELL", cell_value(0, drawn[i].cell)), at0("HIDE", "0"),
                        at0("POSX", num(drawn[i].x))}});
  }
  pack.animes.push_back(a);
  p.packs.push_back(pack);
  return p;
}

// A pre-transformed untextured quad of one colour at a depth.
void scene_quad(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
  // With XYZRHW vertices Direct3D skips the transforms: x and y are screen pixels and z goes to
  // the depth test as given, so it compares directly with a figure's position.z.
  struct {
    float x, y, z, rhw;
    D3DCOLOR c;
  } v[4] = {{x0, y0, z, 1, c}, {x1, y0, z, 1, c}, {x1, y1, z, 1, c}, {x0, y1, z, 1, c}};
  d->SetTexture(0, nullptr);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // In stage 0 the second argument is by default the current colour, which there is the vertex
  // colour, so the quad shows c unchanged.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
  // Back to Direct3D's defaults for stage 0, so that a figure drawn after the quad starts from the
  // usual stage setup.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// Compares blue, green and red, each within 1 to allow for rounding in the blend, and ignores
// alpha. For example 0x80 times 0x80 is 64.25 of 255, so 0x40 or 0x41 passes.
void expect_near(D3DCOLOR expected, D3DCOLOR got) {
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(static_cast<int>((expected >> shift) & 0xFF), static_cast<int>((got >> shift) & 0xFF), 1)
        << std::hex << "expected " << expected << " got " << got;
  }
}

class ArticulatedDraw : public d3d_test::GlDeviceTest {
 protected:
  // The format carries stencil bits beside the depth, and both are cleared at the start of each
  // test here.
  void SetUp() override {
    StartDevice(96, 64, D3DFMT_D24S8);
    // A skip inside StartDevice only leaves that function, so without this return the lines below
    // would go on to use the device.
    if (IsSkipped()) return;
    write_sheet(files_);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Point sampling keeps neighbouring cells of the sheet from bleeding into each other, so a
    // pixel shows one cell's exact colour.
    device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  }
  void TearDown() override {
    // The players go first, then the shared cache, both before the base class tears down its side.
    players_.clear();
    articulated::shared::PurgeCache();
    GlDeviceTest::TearDown();
  }
  // A 2D player of the parts at the screen point, drawn once.
  CArticulated& draw(const std::vector<drawn_part_t>& parts, float x, float y, std::int32_t alphaRef = 0,
                     std::uint32_t overlay = 0) {
    // Named after the number of players so far, "fig0" then "fig1", so that a second call in one
    // test writes its own project.
    const std::string name = "fig" + std::to_string(players_.size());
    write_project(files_, name, figure(parts));
    // players_ owns the figure until TearDown, so the returned reference stays good even when a
    // later call makes the vector grow.
    players_.push_back(CArticulated::Create(name.c_str()));
    CArticulated& p = *players_.back();
    p.Update(0.0);
    p.position = D3DXVECTOR3(x, y, 0.5f);
    p.overlayColor = overlay;
    // Taken after Update and after the position is set, because this box is handed to the
    // preprocess for the draw.
    const articulated::SBounds box = p.GetBounds(nullptr, {});
    CExternalTransformRenderPreprocess3D pre(nullptr, alphaRef, box);
    p.Draw(pre, {});
    return p;
  }
  d3d_test::PictureFiles files_;
  std::vector<std::shared_ptr<CArticulated>> players_;
};

TEST_F(ArticulatedDraw, AFigureBehindASceneObjectIsHiddenThereAsOneLayer) {
  device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
  // At depth 0.3 the white quad is nearer than the figure at 0.5 and covers x 0 to 44, so it hides
  // the figure's first 12 columns, 32 to 43.
  scene_quad(device(), 0, 0, 44, 64, 0.3f, 0xFFFFFFFF);
  // Blending is switched off on purpose: the mixed colours below come out only if the draw turns
  // it on itself.
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Blue from x 32 to 48, red at alpha 128 from 40 to 56 drawn over it.
  draw({{"blue", 0}, {"red128", 8}}, 40, 32);
  expect_near(0xFFFFFF, BackBufferPixel(36, 32));
  expect_near(0xFFFFFF, BackBufferPixel(42, 32));
  // Red at alpha 128 over blue: red is 255 * 128 / 255 = 0x80 and blue keeps 127 / 255 of itself,
  // 0x7F. At x 52 there is only black below, which leaves 0x800000.
  expect_near(0x80007F, BackBufferPixel(46, 32));
  expect_near(0x800000, BackBufferPixel(52, 32));
  expect_near(0x000000, BackBufferPixel(60, 32));
}

TEST_F(ArticulatedDraw, SubtractingPartsDarkenAndMultiplyingPartsKeepWhatTheyDoNotCover) {
  device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF808080, 1.0f, 0);
  // Cells are centred on their offset, so the three parts lie around x 16, 40 and 64. On grey
  // 0x808080, subtracting red takes the red channel to 0, multiplying by grey halves each channel
  // to 0x40, and the clear cell changes nothing.
  draw({{"red", 0, "sub"}, {"grey", 24, "mul"}, {"clear", 48, "mul"}}, 16, 16);
  expect_near(0x008080, BackBufferPixel(16, 16));
  expect_near(0x404040, BackBufferPixel(40, 16));
  expect_near(0x808080, BackBufferPixel(64, 16));
}

TEST_F(ArticulatedDraw, TheAlphaReferenceSplitsTexelsIntoADepthPassAndADepthlessPass) {
  device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
  device()->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Set before the draw so that the check after it can tell whether the caller's alpha function
  // came back.
  device()->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  draw({{"half", 0}}, 40, 32, 128);
  DWORD func = 0;
  device()->GetRenderState(D3DRS_ALPHAFUNC, &func);
  EXPECT_EQ(static_cast<DWORD>(D3DCMP_GREATER), func);
  // The cell spans x 32 to 48. Its left half has alpha 200, over the reference of 128, its right
  // half 100, under it. Both are still blended over black, giving 0xC8 and 0x64 of red.
  expect_near(0xC80000, BackBufferPixel(35, 32));
  expect_near(0x640000, BackBufferPixel(44, 32));
  // Something at the figure's own depth stays behind the texels that wrote it.
  device()->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  // With LESS, a quad at 0.5 fails against a stored 0.5 but passes against the cleared 1.0. The
  // left half therefore stays red, while the right half, which wrote no depth, turns green.
  device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  scene_quad(device(), 0, 0, 96, 64, 0.5f, 0xFF00FF00);
  expect_near(0xC80000, BackBufferPixel(35, 32));
  expect_near(0x00FF00, BackBufferPixel(44, 32));
}

TEST_F(ArticulatedDraw, AnOverlayColourPaintsTheSilhouetteOnly) {
  device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
  // The overlay is opaque green, so the blue of the cell must vanish entirely where the figure is.
  draw({{"blue", 0}}, 40, 32, 0, 0xFF00FF00);
  expect_near(0x00FF00, BackBufferPixel(40, 32));
  SCOPED_TRACE("inside the clip rectangle, outside the figure");
  expect_near(0x000000, BackBufferPixel(30, 32));
}

// ---- on the null device -----------------------------------------------------------------------

class ArticulatedDrawState : public d3d_test::DeviceTest {
 protected:
  std::shared_ptr<CArticulated> make(const std::vector<drawn_part_t>& parts) {
    write_project(files_, "fig", figure(parts));
    auto p = CArticulated::Create("fig");
    EXPECT_TRUE(p);
    p->Update(0.0);
    return p;
  }
  d3d_test::PictureFiles files_;
};

TEST_F(ArticulatedDrawState, AnInvisibleFigureDrawsAndBindsNothing) {
  auto p = make({{"blue", 0}});
  p->position = D3DXVECTOR3(40, 40, 0.5f);
  IDirect3DDevice9* real = app_->device;
  RecordingDevice recorder(real);
  app_->device = &recorder;
  // Each round uses one way to be invisible and leaves the other two visible: colour with alpha 0,
  // then opacity 0, then the visible flag off.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    p->color = k == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    p->opacity = k == 1 ? 0.0f : 1.0f;
    p->visible = k != 2;
    CExternalTransformRenderPreprocess3D pre(nullptr, 0, {});
    recorder.Restart();
    p->Draw(pre, {});
    EXPECT_EQ(0, recorder.Counts().draws);
    EXPECT_EQ(0, recorder.Counts().textures);
  }
  // The recorder is a local object, so the real device must be back in place before it goes out of
  // scope.
  app_->device = real;
}

TEST_F(ArticulatedDrawState, PointFilteringSnapsCornersToPixelCentres) {
  for (DWORD filter : {static_cast<DWORD>(D3DTEXF_POINT), static_cast<DWORD>(D3DTEXF_LINEAR)}) {
    SCOPED_TRACE(filter);
    device()->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device()->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    auto p = make({{"blue", 0}});
    p->position = D3DXVECTOR3(40.3f, 40.3f, 0.5f);
    CExternalTransformRenderPreprocess3D pre(nullptr, 0, p->GetBounds(nullptr, {}));
    p->Draw(pre, {});
    ASSERT_EQ(1u, p->drawList.size());
    // The cell is 16 wide and centred on 40.3, so its left edge is 32.3, which linear filtering
    // keeps. Point filtering moves it to 31.5: Direct3D 9 centres pixels on whole coordinates, so
    // the quad then covers pixels 32 to 47 entirely.
    EXPECT_NEAR(filter == D3DTEXF_POINT ? 31.5f : 32.3f, p->drawList[0]->vertices[0].x, 1e-4f);
    EXPECT_NEAR(filter == D3DTEXF_POINT ? 31.5f : 32.3f, p->drawList[0]->vertices[0].y, 1e-4f);
  }
}

TEST_F(ArticulatedDrawState, TheDeviceStateIsTheSameBeforeAndAfterADraw) {
  IDirect3DDevice9* d = device();
  // Values other than Direct3D's defaults, since a draw that merely reset the state to defaults
  // would otherwise pass.
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
  d->SetRenderState(D3DRS_STENCILREF, 7);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  const auto snapshot = [d] {
    std::vector<DWORD> out;
    for (DWORD s = D3DRS_ZENABLE; s <= D3DRS_BLENDOPALPHA; ++s) {
      DWORD v = 0;
      // The range has gaps that name no state. A failed read becomes 0xDEAD in both snapshots, so
      // it compares equal.
      out.push_back(SUCCEEDED(d->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &v)) ? v : 0xDEAD);
    }
    for (DWORD t = D3DSAMP_ADDRESSU; t <= D3DSAMP_DMAPOFFSET; ++t) {
      DWORD v = 0;
      out.push_back(SUCCEEDED(d->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(t), &v)) ? v : 0xDEAD);
    }
    for (DWORD stage = 0; stage < 3; ++stage) {
      for (DWORD t = D3DTSS_COLOROP; t <= D3DTSS_CONSTANT; ++t) {
        DWORD v = 0;
        out.push_back(SUCCEEDED(d->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(t), &v)) ? v
                                                                                                            : 0xDEAD);
      }
    }
    DWORD fvf = 0;
    d->GetFVF(&fvf);
    out.push_back(fvf);
    // GetTexture adds a reference, which com_ptr releases. Only whether a texture is bound is
    // compared, not which one.
    com_ptr<IDirect3DBaseTexture9> texture;
    d->GetTexture(0, texture.put());
    out.push_back(texture ? 1u : 0u);
    return out;
  };
  // Taken before the figure is made, so loading it and computing its bounds must leave the state
  // alone as well.
  const std::vector<DWORD> before = snapshot();
  // One part for each blend mode, drawn below without and with an overlay and then through the
  // plain preprocess, so that each of these paths has to restore what it changes.
  auto p = make({{"blue", 0}, {"red", 8, "sub"}, {"grey", 16, "mul"}, {"red128", 24, "add"}});
  p->position = D3DXVECTOR3(40, 40, 0.5f);
  for (std::uint32_t overlay : {0u, 0x8000FF00u}) {
    p->overlayColor = overlay;
    CExternalTransformRenderPreprocess3D pre(nullptr, 128, p->GetBounds(nullptr, {}));
    p->Draw(pre, {});
  }
  p->overlayColor = 0;
  {
    articulated::CRenderPreprocess flat(nullptr, 0);
    p->Draw(flat, {});
  }
  EXPECT_EQ(before, snapshot());
}

TEST_F(ArticulatedDrawState, AFigureBelowTheGroundTakesTheGroundsDepth) {
  const D3DXVECTOR3 eye(0, 20, -20), at(0, 0, 0), up(0, 1, 0);
  ASSERT_EQ(S_OK, app_->SetLookAt(&eye, &at, &up));
  ASSERT_EQ(S_OK, app_->SetPerspective(std::numbers::pi_v<float> / 4, 1280.0f / 720.0f, 1.0f, 200.0f));
  app_->UpdateScreenMatrices();
  articulated::CCameraSnapshot camera;
  camera.Capture();
  auto p = make({{"blue", 0}});
  // Returns the four corner depths of the figure's only part. A NaN ground stands for no ground at
  // all. The camera is captured by reference, so calls after a new Capture() see the new view.
  const auto depths = [&](float anchor_y, float ground) {
    p->SetAnchor3D(0, anchor_y, 0);
    p->groundHeight = ground;
    // groundHeight is written directly, so the vertices are marked stale by hand to have GetBounds
    // build them again.
    p->verticesDirty = true;
    p->GetBounds(&camera, {});
    std::vector<float> z;
    for (int i = 0; i < 4; ++i) z.push_back(p->drawList[0]->vertices[static_cast<std::size_t>(i)].z);
    return z;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> sunk = depths(-3, nan), clamped = depths(-3, 0);
  // Seen from above, the line of sight to a point at y -3 crosses the ground at y 0 first, so the
  // clamped depth is nearer and thus smaller. Only the lower corners, 2 and 3, are compared.
  for (int lower : {2, 3}) EXPECT_LT(clamped[static_cast<std::size_t>(lower)], sunk[static_cast<std::size_t>(lower)]);
  const std::vector<float> standing = depths(3, nan), above = depths(3, 0);
  EXPECT_EQ(standing, above) << "a figure above the ground keeps its depths";
  // A camera below the ground clamps nothing.
  const D3DXVECTOR3 low(0, -20, -20);
  ASSERT_EQ(S_OK, app_->SetLookAt(&low, &at, &up));
  // The snapshot does not follow the view by itself: the screen matrices are updated first, then
  // captured again.
  app_->UpdateScreenMatrices();
  camera.Capture();
  EXPECT_EQ(depths(-3, nan), depths(-3, 0));
}

}  // namespace
