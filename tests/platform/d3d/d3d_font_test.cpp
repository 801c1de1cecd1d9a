// Fonts: sharing, the glyph cache's replacement order and markup on the null
// device; glyph placement drawn for real on the GL device (off-screen) and
// checked by the coverage of each glyph's cell, since exact pixels depend on
// the installed face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gpu.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/platform/d3d/back_buffer.h"

namespace {

// Test literals are UTF-8, but the font reads its text as code page 932 bytes, so any literal with
// kanji or kana must pass through here first. A kanji then arrives as two bytes, lead byte first.
std::string Sjis(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// Works on a copy of the first GUI variant, so changing the height leaves the shared description
// as it was. Face, weight and quality stay those of that variant unless a test overrides them.
D3DFontDesc GuiDesc(LONG height) {
  D3DFontDesc desc = GuiFontDescription().variants[0];
  desc.logFont.lfHeight = height;
  return desc;
}

// Holds a font and releases it.
struct FontRef {
  // Takes the reference that GetShared hands out. It stays null when GetShared fails, and then
  // there is nothing to release.
  D3DFont* font = nullptr;
  // Runs when the test body ends, also when a failed ASSERT leaves it early, so the font is gone
  // before TearDown calls ReleaseAll. Don't copy a FontRef: both copies would release the same
  // reference.
  ~FontRef() {
    if (font) font->Release();
  }
  D3DFont* operator->() const { return font; }
};

class FontTest : public d3d_test::DeviceTest {
 protected:
  // The sheets are textures of the device, so the fonts let go of them before the base fixture
  // tears down.
  void TearDown() override {
    D3DFont::ReleaseAll();
    DeviceTest::TearDown();
  }

  // Draws at the origin without offsets, scale or icon sheet. The text is passed as a begin and an
  // end pointer, so its length comes from the string and not from a terminating NUL. A null
  // pending colour means that nothing is carried in from an earlier text.
  HRESULT Draw(D3DFont* font, const std::string& text, DWORD flags, D3DCOLOR color, D3DCOLOR* current,
               D3DCOLOR* pending = nullptr) {
    return font->Draw(0, 0, nullptr, 0, text.data(), text.data() + text.size(), nullptr, flags, color, pending,
                      current, nullptr);
  }
};

TEST_F(FontTest, EqualDescriptionsShareSheetsUnlessALargerSheetIsAsked) {
  FontRef a, b, c;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &a.font, 256));
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &b.font, 256));
  // Each call gives a font object of its own; what equal descriptions have in common is the object
  // behind it that owns the sheets.
  EXPECT_NE(a.font, b.font);
  EXPECT_EQ(a->shared, b->shared);
  ASSERT_NE(nullptr, a->shared->ansiSheet);
  ASSERT_NE(nullptr, a->shared->cacheSheet);
  EXPECT_EQ(a->shared->cacheSheet->name, "SJIS:" + std::string(GuiDesc(16).logFont.lfFaceName) + "(8,16)");

  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &c.font, 512));
  // The existing sheets are 256 wide, too small for the 512 asked, so a second shared object is
  // made although the description is the same.
  EXPECT_NE(a->shared, c->shared);
  EXPECT_EQ(512, c->shared->sheetSize);
}

TEST_F(FontTest, TheGlyphRenderedLongestAgoIsReplacedEvenWhenStillDrawn) {
  FontRef f;
  // A small sheet keeps the number of cells low, so a short run of characters fills the cache.
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &f.font, 64));
  const int cells = f->shared->cellCount;
  ASSERT_GE(cells, 4);
  // Consecutive kanji of the first level, one distinct character each.
  std::vector<std::string> glyphs;
  // Makes cells + 2 glyphs. The trail byte 0xA0 + i must not pass 0xFC, the last one code page 932
  // allows, so this works for up to 91 cells: 0xA0 + 92 = 0xFC.
  for (int i = 0; i <= cells + 1; ++i) {
    const char bytes[2] = {static_cast<char>(0x88), static_cast<char>(0xA0 + i)};
    glyphs.emplace_back(bytes, 2);
  }
  // Builds the cache key with the lead byte high and the trail byte low: glyph 0 is 0x88A0. The
  // cast to unsigned char matters where char is signed, because 0xA0 would otherwise extend to a
  // negative int and set the upper bits.
  const auto code = [&](int i) { return 0x8800u | static_cast<unsigned char>(glyphs[i][1]); };
  const auto cellOf = [&](int i) { return f->shared->index.Find(code(i)); };
  // One text per glyph, so the glyphs are rendered in index order and glyph 0 is the oldest. After
  // the loop every cell is taken.
  for (int i = 0; i < cells; ++i) ASSERT_EQ(S_OK, Draw(f.font, glyphs[i], 0, 0xFFFFFFFF, nullptr));
  // The cell numbers are noted now, because Find gives -1 once a glyph has been replaced.
  const int first = cellOf(0), second = cellOf(1);
  ASSERT_GE(first, 0);

  // Drawing the first glyph again does not make it younger.
  ASSERT_EQ(S_OK, Draw(f.font, glyphs[0], 0, 0xFFFFFFFF, nullptr));
  ASSERT_EQ(S_OK, Draw(f.font, glyphs[cells], 0, 0xFFFFFFFF, nullptr));
  EXPECT_EQ(-1, cellOf(0));
  EXPECT_EQ(first, cellOf(cells));
  // The cell's own record must name the new character too; the index and the cell table have to
  // agree, or a later replacement would erase the wrong entry.
  EXPECT_EQ(code(cells), f->shared->cells[first].code);

  // Brought back, it takes the next oldest cell.
  ASSERT_EQ(S_OK, Draw(f.font, glyphs[0], 0, 0xFFFFFFFF, nullptr));
  EXPECT_EQ(second, cellOf(0));
  EXPECT_EQ(-1, cellOf(1));
}

