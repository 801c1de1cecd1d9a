/*
 * Builds one CMenu2 grid and drives it through the prepare, draw and input calls of the menu's
 * nodes. Row builders fill the grid and values_ together, while scroll, cursor row and placement
 * requests wait until prepare() has laid out and placed the grid. Input runs through queues: a
 * pushed command becomes an event, the event passes input_hook and then the grid, the grid's
 * OnDecide hook queues a notification, and dispatch() hands that to on_decide or on_cancel. The
 * grid's hooks capture the menu by raw pointer, so the destructor has to detach them.
 */
#include "ui/widget/menu.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/cell_text.h"
#include "ui/menu2/font.h"
#include "ui/menu2/text_style.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::widget::menu {

namespace {

using menu2::CMenu2;
using menu2::CMenu2Item;
using menu2::Grid;

constexpr std::uint32_t kMenuSizeBits = 0x1000001u;  // layout and frame size
constexpr std::uint32_t kMenuPartBits = 0xF30u;       // scroll bars and arrows
constexpr std::uint32_t kMenuPlaceBit = 0x10000u;      // viewport
// The press value of the two kind bits, 16 and 17, given to commands that carry no kind of their
// own.
constexpr std::uint32_t kPressKind = 1u << 16;

// Changed by the constructor and destructor without a lock or atomic, so menus must be created and
// destroyed on one thread.
int& live_menus() {
  static int count = 0;
  return count;
}

// Watches the token that shown menus share. The slot holds it weakly, so it expires with its last
// owner: with two menus shown, destroying one leaves any_shown() true and destroying the second
// makes it false.
std::weak_ptr<void>& shown_slot() {
  static std::weak_ptr<void> slot;
  return slot;
}

// The items of the edit column (the row titles for -1), counted without
// marking the menu changed.
std::size_t edit_count(const CMenu2& g) {
  if (g.edit_column < 0 || g.edit_column >= static_cast<int>(g.columns.size())) return g.row_titles.size();
  return g.columns[static_cast<std::size_t>(g.edit_column)].items.size();
}

// Appends to one column, the edit column put back afterwards.
void push_into(CMenu2& g, int column, CMenu2Item item) {
  const int saved = g.edit_column;
  g.edit_column = column;
  g.EditItems().push_back(std::move(item));
  g.edit_column = saved;
}

// The comparison comes first because lay_out() calls this on each run; equal sizes must not raise
// the size bits and cause needless layout work in the grid.
void set_fixed_cell_size(CMenu2& g, float w, float h) {
  if (g.fixed_cell_w == w && g.fixed_cell_h == h) return;
  g.fixed_cell_w = w;
  g.fixed_cell_h = h;
  g.dirty |= kMenuSizeBits;
}

void set_menu_size(CMenu2& g, float w, float h) {
  if (g.width == w && g.height == h) return;
  g.width = w;
  g.height = h;
  g.dirty |= kMenuSizeBits;
}

void set_wrap(CMenu2& g, bool h, bool v) {
  if (g.wrap_h == h && g.wrap_v == v) return;
  g.wrap_h = h;
  g.wrap_v = v;
  g.dirty |= kMenuPartBits;
}

int text_width(const menu2::CTextStyle* style, const std::string& text) {
  return style ? menu2::MeasureTextWithFont(*style, text.c_str()).width : 0;
}

// The gap between the two ranges matters: 0xA1 to 0xDF are single-byte katakana, and treating them
// as lead bytes would swallow the character that follows.
bool is_cp932_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The byte offsets of the backquotes of a CP932 text: a backquote byte that
// is the second half of a double-byte character does not split it.
std::vector<std::size_t> backquotes_of(const std::string& text) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '`') at.push_back(i);
    // A pair is stepped over whole: in the bytes 0x83 0x60 the second equals a backquote but is
    // not recorded. A lead byte at the very end counts as a single byte.
    i += is_cp932_lead(c) && i + 1 < text.size() ? 2 : 1;
  }
  return at;
}

// One shared empty set serves each style without icons of its own, so set_font() does not leave a
// style's icons null.
std::shared_ptr<D3DFont_UserIcon> empty_icons() {
  static std::shared_ptr<D3DFont_UserIcon> icons = std::make_shared<D3DFont_UserIcon>();
  return icons;
}

}  // namespace

