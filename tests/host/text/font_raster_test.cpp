// Windows face names resolved to installed faces and glyphs drawn from them.
#include "host/text/font_raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/text/text.h"

namespace {

LOGFONTA Request(const char* utf8_face, BYTE charset, LONG height) {
  LOGFONTA f{};
  f.lfHeight = -height;
  f.lfWeight = FW_NORMAL;
  f.lfCharSet = charset;
  f.lfQuality = ANTIALIASED_QUALITY;
  std::strncpy(f.lfFaceName, host::text::utf8_to_cp932(utf8_face).c_str(), LF_FACESIZE - 1);
  return f;
}

// Lit pixels of a character drawn into a buffer of two ems.
int Ink(host::text::font_face_t& face, char32_t c, int em) {
  std::vector<std::uint8_t> pixels(4 * em * em, 0);
  face.draw(c, 0, 0, pixels.data(), 2 * em, 2 * em, 2 * em);
  int lit = 0;
  for (auto v : pixels) lit += v > 128;
  return lit;
}

TEST(FontRaster, AMissingJapaneseFaceFallsBackToOneCoveringJapanese) {
  for (const char* face : {"ＭＳ ゴシック", "メイリオ", ""}) {
    SCOPED_TRACE(face);
    auto f = host::text::font_face_t::open(Request(face, SHIFTJIS_CHARSET, 24));
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(24.0f, f->metrics().em);
    EXPECT_GT(f->metrics().ascent, 12);
    EXPECT_NEAR(24.0f, f->advance(U'漢'), 1.0f);
    EXPECT_GT(Ink(*f, U'漢', 24), 40);
    EXPECT_GT(Ink(*f, U'か', 24), 20);
    EXPECT_EQ(0, Ink(*f, U' ', 24));
  }
}

TEST(FontRaster, RangeBoxesFollowTheStringLayoutPadding) {
  auto f = host::text::font_face_t::open(Request("VL Gothic", SHIFTJIS_CHARSET, 24));
  ASSERT_NE(nullptr, f);
  const host::text::box_t box = f->measure_range(U'A');
  EXPECT_EQ(4, box.left);  // one sixth of the em
  EXPECT_NEAR(f->advance(U'A'), box.width, 1.0f);
  EXPECT_GE(box.height, f->metrics().height);
  EXPECT_FLOAT_EQ(f->advance(U'A') + 8.0f, f->measure_string(U'A'));
}

// The battle log's lines are cells of the face's height: a descender ("g",
// "q", "y") drawn at the cell's top stays inside it, so nothing of it is cut
// off and "gained" never reads "qained".
TEST(FontRaster, DescendersStayInsideTheFacesHeight) {
  for (const LONG height : {16, 20, 24}) {
    auto f = host::text::font_face_t::open(Request("", SHIFTJIS_CHARSET, height));
    ASSERT_NE(nullptr, f);
    const int cell = f->metrics().height;
    for (const char32_t c : {U'g', U'q', U'y', U'p', U'j', U'_'}) {
      SCOPED_TRACE(::testing::Message() << "height " << height << " char " << static_cast<char>(c));
      const int rows = 3 * cell, width = 2 * height;
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rows * width), 0);
      f->draw(c, 0, 0, pixels.data(), width, rows, width);
      int below = 0, inside = 0;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
          (y < cell ? inside : below) += pixels[static_cast<std::size_t>(y * width + x)] != 0;
      EXPECT_GT(inside, 0);
      EXPECT_EQ(below, 0) << "ink below the cell of " << cell << " rows";
    }
  }
}

TEST(FontRaster, InstalledFacesAreFoundByFamilyName) {
  EXPECT_TRUE(host::text::face_installed("VL Gothic"));
  EXPECT_TRUE(host::text::face_installed("vl gothic"));
  EXPECT_FALSE(host::text::face_installed(host::text::utf8_to_cp932("ＭＳ ゴシック")));
  EXPECT_FALSE(host::text::face_installed(""));
}

}  // namespace
