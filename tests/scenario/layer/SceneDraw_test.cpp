// The scene draw pass on GL: the rule picture's wipe and mask, the curtain's
// bars, the scene under the story as the background, sprites without their
// visible flag; and a contact sheet of the timeline codes at three progresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/random.h"
#include "core/process.h"
#include "host/gpu/image/image.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/SceneDraw.h"
#include "scenario/layer/Timeline.h"
#include "tests/interface/sheet_png.h"
#include "tests/platform/d3d/back_buffer.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/scenario/layer/layer_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/golden.h"
#include "ui/screen_metrics.h"

namespace {

// Channel values at ±1, as the software rasteriser rounds.
void ExpectNear(D3DCOLOR expected, D3DCOLOR actual) {
  // Shifts 0, 8 and 16 cover blue, green and red; the alpha byte is left out of the comparison.
  for (int shift = 0; shift < 24; shift += 8) {
    const int e = (expected >> shift) & 0xFF, a = (actual >> shift) & 0xFF;
    EXPECT_NEAR(e, a, 1) << std::hex << "expected " << expected << " got " << actual;
  }
}

class SceneDrawGl : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(1280, 720);
    // The metrics are global and some tests replace the screen rectangle, so a copy is kept for
    // TearDown.
    saved_ = ui::ScreenMetrics();
  }
  void TearDown() override {
    // Layers own textures, so they are dropped before the base class's TearDown runs.
    Script::ClearLayers(nullptr);
    Script::TimelineBuild().clear();
    // These three fields are the ones the tests here write; the state is shared, so a value left
    // behind would reach the next test.
    Script::ScenarioState& s = Script::GetScenarioState();
    s.scriptDelay = 0;
    s.curtainClosed = 0;
    s.stageColour = 0xFF000000;
    ui::ScreenMetrics() = saved_;
    d3d_test::GlDeviceTest::TearDown();
  }
  // A white picture "BG" of 256 x 256 at the stage's corner, with a rule
  // picture whose left half has alpha `left` and right half `right`.
  void WhiteWithRule(std::uint8_t left, std::uint8_t right, float smooth) {
    files_.Png("bmp\\visual\\white.png", 256, 256, 0xFFFFFFFF);
    host::image::picture_t rule = d3d_test::PictureFiles::Solid(256, 256, 0);
    for (UINT y = 0; y < 256; ++y)
      for (UINT x = 0; x < 256; ++x) {
        const std::uint8_t a = x < 128 ? left : right;
        // Four bytes a pixel and no padding between rows: x 128 in row 1 starts at (256 + 128) x 4
        // = 1536.
        std::uint8_t* p = &rule.bgra[(y * 256 + x) * 4];
        // Colour and alpha get the same value, so the rule reads alike from whichever channel is
        // used.
        p[0] = p[1] = p[2] = a;
        p[3] = a;
      }
    files_.Png("bmp\\trans\\halves.png", rule);
    ASSERT_EQ(S_OK, Script::CreatePictureLayer("visual\\white", "BG", Script::kLayerPicture, 0, 1, 1));
    // The transition is attached by layer name, so the picture layer has to exist first.
    Script::SetTransition("BG", "halves", smooth);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(nullptr, Script::FindLayer("BG")->ruleTexture);
  }

  d3d_test::PictureFiles files_;
  ui::screen_metrics_t saved_;
};

TEST_F(SceneDrawGl, TheRulePictureWipesAtTheLayersAlpha) {
  // The reference is (255 - alpha) / 255 x 256, truncated, and a half is drawn where its rule
  // value is at least that. At alpha 128 it is 127, which shows 127 and hides 126. At alpha 0 it
  // is 256, above any byte, so even 255 stays hidden.
  struct Case {
    std::uint8_t alpha, left, right;
    bool leftShown, rightShown;
  } cases[] = {
      {128, 200, 50, true, false},
      {128, 127, 126, true, false},  // reference trunc(127 / 255 x 256) = 127
      {255, 1, 0, true, true},  // reference 0: the whole layer
      {0, 255, 255, false, false},
  };
  for (const Case& c : cases) {
    // Alpha and left value make one number, such as 128200, because alpha alone would not tell the
    // first two rows apart.
    SCOPED_TRACE(static_cast<int>(c.alpha) * 1000 + c.left);
    Script::ClearLayers(nullptr);
    WhiteWithRule(c.left, c.right, 0);
    Script::CLayer* l = Script::FindPictureLayer("BG");
    l->color = static_cast<D3DCOLOR>(c.alpha) << 24 | 0xFFFFFF;
    // The colour is assigned directly, so the flag that goes with a changed alpha is raised by
    // hand.
    l->flags |= D3DPlane::kAlphaDirty;
    // Despite its name this call draws the whole scene pass; the back buffer is read straight
    // after it.
    Script::UpdateLive2D(1.0f);
    // Fully opaque where shown: the wipe draws the layer's colour at full alpha.
    const d3d_test::SurfacePixels shown = BackBufferPixels();
    // x 64 and 192 are the middles of the two halves, well away from the edge at 128. Where
    // nothing is drawn the black stage colour remains.
    ExpectNear(c.leftShown ? 0xFFFFFFu : 0, shown(64, 128) & 0xFFFFFF);
    ExpectNear(c.rightShown ? 0xFFFFFFu : 0, shown(192, 128) & 0xFFFFFF);
    EXPECT_EQ(static_cast<D3DCOLOR>(c.alpha) << 24 | 0xFFFFFF, l->color);  // its own colour back
    EXPECT_EQ(-1, l->ruleMappingDirty);
  }
}