// The constructor copies this into shadow_, so a new colour reaches menus built afterwards and
// leaves existing ones alone.
std::uint32_t& menu_t::default_shadow_colour() {
  static std::uint32_t colour = 0;
  return colour;
}

bool& menu_t::scene_flag() {
  static bool flag = false;
  return flag;
}

// Held weakly, so the menus do not keep the texture alive; once its owner releases it,
// draw_backdrop() draws nothing.
std::weak_ptr<D3DTexture>& menu_t::backdrop_texture() {
  static std::weak_ptr<D3DTexture> texture;
  return texture;
}

int menu_t::live_count() { return live_menus(); }
bool menu_t::any_shown() { return !shown_slot().expired(); }

menu_t::menu_t(std::int32_t input_priority, std::int32_t font_size, bool two_column, D3DXVECTOR2 position, float width,
               std::int32_t visible_rows, std::int32_t halign, std::int32_t valign)
    : inputter::node_t(input_priority),
      writable_position_t(D3DXVECTOR2(std::isnan(position.x) ? 640.0f : position.x,
                                      std::isnan(position.y) ? 360.0f : position.y)),
      writable_align_t(halign, valign),
      requested_width_(width),
      visible_rows_(visible_rows),
      base_font_size_(font_size),
      row_height_(font_size * 120 / 100),
      geometry_copy_(geometry_count),
      pending_scroll_(__builtin_nanf("")),
      shadow_(default_shadow_colour()) {
  ++live_menus();
  grid_ = std::make_shared<CMenu2>(0.0f, 0.0f, 1.0f, 1.0f);
  CMenu2& g = *grid_;
  // The grid starts hidden and with input state 0; the first prepare() sets the input state to 1,
  // after the menu has been laid out and placed.
  g.visible = false;
  g.input_state = 0;
  set_wrap(g, false, true);
  g.decide_anywhere_left = false;
  g.decide_anywhere_right = true;  // a right click anywhere cancels
  if (scene_flag()) {
    if (auto* frame = dynamic_cast<menu2::CStandardFrameAppearance*>(g.frame_appearance.get())) frame->backdrop = true;
  }
  if (two_column) {
    pair_ = std::make_unique<pair_record_t>();
    if (g.edit_column < 2 && g.columns.size() != 2) g.SetColumnCount(2);
    if (g.cursor_appearance) {
      g.cursor_appearance->row_spanning = true;
      g.cursor_appearance->Reset();
    }
    // Replaces sideways movement, which would leave the value column, with vertical movement.
    g.InputFilter = [this](CMenu2&, menu2::Input_ID id, bool, bool, bool from_drag) {
      return two_column_filter(id, from_drag);
    };
    // The cursor stays in the value column.
    g.OnCursorMoved = [](CMenu2& m, const Grid& moved) {
      const int last = static_cast<int>(m.columns.size()) - 1;
      // The position is copied before the cursor is moved, in case the argument refers to the
      // grid's own cursor. The column test also ends the recursion if SetCursorAt() calls this
      // handler again, since the cursor is then in the last column.
      const Grid at = moved;
      if (last >= 1 && at.column < last) m.SetCursorAt(last, at.row, true);
    };
  }
  // The owner's callbacks need an inputter state, which this hook does not receive, so the choice
  // is queued until input() runs dispatch(). A null cell is stored as column -1 and row -1.
  g.OnDecide = [this](CMenu2&, bool decided, const Grid* cell, bool) {
    notifications_.push_back(notification_t{decided, cell ? cell->column : -1, cell ? cell->row : -1});
  };
  g.DrawBefore = [this](const CMenu2& m, bool mask_pass) { return draw_backdrop(m, mask_pass); };
  g.DrawItem = [this](const CMenu2& m, const CMenu2Item::SDrawParam& p) { draw_item(m, p); };
}

