// The picture table's rows and look-ups, the picture's folder and local
// rectangle, and the picture gauge's cut with its texture coordinates.
#include "ui/widget/image_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/graphic.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/ui/widget/widget_tables.h"

namespace {

using namespace widget_test;
using ostrel::widget::directional_t;

// In a picture row NaN means not given: as an offset it centres the picture, as right or bottom it
// takes the size of the picture file.
const float kNan = std::nanf("");

// Gives each test its own picture files and starts it with no table loaded, so that a table
// written inside the test is the one the look-ups read.
class ImageBoxTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    files_ = std::make_unique<d3d_test::PictureFiles>();
    ForgetTables();
  }
  // Undoes SetUp in reverse: the tables and files go while the device still exists, and the base
  // class comes last.
  void TearDown() override {
    ForgetTables();
    files_.reset();
    DeviceTest::TearDown();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

TEST_F(ImageBoxTest, FindsRowsByIdAndNothingOutsideTheTable) {
  // The rows are stored out of order on purpose; the look-up must not rely on the order in the
  // file. The misses below lie before, between and after the ids 10, 20 and 30.
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64,
                                          {ImageRecord(30, 0, 0, 0, 0, 1, 1, "c"), ImageRecord(10, 0, 0, 0, 0, 1, 1, "a"),
                                           ImageRecord(20, 0, 0, 0, 0, 1, 1, "b")}));
  ASSERT_NE(ostrel::find_image(20), nullptr);
  EXPECT_EQ(ostrel::find_image(20)->file_name(), "b");
  EXPECT_EQ(ostrel::find_image(5), nullptr);
  EXPECT_EQ(ostrel::find_image(15), nullptr);
  EXPECT_EQ(ostrel::find_image(40), nullptr);
}

TEST_F(ImageBoxTest, ATruncatedTableIsLoggedAndRefused) {
  std::string image = test_support::fld1_image(64, {ImageRecord(10, 0, 0, 0, 0, 1, 1, "a")});
  // Five bytes are missing from the end of the only row, so the file no longer holds what its
  // layout promises.
  image.resize(image.size() - 5);
  ASSERT_TRUE(test_support::put_data_file("btImage.dat", image));
  // The capture has to exist before the first look-up, since that is when the table is read and
  // the message written.
  test_support::log_capture_t log;
  EXPECT_EQ(ostrel::find_image(10), nullptr);
  EXPECT_NE(log.text().find("btImage"), std::string::npos) << log.text();
}

TEST_F(ImageBoxTest, AFileNameFillingItsFieldIsReadWithinIt) {
  // 32 characters fill the field and leave no room for a terminating zero, so the reader has to
  // stop at the field's width.
  const std::string full(32, 'x');
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {ImageRecord(1, 0, 0, 0, 0, 1, 1, full),
                                                          ImageRecord(2, 0, 0, 0, 0, 1, 1, "next")}));
  ASSERT_NE(ostrel::find_image(1), nullptr);
  EXPECT_EQ(ostrel::find_image(1)->file_name(), full);
}

TEST_F(ImageBoxTest, SpritePrefixInAnyCaseSelectsTheSpriteFolder) {
  files_->Png("bmp\\hud\\bar.png", 4, 4);
  files_->Raw("bmp\\hud\\only.jpg", "x");
  // Row 1 names the sprite folder in capitals and comes back in lower case without the dots. Rows
  // 2 and 3 have no extension: it is found from the file on disk, png for the first and jpg for
  // the second.
  ASSERT_TRUE(test_support::put_fld_table(
      "btImage", 64,
      {ImageRecord(1, 0, 0, 0, 0, 1, 1, "..\\SPRITE\\hud\\bar.png"), ImageRecord(2, 0, 0, 0, 0, 1, 1, "hud\\bar"),
       ImageRecord(3, 0, 0, 0, 0, 1, 1, "hud\\only")}));
  const auto ends_with = [](const std::string& s, const std::string& tail) {
    // The size test must come first; the subtraction is unsigned and would wrap for a string
    // shorter than its tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  const std::string sprite = ostrel::image_path(*ostrel::find_image(1));
  EXPECT_TRUE(ends_with(sprite, "sprite\\hud\\bar.png")) << sprite;
  EXPECT_EQ(sprite.find(".."), std::string::npos) << sprite;
  const std::string png = ostrel::image_path(*ostrel::find_image(2));
  EXPECT_TRUE(ends_with(png, "bmp\\hud\\bar.png")) << png;
  const std::string jpg = ostrel::image_path(*ostrel::find_image(3));
  EXPECT_TRUE(ends_with(jpg, "bmp\\hud\\only.jpg")) << jpg;
}

TEST_F(ImageBoxTest, NanOffsetsCentreThePicture) {
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {ImageRecord(1, kNan, kNan, 0, 0, 32, 16, "none")}));
  // The local rectangle is unscaled, 32 wide around 0. Preparing applies scale and position: left
  // is 100 - 2 x 16 = 68 and bottom 50 + 2 x 8 = 66.
  ostrel::widget::image_box_t box(1, D3DXVECTOR2(100, 50), 1.0, 2.0f);
  const ostrel::widget::rect_t& local = box.local_rect();
  EXPECT_EQ(local.left, -16.0f);
  EXPECT_EQ(local.top, -8.0f);
  EXPECT_EQ(local.right, 16.0f);
  EXPECT_EQ(local.bottom, 8.0f);
  ostrel::draw::state_t state;
  box.prepare(state);
  EXPECT_EQ(box.rect().left, 68.0f);
  EXPECT_EQ(box.rect().bottom, 66.0f);
}