TEST_F(SceneDrawGl, ANegativeSmoothnessMasksByTheRulePicture) {
  // With a negative smoothness the rule's value acts as the layer's opacity instead of a
  // threshold: 255 leaves the left half white, 0 lets the black stage through.
  WhiteWithRule(255, 0, -1);
  Script::UpdateLive2D(1.0f);
  const d3d_test::SurfacePixels shown = BackBufferPixels();
  ExpectNear(0xFFFFFF, shown(64, 128) & 0xFFFFFF);
  ExpectNear(0x000000, shown(192, 128) & 0xFFFFFF);
}

TEST_F(SceneDrawGl, TheCurtainsBarsCloseOverTheMargins) {
  // Leaves a margin of 160 pixels on each side of the 1280-pixel buffer, the widest a bar can be.
  ui::ScreenMetrics().screen_rect = {160, 0, 1120, 720};
  // The rows fit t = 1 - delay / 0.5 while closing, with t as the darkness and 160 x min(1, 2t) as
  // the width. A delay of 0.4 gives t 0.2: width 64, so x 10 is covered and x 100 is not, and
  // white drops to 255 x 0.8 = 204, or 0xCC.
  struct Case {
    double delay;
    int closed;
    D3DCOLOR atEdge, inBar, inside;
  } cases[] = {
      {0, 1, 0x000000, 0x000000, 0xFFFFFF},     // closed: full bars
      {0.25, 1, 0x808080, 0x808080, 0xFFFFFF},  // half way: half dark, full width
      {0.4, 1, 0xCCCCCC, 0xFFFFFF, 0xFFFFFF},   // t 0.2: bars 64 pixels wide, 20 % dark
      {0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},     // open and done: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    // The curtain only darkens, so each case starts from white.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    Script::ScenarioState& s = Script::GetScenarioState();
    s.scriptDelay = c.delay;
    s.curtainClosed = c.closed;
    // The curtain is drawn alone, without the scene pass before it, so blending and an empty
    // texture stage are set here.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetTexture(0, nullptr);
    Script::DrawCurtain();
    const d3d_test::SurfacePixels shown = BackBufferPixels();
    ExpectNear(c.atEdge, shown(10, 360) & 0xFFFFFF);
    ExpectNear(c.inBar, shown(100, 360) & 0xFFFFFF);
    // The right bar mirrors the left one: x 1200 is 80 pixels from its edge, also outside a bar of
    // 64.
    ExpectNear(c.inBar, shown(1200, 360) & 0xFFFFFF);
    ExpectNear(c.inside, shown(640, 360) & 0xFFFFFF);
  }
}

// A scene under the story that paints itself green.
struct green_scene_t : CProcess {
  green_scene_t() : CProcess("Camp") {}
  int Draw() override {
    g_D3DApplication->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00C000, 1.0f, 0);
    return 1;
  }
};

TEST_F(SceneDrawGl, TheSceneUnderTheStoryIsTheBackground) {
  Script::GetScenarioState().stageColour = 0xFFC00000;
  Script::UpdateLive2D(1.0f);
  ExpectNear(0xC00000, BackBufferPixel(640, 360) & 0xFFFFFF);
  auto* camp = new green_scene_t();
  camp->visible = true;
  Script::UpdateLive2D(1.0f);
  // The picture is already in the back buffer, so the scene can be released before the pixel is
  // read.
  ReleaseProcess(camp);
  ExpectNear(0x00C000, BackBufferPixel(640, 360) & 0xFFFFFF);
}

// ---- The contact sheet: codes 1 to 16 at progress 0, 0.5 and 1 ----

constexpr int kCell = 96;
constexpr int kCodes = 16;

struct sheet_command_t {
  std::int32_t code;
  float a, b;  // targets; integers in a for the integer codes
};