menu_t::~menu_t() {
  --live_menus();
  // The grid menu may outlive this menu while the container still holds it
  // for a call: its hooks must not reach back here.
  CMenu2& g = *grid_;
  g.InputFilter = nullptr;
  g.OnCursorMoved = nullptr;
  g.OnDecide = nullptr;
  g.DrawBefore = nullptr;
  // Item drawing goes back to the default drawer instead of an empty function, so the grid can
  // still draw its texts without this menu.
  g.DrawItem = CMenu2Item::CDefaultDraw{};
}

// ---- Rows ----

menu_t& menu_t::add(CMenu2Item item, CMenu2Item value_item, const any::CAny& value) {
  values_.push_back(value);
  const auto index = static_cast<std::int64_t>(values_.size());
  item.SetShadowColor(shadow_);
  item.value = any::CAny(index);
  // The flag follows the text, so a caller's stray bit is cleared and draw_item() can rely on it
  // without scanning plain texts.
  if (!backquotes_of(item.text).empty()) item.flags |= kBackquoted;
  else item.flags &= ~kBackquoted;
  push_into(*grid_, grid_->edit_column, std::move(item));
  if (pair_) {
    value_item.SetShadowColor(shadow_);
    value_item.value = any::CAny(index);
    push_into(*grid_, 1, std::move(value_item));
  }
  return *this;
}

menu_t& menu_t::set_title(CMenu2Item item, CMenu2Item value_item) {
  // Read before the titles change: lay_out() reserves one more row of height when titles exist, so
  // a change in their presence has to count as a geometry change.
  const bool had = grid_->HasColumnTitles();
  item.SetShadowColor(shadow_);
  if (!backquotes_of(item.text).empty()) item.flags |= kBackquoted;
  grid_->SetColumnTitle(std::move(item), 0);
  if (pair_) {
    value_item.SetShadowColor(shadow_);
    grid_->SetColumnTitle(std::move(value_item), 1);
  }
  if (grid_->HasColumnTitles() != had) bump(geometry_count);
  return *this;
}

// Sets the title of column 0 and adds no row, so a second call replaces the first text. The value
// column's title becomes empty.
menu_t& menu_t::add_text(const std::string& text, std::uint32_t colour) {
  return set_title(CMenu2Item(0x1001A, indent_ + text + indent_, colour), CMenu2Item());
}

// Mode 0 pads the text on both ends, the other modes on the left only. The value cell is given an
// empty text so that both columns keep the same number of rows.
menu_t& menu_t::add_aligned(int mode, const std::string& text, const any::CAny& value, std::uint32_t colour,
                            std::int32_t flags) {
  CMenu2Item item;
  switch (mode) {
    case 0: item = CMenu2Item(flags | 0x10000, indent_ + text + indent_, colour); break;
    case 1: item = CMenu2Item(flags | 0x20000, indent_ + text, colour); break;
    default: item = CMenu2Item(flags, indent_ + text, colour); break;
  }
  return add(std::move(item), CMenu2Item(flags, ""), value);
}

// The label is padded on its left and the value on its right, which puts the padding at the outer
// edges of the row.
menu_t& menu_t::add_pair(const std::string& label, const std::string& value_text, const any::CAny& value,
                         std::uint32_t colour, std::int32_t flags) {
  return add(CMenu2Item(flags, indent_ + label, colour), CMenu2Item(flags | 0x20000, value_text + indent_, colour),
             value);
}

menu_t& menu_t::add_line(const std::string& text, const any::CAny& value) {
  return add(CMenu2Item(0, indent_ + text, 0xFFFFFFFFu), CMenu2Item(0x20000, "-1" + indent_, 0xFFFFFFFFu), value);
}

// ClearItems() works on the edit column, so that column is moved through the grid and then put
// back. Items and values_ must be emptied together, or an old item's index would select a value
// added later. Pointers obtained from value_of() are invalid afterwards.
void menu_t::clear_rows() {
  const int saved = grid_->edit_column;
  for (int column = 0; column < static_cast<int>(grid_->columns.size()); ++column) {
    grid_->edit_column = column;
    grid_->ClearItems();
  }
  grid_->edit_column = saved;
  values_.clear();
}

std::size_t menu_t::item_count() const { return edit_count(*grid_); }