TEST_F(FontTest, ColourMarkupSetsTheColourInForceAtTheEnd) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &f.font, 0));
  struct Case {
    const char* name;
    const char* text;
    DWORD flags;
    D3DCOLOR color;
    D3DCOLOR pending;
    D3DCOLOR expected;
  };
  // In the first case the tag's alpha is multiplied by that of the call: 0x80 * 0x80 / 255 is 128
  // * 128 / 255 = 64, or 0x40. A pending colour of 0 means none. In the escape case the text holds
  // a single backslash before the bracket.
  const Case cases[] = {
      {"alpha multiplied by the call's", "a[80ff0000]b", 0, 0x80FFFFFF, 0, 0x40FF0000},
      {"no alpha means opaque", "[00ff00]x", 0, 0xFFFFFFFF, 0, 0xFF00FF00},
      {"empty tag restores the call colour", "[ff0000]x[]y", 0, 0xFF123456, 0, 0xFF123456},
      {"zero restores the call colour", "[ff0000]x[0]", 0, 0xFF123456, 0, 0xFF123456},
      {"ignored with the flag", "[ff0000]x", D3DFont::kIgnoreColorMarkup, 0xFF123456, 0, 0xFF123456},
      {"pending colour starts the text", "x", 0, 0xFFFFFFFF, 0xFF0000FF, 0xFF0000FF},
      {"escaped bracket is text", "\\[ff0000]", 0, 0xFFFFFFFF, 0, 0xFFFFFFFF},
      {"unclosed tag is text", "[ff0000 x", 0, 0xFFFFFFFF, 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 0 shows that Draw reports the final colour even when the text has no markup,
    // since none of the expected values is 0.
    D3DCOLOR current = 0, pending = c.pending;
    ASSERT_EQ(S_OK, Draw(f.font, c.text, c.flags, c.color, &current, &pending));
    EXPECT_EQ(c.expected, current);
    // Draw uses up the pending colour and sets it to 0, so it cannot tint the next text as well.
    EXPECT_EQ(0u, pending);
  }
}

TEST_F(FontTest, TextBeyondTheTargetDrawsNothingAndSucceeds) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &f.font, 0));
  const std::string text = Sjis("漢字");
  // The same distance is tried on x and then on y, so each axis has to reject the text by itself.
  // The index checked below stays empty only if that happens before any glyph is rendered.
  for (const float xy : {100000.0f}) {
    EXPECT_EQ(S_OK, f->Draw(xy, 0, nullptr, 0, text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF,
                            nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, f->Draw(0, xy, nullptr, 0, text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF,
                            nullptr, nullptr, nullptr));
  }
  // Nothing was rendered into the cache.
  EXPECT_TRUE(f->shared->index.Empty());
}

TEST_F(FontTest, ReleaseAllLeavesHoldersWithAFontThatNoLongerDraws) {
  // A plain pointer instead of FontRef, because the count returned by Release is checked below.
  D3DFont* font = nullptr;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &font, 0));
  D3DFont::ReleaseAll();
  // ReleaseAll takes the sheets away but not the font objects, which belong to their holders. Such
  // a font fails with E_FAIL when drawn, and the holder's Release is still the one that brings the
  // count to 0.
  EXPECT_EQ(nullptr, font->shared);
  EXPECT_EQ(E_FAIL, Draw(font, "x", 0, 0xFFFFFFFF, nullptr));
  EXPECT_EQ(0u, font->Release());
}

