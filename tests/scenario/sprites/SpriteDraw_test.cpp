// Sprite drawing: screen rectangles and bounds, mirrors, blend classes and
// rotation on the GL device with solid-colour cells; the 3D parts' depths
// against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/sprites/SpriteScene.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/sprite_files.h"

namespace {

using test_support::sprite_cell_t;
using test_support::sprite_file_t;

// A sprite showing frame 1 of a file made of these textures and cells (the
// textures named, not made), attached without the file layer.
std::unique_ptr<ISprite> Showing(const std::vector<test_support::sprite_texture_t>& textures,
                                 const std::vector<sprite_cell_t>& cells, DWORD flags = ISprite::kPlaying) {
  sprite_file_t f;
  f.magic = "SPA4";
  f.textures = textures;
  f.cells = cells;
  f.animations = {{"a", "p1"}};
  auto data = std::make_unique<SpriteData>();
  data->path = "sprite\\draw.spr";
  const std::string bytes = f.bytes();
  if (!data->Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) return nullptr;
  auto sprite = std::make_unique<ISprite>();
  sprite->data = com_ptr<SpriteData>::attach(data.release());
  if (!sprite->SetAnimation("a", 0, flags)) return nullptr;
  return sprite;
}

sprite_cell_t Cell(std::uint16_t texture, std::uint16_t frame, std::int16_t w, std::int16_t h, std::int16_t ox,
                   std::int16_t oy, std::int16_t x = 0) {
  return {texture, frame, x, 0, w, h, ox, oy};
}

// ---- Screen rectangles and blend classes, on the null device -----------------------------

class SpriteBounds : public d3d_test::DeviceTest {};

TEST_F(SpriteBounds, RectanglesAreCutToWholePixelsAndMirrorsKeepTheColumns) {
  auto s = Showing({{"t.png", 0}}, {Cell(0, 1, 16, 16, -8, -8)});
  ASSERT_TRUE(s);
  s->x = 10.7f;
  s->y = 5.2f;
  s->Draw(true);
  RECT r;
  s->GetBounds(&r);
  EXPECT_EQ(2, r.left);
  EXPECT_EQ(-3, r.top);
  EXPECT_EQ(18, r.right);
  EXPECT_EQ(13, r.bottom);
  EXPECT_TRUE(s->drawn);

  s->flags |= ISprite::kMirrorX;
  s->Draw(true);
  s->GetBounds(&r);
  EXPECT_EQ(2, r.left);
  EXPECT_EQ(18, r.right);

  // A frame without cells draws nothing and leaves the empty bounds.
  s->frame = 7;
  s->Draw(true);
  s->GetBounds(&r);
  EXPECT_EQ(0x7FFFFFFF, r.left);
  EXPECT_EQ(0x7FFFFFFF, r.top);
  EXPECT_EQ(static_cast<LONG>(0x80000001), r.right);
  EXPECT_EQ(static_cast<LONG>(0x80000001), r.bottom);
}

TEST_F(SpriteBounds, TheFramePassDrawsFreeAutomaticSpritesNotYetDrawn) {
  std::vector<std::unique_ptr<ISprite>> s;
  for (int i = 0; i < 4; ++i) {
    s.push_back(Showing({{"t.png", 0}}, {Cell(0, 1, 16, 16, 0, 0)}, ISprite::kPlaying | ISprite::kAutoDraw));
    ASSERT_TRUE(s.back());
  }
  s[1]->flags &= ~ISprite::kAutoDraw;
  s[2]->owned = 1;
  s[3]->drawn = true;  // its owner drew it this frame
  ISprite::DrawAll();
  const bool drawn[4] = {true, false, false, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    RECT r;
    s[static_cast<std::size_t>(i)]->GetBounds(&r);
    EXPECT_EQ(drawn[i] ? 16 : -1, r.right);  // an undrawn sprite keeps its first bounds
  }
  EXPECT_TRUE(s[0]->drawn);
  EXPECT_FALSE(s[1]->drawn);
}

TEST_F(SpriteBounds, BlendClassesTakeTheTexturesModeWhereItRules) {
  struct Case {
    std::int32_t texture;
    std::int32_t sprite;
    std::int32_t effective;
  };
  const Case cases[] = {{2, 1, 2}, {3, 0, 3}, {4, 1, 1}, {4, 5, 4}, {0, 2, 2}, {1, 5, 1}, {6, 5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texture << " under " << c.sprite);
    auto s = Showing({{"t.png", c.texture}}, {Cell(0, 1, 8, 8, 0, 0)});
    ASSERT_TRUE(s);
    s->blend = c.sprite;
    EXPECT_EQ(c.effective, s->PartBlend(s->data->cells[0]));
  }
}

TEST_F(SpriteBounds, IsTransformedByRotationScaleOrAFractionalPlace) {
  ISprite s;
  EXPECT_FALSE(s.IsTransformed());
  s.x = 3.5f;
  EXPECT_TRUE(s.IsTransformed());
  s.x = 3;
  s.scaleY = 2;
  EXPECT_TRUE(s.IsTransformed());
  s.scaleY = 1;
  s.rotation = 0.1f;
  EXPECT_TRUE(s.IsTransformed());
}

// ---- Depths in the 3D scene, worked out by hand ------------------------------------------

// A scene whose combined matrix is the identity: a world point is its own
// screen point and depth, at reciprocal w 1; 64 screen pixels a unit.
SpriteScene FlatScene() {
  SpriteScene scene;
  D3DXMatrixIdentity(&scene.worldToScreen);
  scene.pixelsPerUnit = 64;
  return scene;
}

TEST(SpriteDepths, FacingStandingAndLyingPartsTakeTheirDepths) {
  // 16 x 32 with its foot a quarter of the way up: three quarters stand above.
  auto s = Showing({{"t.png", 0}}, {Cell(0, 1, 16, 32, -8, -24)});
  ASSERT_TRUE(s);
  s->x = 10;
  s->z = 0.5f;
  s->depthPull = 0;
  const SpriteScene scene = FlatScene();
  const SpriteCell& cell = s->data->cells[0];
  TVertex v[6];
  float pivot = NAN;

  // Facing the screen: the upper point leans back by 0.15 x 0.375, the lower
  // one comes forward by 0.15 x 0.125.
  ASSERT_EQ(4, s->Part3D(cell, 0, scene, pivot, v));
  const float facing[4][3] = {{2, -24, 0.55625f}, {18, -24, 0.55625f}, {2, 8, 0.48125f}, {18, 8, 0.48125f}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(facing[k][0], v[k].x);
    EXPECT_FLOAT_EQ(facing[k][1], v[k].y);
    EXPECT_NEAR(facing[k][2], v[k].z, 1e-6);
    EXPECT_FLOAT_EQ(1.0f, v[k].rhw);
  }
  // The next part of the frame lies 1.75 in front: outside the depth range.
  EXPECT_EQ(0, s->Part3D(cell, 1, scene, pivot, v));

  // Standing: the top at the upper depth, the knee at the foot's, and the
  // lying end pi x 0.125 nearer; the knee's v three quarters down the cell.
  s->flags |= ISprite::kStanding;
  ASSERT_EQ(6, s->Part3D(cell, 0, scene, pivot, v));
  const float lying = 0.5f - 3.1415927f * 0.125f;
  const float standing[6][4] = {{2, -24, 0.55625f, 0},  {18, -24, 0.55625f, 0}, {2, 0, 0.5f, 24},
                                {18, 0, 0.5f, 24},      {2, 8, lying, 32},      {18, 8, lying, 32}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(standing[k][0], v[k].x);
    EXPECT_FLOAT_EQ(standing[k][1], v[k].y);
    EXPECT_NEAR(standing[k][2], v[k].z, 1e-6);
    EXPECT_FLOAT_EQ(standing[k][3], v[k].v);
  }
  // A standing part outside the range is kept, held at the range's edge.
  ASSERT_EQ(6, s->Part3D(cell, 1, scene, pivot, v));
  EXPECT_FLOAT_EQ(0.0f, v[0].z);

  // Cut at the ground: from an eye at (10, 16, 0.5) the lines through the
  // bottom corners meet the ground y = 0 twice as far out.
  SpriteScene ground = scene;
  ground.screenToWorld = &scene.worldToScreen;  // the identity
  ground.eye = D3DXVECTOR3(10, 16, 0.5f);
  s->flags = ISprite::kPlaying | ISprite::kGroundCut;
  ASSERT_EQ(6, s->Part3D(cell, 0, ground, pivot, v));
  EXPECT_NEAR(0.5f - 2 * 3.1415927f * 0.125f, v[4].z, 1e-5);
  EXPECT_NEAR(v[4].z, v[5].z, 1e-6);
  EXPECT_NEAR(0.5f, v[2].z, 1e-6);

  // A part wholly above its foot stands as four vertices.
  auto tall = Showing({{"t.png", 0}}, {Cell(0, 1, 16, 32, -8, -32)}, ISprite::kPlaying | ISprite::kStanding);
  tall->z = 0.5f;
  tall->depthPull = 0;
  EXPECT_EQ(4, tall->Part3D(tall->data->cells[0], 0, scene, pivot, v));
  EXPECT_NEAR(0.5f + 0.15f * 0.5f, v[0].z, 1e-6);
  EXPECT_NEAR(0.5f, v[2].z, 1e-6);
}

TEST(SpriteDepths, AnAnchorOutsideTheRangeSkipsThePartUnlessAsked) {
  auto s = Showing({{"t.png", 0}}, {Cell(0, 1, 16, 16, -8, -8)});
  ASSERT_TRUE(s);
  s->z = 2;
  s->depthPull = 0;
  s->depthSpacing = 0;
  float pivot = NAN;
  TVertex v[6];
  EXPECT_EQ(0, s->Part3D(s->data->cells[0], 0, FlatScene(), pivot, v));
  s->flags |= ISprite::kDrawOutside;
  EXPECT_EQ(4, s->Part3D(s->data->cells[0], 0, FlatScene(), pivot, v));
}

// ---- On the GL device --------------------------------------------------------------------

class SpriteDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(320, 240);
    if (IsSkipped()) return;
    device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  void TearDown() override {
    sprites_.clear();
    GlDeviceTest::TearDown();
  }
  D3DCOLOR Pixel(UINT x, UINT y) { return BackBufferPixel(x, y); }