// Gives null for an item that holds no integer or an index outside 1 to values_.size(), as with
// titles that never went through add(). The pointer leads into a vector, so adding or clearing
// rows can invalidate it.
const any::CAny* menu_t::value_of(const CMenu2Item& item) const {
  const any::CAny::kind_t kind = item.value.kind();
  if (kind != any::CAny::kind_int64 && kind != any::CAny::kind_uint64) return nullptr;
  const std::int64_t i = item.GetIntValue();
  if (i < 1 || static_cast<std::uint64_t>(i) > values_.size()) return nullptr;
  return &values_[static_cast<std::size_t>(i - 1)];
}

const any::CAny* menu_t::value_at(std::int32_t row) const {
  const CMenu2Item* item = grid_->GetItem(Grid{0, row});
  return item && row >= 0 ? value_of(*item) : nullptr;
}

// Rows without a stored value are skipped. The edit column is 0 while the visitor runs and is
// restored afterwards, even after an early stop. The row count is taken once and items are passed
// by reference, so the visitor must not add or remove rows.
void menu_t::for_each(
    const std::function<bool(const any::CAny&, const CMenu2Item&, const CMenu2Item*)>& visitor) {
  if (!visitor || grid_->columns.empty()) return;
  const int saved = grid_->edit_column;
  grid_->edit_column = 0;
  const std::size_t rows = grid_->columns[0].items.size();
  for (std::size_t r = 0; r < rows; ++r) {
    const CMenu2Item& item = grid_->columns[0].items[r];
    const any::CAny* value = value_of(item);
    if (!value) continue;
    const CMenu2Item* value_item = pair_ ? grid_->GetItem(Grid{1, static_cast<int>(r)}) : nullptr;
    if (!visitor(*value, item, value_item)) break;
  }
  grid_->edit_column = saved;
}

// Paints existing items opaque black in their shadow. A menu's shadow_ is untouched, so rows added
// later still take the menu's own colour.
void menu_t::reset_shadow_colour(CMenu2& grid) {
  const bool titles = grid.HasColumnTitles();
  for (CMenu2::column_t& c : grid.columns) {
    for (CMenu2Item& item : c.items) item.SetShadowColor(0xFF000000u);
    if (titles) c.title.SetShadowColor(0xFF000000u);
  }
  for (CMenu2Item& item : grid.row_titles) item.SetShadowColor(0xFF000000u);
}

// ---- Scrolling and the cursor ----

float menu_t::scroll_y() {
  if (!std::isnan(pending_scroll_)) return pending_scroll_;
  grid_->BringUpToDate();
  return grid_->scroll.y;
}

// Measures how many rows the cursor row lies below the top of the view: row 7 with a scroll of 48
// and cells 24 high gives 7 - 2 = 5. A pending row takes the place of the cursor's.
std::int32_t menu_t::row_in_view() {
  std::int32_t row;
  if (pending_row_ != kNoRow)
    row = pending_row_ < 0 ? static_cast<std::int32_t>(item_count()) - pending_row_ : pending_row_;
  else
    row = grid_->GetCursor().row;
  const float y = scroll_y();
  // Read after scroll_y(), because bringing the grid up to date can change the cell height. A
  // height of zero would divide by zero, so the row is then returned unshifted.
  const float cell = grid_->cell_h;
  return row - (cell > 0.0f ? saturate_to_int32(std::nearbyint(y / cell)) : 0);
}

// Runs the cursor handler as if the cursor had just arrived at its present cell; in two-column
// mode the constructor's handler then pulls it into the value column.
void menu_t::notify_cursor() {
  if (!grid_->OnCursorMoved) return;
  const Grid at = grid_->GetCursor();
  grid_->OnCursorMoved(*grid_, at);
}

void menu_t::set_icon_image(const std::string& picture) {
  if (set_counted(geometry_count, std::tie(icon_picture_, icon_cell_width_), {picture, 20}))
    current_font_size_ = 0;  // the font takes the new icons
}

void menu_t::set_row_height(std::int32_t percent) {
  set_counted(geometry_count, std::tie(row_height_percent_), {percent});
}