TEST_F(FontTest, ContrastLightensThinAntialiasedText) {
  struct Case {
    LONG height;
    LONG weight;
    BYTE quality;
    int contrast;
  };
  // The expected values fit a flat 60 up to height 25 and 4 more for each pixel above it: 30 gives
  // 60 + 5 * 4 = 80 and 34 gives 60 + 9 * 4 = 96. From 35 on, and for bold or non-antialiased
  // text, there is no contrast.
  const Case cases[] = {
      {16, FW_NORMAL, ANTIALIASED_QUALITY, 60},  {25, FW_NORMAL, ANTIALIASED_QUALITY, 60},
      {30, FW_NORMAL, ANTIALIASED_QUALITY, 80},  {34, FW_NORMAL, ANTIALIASED_QUALITY, 96},
      {35, FW_NORMAL, ANTIALIASED_QUALITY, 0},   {16, FW_BOLD, ANTIALIASED_QUALITY, 0},
      {16, FW_NORMAL, NONANTIALIASED_QUALITY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    D3DFontDesc desc = GuiDesc(c.height);
    desc.logFont.lfWeight = c.weight;
    desc.logFont.lfQuality = c.quality;
    FontRef f;
    ASSERT_EQ(S_OK, D3DFont::GetShared(desc, &f.font, 0));
    EXPECT_EQ(c.contrast, f->shared->contrast);
    // The hint follows the quality alone: the bold and the 35 pixel cases have no contrast but
    // keep the antialiased hint.
    EXPECT_EQ(c.quality == NONANTIALIASED_QUALITY ? 1 : 4, f->shared->hint);
  }
}

TEST_F(FontTest, TheDeviceTeardownReleasesEveryFont) {
  ASSERT_TRUE(GdiplusInit());
  D3DFont* font = nullptr;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &font, 0));
  // No ReleaseAll here: the null shared pointer below must come from Destroy itself.
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  EXPECT_EQ(nullptr, font->shared);
  // The font object outlives the device, so its Release has to work with no sheets behind it.
  font->Release();
  GdiplusUninit();
}

TEST_F(FontTest, ATextureGridCutsItsPictureIntoNByNCells) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\grid.png", 320, 320);
  // The cell size follows from the picture: 320 pixels over 20 columns gives 16.
  const std::shared_ptr<D3DFont_UserIcon> sheet = TextureGrid("bmp\\grid.png", 20);
  ASSERT_TRUE(sheet->texture);
  EXPECT_EQ(sheet->columns, 20);
  EXPECT_EQ(sheet->rows, 20);
  EXPECT_EQ(sheet->size, 16);
  // A missing picture still gives an object, only without a texture, and the count of 0 is raised
  // to 1. Callers can therefore draw with the result without checking it first; Draw returns S_OK.
  const std::shared_ptr<D3DFont_UserIcon> missing = TextureGrid("bmp\\none.png", 0);
  EXPECT_FALSE(missing->texture && missing->texture->texture);
  EXPECT_EQ(missing->columns, 1) << "at least one cell";
  const float cell[4] = {0, 0, 16, 16};
  EXPECT_EQ(missing->Draw(cell, 0, 0xFFFFFFFF), S_OK) << "draws nothing";
}

