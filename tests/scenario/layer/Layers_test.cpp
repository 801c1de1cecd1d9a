// The layer list: removal by name and by "*name", the prefix and exact
// look-ups, the stable sort with its ties, picture quads with repeats,
// captures and their refusals, unnamed sprites and a timeline's end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/d3d/d3d_vertex.h"
#include "scenario/layer/Layers.h"
#include "tests/scenario/layer/layer_fixture.h"

namespace {

using layer_test::LayerTest;

TEST_F(LayerTest, ClearingByNameAndByStarName) {
  // A plain name removes the layer of exactly that name, ignoring case: "bg" takes BG but leaves
  // bg2. With a star in front the named layer is the one that stays, and it too must match whole,
  // since "*BG" does not spare bg2.
  struct Case {
    const char* clear;
    const char* left;
  } cases[] = {
      {"*BG", "BG"},
      {"bg", "bg2 CHARA"},
      {"*", ""},  // a star alone keeps only layers of the empty name
      {"chara", "BG bg2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clear);
    // A null name clears the whole list, so each case starts from the same three layers.
    Script::ClearLayers(nullptr);
    Colour("BG");
    Colour("bg2");
    Colour("CHARA");
    Script::ClearLayers(c.clear);
    EXPECT_EQ(c.left, Names());
  }
  Script::ClearLayers(nullptr);
  EXPECT_TRUE(Script::Layers().empty());
}

TEST_F(LayerTest, PrefixLookUpsAgainstExactOnes) {
  Colour("BG");
  BareSprite("S_walk");
  Colour("s_");
  // FindLayer takes any kind of layer whose name begins with the text, ignoring case, and returns
  // the first in the list. The sprite S_walk was added before the picture s_, so it wins although
  // s_ matches in full.
  EXPECT_EQ("S_walk", Script::FindLayer("s_")->name);
  EXPECT_EQ(Script::FindPictureLayer("S_"), Script::FindPictureLayer("s_"));
  EXPECT_NE(nullptr, Script::FindPictureLayer("s_"));
  // The name exists, but on a sprite; the exact look-ups also check the kind of layer.
  EXPECT_EQ(nullptr, Script::FindPictureLayer("S_walk"));
  EXPECT_NE(nullptr, Script::FindSpriteLayer("s_WALK"));
  // Every name begins with the empty text, so the first layer is found.
  EXPECT_EQ("BG", Script::FindLayer("")->name);
  EXPECT_EQ(nullptr, Script::FindLayer("s_walkX"));  // never read past the name's end
  EXPECT_EQ(nullptr, Script::FindLive2DLayer("BG"));
}

TEST_F(LayerTest, SortKeepsTiesAndPutsTheRightPictureFirst) {
  Colour("left", 5, 100);
  Colour("right", 5, 900);
  Colour("back", 0, 500);
  Script::SortLayers();
  // Lower priorities come first. Between two pictures of equal priority the one with the larger x
  // goes first, so "right" (900) passes "left" (100) although it was added later.
  EXPECT_EQ("back right left", Names());

  // A sprite and a picture of one priority keep their order, either way round.
  Script::ClearLayers(nullptr);
  BareSprite("spr", 5);
  Colour("pic", 5, 100);
  Script::SortLayers();
  EXPECT_EQ("spr pic", Names());
  Script::ClearLayers(nullptr);
  Colour("pic", 5, 100);
  BareSprite("spr", 5);
  Script::SortLayers();
  EXPECT_EQ("pic spr", Names());
}

TEST_F(LayerTest, ARepeatedPictureMakesALargerQuadOfRepeatedCoordinates) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\visual\\tile.png", 512, 512, 0xFF204080);
  ASSERT_EQ(S_OK, Script::CreatePictureLayer("visual\\tile", "BG", Script::kLayerPicture, 0, 2, 2));
  Script::CLayer* l = Script::FindPictureLayer("BG");
  ASSERT_NE(nullptr, l);
  ASSERT_EQ(4u, l->vertexCount);
  TVertex v[4];
  std::memcpy(v, l->vertices, sizeof v);
  // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
  // map texels one to one: it runs from -0.5 to 2 x 512 - 0.5 = 1023.5.
  EXPECT_FLOAT_EQ(-0.5f, v[0].x);
  EXPECT_FLOAT_EQ(1023.5f, v[3].x);
  EXPECT_FLOAT_EQ(1023.5f, v[3].y);
  EXPECT_FLOAT_EQ(2.0f, v[3].u);
  EXPECT_FLOAT_EQ(2.0f, v[3].v);
  // Pivot and position come from a single tile, 512 / 2 = 256, not from the repeated size of 1024.
  EXPECT_FLOAT_EQ(256.0f, l->pivotX);
  EXPECT_FLOAT_EQ(256.0f, l->x);
  EXPECT_FLOAT_EQ(256.0f, l->homeY);

  // A copy shares the texture and takes the look.
  l->color = 0x80FFFFFF;
  // A leading "#" names an existing layer as the source instead of a picture file.
  ASSERT_EQ(S_OK, Script::CreatePictureLayer("#BG", "copy", Script::kLayerPicture, 3, 1, 1));
  Script::CLayer* c = Script::FindPictureLayer("copy");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(l->texture.get(), c->texture.get());
  EXPECT_EQ(0x80FFFFFFu, c->color);
  EXPECT_EQ(E_FAIL, Script::CreatePictureLayer("#nothing", "copy", Script::kLayerPicture, 3, 1, 1));
  EXPECT_EQ(nullptr, Script::FindPictureLayer("copy"));  // the name was cleared first
  EXPECT_TRUE(FAILED(Script::CreatePictureLayer("visual\\missing", "gone", Script::kLayerPicture, 3, 1, 1)));
  EXPECT_EQ("BG", Names());
}

TEST_F(LayerTest, CapturesAndTheirRefusals) {
  Colour("CAP");
  // S_FALSE counts as success for SUCCEEDED(), so the test compares the exact code.
  EXPECT_EQ(S_FALSE, Script::CaptureLayer("CAP", "nosuch", 1.0f, 1));
  EXPECT_EQ(nullptr, Script::FindPictureLayer("CAP"));  // cleared all the same

  // NaN is false in every ordered comparison, so a check for scale <= 0 alone would let it
  // through; 100 is refused for being too large.
  const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f};
  for (float scale : bad) {
    SCOPED_TRACE(scale);
    EXPECT_EQ(E_FAIL, Script::CaptureLayer("shot", nullptr, scale, 1));
    EXPECT_TRUE(Script::Layers().empty());
  }