// Joins the existing token or creates the first one. The menu keeps it until destroyed, and while
// it lives draw() leaves drawing to the container, for menus that were never shown as well.
void menu_t::show() {
  std::shared_ptr<void> token = shown_slot().lock();
  if (!token) {
    token = std::make_shared<int>(0);
    shown_slot() = token;
  }
  shown_token_ = std::move(token);
  grid_->visible = true;
  menu2::CWidgets::GetInstance().BringToFront(grid_.get());
}

// ---- Update ----

void menu_t::set_font(int size) {
  if (!icon_picture_.empty())
    icons_ = std::make_shared<D3DFont_UserIcon>(DataPathA(g_PathTableA, 18, icon_picture_.c_str()),
                                                icon_cell_width_);
  auto style = std::make_shared<menu2::CTextStyle>();
  menu2::GetFontCached(style->font, menu2::font_desc_t{size, 2, 0, 1, 512, __builtin_nanf(""), 0});
  if (style->font) {
    style->icons = icons_ ? icons_ : empty_icons();
    style->flags = 0x10C00;
    grid_->text_style = std::move(style);
    grid_->text_style_tried = true;
    grid_->dirty |= kMenuSizeBits;
  }
  if (pair_) {
    auto value_style = std::make_shared<menu2::CTextStyle>();
    menu2::GetFontCached(value_style->font, menu2::font_desc_t{size, 2, 0, 1, 512, __builtin_nanf(""), 0});
    pair_->style = value_style->font ? std::move(value_style) : nullptr;
    pair_->gap = static_cast<float>(size * 12 / 100);
  }
}

// Derives font, cell and menu sizes from the scale. With a base size of 20, a vertical scale of
// 1.5 and 120 percent, the font is 30 and a row 36 pixels high; five visible rows and a title make
// 6 * 36 = 216.
void menu_t::lay_out(const D3DXVECTOR3& scale) {
  CMenu2& g = *grid_;
  const int f = std::max(1, saturate_to_int32(std::nearbyint(scale.y * static_cast<float>(base_font_size_))));
  if (f != current_font_size_) {
    current_font_size_ = f;
    set_font(f);
  }
  // Comes after set_font(), which may have installed a new style without the highlight bit.
  if (g.text_style) {
    if (highlight_style_) g.text_style->flags |= 0x2000000;
    else g.text_style->flags &= ~0x2000000;
  }
  row_height_ = row_height_percent_ * base_font_size_ / 100;
  const int h = row_height_percent_ * f / 100;
  int rows = visible_rows_ >= 0 ? visible_rows_ : static_cast<int>(edit_count(g));
  // Tested before the title adds its row, so a menu with a single item row loses its scroll bars
  // even when it has a title.
  if (rows == 1 && g.show_scroll_bars) {
    g.show_scroll_bars = false;
    g.dirty |= kMenuPartBits;
  }
  const bool titles = g.HasColumnTitles();
  if (titles) {
    rows += 1;
    if (g.row_title_width != menu2::kFitToContent || g.column_title_height != static_cast<float>(h)) {
      g.row_title_width = menu2::kFitToContent;
      g.column_title_height = static_cast<float>(h);
      g.dirty |= kMenuSizeBits;
    }
  }
  const float height = static_cast<float>(rows * h);
  // The cell width is rounded down so that two columns fit: a width of 301 gives cells of 150
  // inside a menu of 301.
  if (!std::isnan(requested_width_)) {
    const float w = std::nearbyint(scale.x * requested_width_);
    set_fixed_cell_size(g, std::floor(w / (pair_ ? 2.0f : 1.0f)), static_cast<float>(h));
    set_menu_size(g, w, height);
  } else if (pair_) {
    const menu2::CTextStyle* label_style = g.TextStyle();
    const menu2::CTextStyle* value_style = pair_->style && pair_->style->font ? pair_->style.get() : label_style;
    // A row needs both texts plus half the font size between them: widths of 100 and 41 at font
    // size 30 give 156, hence cells of 78. A missing cell adds neither width nor space.
    const auto row_width = [&](const CMenu2Item* label, const CMenu2Item* value) {
      const int lw = label ? text_width(label_style, label->text) : 0;
      const int vw = value ? text_width(value_style, value->text) : 0;
      return lw + vw + (label && value ? f / 2 : 0);
    };
    int widest = 0;
    const int count = static_cast<int>(std::max(g.columns[0].items.size(), g.columns[1].items.size()));
    for (int r = 0; r < count; ++r) widest = std::max(widest, row_width(g.GetItem(Grid{0, r}), g.GetItem(Grid{1, r})));
    if (titles) widest = std::max(widest, row_width(&g.columns[0].title, &g.columns[1].title));
    set_fixed_cell_size(g, std::floor(static_cast<float>(widest) / 2.0f), static_cast<float>(h));
    set_menu_size(g, static_cast<float>(widest), height);
  } else {
    set_fixed_cell_size(g, g.fixed_cell_w, static_cast<float>(h));
    set_menu_size(g, menu2::kFitToContent, height);
  }
  // Runs after the sizes are set and before the fit, so the hook can override them and width_
  // still reflects the result.
  if (layout_hook) layout_hook(g);
  g.FitToContent();
  width_ = g.Width();
}

