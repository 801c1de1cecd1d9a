// Planes: vertices, transforms, the frame's update and draw passes (null
// device), and what they put on screen (GL back end, off-screen).
#include "platform/d3d/d3d_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Reads a plane's vertices back from its buffer, so the tests see what Transform wrote rather than
// the fields it worked from. The plane must already have a buffer. A failed lock returns the
// vertices as the vector made them, all zero.
std::vector<TVertex> Drawn(D3DPlane& plane) {
  std::vector<TVertex> out(plane.vertexCount);
  void* data = nullptr;
  if (SUCCEEDED(plane.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) {
    // Steps by the plane's stride but copies only a TVertex, so the 36-byte layout can be walked
    // as well as the 28-byte one.
    for (DWORD i = 0; i < plane.vertexCount; ++i) std::memcpy(&out[i], static_cast<BYTE*>(data) + i * plane.stride, sizeof(TVertex));
    plane.vertexBuffer->Unlock();
  }
  return out;
}

// A plane over a 40 x 20 picture (vertices at -0.5 .. 39.5, -0.5 .. 19.5).
D3DPlane* QuadPlane() {
  // The corners run in strip order: top left, top right, bottom left, bottom right. Vertices 0 and
  // 3 are therefore opposite corners, and checking those two pins the whole rectangle. The four
  // colours differ so that a test can tell whether a vertex kept its own.
  auto* p = new D3DPlane();
  const TVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFF102030, 0, 0},
                          {39.5f, -0.5f, 0, 1, 0xFF405060, 1, 0},
                          {-0.5f, 19.5f, 0, 1, 0xFF708090, 0, 1},
                          {39.5f, 19.5f, 0, 1, 0xFFA0B0C0, 1, 1}};
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void.
  EXPECT_EQ(S_OK, p->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvf, quad, 4, 0, D3DPOOL_SYSTEMMEM));
  return p;
}

class PlaneTest : public d3d_test::DeviceTest {
 protected:
  void TearDown() override {
    // Walks a copy, since planes leave List() as they are destroyed. Tests may therefore leave
    // planes behind, also when an ASSERT returns early, and they are gone before the base class
    // takes down its part.
    for (D3DPlane* p : std::vector<D3DPlane*>(D3DPlane::List())) delete p;
    DeviceTest::TearDown();
  }
};

// The callbacks below are lambdas without captures, so they report through these two globals. A
// test that uses them resets both first.
int g_updates = 0;
D3DPlane* g_made = nullptr;

TEST_F(PlaneTest, CreateVBTakesOnlyTheTwoPlaneLayouts) {
  test_support::log_capture_t log;
  D3DPlane plane;
  const TVertex quad[4] = {};
  EXPECT_EQ(E_INVALIDARG, plane.CreateVB(D3DPT_TRIANGLESTRIP, 0x142, quad, 4, 0, D3DPOOL_SYSTEMMEM));
  EXPECT_NE(std::string::npos, log.text().find("D3DPlane::CreateVB: invalid fvf format."));
  // A refused layout must leave the plane as it was: no buffer, and no flag claiming that it owns
  // one.
  EXPECT_EQ(nullptr, plane.vertexBuffer);
  EXPECT_EQ(0u, plane.flags & D3DPlane::kOwnsVertexBuffer);

  ASSERT_EQ(S_OK, plane.CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvf, quad, 4, 0, D3DPOOL_SYSTEMMEM));
  EXPECT_EQ(28u, plane.stride);
  // Changes the layout in place: four vertices stay four, while each grows from 28 to 36 bytes, so
  // the buffer goes from 112 to 144.
  ASSERT_EQ(S_OK, plane.RemakeVB_TVertex2());
  EXPECT_EQ(D3DPlane::kFvf2, plane.fvf);
  EXPECT_EQ(36u, plane.stride);
  EXPECT_EQ(4u, plane.vertexCount);
}