  // 32 x 16: the left half `left`, the right half `right`.
  static com_ptr<D3DTexture> Texture(D3DCOLOR left, D3DCOLOR right) {
    return com_ptr<D3DTexture>::attach(d3d_test::TwoColourTexture(32, 16, left, right));
  }

  // A sprite whose texture i is `textures[i]` with its default blend mode.
  ISprite& Sprite(const std::vector<std::pair<com_ptr<D3DTexture>, std::int32_t>>& textures,
                  const std::vector<sprite_cell_t>& cells) {
    std::vector<test_support::sprite_texture_t> named;
    for (std::size_t i = 0; i < textures.size(); ++i) named.push_back({std::string("t").append(std::to_string(i)), textures[i].second});
    sprites_.push_back(Showing(named, cells));
    ISprite& s = *sprites_.back();
    for (std::size_t i = 0; i < textures.size(); ++i) s.data->textures[i].texture = textures[i].first;
    return s;
  }

  std::vector<std::unique_ptr<ISprite>> sprites_;
};

constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;

TEST_F(SpriteDrawTest, ThePartCoversItsRectangleAndMirrorsSwapTheColumns) {
  const com_ptr<D3DTexture> t = Texture(kRed, kGreen);
  ISprite& s = Sprite({{t, 0}}, {Cell(0, 1, 32, 16, -16, -8)});
  s.x = 40.7f;
  s.y = 30.2f;
  s.Draw(true);  // covers (24, 22) to (56, 38): red left, green right
  ISprite& m = Sprite({{t, 0}}, {Cell(0, 1, 32, 16, -16, -8)});
  m.x = 40.7f;
  m.y = 80.2f;
  m.flags |= ISprite::kMirrorX;
  m.Draw(true);  // the same columns, green left
  struct Case {
    UINT x, y;
    D3DCOLOR expected;
  } cases[] = {
      {24, 22, kRed},  {39, 37, kRed},   {40, 30, kGreen}, {55, 37, kGreen}, {23, 30, kBlack},
      {56, 30, kBlack}, {30, 21, kBlack}, {30, 38, kBlack}, {25, 80, kGreen}, {54, 80, kRed},
      {23, 80, kBlack}, {56, 80, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(c.expected, Pixel(c.x, c.y));
  }
}

TEST_F(SpriteDrawTest, BlendClassesFollowTheTextureMode) {
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);
  const com_ptr<D3DTexture> red = Texture(kRed, kRed);
  const std::int32_t modes[][2] = {{2, 1}, {4, 1}, {4, 5}, {0, 1}};  // texture mode, sprite mode
  for (int i = 0; i < 4; ++i) {
    ISprite& s = Sprite({{red, modes[i][0]}}, {Cell(0, 1, 16, 16, 0, 0)});
    s.x = static_cast<float>(20 + 40 * i);
    s.y = 20;
    s.blend = modes[i][1];
    s.Draw(true);
  }
  auto near = [](D3DCOLOR a, D3DCOLOR b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
    return true;
  };
  EXPECT_TRUE(near(0xFFFF4040, Pixel(28, 28))) << std::hex << Pixel(28, 28);   // additive, whatever the sprite says
  EXPECT_TRUE(near(kRed, Pixel(68, 28))) << std::hex << Pixel(68, 28);         // mode 4 only under 5
  EXPECT_TRUE(near(0xFF303030, Pixel(108, 28))) << std::hex << Pixel(108, 28); // zero, inverse destination
  EXPECT_TRUE(near(kRed, Pixel(148, 28))) << std::hex << Pixel(148, 28);
}