TEST(FontText, CopyTextDropsMarkup) {
  struct Case {
    const char* name;
    std::string text;
    DWORD flags;
    std::string expected;
  };
  // The bytes of 表 are 0x95 0x5C, and 0x5C alone is a backslash, so a two-byte character must be
  // copied as a pair before escapes are looked for. The lone lead byte 0x82 at the end has no
  // partner and is copied by itself. The NUL case passes its length, because a string made from
  // the bare literal would stop after "a".
  const Case cases[] = {
      {"colour and icon tags", "a[ff00ff]b{12}c", 0, "abc"},
      {"escapes", "\\[x\\]\\\\", 0, "[x]\\"},
      {"line ends kept", "a\r\nb", 0, "a\r\nb"},
      {"tags of other characters stay", "[a-b]{!}", 0, "[a-b]{!}"},
      {"transform tags with the flag", "a<30:5,-10>b<>c<45>d", D3DFont::kTransformMarkup, "abcd"},
      {"transform tags kept without it", "a<>b", 0, "a<>b"},
      {"trail byte 0x5C is not an escape", Sjis("表示"), 0, Sjis("表示")},
      {"NUL bytes dropped", std::string("a\0b", 3), 0, "ab"},
      {"plain text whole, a lone lead byte last", Sjis("回復") + " 12\r\x82", 0, Sjis("回復") + " 12\r\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Markup is only ever dropped in these cases, so the output needs at most the input's size
    // plus one byte for the end.
    std::vector<char> out(c.text.size() + 1);
    D3DFont::CopyText(out.data(), c.text.data(), c.text.data() + c.text.size(), c.flags);
    // Reading the buffer as a C string stops at the first NUL, so a NUL kept from the input would
    // show as "a" instead of "ab".
    EXPECT_EQ(c.expected, std::string(out.data()));
  }
}

TEST(FontText, TheGlyphIndexFindsWhatWasSetUntilItIsErased) {
  GlyphIndex index;
  EXPECT_TRUE(index.Empty());
  // One byte, two bytes sharing a page with an unset neighbour, and a code
  // past two bytes.
  const std::uint32_t codes[] = {0x41, 0x889F, 0x12345};
  // Stores 7, 8 and 9 in that order; the 8 of 0x889F is overwritten by the next line.
  for (std::size_t i = 0; i < 3; ++i) index.Set(codes[i], static_cast<int>(i) + 7);
  index.Set(0x889F, 3);  // set again: replaced, still one entry
  EXPECT_EQ(7, index.Find(0x41));
  EXPECT_EQ(3, index.Find(0x889F));
  EXPECT_EQ(9, index.Find(0x12345));
  // Three ways to miss: a neighbour on the page of 0x889F, a page with nothing set, and 0x2345,
  // the low 16 bits of 0x12345, which must not be taken for the longer code.
  EXPECT_EQ(-1, index.Find(0x88A0));
  EXPECT_EQ(-1, index.Find(0x9000));
  EXPECT_EQ(-1, index.Find(0x2345));
  index.Erase(0x9000);  // never set: nothing changes
  // The index must stay non-empty until the third erase. If setting 0x889F twice had counted as
  // two entries, it would not be empty at the end.
  for (std::uint32_t code : codes) {
    EXPECT_FALSE(index.Empty());
    index.Erase(code);
    EXPECT_EQ(-1, index.Find(code)) << code;
  }
  EXPECT_TRUE(index.Empty());
}

TEST(FontText, ChooseInstalledFontTakesTheFirstInstalledElseTheLast) {
  // Needs VL Gothic installed where the tests run. "Last" stands behind it, so falling through to
  // the final entry would be noticed.
  const char* installed[] = {"No Such Face", "VL Gothic", "Last"};
  EXPECT_STREQ("VL Gothic", ChooseInstalledFont(installed, installed + 3));
  // With none of the faces installed the final entry comes back as the fallback, though it is not
  // installed either.
  const char* none[] = {"No Such Face", "Another Missing", "Last"};
  EXPECT_STREQ("Last", ChooseInstalledFont(none, none + 3));
  const char* lastInstalledUntested[] = {"No Such Face", "VL Gothic"};
  EXPECT_STREQ("VL Gothic", ChooseInstalledFont(lastInstalledUntested, lastInstalledUntested + 2));
}

// Drawn for real: white text on black, then the ink of each glyph's cell.
class FontDrawTest : public d3d_test::GlDeviceTest {
 protected:
  // The size is built into this class: pixels are indexed as y * 256 + x, and Ink and the tests
  // stop at column 256 and row 64.
  void SetUp() override { StartDevice(256, 64); }
  void TearDown() override {
    D3DFont::ReleaseAll();
    GlDeviceTest::TearDown();
  }

  // Clears the target to black and begins a scene that blends text over it.
  void BeginTextScene() {
    IDirect3DDevice9* d = device();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    // Source alpha blending lets the partly covered edges of antialiased glyphs mix with the
    // background. With the depth test off, overlapping text lands in the order it is drawn.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  }

  // Draws the text at (kX, kY) and reads the back buffer.
  void DrawText(D3DFont* font, const std::string& text, DWORD flags) {
    IDirect3DDevice9* d = device();
    BeginTextScene();
    ASSERT_EQ(S_OK, font->Draw(kX, kY, nullptr, 0, text.data(), text.data() + text.size(), nullptr, flags,
                               0xFFFFFFFF, nullptr, nullptr, nullptr));
    d->EndScene();
    pixels_ = d3d_test::ReadBackBuffer(d);
    ASSERT_EQ(256u * 64u, pixels_.size());
  }

  // Lit pixels (green above 96) in columns [left, right) of the line.
  int Ink(int left, int right, D3DCOLOR* sample = nullptr) const {
    int count = 0;
    for (int y = kY; y < 64; ++y)
      for (int x = std::max(left, 0); x < std::min(right, 256); ++x) {
        const D3DCOLOR p = pixels_[y * 256 + x];
        if (((p >> 8) & 0xFF) <= 96) continue;
        ++count;
        if (sample) *sample = p;
      }
    return count;
  }

  // An icon sheet of two 16-pixel cells: green, then blue; null when it
  // cannot be made.
  static std::shared_ptr<D3DFont_UserIcon> TwoColourIcons() {
    D3DTexture* picture = nullptr;
    if (FAILED(D3DTexture::CreateNew(&picture, 32, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))) return nullptr;
    auto icons = std::make_shared<D3DFont_UserIcon>();
    // The smart pointer owns the texture from here on, so the early return below releases it
    // together with the icons.
    icons->texture = com_ptr<D3DTexture>::attach(picture);
    D3DLOCKED_RECT locked{};
    if (FAILED(picture->Texture2D()->LockRect(0, &locked, nullptr, 0))) return nullptr;
    // Rows are found through Pitch, which may be larger than the 32 * 4 = 128 bytes of pixels in a
    // row.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            x < 16 ? 0xFF00FF00 : 0xFF0000FF;
    picture->Texture2D()->UnlockRect(0);
    icons->columns = 2;
    icons->rows = 1;
    icons->size = 16;
    return icons;
  }

  // Text 24 pixels high covers rows 8 to 31; moved down by its own height it ends at row 55, still
  // inside the 64 rows.
  static constexpr int kX = 8, kY = 8;
  // The last picture read back, row by row, 256 pixels to a row.
  std::vector<D3DCOLOR> pixels_;
};

TEST_F(FontDrawTest, GlyphsOfMixedTextSitInTheirCells) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(24), &f.font, 0));
  const int cell = f->shared->cellWidth, half = cell / 2;
  // Half-width ASCII, full-width kanji and kana; green from the third glyph on.
  DrawText(f.font, Sjis("A漢[ff00ff00]bか字"), 0);
  // One entry for each visible character; the colour tag takes no width. With a 24 pixel cell the
  // glyphs start at 8, 20, 44, 56 and 80, and the text ends at 104.
  const int widths[] = {half, cell, half, cell, cell};
  int pen = kX;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    D3DCOLOR sample = 0;
    // Two columns are left out on each side, so that a soft edge reaching over from a neighbour is
    // not counted as this glyph's ink.
    EXPECT_GT(Ink(pen + 2, pen + widths[i] - 2, &sample), 4);
    if (i >= 2) {
      EXPECT_LT((sample >> 16) & 0xFF, 64u) << std::hex << sample;  // no red: green text
    }
    if (i < 2) {
      EXPECT_GT((sample >> 16) & 0xFF, 96u) << std::hex << sample;  // white text
    }
    pen += widths[i];
  }
  EXPECT_EQ(0, Ink(pen + 2, 256));
}