// The expected corners follow from scaling about the pivot, then rotating, then moving the pivot
// to the position. For "doubled", vertex 0 has x = (-0.5 - 20) * 2 + 100 = 59 and y = (-0.5 - 10)
// * 0.5 + 50 = 44.75. With kHalfPixel the half-pixel offset is not mirrored along: the edge at 0
// goes to (0 - 20) * -1 + 100 = 120, and taking off 0.5 gives 119.5 instead of 120.5.
TEST_F(PlaneTest, TransformPlacesMirrorsAndRotatesAboutThePivot) {
  struct Case {
    const char* name;
    float scaleX, scaleY, rotation;
    bool half;
    // Where vertex 0 (-0.5, -0.5) and vertex 3 (39.5, 19.5) land.
    float x0, y0, x3, y3;
  };
  // Position (100, 50), pivot (20, 10).
  const Case cases[] = {
      {"plain", 1, 1, 0, false, 79.5f, 39.5f, 119.5f, 59.5f},
      {"mirrored", -1, 1, 0, false, 120.5f, 39.5f, 80.5f, 59.5f},
      {"flipped", 1, -1, 0, false, 79.5f, 60.5f, 119.5f, 40.5f},
      {"doubled", 2, 0.5f, 0, false, 59.0f, 44.75f, 139.0f, 54.75f},
      {"half turn", 1, 1, D3DX_PI, false, 120.5f, 60.5f, 80.5f, 40.5f},
      {"half pixel mirrored", -1, 1, 0, true, 119.5f, 39.5f, 79.5f, 59.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DPlane* p = QuadPlane();
    p->x = 100;
    p->y = 50;
    p->pivotX = 20;
    p->pivotY = 10;
    p->scaleX = c.scaleX;
    p->scaleY = c.scaleY;
    p->rotation = c.rotation;
    if (c.half) p->flags |= D3DPlane::kHalfPixel;
    // Assigning the fields marks nothing by itself. This bit tells Transform that the positions
    // need rewriting, and Transform clears it again, as the check on kDirtyBits shows.
    p->flags |= D3DPlane::kPositionDirty;
    ASSERT_EQ(S_OK, p->Transform(false));
    const auto v = Drawn(*p);
    // The tolerance is for the half turn, where the sine of a float pi is not exactly zero.
    EXPECT_NEAR(c.x0, v[0].x, 1e-3);
    EXPECT_NEAR(c.y0, v[0].y, 1e-3);
    EXPECT_NEAR(c.x3, v[3].x, 1e-3);
    EXPECT_NEAR(c.y3, v[3].y, 1e-3);
    if (!c.half) {
      EXPECT_EQ(0.0f, v[0].z);  // a mirror leaves no depth behind: it would clip
    }
    // A mirror swaps which vertex is leftmost, hence min and max: "mirrored" has x0 = 120.5 and x3
    // = 80.5, so the left bound is 80.5. Two opposite corners are enough because no case turns the
    // rectangle off the axes.
    EXPECT_NEAR(std::min(c.x0, c.x3), p->boundsLeft, 1e-3);
    EXPECT_NEAR(std::max(c.y0, c.y3), p->boundsBottom, 1e-3);
    EXPECT_EQ(0u, p->flags & D3DPlane::kDirtyBits);
    p->Release();
  }
}

TEST_F(PlaneTest, ColourAndAlphaDirtyBits) {
  D3DPlane* p = QuadPlane();
  p->color = 0x80FFFFFF;
  // The alpha bit replaces the top byte alone: 0xFF102030 with colour 0x80FFFFFF becomes
  // 0x80102030, and the white in the plane's colour is ignored.
  p->flags |= D3DPlane::kAlphaDirty;
  ASSERT_EQ(S_OK, p->Transform(false));
  auto v = Drawn(*p);
  EXPECT_EQ(0x80102030u, v[0].color);  // each vertex keeps its own red, green and blue
  EXPECT_EQ(0x80A0B0C0u, v[3].color);
  p->color = 0xFF00FF00;
  // The colour bit overwrites the whole value, so the four vertices lose their separate colours.
  p->flags |= D3DPlane::kColorDirty;
  ASSERT_EQ(S_OK, p->Transform(false));
  v = Drawn(*p);
  EXPECT_EQ(0xFF00FF00u, v[0].color);
  EXPECT_EQ(0xFF00FF00u, v[3].color);
  p->Release();
}

// The pass must cope with its list shrinking and growing under it. The first frame runs suicide,
// maker and failing; the second runs maker, failing and the plane that maker created, so both
// count three calls.
TEST_F(PlaneTest, UpdatePassSurvivesCallbacksThatDestroyAndCreatePlanes) {
  test_support::log_capture_t log;
  g_updates = 0;
  g_made = nullptr;
  D3DPlane* suicide = QuadPlane();
  suicide->updateCallback = [](D3DPlane* self, double, int) {
    ++g_updates;
    // Drops the plane's only reference while the pass is still on it, so nothing may touch self
    // after this line.
    self->Release();
    return 1;
  };
  D3DPlane* maker = QuadPlane();
  maker->updateCallback = [](D3DPlane*, double, int) {
    ++g_updates;
    if (!g_made) {
      g_made = new D3DPlane();
      g_made->updateCallback = [](D3DPlane*, double, int) { return ++g_updates, 1; };
    }
    return 1;
  };
  D3DPlane* failing = QuadPlane();
  failing->SetName("stuck");
  failing->updateValue = 7;
  failing->updateCallback = [](D3DPlane*, double dt, int value) {
    ++g_updates;
    // Returns 0, which the pass logs as a failure with the plane's name, only if both the time
    // step and updateValue arrived intact. The second frame passes 0.5, so there this callback
    // succeeds.
    return value == 7 && dt == 0.25 ? 0 : 1;
  };

  D3DPlane::UpdateAll(0.25);
  EXPECT_EQ(3, g_updates);  // the plane made during the pass waits for the next frame
  EXPECT_NE(std::string::npos, log.text().find("D3DPlane::Update: "));
  EXPECT_NE(std::string::npos, log.text().find("\"stuck\""));
  const auto& list = D3DPlane::List();
  ASSERT_EQ(3u, list.size());  // the failing plane stays registered
  EXPECT_EQ(maker, list[0]);
  EXPECT_EQ(failing, list[1]);
  EXPECT_EQ(g_made, list[2]);

  g_updates = 0;
  D3DPlane::UpdateAll(0.5);
  EXPECT_EQ(3, g_updates);
}

TEST_F(PlaneTest, DrawPassSetsTheBlendAndDrawsOnlyMarkedPlanes) {
  D3DPlane* marked = QuadPlane();
  // Made after the marked plane, so if the pass drew it too, its buffer would be the one left on
  // stream 0.
  D3DPlane* unmarked = QuadPlane();
  marked->flags |= D3DPlane::kFrameDraw;
  marked->srcBlend = D3DBLEND_ONE;
  marked->destBlend = D3DBLEND_ONE;
  marked->filter = D3DTEXF_LINEAR;
  // Turned off beforehand, so the value 1 read back can only come from the pass.
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  D3DPlane::DrawAll();
  DWORD value = 0;
  device()->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(1u, value);
  device()->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), value);  // the plane's own, left set
  device()->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), value);
  IDirect3DVertexBuffer9* bound = nullptr;
  UINT offset = 0, stride = 0;
  device()->GetStreamSource(0, &bound, &offset, &stride);
  EXPECT_EQ(marked->vertexBuffer, bound);
  EXPECT_NE(unmarked->vertexBuffer, bound);
  EXPECT_EQ(28u, stride);
  // GetStreamSource adds a reference to the buffer it returns.
  if (bound) bound->Release();
  // Unbinds the buffer, so the device no longer refers to it when the planes are destroyed.
  device()->SetStreamSource(0, nullptr, 0, 0);
}