TEST_F(SpriteDrawTest, ARotatedSpriteTurnsAboutTheMiddleOfItsFirstPart) {
  const com_ptr<D3DTexture> t = Texture(kGreen, kGreen);
  // 32 x 10 below the position: the middle of the part is 5 below it.
  ISprite& s = Sprite({{t, 0}}, {Cell(0, 1, 32, 10, -16, 0)});
  s.x = 100;
  s.y = 100;
  s.rotation = 3.1415927f / 2;
  s.Draw(true);  // upright about (100, 105): x 95..105, y 89..121
  EXPECT_EQ(kGreen, Pixel(100, 92));
  EXPECT_EQ(kGreen, Pixel(102, 118));
  EXPECT_EQ(kBlack, Pixel(92, 100));   // where a turn about the position would lie
  EXPECT_EQ(kBlack, Pixel(110, 105));  // where the flat part was
  RECT r;
  s.GetBounds(&r);  // the bounds stay the unturned rectangle
  EXPECT_EQ(84, r.left);
  EXPECT_EQ(116, r.right);
}

TEST_F(SpriteDrawTest, PassFiveDrawsOnlyPartsOfTexturesBelowModeFive) {
  D3DXMatrixIdentity(&app_->worldToScreen);
  app_->screenToWorldValid = nullptr;
  app_->viewDirection = D3DXVECTOR3(0, 0, 1);
  app_->pixelsPerUnit = 64;
  app_->viewport.MinZ = 0;
  app_->viewport.MaxZ = 1;
  const com_ptr<D3DTexture> red = Texture(kRed, kRed), green = Texture(kGreen, kGreen);
  ISprite& s = Sprite({{red, 1}, {green, 5}, {red, 2}}, {Cell(0, 1, 16, 16, -40, -8), Cell(1, 1, 16, 16, -8, -8),
                                                         Cell(2, 1, 16, 16, 24, -8)});
  s.x = 100;
  s.y = 100;
  s.z = 0.5f;
  s.depthPull = 0;
  s.depthSpacing = 0;
  s.Draw3D(kSpritePassAll);
  EXPECT_EQ(kRed, Pixel(68, 100));    // mode 1
  EXPECT_EQ(kBlack, Pixel(100, 100)); // mode 5: not in pass 5
  EXPECT_EQ(kRed, Pixel(132, 100));   // mode 2
  EXPECT_TRUE(s.drawn);

  device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  s.Draw3D(2);  // only the additive class
  EXPECT_EQ(kBlack, Pixel(68, 100));
  EXPECT_EQ(kRed, Pixel(132, 100));
}

}  // namespace
