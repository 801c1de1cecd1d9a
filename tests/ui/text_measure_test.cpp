// Measuring a text draws nothing: no glyph enters a font's cache (at the
// largest font a glyph is a picture of a million pixels, and the few cells
// of its sheet would be drawn over again for every character measured), and
// the width is the one the drawn glyphs then advance by.
#include "ui/text_measure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/text/font_raster.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_font.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

class TextMeasuring : public d3d_test::DeviceTest {
 protected:
  void TearDown() override {
    D3DFont::ReleaseAll();
    DeviceTest::TearDown();
  }
};

int Width(D3DFont* font, const std::string& text) {
  int w = 0, h = 0;
  ui::MeasureText(font, text.data(), text.data() + text.size(), &w, &h);
  return w;
}

TEST_F(TextMeasuring, MeasuringDrawsNoGlyphAndGivesTheWidthDrawnGlyphsAdvanceBy) {
  const std::string text = host::text::utf8_to_cp932("森の入口で小鳥が楽しそうに歌っていた。Ab");
  const struct {
    const char* name;
    LONG height;
    DWORD flags;
  } cases[] = {
      {"fixed cells", 24, 0},
      {"proportional", 24, D3DFont::kProportional | D3DFont::kNoAnsiSheet},
      {"the largest font", host::text::max_face_pixels, D3DFont::kProportional | D3DFont::kNoAnsiSheet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DFontDesc desc = GuiFontDescription().variants[0];
    desc.logFont.lfHeight = c.height;
    desc.flags = c.flags;
    D3DFont* raw = nullptr;
    ASSERT_EQ(S_OK, D3DFont::GetShared(desc, &raw, 0));
    const com_ptr<D3DFont> font = com_ptr<D3DFont>::attach(raw);
    const auto start = std::chrono::steady_clock::now();
    const int measured = Width(font.get(), text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_GT(measured, 0);
    EXPECT_TRUE(font->shared->index.Empty()) << "no glyph was drawn to be measured";
    // Drawn, the glyphs are cached with their advances: the same width.
    D3DCOLOR current = 0;
    font->Draw(0, 0, nullptr, 0, text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF, nullptr, &current,
               nullptr);
    EXPECT_EQ(Width(font.get(), text), measured);
  }
}

}  // namespace