TEST_F(FontDrawTest, AGlyphKeepsItsLookWhenALaterOneInTheSameTextTakesItsCell) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(16), &f.font, 64));
  const int cells = f->shared->cellCount, cell = f->shared->cellWidth;
  ASSERT_GE(cells, 2);
  // The whole row must fit the target. With 16 pixel cells that allows 14 of them: 8 + 15 * 16 =
  // 248.
  ASSERT_LE(kX + (cells + 1) * cell, 256);
  // One distinct kanji more than there are cells: the last one takes the
  // cell of the first, which is still queued for drawing.
  std::vector<std::string> glyphs;
  for (int i = 0; i <= cells; ++i) glyphs.push_back({static_cast<char>(0x88), static_cast<char>(0xA0 + i)});
  // The left half of the first glyph's place, where no neighbour draws.
  const auto firstPlace = [&] {
    std::vector<D3DCOLOR> out;
    for (int y = kY; y < 64; ++y) out.insert(out.end(), &pixels_[y * 256 + kX], &pixels_[y * 256 + kX + cell / 2]);
    return out;
  };
  DrawText(f.font, glyphs[cells], 0);
  const std::vector<D3DCOLOR> intruder = firstPlace();
  DrawText(f.font, glyphs[0], 0);
  const std::vector<D3DCOLOR> alone = firstPlace();
  ASSERT_GT(Ink(kX, kX + cell / 2), 4);
  // If the two glyphs looked alike in this area, the final comparison would pass even with the
  // wrong glyph drawn.
  ASSERT_NE(alone, intruder);

  // The last glyph was rendered first and glyph 0 second. With four cells the text finds glyph 0
  // cached, puts 1 and 2 in the free cells, gives 3 the cell of glyph 4, and then 4 takes the cell
  // of glyph 0, whose quad has not been drawn yet.
  std::string text;
  for (const std::string& g : glyphs) text += g;
  DrawText(f.font, text, 0);
  EXPECT_EQ(alone, firstPlace());
}