Script::TimelineCommand SheetCommand(const sheet_command_t& s) {
  // One second long, so a time step equals the progress; the minus sign makes the command
  // non-blocking.
  Script::TimelineCommand c = layer_test::Command(s.code, s.a, s.b, -1.0);
  switch (s.code) {
    // These codes read their first target as an integer, so the table's float is stored again as a
    // whole number; left as float bits, 3 would be read as a huge value.
    case 4: case 9: case 11: case 13: case 15: case 16: c.a.i = static_cast<std::int32_t>(s.a); break;
    default: break;
  }
  if (s.code == 9) c.b.i = static_cast<std::int32_t>(s.b);
  if (s.code == 16) c.a.i = static_cast<std::int32_t>(0xFF20A0E0u);
  if (s.code == 12) c.label = "";
  return c;
}

// GoogleTest skips tests with the DISABLED_ prefix unless it is told to run them as well.
TEST_F(SceneDrawGl, DISABLED_TimelineCodesContactSheet) {
  Script::ClearLayers(nullptr);
  // SetUp has already started a 1280 x 720 device; it is replaced by one the size of the sheet, 16
  // x 96 = 1536 by 3 x 96 = 288. The layers were cleared first because they hold textures.
  app_->Destroy();
  g_D3DApplication = nullptr;
  app_ = nullptr;
  StartDevice(kCodes * kCell, 3 * kCell);
  if (!app_) return;
  ui::ScreenMetrics().screen_rect = {0, 0, kCodes * kCell, 3 * kCell};
  const std::uint8_t seed[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // A fixed seed makes the random codes draw the same on each run, which the stored checksums
  // need.
  ostrel::seed_game_random(seed);
  const sheet_command_t commands[kCodes] = {
      {1, 32, 32},  {2, 0, 0},   {3, 16, 16}, {4, 0, 0},    {5, 0.5f, 0.5f}, {6, 45, 0},   {7, 0, 0},  {8, 6, 6},
      {9, 2, 0},    {10, 0, 0},  {11, 0, 0},  {12, 0, 0},   {13, 3, 0},      {14, 1, 1},   {15, 0, 0}, {16, 0, 0},
  };
  const double progresses[3] = {0, 0.5, 1};
  for (int code = 0; code < kCodes; ++code) {
    for (int row = 0; row < 3; ++row) {
      const std::string name = "c" + std::to_string(code) + "_" + std::to_string(row);
      // A 64-pixel layer in a 96-pixel cell leaves a margin of 16 on each side.
      const float x0 = static_cast<float>(code * kCell + 16), y0 = static_cast<float>(row * kCell + 16);
      ASSERT_EQ(S_OK, Script::CreateColourLayer(name.c_str(), 0xFFE04020, 1, 64, 64));
      Script::CLayer* l = Script::FindPictureLayer(name.c_str());
      l->x = l->homeX = x0;
      l->y = l->homeY = y0;
      sheet_command_t s = commands[code];
      // Code 2 takes an absolute position, so its target depends on the cell: for row 0, x0 is 112
      // and y0 is 16, giving (128, 32).
      if (s.code == 2) s.a = x0 + 16, s.b = y0 + 16;
      l->timeline = {SheetCommand(s)};
      // The step of 0 only takes the start values. A result of 0 asks for the layer's removal, so
      // that cell stays empty.
      if (Script::CLayer::RunTimeline(l, 0) == 0) {
        Script::ClearLayers(name.c_str());
        continue;
      }
      if (progresses[row] > 0) Script::CLayer::RunTimeline(l, progresses[row]);
    }
  }
  Script::UpdateLive2D(1.0f);

  const std::vector<D3DCOLOR> pixels = d3d_test::ReadBackBuffer(device());
  ASSERT_EQ(static_cast<std::size_t>(kCodes * kCell * 3 * kCell), pixels.size());
  std::ostringstream sums;
  for (int row = 0; row < 3; ++row) {
    for (int code = 0; code < kCodes; ++code) {
      // A rolling sum: multiplying by 31 makes the order of pixels matter, and unsigned overflow
      // wraps in a defined way. Each cell has its own sum, so a mismatch points to one code and
      // progress.
      std::uint64_t sum = 0;
      for (int y = row * kCell; y < (row + 1) * kCell; ++y)
        for (int x = code * kCell; x < (code + 1) * kCell; ++x)
          sum = sum * 31 + (pixels[static_cast<std::size_t>(y) * kCodes * kCell + x] & 0xFFFFFF);
      sums << "code " << (code + 1) << " progress " << progresses[row] << " " << std::hex << sum << std::dec << "\n";
    }
  }
  const char* folder = std::getenv("SOLMARCH_CONTACT_DIR");
  const std::string path = std::string(folder ? folder : test_support::binary_dir) + "/timeline_codes_sheet.png";
  std::string why;
  EXPECT_TRUE(sheet_test::SaveBackBuffer(device(), kCodes * kCell, 3 * kCell, path, &why)) << why;
  // The PNG is for looking at; only these sums are compared with the stored text.
  test_support::expect_golden("tests/scenario/layer/golden/timeline_codes_sheet.txt", sums.str());
}

}  // namespace