TEST_F(PlaneTest, PlanesFromTexturesAndFailedLoads) {
  D3DTexture* t = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&t, 64, 32, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  D3DPlane* p = nullptr;
  // A 32 x 16 part of a 64 x 32 texture: u runs from 16/64 = 0.25 to 48/64 = 0.75, v ends at 24/32
  // = 0.75, and the right edge lies at 32 - 0.5 = 31.5.
  const RECT part{16, 8, 48, 24};
  ASSERT_EQ(S_OK, D3DPlane::CreateFromTexture(t, &p, &part));
  // The plane takes a reference of its own, so the caller still has to release the texture it
  // passed in.
  EXPECT_EQ(2, t->refCount.load());
  const auto v = Drawn(*p);
  EXPECT_FLOAT_EQ(31.5f, v[3].x);
  EXPECT_FLOAT_EQ(0.25f, v[0].u);
  EXPECT_FLOAT_EQ(0.75f, v[3].u);
  EXPECT_FLOAT_EQ(0.75f, v[3].v);
  EXPECT_EQ(0, p->width);
  p->Release();
  EXPECT_EQ(1, t->refCount.load());
  t->Release();

  d3d_test::PictureFiles pictures;
  pictures.Png("sys\\wide.png", 48, 16);
  ASSERT_EQ(S_OK, D3DPlane::CreateFromFile(&p, "sys\\wide.png", true, D3DPlane::kMirrored, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED));
  EXPECT_EQ("wide.png", p->name);
  EXPECT_EQ(48, p->width);
  EXPECT_TRUE(p->flags & D3DPlane::kMirrored);
  EXPECT_FLOAT_EQ(1.0f, Drawn(*p)[0].u);  // u 0 and U traded
  p->Release();

  test_support::log_capture_t log;
  // The caller must release the plane after a failed load as well. Until then it has neither
  // texture nor buffer, and Draw reports failure.
  EXPECT_TRUE(FAILED(D3DPlane::CreateFromFile(&p, "sys\\none.png", true, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)));
  ASSERT_NE(nullptr, p);  // handed out all the same
  EXPECT_EQ(nullptr, p->texture);
  EXPECT_EQ(nullptr, p->vertexBuffer);
  EXPECT_TRUE(FAILED(p->Draw(true)));
  EXPECT_NE(std::string::npos, log.text().find("D3DPlane::LoadTexture"));
  p->Release();
}

