// Tooltip balloons on the null device: line counting, placement, the frame's
// drawing order of balloons and state hygiene.
#include "ui/balloon.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/screen_metrics.h"
#include "ui/text_measure.h"

namespace {

// Creates, draws and destroys balloons on the null device and checks their size, place and
// callbacks. Balloons live in the global CBalloon::List, which DrawAll walks, so one left over
// would reach into the next test. SetUp therefore starts with a frame picture and default screen
// metrics, and TearDown empties the list. The Calls struct records the codes a balloon sends,
// which show what was done to it and in which order.
class BalloonTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    files_ = std::make_unique<d3d_test::PictureFiles>();
    files_->Png("bmp\\balloon.png", 64, 64, 0xFFFFFFFF);  // cells of 16 x 16
    ui::ScreenMetrics() = ui::screen_metrics_t{};
  }
  void TearDown() override {
    while (!CBalloon::List().empty()) CBalloon::List().front()->Destroy();
    // The balloons are gone by now; the pictures go next, and the device last.
    files_.reset();
    DeviceTest::TearDown();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

// Counts the callback's calls by code; answers `refuse` to code 1.
struct Calls {
  std::vector<int> codes;
  int refuse = 0;
  // The balloon hands back its user pointer, which must point to a Calls that outlives it. Codes
  // other than 1 are answered with 0, so a refusal set here stops a drawing but not a creation.
  static int Callback(CBalloon*, int code, const void*, void* user) {
    auto* self = static_cast<Calls*>(user);
    self->codes.push_back(code);
    return code == 1 ? self->refuse : 0;
  }
};

TEST_F(BalloonTest, LinesAndWidthsFollowBreaksAndIgnoreColourTags) {
  struct Case {
    const char* text;
    int slashIsText;
    int lines;
    int width;
  } cases[] = {
      {"ab/cd", 0, 2, 2}, {"ab/cd", 1, 1, 5}, {"ab\n", 0, 2, 2}, {"[FF0000FF]abc[]", 0, 1, 3}, {"a\nbcd/e", 0, 3, 3},
  };
  for (const Case& c : cases) {
    CBalloon* b = new CBalloon();
    // Set before CreateText, which counts the lines.
    b->slashIsText = c.slashIsText;
    ASSERT_EQ(1, b->CreateText(100, 400, c.text)) << c.text;
    EXPECT_EQ(c.lines, b->contentHeight) << c.text;
    EXPECT_EQ(c.width, b->contentWidth) << c.text;
    b->Destroy();
  }
}

TEST_F(BalloonTest, MissingFramePictureFailsWithoutLeavingABalloon) {
  // A fresh set without balloon.png replaces the one from SetUp; the old set is dropped before the
  // new one is made.
  files_.reset();
  files_ = std::make_unique<d3d_test::PictureFiles>();
  EXPECT_EQ(nullptr, CBalloon::Create(10, 10, "tip"));
  EXPECT_TRUE(CBalloon::List().empty());
}

TEST_F(BalloonTest, NearTheTopTheBalloonGoesBelowItsAnchor) {
  CBalloon* high = CBalloon::Create(200, 5, "tip");
  ASSERT_NE(nullptr, high);
  EXPECT_GT(high->rect.top, 5);
  CBalloon* low = CBalloon::Create(200, 500, "tip");
  ASSERT_NE(nullptr, low);
  EXPECT_LT(low->rect.bottom, 500);
  EXPECT_EQ(200 - (low->rect.right - low->rect.left) / 2, low->rect.left);
}

TEST_F(BalloonTest, DrawShiftsInsideTheScreenButKeepsItsRect) {
  CBalloon* b = CBalloon::Create(0, 500, "a long tip text");
  ASSERT_NE(nullptr, b);
  // The case needs a balloon that sticks out on the left, or the drawing would have nothing to
  // shift.
  ASSERT_LT(b->rect.left, 0);
  const RECT before = b->rect;
  Calls calls;
  b->callback = &Calls::Callback;
  b->user = &calls;
  EXPECT_EQ(1, b->Draw());
  EXPECT_EQ(before.left, b->rect.left);
  EXPECT_EQ(before.top, b->rect.top);
  // The callback was attached after creation, so code 0 is missing and only the drawing's 1 and 2
  // are seen.
  EXPECT_EQ((std::vector<int>{1, 2}), calls.codes);
  b->Destroy();
}

TEST_F(BalloonTest, DrawAllSkipsOwnerDrawnAndAlreadyDrawnBalloons) {
  Calls owner, drawn, plain, refused;
  refused.refuse = 1;
  CBalloon* a = CBalloon::CreateFrame(100, 300, 40, 20, &Calls::Callback, &owner, CBalloon::kOwnerDraws);
  CBalloon* b = CBalloon::CreateFrame(100, 300, 40, 20, &Calls::Callback, &drawn, 0);
  CBalloon* c = CBalloon::CreateFrame(100, 300, 40, 20, &Calls::Callback, &plain, 0);
  CBalloon* d = CBalloon::CreateFrame(100, 300, 40, 20, &Calls::Callback, &refused, 0);
  ASSERT_TRUE(a && b && c && d);
  // Drawn by hand first; had DrawAll drawn it again, its codes would end in a second 1, 2.
  b->Draw();
  CBalloon::DrawAll();
  EXPECT_EQ((std::vector<int>{0}), owner.codes);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), drawn.codes);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), plain.codes);
  EXPECT_EQ((std::vector<int>{0, 1}), refused.codes);  // nothing drawn, no code 2
  CBalloon::ResetAll();
  EXPECT_EQ(0u, b->flags & CBalloon::kDrawn);
  for (CBalloon* x : {a, b, c, d}) x->Destroy();
  // Destroying adds code 3, also for a balloon that was not drawn.
  EXPECT_EQ((std::vector<int>{0, 3}), owner.codes);
}

TEST_F(BalloonTest, RefusedCreationFails) {
  Calls refusing;
  const auto no = [](CBalloon*, int code, const void*, void*) { return code == 0 ? 1 : 0; };
  EXPECT_EQ(nullptr, CBalloon::CreateFrame(1, 1, 4, 4, no, &refusing, 0));
  EXPECT_TRUE(CBalloon::List().empty());
}

TEST_F(BalloonTest, DrawAllLeavesTheDeviceAsItWas) {
  device()->SetRenderState(D3DRS_ALPHAREF, 0x33);
  device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  ASSERT_NE(nullptr, CBalloon::Create(300, 300, "two/lines"));
  const ui_test::FullState before(device());
  ASSERT_EQ(S_OK, device()->BeginScene());
  CBalloon::DrawAll();
  device()->EndScene();
  EXPECT_TRUE(before == ui_test::FullState(device()));
}

TEST(TextMeasure, PrefixesStopAtCharacterBoundariesAndTheEnd) {
  // The literal is split because a hexadecimal escape takes every hex digit after it, and b is
  // one.
  const char text[] = "a\x82\xa0" "b";  // a, one double-byte character, b
  struct Case {
    // With length 4, a count of 2 would cut the double-byte character and falls back to 1, while 3
    // takes it whole. Length 2 ends inside that character, so even a count of 99 gives 1.
    std::size_t length, count, expected;
  } cases[] = {{4, 1, 1}, {4, 2, 1}, {4, 3, 3}, {4, 99, 4}, {2, 99, 1}, {0, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, ui::Cp932Prefix(text, c.length, c.count)) << c.count;
  EXPECT_EQ(0u, ui::Cp932Prefix(nullptr, 3, 3));
}

}  // namespace
