// The grid menu and its cell text on GL: items are clipped to the item area,
// and the soft shadow darkens the pixels around a glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/cell_text.h"
#include "ui/menu2/font.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/text_style.h"

namespace {

using menu2::CMenu2;
using menu2::CMenu2Item;

struct ColourVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};

int Green(D3DCOLOR c) { return static_cast<int>((c >> 8) & 0xFF); }

class GridMenuClipDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    menu_.reset();
    widget_test::ResetWidgets();
    GlDeviceTest::TearDown();
  }
  std::shared_ptr<CMenu2> menu_;
};

TEST_F(GridMenuClipDrawTest, ItemsAreClippedToTheItemArea) {
  StartDevice(160, 120);
  if (!app_) return;
  widget_test::ResetWidgets();
  menu_ = std::make_shared<CMenu2>(20.0f, 20.0f, 100.0f, 48.0f);
  menu_->text_style = menu2::MakeTextStyle(20);
  if (!menu_->text_style) GTEST_SKIP() << "no font";
  menu_->fixed_cell_w = 100;
  menu_->fixed_cell_h = 24;
  menu_->row_title_width = 0;
  menu_->column_title_height = 0;
  menu_->show_frame = menu_->show_scroll_bars = menu_->show_scroll_arrows = menu_->show_cursor = false;
  for (int r = 0; r < 5; ++r) menu_->EditItems().push_back(CMenu2Item(0, "x"));
  IDirect3DDevice9* d = device();
  // Every item paints far beyond its cell.
  menu_->DrawItem = [d](const CMenu2&, const CMenu2Item::SDrawParam& p) {
    if (p.clip) p.clip->apply_pending();
    const float l = p.x - 40, t = p.y - 40, r = p.x + p.width + 40, b = p.y + p.height + 40;
    const ColourVertex v[4] = {{l, t, 0, 1, 0xFF00FF00u}, {r, t, 0, 1, 0xFF00FF00u}, {r, b, 0, 1, 0xFF00FF00u},
                               {l, b, 0, 1, 0xFF00FF00u}};
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ColourVertex));
  };
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d->BeginScene();
  menu_->Draw(false);
  d->EndScene();
  EXPECT_GE(Green(BackBufferPixel(70, 30)), 0xFE);  // inside the item area
  EXPECT_GE(Green(BackBufferPixel(70, 66)), 0xFE);
  EXPECT_LE(Green(BackBufferPixel(10, 40)), 1);  // left of it
  EXPECT_LE(Green(BackBufferPixel(130, 40)), 1);  // right of it
  EXPECT_LE(Green(BackBufferPixel(70, 10)), 1);  // above it
  EXPECT_LE(Green(BackBufferPixel(70, 80)), 1);  // below it
  DWORD scissor = 1;
  d->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor);
  EXPECT_EQ(static_cast<DWORD>(FALSE), scissor);  // put back
}

class CellShadowDrawTest : public d3d_test::GlDeviceTest {};

TEST_F(CellShadowDrawTest, TheEightWayShadowDarkensAroundTheText) {
  StartDevice(160, 120);
  if (!app_) return;
  auto style = menu2::MakeTextStyle(48);
  if (!style) GTEST_SKIP() << "no font";
  const char* block = "\x81\xa1";  // a full block glyph
  CMenu2Item item(0x100000, block);
  const CMenu2Item::SDrawParam p{style.get(), &item, 0, 0, 0, 40, 30, 80, 60, nullptr};
  IDirect3DDevice9* d = device();
  const auto row = [&](std::uint32_t colour, std::uint32_t shadow, int* out) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0);
    d->BeginScene();
    menu2::DrawCellText(p, colour, shadow, 0, 0, block, -1);
    d->EndScene();
    const d3d_test::SurfacePixels frame = BackBufferPixels();
    for (int x = 0; x < 160; ++x) out[x] = Green(frame(x, 50));
  };
  int plain[160], shadowed[160], invisible[160];
  row(0xFFFFFFFFu, 0, plain);
  row(0xFFFFFFFFu, 0xFF000000u, shadowed);
  row(0x00FFFFFFu, 0xFF000000u, invisible);
  int right = -1;
  for (int x = 0; x < 160; ++x)
    if (plain[x] > 0xC0) right = x;
  ASSERT_GT(right, 40) << "the glyph was not drawn";
  ASSERT_LT(right, 150);
  int darker = 0;
  for (int x = right + 1; x <= right + 3; ++x) darker = std::max(darker, plain[x] - shadowed[x]);
  EXPECT_GT(darker, 10);
  EXPECT_LE(std::abs(shadowed[right + 12] - 0x80), 1);  // far from the glyph: untouched
  for (int x = 0; x < 160; ++x) EXPECT_LE(std::abs(invisible[x] - 0x80), 1) << x;
}