TEST_F(FontDrawTest, IconsAndTransformsMoveWhatIsDrawn) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(24), &f.font, 0));
  const int cell = f->shared->cellWidth;
  const auto icons = TwoColourIcons();
  ASSERT_TRUE(icons);
  // Drawn through an explicit sheet: the icon is centred in the first cell.
  IDirect3DDevice9* d = device();
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  const std::string text = "{0}";
  ASSERT_EQ(S_OK, f->Draw(kX, kY, nullptr, 0, text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF,
                          nullptr, nullptr, icons.get()));
  d->EndScene();
  pixels_ = d3d_test::ReadBackBuffer(d);
  // The icon is fitted to the smaller side of the cell.
  const int size = std::min(cell, f->shared->cellHeight);
  const int centreX = kX + cell / 2, centreY = kY + f->shared->cellHeight / 2;
  // The alpha is forced on both sides because only the colour is under test.
  EXPECT_EQ(0xFF00FF00u, pixels_[centreY * 256 + centreX] | 0xFF000000u);
  EXPECT_EQ(0u, pixels_[centreY * 256 + kX + cell + size] & 0xFFFFFFu);

  // A displacement of 100 hundredths of the height moves the glyph a line down.
  DrawText(f.font, Sjis("<0:0,100>漢"), D3DFont::kTransformMarkup);
  int top = 64;
  for (int y = 0; y < 64 && top == 64; ++y)
    for (int x = 0; x < 256; ++x)
      if (((pixels_[y * 256 + x] >> 8) & 0xFF) > 96) {
        top = y;
        break;
      }
  // 100 hundredths of 24 are 24 pixels, so no lit row may lie above 8 + 24 = 32.
  EXPECT_GE(top, kY + 24);
  // Without the flag the tag is text.
  DrawText(f.font, Sjis("<0:0,100>"), 0);
  EXPECT_GT(Ink(kX, kX + cell), 4);
}

// Glyphs from a sheet of alpha alone take their colour from the stage's
// constant while they draw; an icon between them draws its own colours,
// and the stage is left as the text found it.
TEST_F(FontDrawTest, IconsAmongGlyphsKeepTheirColoursAndTheStageIsLeftAsItWas) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(24), &f.font, 0));
  const auto icons = TwoColourIcons();
  ASSERT_TRUE(icons);
  IDirect3DDevice9* d = device();
  DWORD arg = 0, constant = 0;
  // Read before the text is drawn, and compared after it, to show that the font puts back the
  // stage states it borrows.
  d->GetTextureStageState(0, D3DTSS_COLORARG1, &arg);
  d->GetTextureStageState(0, D3DTSS_CONSTANT, &constant);
  BeginTextScene();
  const std::string text = Sjis("漢{0}漢");
  ASSERT_EQ(S_OK, f->Draw(kX, kY, nullptr, 0, text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF,
                          nullptr, nullptr, icons.get()));
  d->EndScene();
  pixels_ = d3d_test::ReadBackBuffer(d);
  const int cell = f->shared->cellWidth;
  EXPECT_EQ(0xFF00FF00u, pixels_[(kY + f->shared->cellHeight / 2) * 256 + kX + cell + cell / 2] | 0xFF000000u);
  EXPECT_GT(Ink(kX, kX + cell), 4);
  // Ink in the third cell shows that glyph drawing is set up again after the icon.
  EXPECT_GT(Ink(kX + 2 * cell, kX + 3 * cell), 4);
  DWORD argAfter = 0, constantAfter = 0;
  d->GetTextureStageState(0, D3DTSS_COLORARG1, &argAfter);
  d->GetTextureStageState(0, D3DTSS_CONSTANT, &constantAfter);
  EXPECT_EQ(arg, argAfter);
  EXPECT_EQ(constant, constantAfter);
}

TEST_F(FontDrawTest, TheUserIconSheetDrawsItsCellsByNumberAndNothingPastThem) {
  // A 4 x 4 sheet of 8-pixel cells, each one solid colour.
  host::image::picture_t sheet = d3d_test::PictureFiles::Solid(32, 32, 0);
  // Steps of 60 keep the cells far apart compared with the tolerance of 1 used below, and the
  // largest value, 40 + 3 * 60 = 220, fits a byte. Cell (1, 1) is red 100, green 100, blue 0x80.
  const auto cellColour = [](int column, int row) -> D3DCOLOR {
    return 0xFF000000u | static_cast<D3DCOLOR>(40 + column * 60) << 16 | static_cast<D3DCOLOR>(40 + row * 60) << 8 | 0x80u;
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const D3DCOLOR c = cellColour(x / 8, y / 8);
      // A D3DCOLOR lies in little-endian memory as blue, green, red, alpha, which is the order of
      // the picture's bytes.
      std::memcpy(&sheet.bgra[static_cast<std::size_t>(y * 32 + x) * 4], &c, 4);
    }
  d3d_test::PictureFiles files;
  files.Png("bmp\\icons.png", sheet);
  ASSERT_TRUE(D3DFont::SetUserIcon(4, "bmp\\icons.png", 4, 8));
  EXPECT_EQ(D3DFont::UserIcon()->sourcePath, "bmp\\icons.png");
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(24), &f.font, 0));
  const int centreX = kX + f->shared->cellWidth / 2, centreY = kY + f->shared->cellHeight / 2;
  // Compares red, green and blue, allowing a difference of 1 for rounding, and ignores alpha.
  const auto near = [](D3DCOLOR a, D3DCOLOR b) {
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d < -1 || d > 1) return false;
    }
    return true;
  };
  // Icon 5: column 5 mod 4 = 1, row 5 div 4 = 1.
  DrawText(f.font, "{5}", 0);
  EXPECT_PRED2(near, pixels_[centreY * 256 + centreX], cellColour(1, 1));
  // Icon 16 lies past the sixteen cells: nothing is drawn.
  DrawText(f.font, "{10}", 0);
  EXPECT_EQ(0, Ink(0, 256));
  // Nine digits are no icon number: the tag is text.
  DrawText(f.font, "{000000005}", 0);
  // Read as a number the tag would be 5 and show cell (1, 1). As text its eleven characters run on
  // past the first cell, where ink is expected.
  EXPECT_FALSE(near(pixels_[centreY * 256 + centreX], cellColour(1, 1)));
  EXPECT_GT(Ink(kX + f->shared->cellWidth, 256), 4);
  // The user icon sheet is shared by all fonts and would otherwise stay set for later tests.
  D3DFont::ClearUserIcon();
}

