// Picture-digit numbers: the glyph list of a number, the layout by advance,
// kerning and alignment, rebuilding only after a real change, and the
// character table's stray glyph indices.
#include "ui/widget/image_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/ui/widget/widget_tables.h"
#include "ui/widget/image_box.h"

namespace {

using namespace widget_test;
using Indices = std::vector<std::int32_t>;

// Set id shared by the table rows that SetUp writes; a set may be spread over several rows.
constexpr std::int32_t kSet = 7;

class ImageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetTables();
    // Glyph pictures 10 wide and 20 high, drawn above their anchor.
    std::vector<fld_record_t> images;
    // Glyph i uses picture id 100 + i, which lets a test tell from the image number which glyph it
    // got.
    for (int i = 0; i <= 10; ++i) images.push_back(ImageRecord(100 + i, 0, -20, 0, 0, 10, 20, "none"));
    ASSERT_TRUE(test_support::put_fld_table("btImage", 64, images));
    // Digits 0..9 and glyph 10 (advance 12, width 10); glyph 1 has x offset
    // 1; the pair (1, 1) is kerned by -2.
    std::vector<fld_record_t> chars;
    // A row has six slots, so the eleven glyphs need two rows: 0 to 5, then 6 to 10 with one slot
    // left over.
    for (int first = 0; first <= 10; first += 6) {
      fld_record_t rec(124);
      rec.i32(0, kSet);
      for (int slot = 0; slot < 6; ++slot) {
        if (first + slot <= 10)
          Glyph(rec, slot, first + slot, 100 + first + slot, first + slot == 1 ? 1.0f : 0.0f, 12, 10);
        else
          Pair(rec, slot, 0, 0, 0.0f);  // an unused slot
      }
      chars.push_back(rec);
    }
    fld_record_t pairs(124);
    pairs.i32(0, kSet);
    Pair(pairs, 0, 1, 1, -2.0f);
    // The 9 is a trap: a pair of zeros marks a slot as empty, so this amount must not be taken as
    // kerning between two zeros.
    Pair(pairs, 1, 0, 0, 9.0f);  // empty slot
    for (int slot = 2; slot < 6; ++slot) Pair(pairs, slot, 0, 0, 0.0f);
    chars.push_back(pairs);
    ASSERT_TRUE(test_support::put_fld_table("btChCode", 124, chars));
  }
  void TearDown() override { ForgetTables(); }

  std::vector<float> GlyphXs(const ostrel::widget::image_text_t& t) {
    std::vector<float> xs;
    for (const auto& e : t.layout()) xs.push_back(e.box->position().x);
    return xs;
  }

  // Declared as a member so that the files put during SetUp remain in place for the whole test.
  test_support::temp_roots_t roots_;
  ostrel::draw::state_t state_;
};

TEST_F(ImageTextTest, NumbersBecomeTheirDecimalDigits) {
  struct case_t {
    const char* name;
    std::int32_t number, before, after;
    Indices expected;
  };
  // A before or after of -1 adds no glyph. The number itself is read as unsigned, so -1 becomes
  // 4294967295 with its ten digits.
  const case_t cases[] = {
      {"zero", 0, -1, -1, {0}},
      {"1200", 1200, -1, -1, {1, 2, 0, 0}},
      {"-1 as unsigned", -1, -1, -1, {4, 2, 9, 4, 9, 6, 7, 2, 9, 5}},
      {"with glyphs around", 35, 10, 10, {10, 3, 5, 10}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(0, 0), 1.0, 1.0f);
    t.set_number(c.number).set_before(c.before).set_after(c.after);
    t.prepare(state_);
    EXPECT_EQ(t.glyph_indices(), c.expected);
    EXPECT_EQ(t.layout().size(), c.expected.size());
  }
}

TEST_F(ImageTextTest, WithoutANumberNothingShows) {
  ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  // Until a number is set the layout stays empty, and drawing must cope with that.
  t.prepare(state_);
  EXPECT_TRUE(t.layout().empty());
  t.draw(state_);
}

TEST_F(ImageTextTest, KerningNarrowsAPairAndTheWidthEndsWithTheLastGlyphsWidth) {
  ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(10.3f, 50), 1.0, 2.0f);
  t.set_align(-1, 1).set_number(11);
  t.prepare(state_);
  // Base 10.15 (10.3 rounds down), pen + 2 x offset 1; the second one moves
  // 2 x (12 - 2).
  EXPECT_EQ(GlyphXs(t), (std::vector<float>{12.15f, 32.15f}));
  // The width is in unscaled units: 12 for the first glyph, 10 for the kerned second, then the
  // last advance of 12 is replaced by the glyph's width of 10, which gives 20.
  EXPECT_FLOAT_EQ(t.measured_width(), 12 + (12 - 2) + (10 - 12));
  for (const auto& e : t.layout()) {
    EXPECT_EQ(e.box->position().y, 50.0f);
    EXPECT_EQ(e.box->scale().x, 2.0f);
  }
}

