// The page's three planes on the GL device: the drop shadow and the mask
// darken the picture under the letters, the word plane adds their colour,
// and a fading window slides the shadow and the letters apart. The
// recording font fills each line's box, so the letters are solid blocks.
#include <gtest/gtest.h>

#include <optional>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/gpu/gpu.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/PageRender.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/scenario/message/message_text.h"
#include "tests/support/recording_font.h"
#include "tests/support/sprite_files.h"

namespace {

struct PlaneRgb {
  int r, g, b;
};

class PagePlanesDraw : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(1280, 720);
    if (IsSkipped()) return;
    fonts = test_support::install_recording_fonts();
    fonts->fill = true;
    test_support::sprite_file_t f = test_support::simple_sprite("SPA4", 1, 64, 32, {{"FRAME", "p1"}});
    files.Raw("sprite\\message.spr", f.bytes());
    files.Png("sprite\\cells.png", 64, 32);
    Script::MessageValues().TextSpeed = 12;
    Script::SetFrame("", "*", true);
    // One line "　ああ", red: its box is (235, 597) to (316, 624) on screen.
    Script::CurrentWindow().textColour = 0xFFFF0000;
    Script::AppendText(message_test::Sjis("ああ").c_str());
    Script::EndPage(1, 0, false);
    Script::ResetRenderTarget();
  }
  void TearDown() override {
    shown_.reset();
    Script::ReleaseMessageWindows();
    GlDeviceTest::TearDown();
  }
  // The windows drawn over a grey picture.
  void Draw() {
    shown_.reset();
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
    Script::DrawMessageWindows();
  }
  // A pixel of the last drawing, whose back buffer is read once.
  PlaneRgb At(UINT x, UINT y) {
    if (!shown_) shown_ = BackBufferPixels();
    const D3DCOLOR c = (*shown_)(x, y);
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)};
  }

  std::shared_ptr<test_support::font_record_t> fonts;
  std::optional<d3d_test::SurfacePixels> shown_;
  d3d_test::PictureFiles files;
};

TEST_F(PagePlanesDraw, ShadowMaskAndLetters) {
  Draw();
  const PlaneRgb outside = At(100, 610);
  EXPECT_EQ(outside.g, 128);
  // Under the shadow alone (one pixel right of the letters) the picture is
  // darkened by the grey of the letter shapes: 128 x (1 - grey).
  const PlaneRgb shadow = At(317, 610);
  EXPECT_NEAR(shadow.g, 30, 3);
  EXPECT_NEAR(shadow.r, shadow.b, 1);
  const double keep = shadow.g / 128.0;
  // Under the mask alone (the letters' first row and column) the same
  // darkening, with the letters' red added.
  const PlaneRgb mask = At(235, 597);
  EXPECT_EQ(mask.r, 255);
  EXPECT_NEAR(mask.g, shadow.g, 1);
  // Under both the picture is darkened twice.
  const PlaneRgb both = At(250, 610);
  EXPECT_EQ(both.r, 255);
  EXPECT_NEAR(both.g, 128 * keep * keep, 1.5);
}

TEST_F(PagePlanesDraw, AFadingWindowSlidesShadowAndLettersApart) {
  Script::GetScenarioState().messageFade = 0.1f;
  Script::RefreshTextPlanes();
  Draw();
  // Half way: the shadow moves 2 pixels up and left, the letters 2 down and
  // right, and both at half strength.
  const PlaneRgb left = At(236, 610);
  EXPECT_LT(left.g, 128);
  EXPECT_LT(left.r, 200) << "no letters yet at the shadow's left edge";
  const PlaneRgb inside = At(250, 610);
  EXPECT_NEAR(inside.r, 128 * (1 - 0.5 * (1 - 30 / 128.0)) * (1 - 0.5 * (1 - 30 / 128.0)) + 128, 8);
}

}  // namespace

namespace {

// A run whose frames draw no pixels still draws a page's text into the page:
// the text is drawn once and shown from there, in the frame a save's
// snapshot copies too. The frames' own drawing stays off.
TEST_F(PagePlanesDraw, APageWrittenInARunThatDrawsNoPixelsIsInThePage) {
  Script::ReleaseMessageWindows();
  host::gpu::set_pixels_unseen(true);
  Script::SetFrame("", "*", true);
  Script::CurrentWindow().textColour = 0xFFFF0000;
  Script::AppendText(message_test::Sjis("ああ").c_str());
  Script::EndPage(1, 0, false);
  Script::ResetRenderTarget();
  EXPECT_TRUE(host::gpu::pixels_unseen());
  host::gpu::set_pixels_unseen(false);
  Draw();
  const PlaneRgb mask = At(235, 597);
  EXPECT_EQ(mask.r, 255) << "the page's red letters";
  EXPECT_LT(mask.g, 64);
  EXPECT_EQ(At(100, 610).g, 128) << "the picture beside them";
}

}  // namespace