void menu_t::place(const draw::state_t& state) {
  CMenu2& g = *grid_;
  // Repeated here because prepare() skips lay_out() when neither geometry nor transform changed,
  // yet alignment needs the current size.
  g.FitToContent();
  const float w = g.Width(), h = g.Height();
  const D3DXVECTOR2 anchor = transform_point(state, position_);
  float x = anchor.x, y = anchor.y;
  // Alignment 0 centres the menu on the anchor, 1 puts its far edge there, and other values leave
  // the near edge there. For an anchor at 640 and a width of 200, x becomes 540, 440 or 640.
  // Vertically, 2 acts like 1.
  if (horizontal_ == 0) x -= w / 2.0f;
  else if (horizontal_ == 1) x -= w;
  if (vertical_ == 0) y -= h / 2.0f;
  else if (vertical_ == 1 || vertical_ == 2) y -= h;
  x = std::nearbyint(x);
  y = std::nearbyint(y);
  if (g.x != x || g.y != y) {
    g.x = x;
    g.y = y;
    g.dirty |= kMenuPlaceBit;
  }
  const double screen_scale = ui::ScreenMetrics().screen_scale;
  // Divides out the screen scale and rounds up, so a grid 301 wide at scale 2 reports 151. This
  // replaces the raw width that lay_out() stored.
  width_ = static_cast<float>(std::ceil(w / (screen_scale > 0.0 ? screen_scale : 1.0)));
}

void menu_t::prepare(draw::state_t& state) {
  CMenu2& g = *grid_;
  const bool moved = take_transform(state, cache_scale_, cache_translation_);
  // The transform is checked in its own statement and the counter comes first in the condition, so
  // neither check is skipped when the other already asks for a layout.
  if (geometry_copy_.take(geometry_count) || moved) lay_out(cache_scale_);
  place(state);
  // The scroll is applied before the row, so that bringing the cursor into view has the last word.
  // It also sets placement 1, replacing any placement requested earlier.
  if (!std::isnan(pending_scroll_)) {
    g.SetScroll(0.0f, std::nearbyint(pending_scroll_));
    pending_placement_ = 1;
    pending_scroll_ = __builtin_nanf("");
  }
  if (pending_row_ != kNoRow) {
    const std::int32_t row =
        pending_row_ < 0 ? static_cast<std::int32_t>(edit_count(g)) - pending_row_ : pending_row_;
    // Cleared before the hook runs, so a row the hook requests survives until the next update.
    // input() also waits for this reset before it sends a queued command.
    pending_row_ = kNoRow;
    if (cursor_hook) cursor_hook(g, two_column(), row);
    else g.SetCursorAt(two_column() ? 1 : 0, row, true);
    if (pending_placement_ == 0) pending_placement_ = 1;
  }
  // Placement 1 makes the cursor's cell visible, 2 scrolls to it with a margin of 0.25, and 0
  // leaves the view alone.
  if (pending_placement_ == 1) g.EnsureVisible(g.GetCursor());
  else if (pending_placement_ == 2) g.ScrollToCellWithMargin(g.GetCursor(), 0.25f);
  pending_placement_ = 0;
  if (first_update_) {
    first_update_ = false;
    const int columns = static_cast<int>(g.columns.size());
    if (pair_ && columns >= 2) {
      const int row = g.GetCursor().row;
      if (cursor_hook) cursor_hook(g, true, row);
      else g.SetCursorAt(columns - 1, row, true);
    }
    g.input_state = 1;
    g.hit_flags = 0;
    menu2::CWidgets::GetInstance().settle_frames = 2;
  }
}