// Centred cell text stays inside its cell, the last row too, with the faces
// of every family: family 2 lowers its text below the pen by a third of its
// height, which once pushed each row out of the bottom of its cell so that
// the item area's clip cut the last one.
TEST_F(GridMenuClipDrawTest, CentredCellTextStaysInsideItsCell) {
  StartDevice(160, 120);
  if (!app_) return;
  const char* block = "\x81\xa1";  // a full block glyph
  for (int family : {1, 2}) {
    for (int size : {20, 24}) {
      SCOPED_TRACE(testing::Message() << "family " << family << ", " << size << " pixels");
      widget_test::ResetWidgets();
      const int cell = size * 120 / 100;
      menu_ = std::make_shared<CMenu2>(20.0f, 20.0f, 100.0f, 2.0f * static_cast<float>(cell));
      auto style = std::make_shared<menu2::CTextStyle>();
      menu2::GetFontCached(style->font, menu2::font_desc_t{size, family, 0, 1, 512, __builtin_nanf(""), 0});
      if (!style->font) GTEST_SKIP() << "no font";
      menu_->text_style = style;
      menu_->fixed_cell_w = 100;
      menu_->fixed_cell_h = static_cast<float>(cell);
      menu_->row_title_width = 0;
      menu_->column_title_height = 0;
      menu_->show_frame = menu_->show_scroll_bars = menu_->show_scroll_arrows = menu_->show_cursor = false;
      for (int r = 0; r < 2; ++r) menu_->EditItems().push_back(CMenu2Item(0, block, 0xFFFFFFFFu));
      IDirect3DDevice9* d = device();
      d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
      d->BeginScene();
      menu_->Draw(false);
      d->EndScene();
      // The block's ink down a column through its middle, row by row.
      const d3d_test::SurfacePixels frame = BackBufferPixels();
      int column = -1;
      for (int x = 20; x < 120 && column < 0; ++x)
        for (int y = 0; y < 120; ++y)
          if (Green(frame(x, y)) > 0x40) {
            column = x + size / 4;
            break;
          }
      ASSERT_GE(column, 0) << "nothing was drawn";
      // The runs of ink down the column: one a row.
      std::vector<std::pair<int, int>> runs;
      for (int y = 0; y < 120; ++y) {
        if (Green(frame(column, y)) <= 0x40) continue;
        if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
        else runs.emplace_back(y, y);
      }
      ASSERT_EQ(2u, runs.size());
      for (int r = 0; r < 2; ++r) {
        const int top = 20 + r * cell, bottom = top + cell;
        const auto [first, last] = runs[static_cast<std::size_t>(r)];
        SCOPED_TRACE(testing::Message() << "row " << r << " (" << top << ".." << bottom - 1 << "): ink " << first
                                        << ".." << last);
        EXPECT_GE(first, top);
        EXPECT_LT(last, bottom);
        // The whole glyph: a cut row would lose its lower part.
        EXPECT_GE(last - first + 1, size / 2);
      }
    }
  }
}

}  // namespace