TEST_F(PlaneTest, RenderTargetAndSurfacePlanes) {
  D3DPlane target;
  // Set before CreateTexture, because the vertices are built there and take their texture
  // coordinates from this flag.
  target.flags |= D3DPlane::kMirrored;
  ASSERT_EQ(S_OK, target.CreateTexture(100, 50, D3DFMT_A8R8G8B8));
  EXPECT_TRUE(target.flags & D3DPlane::kRenderTarget);
  ASSERT_NE(nullptr, target.texture);
  const auto v = Drawn(target);
  EXPECT_FLOAT_EQ(99.5f, v[3].x);
  EXPECT_FLOAT_EQ(0.0f, v[3].u);  // mirrored: u 0 and U traded
  // U is measured against the real surface, which may be wider than the 100 asked for: on a
  // surface 128 wide it would be 0.78125.
  EXPECT_FLOAT_EQ(100.0f / static_cast<float>(target.texture->surfaceWidth), v[0].u);

  d3d_test::PictureFiles pictures;
  pictures.Png("sys\\pic.png", 3, 2, 0xFF102030);
  D3DPlane* plane = nullptr;
  // Passing false loads the picture into a surface instead of a texture.
  ASSERT_EQ(S_OK, D3DPlane::CreateFromFile(&plane, "sys\\pic.png", false, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED));
  EXPECT_EQ(3, plane->width);
  EXPECT_EQ(D3DPOOL_DEFAULT, plane->surfacePool);  // managed surfaces do not exist
  ASSERT_NE(nullptr, plane->surfaceCopy);
  EXPECT_EQ("pic.png", plane->name);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(S_OK, plane->surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  // Masks off the top byte, since the format was left open and only red, green and blue are
  // compared.
  EXPECT_EQ(0x102030u, *static_cast<const DWORD*>(locked.pBits) & 0xFFFFFF);
  plane->surface->UnlockRect();
  plane->Release();
}

TEST_F(PlaneTest, DefaultPoolSurfaceComesBackAfterAReset) {
  D3DPlane plane;
  ASSERT_EQ(S_OK, plane.CreateSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, "surface"));
  ASSERT_NE(nullptr, plane.surfaceCopy);
  D3DLOCKED_RECT locked{};
  // Only the copy is painted, never the surface itself, so the colour found after the reset must
  // have come from the copy.
  ASSERT_EQ(S_OK, plane.surfaceCopy->LockRect(&locked, nullptr, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF336699;
  plane.surfaceCopy->UnlockRect();
  D3DPRESENT_PARAMETERS params = app_->presentParameters;
  ASSERT_EQ(S_OK, app_->Reset(&params));
  ASSERT_NE(nullptr, plane.surface);
  ASSERT_EQ(S_OK, plane.surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
  // Rows are Pitch bytes apart, which may be more than 8 * 4 = 32, so the pixel at (4, 4) is
  // reached through the pitch and not through the width.
  EXPECT_EQ(0xFF336699u, reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + 4 * locked.Pitch)[4]);
  plane.surface->UnlockRect();
}

class PlaneImageTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(320, 180);
    // StartDevice may skip the test or leave no application, and device() is of no use then.
    if (IsSkipped() || !app_) return;
    device()->SetRenderState(D3DRS_ZENABLE, FALSE);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // a mirrored plane turns its triangles over
    // By default stage 0 takes alpha from the texture alone. Modulating brings in the vertex
    // alpha, which the half-transparent plane depends on.
    device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  }
  void TearDown() override {
    for (D3DPlane* p : std::vector<D3DPlane*>(D3DPlane::List())) delete p;
    GlDeviceTest::TearDown();
  }
  D3DCOLOR Pixel(UINT x, UINT y) { return BackBufferPixel(x, y); }
  // A 32 x 16 texture: left half `left`, right half `right`.
  D3DPlane* TexturedPlane(D3DCOLOR left, D3DCOLOR right) {
    D3DTexture* t = d3d_test::TwoColourTexture(32, 16, left, right);
    D3DPlane* p = nullptr;
    EXPECT_EQ(S_OK, D3DPlane::CreateFromTexture(t, &p, nullptr));
    // The plane holds its own reference, so it is the texture's sole owner from here on.
    t->Release();
    return p;
  }
};