TEST_F(FontDrawTest, VoicedMarksOverlayThePreviousGlyphOnlyWithTheirFlag) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(24), &f.font, 0));
  const int cell = f->shared->cellWidth;
  const std::string text = Sjis("か゛");
  DrawText(f.font, text, D3DFont::kOverlayVoicedMarks);
  // With the flag the mark goes into the cell of the kana before it and the pen does not move on,
  // so the second cell stays black.
  EXPECT_EQ(0, Ink(kX + cell + 2, 256));
  DrawText(f.font, text, 0);
  EXPECT_GT(Ink(kX + cell + 2, kX + 2 * cell), 4);
}

// Where transparent texels change no pixel, a glyph drawn at its size is
// drawn as its ink alone. A second stage that passes the first one's result
// on changes no pixel either, but makes the font draw whole cells: the two
// pictures must be equal, pixel for pixel.
TEST_F(FontDrawTest, AGlyphDrawnAsItsInkAloneLeavesThePixelsOfItsWholeCell) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(20), &f.font, 0));
  const D3DFont::SSharedObject& s = *f->shared;
  // The 95 printable ASCII characters, 0x20 to 0x7E, with entry c holding character c + 0x20.
  for (int c = 0; c < 95; ++c) {
    const RECT& cell = s.ansi[c];
    const RECT& ink = s.ansiInk[c];
    if (ink.left == ink.right) continue;
    SCOPED_TRACE(static_cast<char>(c + 0x20));
    EXPECT_TRUE(ink.left >= cell.left && ink.top >= cell.top && ink.right <= cell.right && ink.bottom <= cell.bottom);
  }
  EXPECT_EQ(s.ansiInk[0].left, s.ansiInk[0].right);  // the blank has none
  // A narrow letter must have ink narrower than its cell; if the ink were simply the cell, the
  // comparison below would prove nothing.
  EXPECT_LT(s.ansiInk['I' - 0x20].right - s.ansiInk['I' - 0x20].left, s.ansi['I' - 0x20].right - s.ansi['I' - 0x20].left);

  const D3DXVECTOR2 ring[3] = {D3DXVECTOR2(-1.0f, 0.0f), D3DXVECTOR2(1.0f, 0.5f), D3DXVECTOR2(0.0f, 1.0f)};
  struct Case {
    const char* name;
    float x, y;
    bool alphaTest;
    int offsets;
  };
  const Case cases[] = {
      {"blended", 8.0f, 8.0f, false, 0},
      {"alpha tested, at three offsets", 8.4f, 7.6f, true, 3},
      {"pen off the left and top edges", -5.5f, -3.5f, true, 0},
      {"pen at half pixels", 10.5f, 8.5f, false, 0},
  };
  const std::string text = Sjis("Item 12 漢 か.");
  IDirect3DDevice9* d = device();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<D3DCOLOR> pictures[2];
    // Pass 0 leaves stage 1 disabled and lets the font draw ink alone; pass 1 enables the stage
    // that hands the colour on and so forces whole cells.
    for (int whole = 0; whole < 2; ++whole) {
      // A background that is neither black nor white shows any change made by a transparent texel.
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
      d->BeginScene();
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      d->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest);
      d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
      d->SetRenderState(D3DRS_ALPHAREF, 0);
      d->SetTextureStageState(1, D3DTSS_COLOROP, whole ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
      d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, whole ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
      d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
      ASSERT_EQ(S_OK, f->Draw(c.x, c.y, c.offsets ? ring : nullptr, c.offsets, text.data(),
                              text.data() + text.size(), nullptr, 0, 0xC0FFE080, nullptr, nullptr, nullptr));
      d->EndScene();
      pictures[whole] = d3d_test::ReadBackBuffer(d);
    }
    // The states live on in the device, so the stage and the alpha test are switched off again
    // before the next case.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    ASSERT_EQ(256u * 64u, pictures[0].size());
    // The count of drawn pixels guards against two pictures that are equal only because both are
    // empty.
    int differ = 0, drawn = 0;
    for (std::size_t i = 0; i < pictures[0].size(); ++i) {
      differ += pictures[0][i] != pictures[1][i];
      drawn += pictures[1][i] != 0xFF203040u;
    }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(0, differ);
  }
}

