// The widget menu: rows and their values, sizing from the font and the rows,
// placement by alignment, pending cursor rows, queued decide and cancel
// reaching the owner's callbacks, the two-column filter, backquoted fields,
// and drawing through the tree only while no menu is shown.
#include "ui/widget/menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/ui/menu2/widget_fixture.h"
#include "ui/menu2/text_style.h"

namespace {

using menu2::CMenu2Item;
using ostrel::widget::menu::menu_t;

// Marks a width or position as not given, so that the menu works it out itself.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

class WidgetMenuTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    widget_test::ResetWidgets();
  }
  // The menus are released before the widgets are reset and the device goes away, the reverse of
  // the order in which they came about.
  void TearDown() override {
    menus_.clear();
    widget_test::ResetWidgets();
    DeviceTest::TearDown();
  }
  // Builds a menu with font size 20 and keeps it alive until TearDown. The vector holds pointers,
  // so a returned reference stays valid when a later call makes the vector grow.
  menu_t& Make(bool two_column, float width = kUnset, int rows = -1, D3DXVECTOR2 at = D3DXVECTOR2(kUnset, kUnset),
               int h = 0, int v = 0) {
    menus_.push_back(std::make_shared<menu_t>(0, 20, two_column, at, width, rows, h, v));
    return *menus_.back();
  }
  // One frame of the tree: input, then update.
  void Frame(menu_t& m) {
    ostrel::inputter::state_t input;
    // Without this flag the menu takes the frame as one without input, and entries queued for the
    // grid are lost.
    input.input_ready = true;
    m.input(input);
    m.prepare(state_);
  }
  ostrel::draw::state_t state_;
  std::vector<std::shared_ptr<menu_t>> menus_;
};

TEST_F(WidgetMenuTest, AnUnsetPositionCentresTheMenuOnTheScreen) {
  menu_t& m = Make(false);
  m.add_line("Short sword", 1).add_line("Lantern", 2);
  m.prepare(state_);
  if (!m.grid().text_style) GTEST_SKIP() << "no font";
  // The unset position resolves to the middle of a 1280 by 720 screen. The default alignment of 0
  // and 0 then centres the menu on that point, rounded to whole pixels.
  EXPECT_EQ(D3DXVECTOR2(640.0f, 360.0f), m.position());
  const menu2::CMenu2& g = m.grid();
  EXPECT_EQ(2 * 24.0f, g.Height());  // two rows of 120 % of 20
  EXPECT_EQ(std::nearbyint(640.0f - g.Width() / 2), g.x);
  EXPECT_EQ(std::nearbyint(360.0f - g.Height() / 2), g.y);
  EXPECT_GT(g.Width(), 0.0f);
}

TEST_F(WidgetMenuTest, ItemsFindTheirValuesByIndex) {
  menu_t& m = Make(false);
  m.add_line("first", std::string("a")).add_line("second", 7);
  const menu2::CMenu2& g = m.grid();
  // An item carries its row number counted from 1, while value_at counts from 0: the first row
  // holds 1 and finds its value at 0.
  EXPECT_EQ(1, g.GetItem({0, 0})->GetIntValue());
  EXPECT_EQ(2u, m.item_count());
  ASSERT_NE(nullptr, m.value_at(1));
  EXPECT_EQ(7, m.value_at(1)->get_int64());
  EXPECT_EQ(nullptr, m.value_at(2));
  EXPECT_EQ(nullptr, m.value_at(-1));
  // The characters "1" are not an integer, so this item refers to no value even though row 1
  // exists.
  const CMenu2Item text_valued(0, "x", any::CAny("1"));
  EXPECT_EQ(nullptr, m.value_of(text_valued));
  // Two rows exist, so 3 is the first number past the end.
  const CMenu2Item out_of_range(0, "x", any::CAny(3));
  EXPECT_EQ(nullptr, m.value_of(out_of_range));
  std::vector<std::string> seen;
  // Returning false ends the walk, hence one entry in the list. The single-column menu has no
  // value cell to hand over, so the third argument is null.
  m.for_each([&](const any::CAny&, const CMenu2Item& item, const CMenu2Item* value_item) {
    seen.push_back(item.text);
    EXPECT_EQ(nullptr, value_item);
    return false;  // stops at once
  });
  EXPECT_EQ(std::vector<std::string>{"  first"}, seen);
}

