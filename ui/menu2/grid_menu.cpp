/*
 * Keeps a scrollable table of text cells with optional titles and moves a cursor through it. Edits
 * set bits in the dirty word; BringUpToDate later runs UpdateLayout, which sizes cells and titles,
 * then UpdateViewport, which snaps the scroll and derives screen origins and clip rectangles, and
 * Refresh places the cursor last. That order matters because each stage reads the results of the
 * one before. Stepping moves, stopping or wrapping, try candidate cells through TryMoveTo, which
 * relies on SetCursor and SetScroll. FitToContent measures texts separately and passes its sizes
 * to the layout through the fit_ fields.
 */
#include "ui/menu2/grid_menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/main_window.h"
#include "host/win/win.h"
#include "ui/menu2/cell_text.h"
#include "ui/menu2/lock.h"
#include "ui/menu2/text_style.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"
#include "ui/ui_hooks.h"

namespace menu2 {

namespace {

// Equal to kCursor | kCursorSize: an edited item may have become disabled or cursorless under the
// cursor, so the cursor has to be checked again.
constexpr std::uint32_t kItemsChanged = 0xC000000;

// Truncates towards zero. NaN gives 0 and large values stop at the int limits, because converting
// an out-of-range double to int is undefined.
int GridTrunc(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// In the default rounding mode halves go to the even neighbour: 1.5 gives 2, and 2.5 gives 2 as
// well.
int GridNearest(double v) { return GridTrunc(std::nearbyint(v)); }

// One shift halves the three colour channels together; the mask removes the bit each channel
// spills into the one below, and alpha is put back whole. 0xffffffff becomes 0xff7f7f7f.
std::uint32_t HalfBright(std::uint32_t c) { return ((c >> 1) & 0x7f7f7fu) | (c & 0xff000000u); }

}  // namespace

// ---- Items ----

CMenu2Item::CMenu2Item() : colours{0xffffffffu, 0xffffffffu, 0xff7f7f7fu} {}

CMenu2Item::CMenu2Item(std::int32_t f, std::string t, any::CAny v)
    : text(std::move(t)), colours{0xffffffffu, 0xffffffffu, 0xff7f7f7fu}, flags(f), value(std::move(v)) {}

CMenu2Item::CMenu2Item(std::int32_t f, std::string t, std::uint32_t c, any::CAny v)
    : text(std::move(t)), colours{c, c, HalfBright(c)}, flags(f), value(std::move(v)) {}

CMenu2Item::CMenu2Item(const CMenu2Item& o)
    : text(o.text), balloon(o.balloon), colours{o.colours[0], o.colours[1], o.colours[2]}, shadow(o.shadow),
      flags(o.flags), value(o.value), revision(o.revision) {}

CMenu2Item& CMenu2Item::operator=(const CMenu2Item& o) {
  if (this == &o) return *this;
  text = o.text;
  balloon = o.balloon;
  std::copy(o.colours, o.colours + 3, colours);
  shadow = o.shadow;
  flags = o.flags;
  value = o.value;
  revision = o.revision;
  // The layout measured for the old text is dropped. The copied revision may happen to equal the
  // old one, so the number alone would not show that the text changed.
  layout.reset();
  return *this;
}

CMenu2Item::~CMenu2Item() = default;

void CMenu2Item::Touch() {
  // The counter skips 0 when it wraps: after 0xffffffff comes 1.
  if (++revision == 0) revision = 1;
}

void CMenu2Item::SetColors(std::uint32_t c) {
  const std::uint32_t next[3] = {c, c, HalfBright(c)};
  // Entries that already hold the wanted colour leave the revision alone, so setting the same
  // colours every frame does not count as a change.
  for (int i = 0; i < 3; ++i) {
    if (colours[i] == next[i]) continue;
    colours[i] = next[i];
    Touch();
  }
}

void CMenu2Item::SetHighlight() {
  for (std::uint32_t& c : colours) {
    if (c == 0xff40ff80u) continue;
    c = 0xff40ff80u;
    Touch();
  }
}

void CMenu2Item::SetShadowColor(std::uint32_t c) {
  if (shadow == c) return;
  shadow = c;
  Touch();
}

std::int64_t CMenu2Item::GetIntValue() const {
  if (value.kind() == any::CAny::kind_int64) return value.get_int64();
  // Unsigned values above the signed maximum come out negative; a value that holds neither integer
  // kind gives 0.
  if (value.kind() == any::CAny::kind_uint64) return static_cast<std::int64_t>(value.get_uint64());
  return 0;
}

void CMenu2Item::CDefaultDraw::operator()(const CMenu2&, const SDrawParam& p) const {
  if (!p.item) return;
  // Keeps the index inside the three colours, which are ordered like the results of FocusState.
  const int focus = std::clamp(p.focus, 0, 2);
  DrawCellText(p, p.item->colours[focus], p.item->shadow, 0.0f, 0.0f, p.item->text.c_str(),
               static_cast<int>(p.item->text.size()));
}

unsigned CMenu2Item::CDefaultBalloon::operator()(const CMenu2&, const SBalloonParam& p) const {
  // 0 means no balloon; CBalloonRef::Release tests for it before giving a key back.
  if (!p.item || p.item->balloon.empty()) return 0;
  // Anchored at the cell's horizontal centre and at most 16 below its top: a height of 24 gives
  // 12, a height of 40 gives 16.
  return CWidgets::GetInstance().RequestBalloon(p.item->balloon.c_str(), p.x + p.width / 2,
                                                p.y + std::min(p.height / 2, 16.0f));
}

void CBalloonRef::Release() {
  if (key) CWidgets::GetInstance().ReleaseBalloon(key);
  // Clearing the key makes a second Release harmless, so Reset and the destructor need not know
  // whether a balloon is held.
  key = 0;
}

void CBalloonRef::Reset() {
  Release();
  cell = Grid{-1, 0};
}

// ---- The menu ----

CMenu2::CMenu2(float px, float py, float w, float h, DecideHook on_decide)
    : CWidget(px, py), OnDecide(std::move(on_decide)), cursor_part(this), width(w), height(h) {
  // There is at least one column from the start, so the default edit_column of 0 names a real
  // column and EditItems does not fall through to the row titles.
  columns.emplace_back();
  DrawItem = CMenu2Item::CDefaultDraw{};
  MakeBalloon = CMenu2Item::CDefaultBalloon{};
  cursor_appearance = std::make_shared<CStandardCursorAppearance>(0.0f, 0.0f);
  frame_appearance = std::make_shared<CStandardFrameAppearance>(w, h);
  bars[0].appearance = std::make_shared<CStandardScrollBarAppearance>(0, 0.0f, 0);
  bars[1].appearance = std::make_shared<CStandardScrollBarAppearance>(1, 0.0f, 0);
  for (int i = 0; i < 4; ++i) {
    arrows[i].appearance = std::make_shared<CStandardButtonAppearance>();
    arrows[i].appearance->SetKind(i);
  }
}

CMenu2::~CMenu2() {
  // The hook runs first, while the press, the balloon and the items are still there for it to
  // read.
  if (OnDestroy) OnDestroy(*this);
  press.reset();
  balloon_ref.Reset();
}

CTextStyle* CMenu2::TextStyle() {
  if (!text_style && !text_style_tried) {
    text_style_tried = true;
    text_style = DefaultTextStyle();
  }
  return text_style.get();
}

float CMenu2::LineHeight() {
  CTextStyle* s = TextStyle();
  // Without a style, 24 keeps the default row height above zero.
  return s ? static_cast<float>(s->LineHeight()) : 24.0f;
}

// Column -1 addresses the row titles and row -1 the column titles; the corner {-1, -1} has no
// item. Columns may differ in length, so a cell inside row_count can still give null, and callers
// must allow for that.
const CMenu2Item* CMenu2::GetItem(Grid c) const {
  if (c.column < -1 || c.column >= static_cast<int>(columns.size())) return nullptr;
  if (c.column == -1) {
    if (c.row < 0 || c.row >= static_cast<int>(row_titles.size())) return nullptr;
    return &row_titles[c.row];
  }
  const column_t& col = columns[c.column];
  if (c.row == -1) return &col.title;
  if (c.row < 0 || c.row >= static_cast<int>(col.items.size())) return nullptr;
  return &col.items[c.row];
}

CMenu2Item* CMenu2::GetItem(Grid c) { return const_cast<CMenu2Item*>(std::as_const(*this).GetItem(c)); }

std::deque<CMenu2Item>& CMenu2::EditItems() {
  // The marks are set before the caller edits. A reference kept past the next update and changed
  // then leaves no mark, so call this again for later edits. An edit_column outside the columns
  // selects the row titles.
  dirty |= kItemsChanged | kLayout;
  if (edit_column < 0 || edit_column >= static_cast<int>(columns.size())) return row_titles;
  return columns[edit_column].items;
}

CMenu2Item* CMenu2::EditItemAt(std::size_t index) {
  std::deque<CMenu2Item>& items = EditItems();
  return index < items.size() ? &items[index] : nullptr;
}

std::size_t CMenu2::EditItemCount() { return EditItems().size(); }

void CMenu2::ClearItems() {
  EditItems().clear();
  // These bits are kResizeFrame, kRebuildView, kLayout, kViewport and kCursor: an emptied list can
  // change the size, the scroll range and the cursor's cell.
  dirty |= 0x07010001u;
  balloon_ref.Reset();
}

bool CMenu2::SetColumnCount(int n) {
  if (n <= 0) n = 1;
  // A count that would cut off the column being edited is refused: with edit_column 2, a count of
  // 2 fails and 3 is accepted. Counts of 0 or less have become 1 by now.
  if (edit_column >= 0 && edit_column >= n) return false;
  columns.resize(static_cast<std::size_t>(n));
  dirty |= kLayout;
  return true;
}

bool CMenu2::SetColumnTitle(const CMenu2Item& item, int column) { return SetColumnTitle(CMenu2Item(item), column); }

bool CMenu2::SetColumnTitle(CMenu2Item&& item, int column) {
  if (column < 0 || column >= static_cast<int>(columns.size())) return false;
  CMenu2Item& title = columns[column].title;
  // The title's own revision goes on counting instead of taking over the incoming item's: a title
  // at 5 ends at 6 even if the new item says 1. Otherwise two different texts could share a
  // number.
  const std::uint32_t revision = title.revision;
  title = std::move(item);
  title.revision = revision;
  title.Touch();
  title.layout.reset();
  dirty |= kLayout;
  return true;
}

bool CMenu2::HasColumnTitles() const {
  for (const column_t& c : columns)
    if (!c.title.text.empty()) return true;
  return false;
}

void CMenu2::SetSize(float w, float h) {
  width = w;
  height = h;
  dirty |= kLayout | kResizeFrame;
}

int CMenu2::GetRowCount() {
  BringUpToDate();
  return row_count;
}

int CMenu2::GetColumnCount() {
  BringUpToDate();
  return column_count;
}

// ---- Fitting, layout, viewport ----

void CMenu2::FitToContent() {
  const bool fit_rt = row_title_width == kFitToContent, fit_ct = column_title_height == kFitToContent;
  // kFitToContent is an exact marker value, hence the == tests. With no size set to it there is
  // nothing to measure.
  if (!fit_rt && !fit_ct && width != kFitToContent && height != kFitToContent) return;
  CTextStyle* style = TextStyle();
  const auto measure = [style](const CMenu2Item& item) {
    return style ? static_cast<float>(MeasureTextWithFont(*style, item.text.c_str()).width) : 0.0f;
  };
  const float line = LineHeight();
  float rt = fit_row_title_width, ct = fit_column_title_height;
  if (fit_rt) {
    rt = 0.0f;
    for (const CMenu2Item& t : row_titles) rt = std::max(rt, measure(t));
  }
  if (fit_ct) ct = HasColumnTitles() ? line : 0.0f;
  bool changed = rt != fit_row_title_width || ct != fit_column_title_height;
  fit_row_title_width = rt;
  fit_column_title_height = ct;
  if (width == kFitToContent) {
    float widest = 0.0f;
    for (const column_t& c : columns) {
      widest = std::max(widest, measure(c.title));
      for (const CMenu2Item& i : c.items) widest = std::max(widest, measure(i));
    }
    // Adding 0.9 before truncating rounds up all but tiny fractions: 100.25 becomes 101, while
    // 100.05 stays 100.
    const float w = static_cast<float>(GridTrunc(widest + (fit_rt ? rt : std::max(row_title_width, 0.0f)) + 0.9f));
    changed |= w != fit_width;
    fit_width = w;
  }
  if (height == kFitToContent) {
    std::size_t longest = row_titles.size();
    for (const column_t& c : columns) longest = std::max(longest, c.items.size());
    const float title = fit_ct ? ct : std::max(column_title_height, 0.0f);
    const float h = static_cast<float>(GridTrunc(static_cast<float>(longest) * line + title + 0.9f));
    changed |= h != fit_height;
    fit_height = h;
  }
  // Marked only on a real change, so repeated calls do not force a new layout. BringUpToDate does
  // not call this function; UpdateLayout uses whatever the last call found.
  if (changed) dirty |= kLayout | kResizeFrame;
}

void CMenu2::UpdateLayout() {
  dirty &= ~kLayout;
  const float W = Width(), H = Height();
  const int cc = static_cast<int>(columns.size());
  int rc = static_cast<int>(row_titles.size());
  for (const column_t& c : columns) rc = std::max(rc, static_cast<int>(c.items.size()));
  bool changed = cc != column_count || rc != row_count;
  column_count = cc;
  row_count = rc;

  float cw, rt;
  // kFitToContent is a tiny positive number, so it takes the other branch. Here the row titles get
  // a slot as wide as a cell: width 400 with three columns and a non-empty row title makes four
  // slots of 100.
  if (row_title_width <= 0.0f) {
    bool any = false;
    for (const CMenu2Item& t : row_titles) any |= !t.text.empty();
    const int slots = std::max(cc + (any ? 1 : 0), 1);
    cw = fixed_cell_w > 0.0f ? fixed_cell_w : std::max(1.0f, W / static_cast<float>(slots));
    rt = any ? cw : 0.0f;
  } else {
    rt = row_title_width == kFitToContent ? fit_row_title_width : row_title_width;
    cw = fixed_cell_w > 0.0f ? fixed_cell_w : std::max(1.0f, (W - rt) / static_cast<float>(std::max(cc, 1)));
  }
  const float vw = std::max(0.0f, W - rt);
  const float ch = fixed_cell_h > 0.0f ? fixed_cell_h : static_cast<float>(GridTrunc(LineHeight()));
  float ct;
  if (column_title_height <= 0.0f) ct = HasColumnTitles() ? ch : 0.0f;
  else ct = column_title_height == kFitToContent ? fit_column_title_height : column_title_height;
  const float vh = std::max(0.0f, H - ct);
  // The content is never smaller than the view, so the scroll range cannot turn negative. Five
  // columns of 100 in a view of 300 give content 500 and a range of 200.
  const D3DXVECTOR2 c(std::max(static_cast<float>(std::max(cc, 1)) * cw, vw),
                      std::max(static_cast<float>(std::max(rc, 1)) * ch, vh));
  changed |= cw != cell_w || ch != cell_h || rt != rt_width || ct != ct_height || vw != view.x || vh != view.y ||
             c.x != content.x || c.y != content.y;
  cell_w = cw;
  cell_h = ch;
  rt_width = rt;
  ct_height = ct;
  view = D3DXVECTOR2(vw, vh);
  content = c;
  // Truncation ignores an overhang of less than one pixel, so rounding noise in the sizes does not
  // switch scrolling on.
  needs_hscroll = GridTrunc(content.x - view.x) > 0;
  needs_vscroll = GridTrunc(content.y - view.y) > 0;
  dirty |= kCursorSize;
  // The bits are kParts, kViewport and kCursor, since parts, origins and cursor are derived from
  // the sizes. kLayout is not among them, so the layout does not ask for itself again.
  if (changed) dirty |= 0x6000F30u;
}

void CMenu2::ClampScroll(float& sx, float& sy) const {
  sx = needs_hscroll ? std::clamp(sx, 0.0f, content.x - view.x) : 0.0f;
  sy = needs_vscroll ? std::clamp(sy, 0.0f, content.y - view.y) : 0.0f;
}

bool CMenu2::ApplyScroll(bool request_changed) {
  // Rounds to whole cells or whole pixels. With cells of 20, an offset of 33 is 1.65 cells,
  // becomes 2 and is applied as 40. scroll keeps the request of 33, so small steps can add up.
  const auto snap = [](float offset, bool cells, float cell) {
    if (cells && cell > 0.0f) return static_cast<float>(GridNearest(offset / cell)) * cell;
    return static_cast<float>(GridNearest(offset));
  };
  const D3DXVECTOR2 a(snap(scroll.x, snap_h, cell_w), snap(scroll.y, snap_v, cell_h));
  const bool changed = a.x != applied_scroll.x || a.y != applied_scroll.y;
  if (changed) {
    applied_scroll = a;
    dirty |= 0x06000F30u;
    // The cells have moved under a pointer that may be at rest, so its position has to be handled
    // again.
    CWidgets::GetInstance().resend_pointer = true;
  }
  if ((changed || request_changed) && OnScroll) {
    // Holds a shared reference during the hook, so a hook that drops the menu's last other owner
    // does not destroy it in the middle of the call.
    auto keep = Keep();
    OnScroll(*this, scroll, applied_scroll);
  }
  return changed;
}

bool CMenu2::SetScroll(float sx, float sy) {
  // Clamping needs current content and view sizes, so a pending layout comes first.
  for (int i = 0; i < 2 && (dirty & kLayout); ++i) UpdateLayout();
  ClampScroll(sx, sy);
  // Compares requests, not applied offsets: going from 40 to 43 with cells of 20 returns true and
  // calls OnScroll although the applied offset stays at 40.
  if (sx == scroll.x && sy == scroll.y) return false;
  scroll = D3DXVECTOR2(sx, sy);
  ApplyScroll(true);
  return true;
}

void CMenu2::UpdateViewport() {
  if (dirty & kRebuildView) dirty |= kParts;
  dirty &= ~(kViewport | kRebuildView);
  float sx = scroll.x, sy = scroll.y;
  ClampScroll(sx, sy);
  const bool request_changed = sx != scroll.x || sy != scroll.y;
  scroll = D3DXVECTOR2(sx, sy);
  ApplyScroll(request_changed);
  // ApplyScroll sets kViewport again when the offset changes. The lines below already use the new
  // offset, so the bit is cleared a second time to avoid a needless pass.
  dirty &= ~(kViewport | kRebuildView);

  const Grid fv{std::min(cell_w > 0 ? GridNearest(applied_scroll.x / cell_w) : 0, column_count),
                std::min(cell_h > 0 ? GridNearest(applied_scroll.y / cell_h) : 0, row_count)};
  // The origin is where the first visible cell starts on screen. With an unsnapped offset of 130
  // and cells of 100, that is column 1, starting 30 left of the view; with a whole-cell offset the
  // terms cancel.
  const D3DXVECTOR2 origin(x + rt_width - applied_scroll.x + static_cast<float>(fv.column) * cell_w,
                           y + ct_height - applied_scroll.y + static_cast<float>(fv.row) * cell_h);
  if (!(fv == first_visible) || origin.x != grid_origin.x || origin.y != grid_origin.y) dirty |= kCursor;
  first_visible = fv;
  grid_origin = origin;
  column_title_origin = D3DXVECTOR2(origin.x, y);
  row_title_origin = D3DXVECTOR2(x, origin.y);
  const float W = Width(), H = Height();
  view_rect = SRect{x + rt_width, y + ct_height, x + W, y + H};
  // The last pixel inside the view, hence the -1; view_rect's right and bottom are exclusive.
  view_end = D3DXVECTOR2(view_rect.left + view.x - 1.0f, view_rect.top + view.y - 1.0f);
  const RECT screen = ui::ScreenMetrics().screen_rect;
  const auto clip = [&screen](clip_rect_t& c, float l, float t, float r, float b) {
    // The upper bound is raised to at least 0 because std::clamp requires its low bound not to
    // exceed its high one.
    const auto fit = [](float v, LONG hi) { return std::clamp<LONG>(GridNearest(v), 0, std::max<LONG>(hi, 0)); };
    c.rect = RECT{fit(l, screen.right), fit(t, screen.bottom), fit(r, screen.right), fit(b, screen.bottom)};
  };
  clip(clip_items, view_rect.left, view_rect.top, view_rect.right, view_rect.bottom);
  clip(clip_row_titles, x, view_rect.top, x + rt_width, view_rect.bottom);
  clip(clip_column_titles, view_rect.left, y, view_rect.right, y + ct_height);
  dirty |= kCursorSize;
}

void CMenu2::BringUpToDate() {
  // Limited to two passes, so a layout that marks itself dirty again cannot loop for ever. The
  // viewport follows because it reads the sizes and may have been marked by the layout.
  for (int i = 0; i < 2 && (dirty & kLayout); ++i) UpdateLayout();
  if (dirty & (kViewport | kRebuildView)) UpdateViewport();
}

SRect CMenu2::GetCellRect(Grid c) {
  BringUpToDate();
  SRect r;
  if (c.column == -1) {
    r.left = row_title_origin.x;
    r.right = r.left + rt_width;
  } else {
    // Counted from the first visible cell, so a cell scrolled out of view gets a rectangle outside
    // it: row 5 with first row 2 and height 20 starts 60 below the grid origin. Callers clip where
    // needed.
    r.left = grid_origin.x + static_cast<float>(c.column - first_visible.column) * cell_w;
    r.right = r.left + cell_w;
  }
  if (c.row == -1) {
    r.top = column_title_origin.y;
    r.bottom = r.top + ct_height;
  } else {
    r.top = grid_origin.y + static_cast<float>(c.row - first_visible.row) * cell_h;
    r.bottom = r.top + cell_h;
  }
  return r;
}

void CMenu2::EnsureVisible(Grid c) {
  BringUpToDate();
  const float left = static_cast<float>(c.column) * cell_w - applied_scroll.x;
  const float top = static_cast<float>(c.row) * cell_h - applied_scroll.y;
  float dx = 0.0f, dy = 0.0f;
  // One pixel of overhang is tolerated, so rounding does not cause scrolling. In a view of 300 at
  // offset 0, column 3 of width 100 spans 300 to 400 and scrolls by 100.
  if (left < -1.0f) dx = left;
  else if (left + cell_w > view.x + 1.0f) dx = left + cell_w - view.x;
  if (top < -1.0f) dy = top;
  else if (top + cell_h > view.y + 1.0f) dy = top + cell_h - view.y;
  if (dx != 0.0f || dy != 0.0f) SetScroll(applied_scroll.x + dx, applied_scroll.y + dy);
}

void CMenu2::ScrollToCellWithMargin(Grid c, float fraction) {
  EnsureVisible(c);
  BringUpToDate();
  const float left = static_cast<float>(c.column) * cell_w - applied_scroll.x;
  const float top = static_cast<float>(c.row) * cell_h - applied_scroll.y;
  float sx = scroll.x, sy = scroll.y;
  bool moved = false;
  // A cell too near an edge moves the view by half its size: in a view 200 high with fraction
  // 0.25, a cell whose top is at 30 lies within the 50 margin and scrolls up by 100.
  if (top < fraction * view.y) sy -= view.y / 2, moved = true;
  else if (view.y - (top + cell_h) < fraction * view.y) sy += view.y / 2, moved = true;
  if (left < fraction * view.x) sx -= view.x / 2, moved = true;
  else if (view.x - (left + cell_w) < fraction * view.x) sx += view.x / 2, moved = true;
  if (!moved) return;
  if (cell_w > 0) sx = static_cast<float>(GridNearest(sx / cell_w)) * cell_w;
  if (cell_h > 0) sy = static_cast<float>(GridNearest(sy / cell_h)) * cell_h;
  SetScroll(sx, sy);
  // The half-view step, its rounding and the clamping can leave the cell partly outside, so
  // visibility is restored last.
  EnsureVisible(c);
}

Grid CMenu2::GetPageSize() {
  BringUpToDate();
  if (fixed_page_columns > 0 && fixed_page_rows > 0) return Grid{fixed_page_columns, fixed_page_rows};
  const auto part = [](int fixed, float v, float cell) {
    if (fixed > 0) return fixed;
    // Counts whole cells only, but at least one, so paging still moves in a view smaller than a
    // cell: 250 over cells of 100 gives 2.
    return cell > 0.0f ? std::max(1, GridTrunc(v / cell)) : 1;
  };
  return Grid{part(fixed_page_columns, view.x, cell_w), part(fixed_page_rows, view.y, cell_h)};
}

// ---- Cursor ----

void CMenu2::PlaceCursorAppearance() {
  if (!cursor_appearance) return;
  if (cursor_appearance->placed_column == cursor.column && cursor_appearance->placed_row == cursor.row) return;
  cursor_appearance->placed_column = cursor.column;
  cursor_appearance->placed_row = cursor.row;
}

bool CMenu2::SetCursor(Grid t, bool scroll_into_view) {
  BringUpToDate();
  const int cols = std::max(column_count, 1), rows = std::max(row_count, 1);
  t.column = std::clamp(t.column, 0, cols - 1);
  t.row = std::clamp(t.row, 0, rows - 1);
  const CMenu2Item* item = GetItem(t);
  if (item && (item->flags & CMenu2Item::kDisabled)) {
    // The search for an enabled cell runs along the row when only the column changed, and along
    // the column in every other case.
    const bool along_columns = t.row == cursor.row && t.column != cursor.column;
    int& coord = along_columns ? t.column : t.row;
    const int bound = along_columns ? cols : rows;
    int dir = coord < (along_columns ? cursor.column : cursor.row) ? -1 : 1;
    bool reversed = false;
    for (;;) {
      coord += dir;
      if (coord < 0 || coord >= bound) {
        // The search goes on in the direction of travel, turns round once at the end and gives up
        // at the second end. With 8 rows, rows 5 to 7 disabled and the cursor going from 2 to 5,
        // it tries 6 and 7, turns back and lands on 4.
        if (reversed) return false;
        reversed = true;
        dir = -dir;
        coord = coord < 0 ? 0 : bound - 1;
      }
      const CMenu2Item* c = GetItem(t);
      // A cell without an item counts as enabled, so the cursor can rest in the empty part of a
      // short column.
      if (!c || !(c->flags & CMenu2Item::kDisabled)) break;
    }
  }
  if (t == cursor) return false;
  dirty |= kCursor;
  previous_cursor = cursor;
  cursor = t;
  PlaceCursorAppearance();
  if (OnCursorMoved) {
    auto keep = Keep();
    OnCursorMoved(*this, cursor);
  }
  if (scroll_into_view) EnsureVisible(cursor);
  return true;
}

void CMenu2::Refresh() {
  BringUpToDate();
  if (!(dirty & kCursor)) return;
  // Setting the cursor to its own cell moves it off an item that has since been disabled, and back
  // into range after rows or columns were removed.
  SetCursor(cursor, false);
  // A cursor put in place without SetCursor is placed here.
  PlaceCursorAppearance();
  // OnCursorMoved may have edited items or scrolled, so the origins are brought up to date before
  // the position is computed. The cursor bit is cleared only after that, since both steps can set
  // it.
  BringUpToDate();
  dirty &= ~kCursor;
  const float px = static_cast<float>(cursor.column - first_visible.column) * cell_w + grid_origin.x;
  const float py = static_cast<float>(cursor.row - first_visible.row) * cell_h + grid_origin.y;
  if (px != cursor_transform.x || py != cursor_transform.y) {
    cursor_transform.x = px;
    cursor_transform.y = py;
    // The matrix belongs to the old position and is dropped only when the position really changed.
    cursor_transform.matrix = nullptr;
  }
  const CMenu2Item* item = GetItem(cursor);
  cursor_visible = show_cursor && !(item && (item->flags & CMenu2Item::kNoCursor));
  if (CCursorAppearance* a = cursor_appearance.get()) {
    const bool steady = !(front_group && focused);
    if (a->steady != steady) {
      a->steady = steady;
      a->Reset();
    }
    const int state = !front_group ? 2 : (focused ? 0 : 1);
    if (a->state != state) {
      a->state = state;
      a->Reset();
    }
    a->Reset();
  }
}

Grid CMenu2::GetCursor() {
  Refresh();
  return cursor;
}

CMenu2Item* CMenu2::GetCursorItem() {
  Refresh();
  // The caller may change the item through the pointer. The mark comes after Refresh, which would
  // otherwise clear the cursor bit. The result is null on an empty cell.
  dirty |= kItemsChanged;
  return GetItem(cursor);
}

void CMenu2::SetCursorAppearance(std::shared_ptr<CCursorAppearance> appearance) {
  cursor_appearance = std::move(appearance);
  dirty |= 0xE000000u;
  if (cursor_appearance) {
    // SetCursor keeps columns at 0 or above, so -1 never matches and the new appearance takes the
    // cursor's cell at once.
    cursor_appearance->placed_column = -1;
    PlaceCursorAppearance();
  }
}

// Returns whether the cell was accepted and whether the cursor changed. Unlike SetCursor it
// refuses a disabled cell instead of sliding to another, which leaves the choice of the next
// candidate to the searches below.
std::pair<bool, bool> CMenu2::TryMoveTo(Grid cell, bool move_mouse, bool keep_view, int scroll_mode) {
  BringUpToDate();
  if (static_cast<unsigned>(cell.column) >= static_cast<unsigned>(column_count)) return {false, false};
  // The unsigned comparison also rejects negative indices. Row 0 is accepted in an empty table,
  // matching SetCursor, which treats it as having one row.
  if (static_cast<unsigned>(cell.row) >= static_cast<unsigned>(row_count) && !(row_count == 0 && cell.row == 0))
    return {false, false};
  const CMenu2Item* item = GetItem(cell);
  if (item && (item->flags & CMenu2Item::kDisabled)) return {false, false};
  const Grid old = cursor;
  bool changed;
  if (!keep_view) {
    changed = SetCursor(cell, false);
  } else {
    // The request is saved before SetCursor, whose update or hook may change it. Shifting it by
    // the cursor's step keeps the cursor at the same place on screen: from row 3 to row 8 with
    // height 20 adds 100.
    const D3DXVECTOR2 request = scroll;
    changed = SetCursor(cell, false);
    SetScroll(request.x + static_cast<float>(cell.column - old.column) * cell_w,
              request.y + static_cast<float>(cell.row - old.row) * cell_h);
  }
  if (scroll_mode == 1) {
    const std::deque<CMenu2Item>& items =
        edit_column >= 0 && edit_column < static_cast<int>(columns.size()) ? columns[edit_column].items : row_titles;
    // Asks for the last item's offset and lets SetScroll clamp it to the end of the content. Mode
    // 2 goes to the top, and other values leave the scroll alone.
    SetScroll(scroll.x, (static_cast<float>(items.size()) - 1.0f) * cell_h);
  } else if (scroll_mode == 2) {
    SetScroll(scroll.x, 0.0f);
  }
  EnsureVisible(cursor);
  if (move_mouse) MoveMouseToCursor(true, true);
  return {true, changed};
}

// True for an empty range, so callers check that there are rows to test; a missing item counts as
// enabled.
bool CMenu2::AllDisabled(int column, int from, int to) {
  for (int r = from; r < to; ++r) {
    const CMenu2Item* item = GetItem(Grid{column, r});
    if (!item || !(item->flags & CMenu2Item::kDisabled)) return false;
  }
  return true;
}

namespace {

// The three passes of a stopping move along one line: the clamped target,
// then the cells beyond it, then those between it and the cursor; the result
// of the first accepted try.
template <class Attempt>
std::pair<bool, bool> SearchLine(int cur, int n, bool backwards, int bound, const Attempt& attempt) {
  // From 5 back by 3 the tries are 2, 1, 0, then 3 and 4. At the edge the clamped target is the
  // cursor's own cell, which is normally accepted without a change and ends the search.
  if (backwards) {
    const int target = cur - n;
    if (auto a = attempt(std::max(target, 0)); a.first) return a;
    for (int i = target - 1; i >= 0; --i)
      if (auto a = attempt(i); a.first) return a;
    for (int i = target + 1; i <= cur - 1; ++i)
      if (auto a = attempt(i); a.first) return a;
    return {false, false};
  }
  const int target = cur + n;
  if (auto a = attempt(std::min(target, std::max(bound, 1) - 1)); a.first) return a;
  for (int i = target + 1; i < bound; ++i)
    if (auto a = attempt(i); a.first) return a;
  for (int i = target - 1; i >= cur + 1; --i)
    if (auto a = attempt(i); a.first) return a;
  return {false, false};
}

}  // namespace

bool CMenu2::StopRows(int n, bool up, bool move_mouse, bool keep_view, bool edge_scroll) {
  BringUpToDate();
  const int cur = cursor.row, col = cursor.column;
  const auto found = SearchLine(cur, n, up, row_count, [&](int r) {
    return TryMoveTo(Grid{col, r}, move_mouse, keep_view, -1);
  });
  if (found.first) return found.second;
  if (!edge_scroll) return false;
  if (up) {
    // Only disabled rows lie above, so the cursor cannot move, but the view scrolls to show them
    // as far as the cursor's cell stays visible. The result is false because the cursor stayed
    // put.
    if (scroll.y > 0.0f && cur > 0 && AllDisabled(col, 0, cur)) {
      SetScroll(scroll.x, 0.0f);
      EnsureVisible(cursor);
      if (move_mouse) MoveMouseToCursor(true, true);
    }
    return false;
  }
  const int saved = edit_column;
  edit_column = col;
  const int count = col >= 0 && col < static_cast<int>(columns.size()) ? static_cast<int>(columns[col].items.size()) : 0;
  if (cur + 1 < count && AllDisabled(col, cur + 1, count)) {
    SetScroll(scroll.x, (static_cast<float>(count) - 1.0f) * cell_h);
    EnsureVisible(cursor);
    if (move_mouse) MoveMouseToCursor(true, true);
  }
  edit_column = saved;
  return false;
}

bool CMenu2::StopColumns(int n, bool left, bool move_mouse, bool keep_view) {
  BringUpToDate();
  const int row = cursor.row;
  return SearchLine(cursor.column, n, left, column_count, [&](int c) {
           return TryMoveTo(Grid{c, row}, move_mouse, keep_view, -1);
         }).second;
}

bool CMenu2::WrapRows(int delta, bool move_mouse, bool keep_view) {
  BringUpToDate();
  const int rc = std::max(row_count, 1), cur = cursor.row;
  const int step = delta > 0 ? 1 : -1;
  int r = cur + delta;
  bool wrapped = false;
  // Overshooting lands on the opposite end, not on the remainder: from row 8 of 10, a step of 5
  // gives row 0. Disabled rows are then skipped one by one until the cursor's own row comes round;
  // the guard bounds the loop regardless.
  for (int guard = 0; guard < 2 * rc + 2; ++guard, r += step) {
    if (r >= rc) r = 0, wrapped = true;
    else if (r < 0) r = rc - 1, wrapped = true;
    if (r == cur) break;
    // Wrapping downwards scrolls to the top and wrapping upwards to the end, which also shows
    // disabled rows there that the cursor skips.
    const int mode = wrapped ? (step > 0 ? 2 : 1) : -1;
    if (auto a = TryMoveTo(Grid{cursor.column, r}, move_mouse, keep_view, mode); a.first) return a.second;
  }
  return false;
}

bool CMenu2::WrapColumns(int delta, bool move_mouse, bool keep_view) {
  BringUpToDate();
  const int cc = std::max(column_count, 1), cur = cursor.column;
  const int step = delta > 0 ? 1 : -1;
  int c = cur + delta;
  for (int guard = 0; guard < 2 * cc + 2; ++guard, c += step) {
    if (c >= cc) c = 0;
    else if (c < 0) c = cc - 1;
    if (c == cur) break;
    if (auto a = TryMoveTo(Grid{c, cursor.row}, move_mouse, keep_view, -1); a.first) return a.second;
  }
  return false;
}

bool CMenu2::MoveRows(int delta, bool keep_view, bool allow_wrap, bool move_mouse, bool edge_scroll) {
  if (delta == 0) return false;
  // Wrapping needs both the caller's permission and the menu's own setting; key repeat, for
  // example, can pass false to stop at the edge.
  if (allow_wrap && wrap_v) return WrapRows(delta, move_mouse, keep_view);
  return StopRows(std::abs(delta), delta < 0, move_mouse, keep_view, edge_scroll);
}

bool CMenu2::MoveColumns(int delta, bool keep_view, bool allow_wrap, bool move_mouse, bool) {
  if (delta == 0) return false;
  if (allow_wrap && wrap_h) return WrapColumns(delta, move_mouse, keep_view);
  return StopColumns(std::abs(delta), delta < 0, move_mouse, keep_view);
}

// Jumps never wrap, keep the cursor's place on screen and do not scroll on to disabled rows at the
// edge.
bool CMenu2::JumpRows(int n, bool move_mouse) {
  if (n == 0) return false;
  return StopRows(std::abs(n), n < 0, move_mouse, true, false);
}

bool CMenu2::JumpColumns(int n, bool move_mouse) {
  if (n == 0) return false;
  return StopColumns(std::abs(n), n < 0, move_mouse, true);
}

void CMenu2::MoveMouseToCursor(bool instant, bool force) {
  const bool auto_move = ui::CursorAutoMove();
  if (!force && !auto_move) return;
  // Fitting comes first because it can mark the layout, which Refresh then brings up to date.
  FitToContent();
  Refresh();
  Grid c = cursor;
  // The last fully visible column: first column 2 in a view of 100 with cells of 20 gives 2 + 5 -
  // 1 = 6. A cursor outside this range is replaced by the first visible cell, so the mouse stays
  // on the menu.
  const int last_column = first_visible.column + std::max(0, GridTrunc(view.x / std::max(cell_w, 1.0f)) - 1);
  const int last_row = first_visible.row + std::max(0, GridTrunc(view.y / std::max(cell_h, 1.0f)) - 1);
  if (c.column < first_visible.column || c.column > last_column) c.column = first_visible.column;
  if (c.row < first_visible.row || c.row > last_row) c.row = first_visible.row;
  SRect r = GetCellRect(c);
  r.left = std::max(r.left, view_rect.left);
  r.top = std::max(r.top, view_rect.top);
  r.right = std::min(r.right, view_rect.right);
  r.bottom = std::min(r.bottom, view_rect.bottom);
  // Aims 6 left of the right edge and 3 above the bottom, out of the way of the text; cells
  // narrower than 12 or lower than 6 use their centre instead.
  const int tx = GridTrunc(std::max(r.left + (r.right - r.left) / 2, r.right - 6.0f));
  const int ty = GridTrunc(std::min(std::max(r.bottom - 3.0f, r.top + (r.bottom - r.top) / 2), r.bottom - 1.0f));
  if (!instant && (!force || auto_move)) {
    ui::SetCursorTarget(tx, ty);
  } else {
    // SetCursorPos takes screen coordinates, while the menu's are relative to the window's client
    // area.
    POINT p{tx, ty};
    if (g_MainWindow) ClientToScreen(g_MainWindow, &p);
    SetCursorPos(p.x, p.y);
  }
  input_state = 0;
}

bool CMenu2::MovePointer(bool instant, bool force) {
  MoveMouseToCursor(instant, force);
  return true;
}

void CMenu2::OnShow(bool active) {
  // kParts and kCursor: both are worked out again when the menu is shown or hidden.
  dirty |= 0x04000F30u;
  if (OnActive) {
    auto keep = Keep();
    OnActive(*this, active);
  }
}

void CMenu2::SetFocus(bool f) {
  // The cursor's appearance depends on focus, so Refresh must run again. The hook below is called
  // even when the focus did not change.
  if (focused != f) dirty |= kCursor;
  focused = f;
  if (OnFocus) {
    auto keep = Keep();
    OnFocus(*this, f);
  }
}

void CMenu2::Advance(double dt) {
  if (OnAdvance) {
    auto keep = Keep();
    OnAdvance(*this, dt);
  }
}

int CMenu2::FocusState() const {
  // Being behind the front group outweighs focus: a focused menu there still gives 2.
  if (!front_group) return 2;
  return focused ? 0 : 1;
}

}  // namespace menu2