// ---- Draw ----

void menu_t::draw(draw::state_t&) {
  CMenu2& g = *grid_;
  g.visible = true;
  // While a menu is shown the container's own pass draws the menus, this
  // one with them.
  if (any_shown()) return;
  {
    graphic::draw_state_scope_t scope(ui::ScreenMetrics().screen_scale != 1.0);
    if (g.IsVisible()) {
      g.drawn_serial = menu2::CWidgets::GetInstance().draw_serial;
      g.Draw(false);
    }
  }
  // When the menu draws itself, the grid is visible only for the length of this call.
  g.visible = false;
}

// Draws flagged texts of column 0 field by field. For a text of a, backquote, b, the first field
// is drawn as it is and the second with the indent in front; empty fields draw nothing.
void menu_t::draw_item(const CMenu2&, const CMenu2Item::SDrawParam& param) const {
  const CMenu2Item* item = param.item;
  if (!item) return;
  menu2::CTextStyle* style = param.style;
  const bool title = param.row == -1 || param.column == -1;
  std::int32_t saved_flags = 0;
  if (title && style) {
    saved_flags = style->flags;
    style->flags &= ~0x807;
  }
  const std::uint32_t colour = item->colours[std::clamp(param.focus, 0, 2)];
  const std::string& text = item->text;
  if (param.column != 0 || !(item->flags & kBackquoted)) {
    menu2::DrawCellText(param, colour, item->shadow, 0.0f, 0.0f, text.c_str(), static_cast<int>(text.size()));
  } else {
    const std::vector<std::size_t> marks = backquotes_of(text);
    std::size_t start = 0;
    // Runs once more than there are marks, because the last field ends at the end of the text and
    // not at a backquote.
    for (std::size_t i = 0; i <= marks.size(); ++i) {
      const std::size_t end = i < marks.size() ? marks[i] : text.size();
      if (end > start) {
        std::string part = text.substr(start, end - start);
        if (i > 0) part = indent_ + part;
        menu2::DrawCellText(param, colour, item->shadow, 0.0f, 0.0f, part.c_str(), static_cast<int>(part.size()));
      }
      start = end + 1;
    }
  }
  if (title && style) style->flags = saved_flags & ~7;
}