TEST_F(WidgetMenuTest, RowBuildersFillLabelAndValueColumns) {
  menu_t& one = Make(false);
  one.add_line("Log line", 0);
  EXPECT_EQ(1u, one.grid().columns[0].items.size());
  EXPECT_EQ(1u, one.grid().columns.size());

  menu_t& two = Make(true);
  // A line without a value text still fills the second column, with -1 as its text. Labels get two
  // spaces in front and values two behind; the aligned row has them on both sides and an empty
  // value cell.
  two.add_line("Log line", 0).add_pair("Attack", "12", 1, 0xFFFF0000u).add_aligned(0, "Mid", 2, 0xFFFFFFFFu, 0x8);
  const menu2::CMenu2& g = two.grid();
  ASSERT_EQ(2u, g.columns.size());
  struct {
    int column, row;
    std::string text;
    std::int32_t flags;
  } const cases[] = {
      {0, 0, "  Log line", 0},   {1, 0, "-1  ", 0x20000}, {0, 1, "  Attack", 0},
      {1, 1, "12  ", 0x20000}, {0, 2, "  Mid  ", 0x10008}, {1, 2, "", 0x8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CMenu2Item* item = g.GetItem({c.column, c.row});
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(c.text, item->text);
    EXPECT_EQ(c.flags, item->flags);
    // Both cells of a row carry the same number, so either one leads back to the row's value.
    EXPECT_EQ(c.row + 1, item->GetIntValue());
  }
  EXPECT_EQ(0xFFFF0000u, g.GetItem({1, 1})->colours[0]);
}

TEST_F(WidgetMenuTest, ABackquoteSplitsATextIntoFieldsButNotADoubleByteCharacter) {
  menu_t& m = Make(false);
  // In Shift-JIS the second byte of a character may be 0x60, the code of the backquote. The third
  // text consists of two such characters and must not be split; the fourth has a real backquote
  // after one of them.
  m.add_line("Potion`3", 0).add_line("Potion", 1).add_line("\x83\x60\x83\x60", 2).add_line("\x83\x60`2", 3);
  const bool expected[] = {true, false, false, true};
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(expected[r], (m.grid().GetItem({0, r})->flags & menu_t::kBackquoted) != 0) << r;
}

TEST_F(WidgetMenuTest, DrawingATitleLeavesTheStyleWithoutItsLowFlagBits) {
  menu_t& m = Make(false);
  m.add_text("Caption", 0xFFFFFFFFu);
  auto style = menu2::MakeTextStyle(20);
  if (!style) GTEST_SKIP() << "no font";
  const menu2::CMenu2& g = m.grid();
  // A row of -1 addresses a column title and a column of -1 a row title. Both lose the lowest
  // three bits, 0x1080F becoming 0x10808, while the ordinary cell at 0, 0 leaves the style alone.
  struct {
    int column, row;
    std::int32_t expected;
  } const cases[] = {{0, -1, 0x10808}, {-1, 0, 0x10808}, {0, 0, 0x1080F}};
  for (const auto& c : cases) {
    // Drawing writes to the shared style, so the flags are put back before each case.
    style->flags = 0x1080F;
    const CMenu2Item::SDrawParam p{style.get(), &g.columns[0].title, 0, c.column, c.row, 0, 0, 100, 24, nullptr};
    g.DrawItem(g, p);
    EXPECT_EQ(c.expected, style->flags) << c.column << "," << c.row;
  }
}

TEST_F(WidgetMenuTest, ACaptionBecomesATitleRowOneRowTaller) {
  menu_t& m = Make(false);
  m.add_line("a", 0).add_line("b", 1);
  m.prepare(state_);
  if (!m.grid().text_style) GTEST_SKIP() << "no font";
  // Taken before the caption is added. The title row is as high as the others, 120 % of 20, which
  // accounts for the 24 added below.
  const float before = m.grid().Height();
  m.add_text("Belongings", 0xFFFFFFFFu);
  EXPECT_TRUE(m.grid().HasColumnTitles());
  EXPECT_EQ(0x1001A, m.grid().columns[0].title.flags);
  EXPECT_EQ(2u, m.item_count());  // a caption adds no row and no value
  m.prepare(state_);
  EXPECT_EQ(before + 24.0f, m.grid().Height());
}

TEST_F(WidgetMenuTest, ATwoColumnMenuIsAsWideAsItsWidestLabelAndValue) {
  menu_t& m = Make(true);
  m.add_pair("Defence", "8", 0, 0xFFFFFFFFu).add_pair("Attack power", "120", 1, 0xFFFFFFFFu);
  m.prepare(state_);
  const menu2::CTextStyle* style = m.grid().text_style.get();
  if (!style) GTEST_SKIP() << "no font";
  // The expected width is worked out row by row as label plus value plus half the font size, 20 /
  // 2 = 10, and the largest sum wins. The two columns then share it equally, rounded down.
  int widest = 0;
  for (const auto& [label, value] : {std::pair<const char*, const char*>{"  Defence", "8  "}, {"  Attack power", "120  "}})
    widest = std::max(widest, menu2::MeasureTextWithFont(*style, label).width +
                                  menu2::MeasureTextWithFont(*style, value).width + 20 / 2);
  EXPECT_EQ(static_cast<float>(widest), m.grid().Width());
  EXPECT_EQ(std::floor(widest / 2.0f), m.grid().fixed_cell_w);
  EXPECT_EQ(24.0f, m.grid().fixed_cell_h);
  EXPECT_EQ(1, m.grid().GetCursor().column);  // the first update puts the cursor on the values
}

TEST_F(WidgetMenuTest, ARequestedWidthFollowsTheTransformsScale) {
  menu_t& m = Make(true, 300.0f, 3);
  for (int i = 0; i < 5; ++i) m.add_pair("k", "v", i, 0xFFFFFFFFu);
  D3DXMATRIX s;
  D3DXMatrixScaling(&s, 2.0f, 2.0f, 1.0f);
  // With scale 2 the font goes from 20 to 40 and the width from 300 to 600, 300 for each column. A
  // row is 1.2 x 40 = 48 high, and three of the five rows are visible, so the scroll bars appear.
  state_.transform = std::make_shared<D3DXMATRIX>(s);
  m.prepare(state_);
  EXPECT_EQ(40, m.font_size());
  EXPECT_EQ(600.0f, m.grid().Width());
  EXPECT_EQ(300.0f, m.grid().fixed_cell_w);
  EXPECT_EQ(3 * 48.0f, m.grid().Height());
  EXPECT_TRUE(m.grid().show_scroll_bars);
}

TEST_F(WidgetMenuTest, OneVisibleRowShowsNoScrollBars) {
  // There are more rows than the one visible, which would otherwise call for scroll bars; a single
  // visible row suppresses them.
  menu_t& m = Make(false, 200.0f, 1);
  m.add_line("a", 0).add_line("b", 1);
  m.prepare(state_);
  EXPECT_FALSE(m.grid().show_scroll_bars);
}

TEST_F(WidgetMenuTest, APendingRowOfMinusOneSelectsTheLastItem) {
  menu_t& m = Make(false, 200.0f, 2);
  for (int i = 0; i < 6; ++i) m.add_line("row", i);
  m.prepare(state_);
  // The request is stored and takes effect in the next prepare, when the rows are known. With six
  // rows -1 becomes row 5, and the view of two rows then starts at row 4.
  m.set_pending_row(-1);
  m.prepare(state_);
  EXPECT_EQ(5, m.grid().GetCursor().row);
  EXPECT_EQ(1, m.row_in_view());  // scrolled so that the cursor is the second visible row
}

TEST_F(WidgetMenuTest, QueuedDecideAndCancelReachTheCallbacks) {
  menu_t& m = Make(false, 200.0f);
  m.add_line("first", 10).add_line("second", 20);
  std::vector<std::string> journal;
  // The journal records what the callback receives, with a dash for a null item or value, so a
  // single comparison covers order, arguments and the number of calls.
  m.on_decide = [&](ostrel::inputter::state_t&, const CMenu2Item* item, const any::CAny* value, int column) {
    journal.push_back("decide " + (item ? item->text : std::string("-")) + " " +
                      (value ? std::to_string(value->get_int64()) : std::string("-")) + " " + std::to_string(column));
  };
  m.on_cancel = [&](ostrel::inputter::state_t&, const CMenu2Item* item, const any::CAny*, int column) {
    journal.push_back(std::string("cancel ") + (item ? item->text : "-") + " " + std::to_string(column));
  };
  m.prepare(state_);
  m.set_pending_row(1);
  m.prepare(state_);
  m.push_decide();
  // Queued input reaches its callback through several passes of input and update, so the test runs
  // a few frames and checks afterwards that it fired once.
  for (int i = 0; i < 4; ++i) Frame(m);
  m.push_cancel();
  for (int i = 0; i < 3; ++i) Frame(m);
  // Cancelling concerns no particular row, so its callback gets no item and the column -1.
  EXPECT_EQ((std::vector<std::string>{"decide   first 10 0", "cancel - -1"}), journal);
  // Without input nothing queued for the grid menu survives, commands do.
  m.push_cancel();
  // Left at its default, with no input ready. The cancel pushed just before must outlast this pass
  // and bring the journal to three entries.
  ostrel::inputter::state_t idle;
  m.input(idle);
  Frame(m);
  Frame(m);
  EXPECT_EQ(3u, journal.size());
}

TEST_F(WidgetMenuTest, TheInputHookSeesQueuedInputFirst) {
  menu_t& m = Make(false, 200.0f);
  m.add_line("only", 5);
  int decides = 0, cancels = 0;
  m.on_decide = [&](ostrel::inputter::state_t&, const CMenu2Item*, const any::CAny*, int) { ++decides; };
  m.on_cancel = [&](ostrel::inputter::state_t&, const CMenu2Item*, const any::CAny*, int) { ++cancels; };
  bool pass = true;
  // The id comes by reference, so the hook can replace it before the grid menu sees it. Its return
  // value says whether the grid gets the input, and handled says whether the input counts as used.
  m.input_hook = [&](ostrel::inputter::state_t&, menu2::CMenu2&, menu2::Input_ID& id, std::uint32_t&, bool& handled) {
    if (id == menu2::kInputCancel) id = menu2::kInputDecide;  // cancels decide here
    handled = true;
    return pass;
  };
  m.prepare(state_);
  m.push_cancel();
  Frame(m);
  // Frame keeps its input state to itself, so the second pass uses a local one whose flag can be
  // inspected afterwards.
  ostrel::inputter::state_t input;
  input.input_ready = true;
  m.input(input);
  EXPECT_EQ(1, decides);
  EXPECT_EQ(0, cancels);
  EXPECT_FALSE(input.input_ready);  // consumed
  // From here the hook returns false: the count of decides stays at 1, yet the input is still
  // marked as used because handled remains true.
  pass = false;  // kept from the grid menu, still handled
  m.push_cancel();
  Frame(m);
  input.input_ready = true;
  m.input(input);
  EXPECT_EQ(1, decides);
  EXPECT_FALSE(input.input_ready);
}

TEST_F(WidgetMenuTest, TwoColumnMenusPageWithLeftAndRight) {
  menu_t& m = Make(true);
  const auto& filter = m.grid().InputFilter;
  ASSERT_TRUE(filter);
  // The filter returns the input to use instead, or 0 to leave it as it is. Up is not remapped,
  // and neither is left during a drag.
  struct {
    menu2::Input_ID in;
    bool drag;
    std::uint32_t out;
  } const cases[] = {
      {menu2::kInputLeft, false, menu2::kInputPageUp},      {menu2::kInputPageLeft, false, menu2::kInputPageUp},
      {menu2::kInputRight, false, menu2::kInputPageDown},   {menu2::kInputPageRight, false, menu2::kInputPageDown},
      {menu2::kInputFirstColumn, false, menu2::kInputTop},  {menu2::kInputLastColumn, false, menu2::kInputBottom},
      {menu2::kInputUp, false, 0},                          {menu2::kInputLeft, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, filter(m.grid(), c.in, false, false, c.drag)) << c.in;
  // The cursor never rests on a label.
  m.add_pair("a", "1", 0, 0xFFFFFFFFu).add_pair("b", "2", 1, 0xFFFFFFFFu);
  // Row 1 of the label column is requested, and the cursor ends in the value column of the same
  // row.
  m.grid().SetCursorAt(0, 1, true);
  EXPECT_EQ((menu2::Grid{1, 1}), m.grid().GetCursor());
}

TEST_F(WidgetMenuTest, TheTreeDrawsAMenuOnlyWhileNoMenuIsShown) {
  menu_t& tree = Make(false, 200.0f);
  tree.add_line("a", 0);
  tree.prepare(state_);
  menu2::CMenu2& g = tree.grid();
  // Zero serves as a marker: drawing stamps the grid with the current draw serial, so a value
  // still at 0 means that the tree did not draw it.
  g.drawn_serial = 0;
  tree.draw(state_);
  EXPECT_EQ(menu2::CWidgets::GetInstance().draw_serial, g.drawn_serial);
  EXPECT_FALSE(g.visible);  // the container's pass never draws it on its own

  g.drawn_serial = 0;
  // A second menu that is shown takes over, so the tree's pass skips the first one. The reference
  // to the first grid stays valid, as each menu is held by its own pointer.
  menu_t& shown = Make(false, 200.0f);
  shown.show();
  EXPECT_TRUE(menu_t::any_shown());
  EXPECT_TRUE(shown.grid().visible);
  tree.draw(state_);
  EXPECT_EQ(0u, g.drawn_serial);
  // Destroys the shown menu, which must also take it out of the shown state. The reference to it
  // may not be used after this.
  menus_.pop_back();
  EXPECT_FALSE(menu_t::any_shown());
}

TEST_F(WidgetMenuTest, TheLiveCountFollowsTheMenus) {
  // The count is taken relative to this value, since it covers the whole process and other menus
  // may be alive.
  const int before = menu_t::live_count();
  {
    menu_t m(0, 20, false, D3DXVECTOR2(0, 0), kUnset, -1, -1, -1);
    EXPECT_EQ(before + 1, menu_t::live_count());
  }
  EXPECT_EQ(before, menu_t::live_count());
}

}  // namespace

namespace {

class WidgetMenuDrawTest : public d3d_test::GlDeviceTest {
 protected:
  // The menu goes first, because it holds resources of the device that the base class then shuts
  // down.
  void TearDown() override {
    menu_.reset();
    widget_test::ResetWidgets();
    GlDeviceTest::TearDown();
  }
  int Green(UINT x, UINT y) { return static_cast<int>((BackBufferPixel(x, y) >> 8) & 0xFF); }
  std::shared_ptr<menu_t> menu_;
};

TEST_F(WidgetMenuDrawTest, ACentredMenuDrawsItsRowsAroundItsPositionThroughTheTree) {
  StartDevice(160, 120);
  if (!app_) return;
  widget_test::ResetWidgets();
  // The width of 100 is centred on 80 and so starts at 30. A row is 1.2 x 24 = 28.8, cut to 28,
  // which puts the top at 60 - 28 = 32.
  menu_ = std::make_shared<menu_t>(0, 24, false, D3DXVECTOR2(80.0f, 60.0f), 100.0f, 2, 0, 0);
  menu_->add_aligned(0, "\x81\xa1", 0, 0xFFFFFFFFu, 0).add_aligned(0, "\x81\xa1", 1, 0xFFFFFFFFu, 0);
  menu2::CMenu2& g = menu_->grid();
  // Frame and cursor would light pixels of their own and spoil the search for the glyphs below.
  g.show_frame = g.show_cursor = false;
  ostrel::draw::container_t tree;
  tree.push(menu_);
  ostrel::draw::state_t state;
  IDirect3DDevice9* d = device();
  d->BeginScene();
  // Preparing has to come before drawing: it loads the font and places the grid that the draw pass
  // uses.
  tree.prepare_all(state);
  tree.draw_all(state);
  d->EndScene();
  if (!g.text_style) GTEST_SKIP() << "no font";
  // Two rows of 28 pixels centred on (80, 60): 30 to 130 across, 32 to 88 down.
  EXPECT_EQ(30.0f, g.x);
  EXPECT_EQ(32.0f, g.y);
  // Rows are scanned from the top, so the first hit fixes top and the latest one bottom. Columns
  // start again in each row, so left and right need a real minimum and maximum.
  int top = -1, bottom = -1, left = -1, right = -1;
  for (UINT y = 0; y < 120; ++y)
    for (UINT x = 0; x < 160; ++x)
      if (Green(x, y) > 0x40) {  // outside the front group rows are drawn half bright
        if (top < 0) top = static_cast<int>(y);
        bottom = static_cast<int>(y);
        if (left < 0 || static_cast<int>(x) < left) left = static_cast<int>(x);
        right = std::max(right, static_cast<int>(x));
      }
  ASSERT_GE(top, 0) << "nothing was drawn";
  EXPECT_GE(top, 32);
  EXPECT_LE(bottom, 88);
  // Each glyph centred in its row; the block's ink does not fill its advance.
  EXPECT_LE(std::abs((left + right) / 2 - 80), 6) << left << ".." << right;
  // One row is 28 high, so a larger extent cannot come from a single glyph.
  EXPECT_GT(bottom - top, 28);                        // both rows drawn
  EXPECT_FALSE(g.visible);
  // Starts at 1 so that the FALSE below must come from the device. Drawing clips with the scissor
  // rectangle and has to switch it off again.
  DWORD scissor = 1;
  d->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor);
  EXPECT_EQ(static_cast<DWORD>(FALSE), scissor);
}

// The word, then the indent and the number, both from the offsets measured
// for the word: the number lands one indent to the right of the word's start.
TEST_F(WidgetMenuDrawTest, BackquotedFieldsAreDrawnFromOnePlace) {
  StartDevice(160, 120);
  if (!app_) return;
  widget_test::ResetWidgets();
  const char* block = "\x81\xa1";
  // Draws one text in a fresh menu and returns the first and last lit column. The copy of the
  // style it returns remains usable after the next call has replaced the menu.
  const auto ink = [&](const std::string& text, int* left, int* right) {
    menu_ = std::make_shared<menu_t>(0, 40, false, D3DXVECTOR2(10.0f, 10.0f), 140.0f, 1, -1, -1);
    menu_->add(CMenu2Item(0, text), CMenu2Item(), 0);
    menu2::CMenu2& g = menu_->grid();
    g.show_frame = g.show_cursor = false;
    ostrel::draw::state_t state;
    IDirect3DDevice9* d = device();
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
    menu_->prepare(state);
    menu_->draw(state);
    d->EndScene();
    *left = *right = -1;
    for (UINT x = 0; x < 160; ++x)
      if (Green(x, 34) > 0x40) {
        if (*left < 0) *left = static_cast<int>(x);
        *right = static_cast<int>(x);
      }
    return g.text_style;
  };
  int plain_left, plain_right, split_left, split_right;
  // The word alone comes first, as the measure for the split text: the same left edge, and a right
  // edge further out by one indent.
  const auto style = ink(block, &plain_left, &plain_right);
  if (!style) GTEST_SKIP() << "no font";
  ink(std::string(block) + "`" + block, &split_left, &split_right);
  ASSERT_GE(plain_left, 0) << "nothing was drawn";
  const int indent = menu2::MeasureTextWithFont(*style, "  ").width;
  ASSERT_GT(indent, 0);
  EXPECT_EQ(plain_left, split_left);
  // One pixel of tolerance on the right edge, since the indent is measured as a whole number while
  // glyph edges may be blended.
  EXPECT_NEAR(plain_right + indent, split_right, 1) << plain_left << " " << plain_right << " " << indent;
}

// The backdrop texture is laid behind the menu's frame, sampled at the
// screen position; nothing is laid without it.
TEST_F(WidgetMenuDrawTest, TheBackdropTextureLiesBehindTheMenu) {
  StartDevice(160, 120);
  if (!app_) return;
  widget_test::ResetWidgets();
  D3DTexture* raw = nullptr;
  ASSERT_TRUE(SUCCEEDED(D3DTexture::CreateNew(&raw, 160, 120, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) && raw);
  // Takes over the reference that CreateNew handed out, so a failing check below does not leak the
  // texture.
  std::shared_ptr<D3DTexture> texture(raw, smart_ptr::releaser_t());
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(S_OK, texture->Texture2D()->LockRect(0, &locked, nullptr, 0));
  // Pitch counts bytes and may exceed 160 x 4, so the row step is taken from it, divided by 4 for
  // 32-bit pixels.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFF00FF00u;
  texture->Texture2D()->UnlockRect(0);
  menu_ = std::make_shared<menu_t>(0, 20, false, D3DXVECTOR2(80.0f, 60.0f), 80.0f, 2, 0, 0);
  // Empty texts, with frame and cursor switched off below, leave the backdrop as the one thing
  // that can turn a pixel green.
  menu_->add_line("", 0).add_line("", 1);
  menu2::CMenu2& g = menu_->grid();
  g.show_frame = g.show_cursor = false;
  ostrel::draw::state_t state;
  IDirect3DDevice9* d = device();
  const auto draw = [&] {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
    menu_->prepare(state);
    menu_->draw(state);
    d->EndScene();
  };
  draw();
  EXPECT_LE(Green(80, 60), 1);  // no backdrop texture yet
  // The texture is shared by all menus through this reference, so the existing menu picks it up at
  // its next draw without being rebuilt.
  menu_t::backdrop_texture() = texture;
  draw();
  EXPECT_GE(Green(80, 60), 0xFE);
  // The menu covers 40 to 120 across and 36 to 84 down, so this pixel must stay black although the
  // texture is as large as the screen.
  EXPECT_LE(Green(5, 5), 1);  // far outside the menu
  // Cleared by hand because the reference outlives the menu; it would otherwise hold the texture
  // beyond this test and its device.
  menu_t::backdrop_texture().reset();
}

}  // namespace