TEST_F(ImageTextTest, AlignmentTable) {
  struct case_t {
    const char* name;
    float x;
    std::int32_t h, v;
    float first_x, y;
  };
  // Number 20: width 12 + 10 = 22, first and last x offset 0, scale 2;
  // pictures from -20 to 0 above their anchor.
  const case_t cases[] = {
      {"left top", 10.3f, -1, -1, 10.15f, 90},
      {"centre middle", 10.3f, 0, 0, 10.15f - 22, 70},
      {"right origin", 10.7f, 1, 1, 10.85f - 44, 50},
      {"right bottom", 10.7f, 1, 2, 10.85f - 44, 50},
      {"other values as right and bottom", 10.7f, 5, 9, 10.85f - 44, 50},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(c.x, 50), 1.0, 2.0f);
    t.set_align(c.h, c.v).set_number(20);
    t.prepare(state_);
    ASSERT_EQ(t.layout().size(), 2u);
    EXPECT_FLOAT_EQ(t.layout()[0].box->position().x, c.first_x);
    EXPECT_FLOAT_EQ(t.layout()[0].box->position().y, c.y);
  }
}

TEST_F(ImageTextTest, TheSameNumberRebuildsNothingAndAMoveKeepsTheGlyphs) {
  ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  t.set_align(-1, 1).set_number(42);
  t.prepare(state_);
  // Kept to compare identity: the same box after a move means the glyphs were only repositioned,
  // another one means they were built again.
  const auto first = t.layout()[0].box;
  const std::int32_t content = t.content_count;
  t.set_number(42);
  EXPECT_EQ(t.content_count, content);
  // Position and alpha must reach the existing boxes without a rebuild. The x of 5 becomes 5.15,
  // with the same small shift as in the other left-aligned cases.
  t.set_position(5, 0).set_alpha(0.5);
  t.prepare(state_);
  EXPECT_EQ(t.layout()[0].box, first);
  EXPECT_FLOAT_EQ(first->position().x, 5.15f);
  EXPECT_EQ(first->alpha(), 0.5);
  t.set_number(43);
  t.prepare(state_);
  EXPECT_NE(t.layout()[0].box, first);
}

TEST_F(ImageTextTest, TheFirstNumberShowsEvenWhenItEqualsTheUnsetValue) {
  ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  // Preparing before any number is set matters here: the later -1 must still count as a change, so
  // comparing it with the stored value is not enough.
  t.prepare(state_);
  t.set_number(-1);
  t.prepare(state_);
  EXPECT_EQ(t.glyph_indices().size(), 10u);
}

TEST_F(ImageTextTest, GlyphsOutsideTheTableAreSkippedButStillKernTheirNeighbour) {
  ostrel::widget::image_text_t t(kSet, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  t.set_align(-1, 1).set_number(1).set_before(-7).set_after(99999);
  t.prepare(state_);
  // The stray indices stay in the glyph list, but just the 1 has an entry in the table and reaches
  // the layout.
  EXPECT_EQ(t.glyph_indices(), (Indices{-7, 1, 99999}));
  ASSERT_EQ(t.layout().size(), 1u);
  EXPECT_EQ(t.layout()[0].glyph.index, 1);
}

TEST_F(ImageTextTest, StrayIndicesInTheTableAreLoggedAndSkipped) {
  fld_record_t rec(124);
  rec.i32(0, 8);
  // Indices 5000 and -3 are refused, so the glyph list ends at the largest accepted index, 2, and
  // has three entries. The gap at 0 holds a placeholder with index -1, while asking for 5000 gives
  // null.
  Glyph(rec, 0, 5000, 100, 0, 12, 10);
  Glyph(rec, 1, -3, 100, 0, 12, 10);
  Glyph(rec, 2, 2, 102, 0, 12, 10);
  for (int slot = 3; slot < 6; ++slot) Pair(rec, slot, 0, 0, 0);
  // Drops what the fixture set up, so that the look-up reads the table written next.
  ForgetTables();
  ASSERT_TRUE(test_support::put_fld_table("btChCode", 124, {rec}));
  test_support::log_capture_t log;
  const auto set = ostrel::charcode_set(8);
  EXPECT_EQ(set->glyphs.size(), 3u);
  EXPECT_EQ(set->glyph(2)->image, 102);
  EXPECT_EQ(set->glyph(0)->index, -1);
  EXPECT_EQ(set->glyph(5000), nullptr);
  EXPECT_NE(log.text().find("5000"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("-3"), std::string::npos) << log.text();
}

TEST_F(ImageTextTest, AGlyphWithoutAPictureKeepsItsAdvance) {
  fld_record_t rec(124);
  rec.i32(0, 9);
  // The fixture's pictures run from 100 to 110. Number 10 puts this pictureless glyph 0 second, so
  // it must still get a layout entry, at 0.15 + 12 = 12.15.
  Glyph(rec, 0, 0, 555, 0, 12, 10);  // no such picture
  Glyph(rec, 1, 1, 101, 0, 12, 10);
  for (int slot = 2; slot < 6; ++slot) Pair(rec, slot, 0, 0, 0);
  ForgetTables();
  ASSERT_TRUE(test_support::put_fld_table("btChCode", 124, {rec}));
  ostrel::widget::image_text_t t(9, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  t.set_align(-1, 1).set_number(10);
  t.prepare(state_);
  ASSERT_EQ(t.layout().size(), 2u);
  EXPECT_FALSE(t.layout()[1].box->picture());
  EXPECT_EQ(GlyphXs(t), (std::vector<float>{0.15f, 12.15f}));
}

}  // namespace