// Texts drawn inside a batch make the picture they make one by one, in
// fewer draw calls: overlapping texts keep their order, and so do texts of
// both sheets, shadow rings and scaled text drawn with filters of its own.
TEST_F(FontDrawTest, TextsDrawnInABatchMakeTheSamePictureInFewerDraws) {
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(GuiDesc(20), &f.font, 0));
  const D3DXVECTOR2 ring[2] = {D3DXVECTOR2(-1.0f, 0.0f), D3DXVECTOR2(1.0f, 1.0f)};
  struct Text {
    float x, y;
    std::string text;
    int offsets;
    float scale;
    D3DCOLOR colour;
  };
  // Neighbours overlap on purpose and some are translucent, so drawing them in another order would
  // change the picture.
  const Text texts[] = {
      {8, 4, "Item 1", 0, 1.0f, 0xFFFFFFFF},     {14, 8, "Item 2", 0, 1.0f, 0xC0FF4000},
      {8, 30, Sjis("A漢b"), 0, 1.0f, 0xFF40FF40}, {20, 34, "over", 0, 1.0f, 0x80FFFFFF},
      {100, 6, "ring", 2, 1.0f, 0xFF8080FF},     {100, 30, "wide", 0, 1.5f, 0xFFFFFF00},
      {150, 40, "Item 3", 0, 1.0f, 0xFFFFFFFF},
  };
  IDirect3DDevice9* d = device();
  const auto draw = [&](bool batched, std::vector<D3DCOLOR>& picture) {
    BeginTextScene();
    host::gpu::x::raw_frame_t raw;
    raw.begin_record();
    {
      // The optional starts a batch only when asked. Its scope closes before end_record, so the
      // draws the batch held back are issued in time to be counted and to belong to the scene.
      std::optional<D3DFontBatch> batch;
      if (batched) batch.emplace();
      for (const Text& t : texts) {
        const D3DXVECTOR2 scale(t.scale, t.scale);
        EXPECT_EQ(S_OK, f->Draw(t.x, t.y, t.offsets ? ring : nullptr, t.offsets, t.text.data(),
                                t.text.data() + t.text.size(), &scale, 0, t.colour, nullptr, nullptr, nullptr));
      }
    }
    const char* why = "";
    EXPECT_TRUE(raw.end_record(&why)) << why;
    d->EndScene();
    picture = d3d_test::ReadBackBuffer(d);
    return raw.counts().draws;
  };
  std::vector<D3DCOLOR> alone, together;
  const int separate = draw(false, alone);
  const int batched = draw(true, together);
  ASSERT_EQ(256u * 64u, alone.size());
  EXPECT_EQ(alone, together);
  EXPECT_LT(batched, separate);
  // Both "Item" texts and "over" share one call; the mixed text, the ring
  // and the scaled text keep the calls their order needs.
  EXPECT_LE(batched, separate - 3);
}

TEST_F(FontDrawTest, AnAnsiFontWithItsSheetSkipsDoubleByteCharacters) {
  D3DFontDesc desc;
  D3DFont::DescInit(&desc);
  desc.logFont.lfHeight = 24;
  desc.logFont.lfCharSet = ANSI_CHARSET;
  std::strcpy(desc.logFont.lfFaceName, "Arial");
  FontRef f;
  ASSERT_EQ(S_OK, D3DFont::GetShared(desc, &f.font, 0));
  ASSERT_NE(nullptr, f->shared->ansiSheet);
  // Without a cache sheet there is nowhere to render a double-byte character, so such characters
  // are passed over and Draw still succeeds.
  EXPECT_EQ(nullptr, f->shared->cacheSheet);
  DrawText(f.font, Sjis("漢字"), 0);
  EXPECT_EQ(0, Ink(0, 256));
  // Shows that the empty picture above came from the characters and not from a font that draws
  // nothing.
  DrawText(f.font, "AB", 0);
  EXPECT_GT(Ink(0, 256), 8);
}

}  // namespace