// Returns true on each path, whether or not anything was drawn. The locked pointer keeps the
// texture alive until the fan has been drawn.
bool menu_t::draw_backdrop(const CMenu2& g, bool mask_pass) const {
  if (mask_pass) return true;
  const std::shared_ptr<D3DTexture> texture = backdrop_texture().lock();
  IDirect3DTexture9* t = texture ? texture->Texture2D() : nullptr;
  if (!t) return true;
  D3DSURFACE_DESC desc{};
  if (FAILED(t->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return true;
  rect_t r;
  // A hidden frame is never placed: its rectangle would be stale.
  if (g.frame_appearance && g.show_frame) {
    RECT frame{};
    menu2::STransform transform = g.frame_transform;
    g.frame_appearance->GetFrameRect(&frame, transform);
    const float inset = std::floor(2.0f * g.frame_appearance->scale);
    r = rect_t{frame.left + inset, frame.top + inset, frame.right - inset, frame.bottom - inset};
  } else {
    r = rect_t{g.view_rect.left, g.view_rect.top, g.view_rect.right, g.view_rect.bottom};
  }
  const float w = static_cast<float>(desc.Width), h = static_cast<float>(desc.Height);
  // Texture coordinates are screen positions divided by the texture size, so the picture stays
  // fixed to the screen and the menu shows the part behind it. A left edge at 320 on a texture
  // 1280 wide gives 0.25.
  const texture_vertex_t v[4] = {{r.left, r.top, 0.0f, 1.0f, 0xFFFFFFFFu, r.left / w, r.top / h},
                                 {r.right, r.top, 0.0f, 1.0f, 0xFFFFFFFFu, r.right / w, r.top / h},
                                 {r.right, r.bottom, 0.0f, 1.0f, 0xFFFFFFFFu, r.right / w, r.bottom / h},
                                 {r.left, r.bottom, 0.0f, 1.0f, 0xFFFFFFFFu, r.left / w, r.bottom / h}};
  graphic::filter_restorer_t filter(D3DTEXF_LINEAR);
  draw_fan(v, 4, sizeof(texture_vertex_t), kTextureVertexFvf, t);
  return true;
}

// ---- Input ----

menu2::Input_ID menu_t::two_column_filter(menu2::Input_ID id, bool from_drag) const {
  if (from_drag) return static_cast<menu2::Input_ID>(0);
  switch (id) {
    case menu2::kInputLeft:
    case menu2::kInputPageLeft: return menu2::kInputPageUp;
    case menu2::kInputRight:
    case menu2::kInputPageRight: return menu2::kInputPageDown;
    case menu2::kInputFirstColumn: return menu2::kInputTop;
    case menu2::kInputLastColumn: return menu2::kInputBottom;
    default: return static_cast<menu2::Input_ID>(0);
  }
}

void menu_t::dispatch(inputter::state_t& state) {
  std::deque<notification_t> pending;
  // The queue is swapped out first, so notifications raised by a callback wait for the next
  // dispatch and do not disturb this loop. Without any callback the queued ones are dropped.
  pending.swap(notifications_);
  if (!on_decide && !on_cancel) return;
  for (const notification_t& n : pending) {
    const choice_t& callback = n.decided ? on_decide : on_cancel;
    if (!callback) continue;
    // The item comes from column 0 whichever column was chosen; the callback learns the real
    // column from its last argument.
    const CMenu2Item* item = n.row >= 0 ? grid_->GetItem(Grid{0, n.row}) : nullptr;
    callback(state, item, item ? value_of(*item) : nullptr, n.column);
  }
}

void menu_t::input(inputter::state_t& state) {
  if (frame_hook) {
    // The hook may end the menu's owner: the menu stays for the pass.
    const std::shared_ptr<menu_t> keep = weak_from_this().lock();
    frame_hook(state, *this);
  }
  // When input is not available, events and notifications are discarded so they cannot fire late,
  // but queued commands stay.
  if (!state.input_ready) {
    events_.clear();
    notifications_.clear();
    return;
  }
  // Keep the menu alive through callbacks that may let it go.
  const std::shared_ptr<menu_t> keep = weak_from_this().lock();
  bool used = false;
  if (!events_.empty()) {
    while (!events_.empty()) {
      event_t e = events_.front();
      events_.pop_front();
      bool handled = false;
      // An event the hook withholds can still count as used through handled, and so can one that
      // the grid receives but does not consume.
      if (input_hook && !input_hook(state, *grid_, e.id, e.flags, handled)) {
        used |= handled;
        continue;
      }
      const std::uint32_t result = grid_->Input(menu2::input_event_t{e.id, e.flags, 0, 0}, 0);
      used |= handled || (result & menu2::kInputConsumed) != 0;
    }
  } else if (!commands_.empty()) {
    command_t& c = commands_.front();
    if (c.row != kNoRow) {
      pending_row_ = c.row;
      c.row = kNoRow;
    } else if (pending_row_ == kNoRow) {
      // A command is a key press: flags without a kind would read as a
      // release, which the grid menu ignores.
      const std::uint32_t flags = (c.flags & (3u << 16)) ? c.flags : c.flags | kPressKind;
      events_.push_back(event_t{c.id, flags});
      // Popped last because c refers to the front element.
      commands_.pop_front();
    }
  }
  // Decides and cancels made through the widget container's own input are
  // dispatched here too.
  used |= !notifications_.empty();
  dispatch(state);
  // Marks the input as taken; a menu whose input() runs later with this state drops its queues at
  // the check above.
  if (used) state.input_ready = false;
}

}  // namespace ostrel::widget::menu