// Compares all four channels, alpha included, and lets each differ by one step, since blending may
// round either way.
bool Near(D3DCOLOR a, D3DCOLOR b) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 1) return false;
  return true;
}

TEST_F(PlaneImageTest, FramePassDrawsMarkedPlanesInListOrderMirroredAndTinted) {
  D3DPlane* under = TexturedPlane(0xFFFF0000, 0xFF00FF00);
  D3DPlane* over = TexturedPlane(0xFF0000FF, 0xFF0000FF);
  D3DPlane* hidden = TexturedPlane(0xFFFFFFFF, 0xFFFFFFFF);
  under->x = 10;
  under->y = 10;
  under->scaleX = under->scaleY = 2;  // 64 x 32 at (10, 10)
  under->flags |= D3DPlane::kPositionDirty | D3DPlane::kFrameDraw;
  // Covers x 42 to 74 and y 10 to 26, while `under` reaches down to y 42. That is why (60, 20)
  // shows the blend and (70, 35) plain green.
  over->x = 42;  // over the right half of `under`, half transparent
  over->y = 10;
  over->color = 0x80FFFFFF;
  over->flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty | D3DPlane::kFrameDraw;
  hidden->x = 100;
  hidden->y = 100;
  hidden->flags |= D3DPlane::kPositionDirty;
  // A mirrored copy of `under` about its own pivot: green comes first.
  D3DPlane* mirror = TexturedPlane(0xFFFF0000, 0xFF00FF00);
  // The left edge goes to (0 - 16) * -1 + 216 = 232 and the right edge to 200, so green fills x
  // 200 to 216 and red the rest up to 232.
  mirror->pivotX = 16;
  mirror->x = 200 + 16;
  mirror->y = 100;
  mirror->scaleX = -1;
  mirror->flags |= D3DPlane::kPositionDirty | D3DPlane::kFrameDraw;

  // No test code calls Transform here: the draw pass itself has to apply the dirty bits before it
  // draws.
  D3DPlane::DrawAll();
  EXPECT_TRUE(Near(0xFFFF0000, Pixel(20, 20))) << std::hex << Pixel(20, 20);
  EXPECT_TRUE(Near(0xFF00FF00, Pixel(70, 35))) << std::hex << Pixel(70, 35);  // not reached by `over`
  EXPECT_TRUE(Near(0xFF007F80, Pixel(60, 20))) << std::hex << Pixel(60, 20);  // blue at 0x80 over green
  EXPECT_TRUE(Near(0xFF000000, Pixel(110, 110))) << std::hex << Pixel(110, 110);
  EXPECT_TRUE(Near(0xFF00FF00, Pixel(204, 108))) << std::hex << Pixel(204, 108);
  EXPECT_TRUE(Near(0xFFFF0000, Pixel(228, 108))) << std::hex << Pixel(228, 108);
}

}  // namespace