TEST_F(ImageBoxTest, NanRightAndBottomTakeThePictureSize) {
  files_->Png("bmp\\wide.png", 100, 20);
  // Right is missing as well as left, so the size must be known before centring: the file is 100
  // wide, which gives -50 to 50. The top is a plain 0, so the bottom is the full 20.
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {ImageRecord(1, kNan, 0, 0, 0, kNan, kNan, "wide")}));
  ostrel::widget::image_box_t box(1, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  EXPECT_EQ(box.local_rect().left, -50.0f);
  EXPECT_EQ(box.local_rect().right, 50.0f);
  EXPECT_EQ(box.local_rect().bottom, 20.0f);
  ASSERT_TRUE(box.picture());
  EXPECT_EQ(box.picture()->state(), 1);
}

TEST_F(ImageBoxTest, AMissingIdOrPictureLeavesNoPicture) {
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {ImageRecord(1, 0, 0, 0, 0, kNan, 8, "absent")}));
  // Two kinds of failure: an id without a row leaves no picture object, while a row whose file is
  // absent leaves one in state -1. The width that should have come from that file stays NaN.
  ostrel::widget::image_box_t none(99, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  EXPECT_FALSE(none.picture());
  ostrel::widget::image_box_t missing(1, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  ASSERT_TRUE(missing.picture());
  EXPECT_EQ(missing.picture()->state(), -1);
  EXPECT_TRUE(std::isnan(missing.local_rect().right));
  // Both boxes must come through prepare and draw, the one without a picture and the one with a
  // NaN rectangle.
  ostrel::draw::state_t state;
  none.prepare(state);
  none.draw(state);
  missing.prepare(state);
  missing.draw(state);
}

TEST_F(ImageBoxTest, GaugeCutsThePictureAndItsTextureCoordinates) {
  files_->Png("bmp\\bar.png", 100, 20);
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {ImageRecord(1, 0, 0, 0, 0, kNan, kNan, "bar")}));
  ostrel::widget::image_gauge_t gauge(1, directional_t::right, D3DXVECTOR2(10, 5), 1.0f, 1.0);
  ASSERT_TRUE(gauge.picture() && gauge.picture()->record());
  // Texture coordinates are divided by the surface size, which may be larger than the 100 by 20
  // picture. That is why a full gauge ends at 100 / w and not simply at 1.
  const float w = static_cast<float>(gauge.picture()->record()->surfaceWidth);
  const float h = static_cast<float>(gauge.picture()->record()->surfaceHeight);
  ostrel::draw::state_t state;
  struct case_t {
    const char* name;
    double value;
    float right, u_right, v_bottom;
  };
  // The picture starts at x = 10, so half of its 100 pixels ends at 60. An empty gauge has its
  // right edge back at 10 and both coordinates at 0.
  const case_t cases[] = {
      {"half", 0.5, 60, 50 / w, 20 / h},
      {"below min: nothing", -0.5, 10, 0, 0},
      {"above max: all", 1.5, 110, 100 / w, 20 / h},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    gauge.set_value(c.value);
    gauge.prepare(state);
    EXPECT_FLOAT_EQ(gauge.corners()[2].x, c.right);
    EXPECT_FLOAT_EQ(gauge.vertices()[2].u, c.u_right);
    EXPECT_FLOAT_EQ(gauge.vertices()[2].v, c.v_bottom);
    // A gauge filling to the right is cut at its right edge, so the left coordinate stays 0 for
    // each value.
    EXPECT_FLOAT_EQ(gauge.vertices()[0].u, 0.0f);
  }
}

}  // namespace