  // Null names capture the whole stage into a layer called "BG". Half scale gives 640 x 360, so
  // the stage is 1280 x 720; the pivot is the picture's own centre (320), while the layer stands
  // at the stage's centre (640, 360).
  ASSERT_EQ(S_OK, Script::CaptureLayer(nullptr, nullptr, 0.5f, 4));
  Script::CLayer* l = Script::FindPictureLayer("BG");
  ASSERT_NE(nullptr, l);
  EXPECT_EQ(640, l->width);
  EXPECT_EQ(360, l->height);
  EXPECT_FLOAT_EQ(320.0f, l->pivotX);
  EXPECT_FLOAT_EQ(640.0f, l->x);
  EXPECT_FLOAT_EQ(360.0f, l->homeY);
  EXPECT_EQ(4, Script::FindLayer("BG")->priority);
  EXPECT_EQ(S_OK, Script::RefreshCaptureLayer(l));
}

TEST_F(LayerTest, UnnamedSpritesCountUp) {
  // The generated name becomes current and its number is used up even though the missing sprite
  // file means no layer is added.
  Script::AddSpriteLayer("", "NOFILE", "", false, 0, 0);
  EXPECT_EQ("sp0000", Script::CurrentLayerName());
  Script::AddSpriteLayer("", "NOFILE", "", false, 0, 0);
  EXPECT_EQ("sp0001", Script::CurrentLayerName());
  Script::AddSpriteLayer("walker", "NOFILE", "", false, 0, 0);
  EXPECT_EQ("walker", Script::CurrentLayerName());
  EXPECT_TRUE(Script::Layers().empty());  // no sprite file: no layer
}

TEST_F(LayerTest, ATimelineEndingInTheMiddleRemovesTheLayerWhenReached) {
  Script::CLayer* l = Colour("fade");
  ASSERT_NE(nullptr, l);
  l->timeline = {layer_test::IntCommand(Script::kTimelineAlpha, 0, 1.0), layer_test::IntCommand(Script::kTimelineEnd, 0, 0),
                 layer_test::IntCommand(Script::kTimelineAlpha, 255, 0)};
  // Elapsed time goes 0.5, 0.9, 1.1 against a one-second blocking fade. At 0.9 the fade still
  // holds the end command back; at 1.1 the end is reached and the layer goes, so the alpha command
  // behind it does not run.
  Script::AdvanceTimelines(0.5);
  Script::AdvanceTimelines(0.4);
  EXPECT_NE(nullptr, Script::FindPictureLayer("fade"));
  Script::AdvanceTimelines(0.2);
  EXPECT_EQ(nullptr, Script::FindPictureLayer("fade"));
}

TEST_F(LayerTest, ThePeriodicCaptureStopsWithItsLayer) {
  ASSERT_EQ(S_OK, Script::CaptureLayer("live", nullptr, 1.0f, 1));
  Script::GetPeriodicCapture() = {"live", 0.5, 0};
  Script::AdvanceTimelines(0.6);
  // Advancing only adds to the phase; the capture itself waits for ServePeriodicCapture, which
  // then takes one interval off: 0.6 - 0.5 = 0.1.
  EXPECT_DOUBLE_EQ(0.6, Script::GetPeriodicCapture().phase);
  Script::ServePeriodicCapture();
  EXPECT_NEAR(0.1, Script::GetPeriodicCapture().phase, 1e-9);
  Script::ClearLayers("live");
  // The phase is only 0.1, so no capture is due, yet the missing layer is noticed and the interval
  // set to 0.
  Script::ServePeriodicCapture();
  EXPECT_EQ(0.0, Script::GetPeriodicCapture().interval);
}

}  // namespace
