// The grid menu: a table of item cells in columns, with optional column and
// row titles, a cursor, scrolling, scroll bars and arrows, a frame and a
// cursor drawn through appearances, and hooks through which its owner
// decides, filters, draws and makes tooltips. Layout, viewport and cursor
// are recomputed lazily from the widget's dirty-flag word.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "host/gpu/x/d3dx_math.h"
#include "ui/menu2/appearance.h"
#include "ui/menu2/grid_menu_item.h"
#include "ui/menu2/grid_widget.h"

namespace menu2 {

struct CTextStyle;

// The smallest normal float: "fit to the content" for sizes that allow it.
constexpr float kFitToContent = 1.17549435e-38f;

struct SRect {
  float left, top, right, bottom;
};

// The integer rectangle a part of the menu is clipped to.
struct clip_rect_t {
  RECT rect{0, 0, 0, 0};
};

// The tooltip requested for the hovered cell.
struct CBalloonRef {
  Grid cell{-1, 0};
  unsigned key = 0;
  void Release();
  void Reset();
};

// One part drawn beside the menu: a scroll bar or an arrow.
template <class A>
struct menu_part_t {
  std::shared_ptr<A> appearance;
  STransform transform;
  float offset_x = 0.0f, offset_y = 0.0f;
};

// The result of a pointer event with "pointer over the menu" (bit 8) added
// when over is set.
std::uint32_t AdjustInputResult(std::uint32_t result, bool over);

class CMenu2 : public CWidget, public CAdvancable, public CHasChangeMouseCursor {
 public:
  // Flag-word bits.
  static constexpr std::uint32_t kResizeFrame = 0x1;
  static constexpr std::uint32_t kParts = 0xF30;
  static constexpr std::uint32_t kRebuildView = 0x10000;
  static constexpr std::uint32_t kLayout = 0x1000000;
  static constexpr std::uint32_t kViewport = 0x2000000;
  static constexpr std::uint32_t kCursor = 0x4000000;
  static constexpr std::uint32_t kCursorSize = 0x8000000;

  using DecideHook = std::function<void(CMenu2&, bool decided, const Grid* cell, bool by_mouse)>;
  using InputHook = std::function<Input_ID(CMenu2&, Input_ID, bool repeat, bool by_mouse, bool by_drag)>;

  struct column_t {
    CMenu2Item title;
    std::deque<CMenu2Item> items;
  };

  // A mouse button held down on the menu.
  struct press_t {
    bool on_cell = false;
    int column = -1, row = -1;
    POINT point{0, 0};
    CMenu2* menu = nullptr;
    Grid picked{-1, 0};
    std::uint32_t button = 0;
    Grid cursor{0, 0};
    D3DXVECTOR2 scroll{0, 0};
    double long_press_time = 0.0;
    bool dragging = false;
  };

  CMenu2(float px, float py, float w, float h, DecideHook on_decide = nullptr);
  ~CMenu2() override;

  // CWidget.
  bool MovePointer(bool instant, bool force) override;
  void Draw(bool mask_pass) override;
  bool DrawsMask() const override;
  std::uint32_t Input(const input_event_t& event, std::uint32_t flags) override;
  void OnShow(bool active) override;
  void SetFocus(bool focused) override;
  // CAdvancable.
  void Advance(double dt) override;

  // Items.
  const CMenu2Item* GetItem(Grid cell) const;
  CMenu2Item* GetItem(Grid cell);
  std::deque<CMenu2Item>& EditItems();
  CMenu2Item* EditItemAt(std::size_t index);
  std::size_t EditItemCount();
  void ClearItems();
  bool SetColumnCount(int n);
  bool SetColumnTitle(const CMenu2Item& item, int column);
  bool SetColumnTitle(CMenu2Item&& item, int column);
  bool HasColumnTitles() const;
  void SetSize(float w, float h);

  // Layout, viewport and scrolling.
  void UpdateLayout();
  void UpdateViewport();
  void BringUpToDate();
  void FitToContent();
  bool SetScroll(float sx, float sy);
  void EnsureVisible(Grid cell);
  void ScrollToCellWithMargin(Grid cell, float fraction);
  SRect GetCellRect(Grid cell);
  Grid GetPageSize();
  int GetRowCount();
  int GetColumnCount();

  // Cursor.
  void Refresh();
  Grid GetCursor();
  CMenu2Item* GetCursorItem();
  bool SetCursor(Grid target, bool scroll_into_view);
  bool SetCursorAt(int column, int row, bool scroll_into_view) { return SetCursor(Grid{column, row}, scroll_into_view); }
  void SetCursorAppearance(std::shared_ptr<CCursorAppearance> appearance);
  std::pair<bool, bool> TryMoveTo(Grid cell, bool move_mouse, bool keep_view, int scroll_mode);
  bool MoveRows(int delta, bool keep_view, bool allow_wrap, bool move_mouse, bool edge_scroll);
  bool MoveColumns(int delta, bool keep_view, bool allow_wrap, bool move_mouse, bool edge_scroll);
  bool JumpRows(int n, bool move_mouse = true);
  bool JumpColumns(int n, bool move_mouse = true);
  void MoveMouseToCursor(bool instant, bool force);

  // Input.
  Grid Pick(POINT point, bool outside_code);
  void Act(Input_ID id, bool repeat, bool by_mouse);
  void Decide(bool decided, const Grid* cell, bool by_mouse);
  void UpdateHoverBalloon(Grid cell);

  // Drawing.
  void PrepareDraw();
  void UpdateParts();
  // 0 focused in the front group, 1 in the front group, 2 behind it.
  int FocusState() const;
  CTextStyle* TextStyle();

  // Hooks.
  DecideHook OnDecide;
  std::function<void(CMenu2&)> OnDestroy;
  std::function<bool(CMenu2&, POINT, Grid picked, int kind)> PointerFilter;
  InputHook InputFilter;
  InputHook InputOverride;
  std::function<bool(const CMenu2&, Grid, const SRect&)> CellFilter;
  std::function<void(CMenu2&, const Grid&)> OnCursorMoved;
  std::function<void(CMenu2&, const D3DXVECTOR2& requested, const D3DXVECTOR2& applied)> OnScroll;
  std::function<void(CMenu2&, bool)> OnFocus;
  std::function<void(CMenu2&, bool)> OnActive;
  std::function<void(CMenu2&, double)> OnAdvance;
  std::function<void(const CMenu2&, const CMenu2Item::SDrawParam&)> DrawItem;
  std::function<unsigned(const CMenu2&, const CMenu2Item::SBalloonParam&)> MakeBalloon;
  std::function<bool(const CMenu2&, bool)> DrawBefore;
  std::function<void(const CMenu2&, bool)> DrawAfter;

  CHasChangeMouseCursor* cursor_part;
  float width, height;
  bool wrap_h = false, wrap_v = false;
  bool decide_anywhere_left = false, decide_anywhere_right = true;
  bool decide_keys_only = false, cancel_keys_only = false;
  CBalloonRef balloon_ref;
  double last_wheel = 0.0;
  int max_repeat_id = 18;
  std::deque<column_t> columns;
  std::deque<CMenu2Item> row_titles;
  int edit_column = 0;
  Grid cursor{0, 0};
  Grid previous_cursor{0, -1};
  std::unique_ptr<press_t> press;
  bool show_cursor = true, show_frame = true, show_scroll_bars = true;
  bool vertical_bar_left = false, horizontal_bar_top = false;
  bool show_scroll_arrows = true;
  bool cursor_visible = false, needs_vscroll = false, needs_hscroll = false;
  bool bar_visible[2] = {false, false};
  bool arrow_visible[4] = {false, false, false, false};
  bool snap_h = false, snap_v = true;
  D3DXVECTOR2 scroll{0, 0};
  D3DXVECTOR2 applied_scroll{0, 0};
  float fixed_cell_w = 0.0f, fixed_cell_h = 0.0f;
  float row_title_width = kFitToContent, column_title_height = kFitToContent;
  int fixed_page_columns = 0, fixed_page_rows = 0;
  int column_count = 0, row_count = 0;
  float cell_w = 0.0f, cell_h = 0.0f;
  // The title sizes in force after automatic sizing.
  float rt_width = 0.0f, ct_height = 0.0f;
  // What fitting found for the sizes that fit their content.
  float fit_row_title_width = 0.0f, fit_column_title_height = 0.0f, fit_width = 0.0f, fit_height = 0.0f;
  // The menu's size with fitting applied.
  float Width() const { return width == kFitToContent ? fit_width : width; }
  float Height() const { return height == kFitToContent ? fit_height : height; }
  D3DXVECTOR2 column_title_origin{0, 0}, row_title_origin{0, 0};
  D3DXVECTOR2 content{0, 0}, view{0, 0};
  SRect view_rect{0, 0, 0, 0};
  Grid first_visible{0, 0};
  D3DXVECTOR2 grid_origin{0, 0};
  D3DXVECTOR2 view_end{0, 0};
  clip_rect_t clip_items, clip_row_titles, clip_column_titles;
  STransform cursor_transform;
  float menu_scale = 1.0f;
  std::shared_ptr<CTextStyle> text_style;
  // Set once the style was asked for, so a font that cannot be made is not
  // asked for again every frame.
  bool text_style_tried = false;
  bool focused = false;
  std::shared_ptr<CCursorAppearance> cursor_appearance;
  std::shared_ptr<CFrameAppearance> frame_appearance;
  STransform frame_transform;
  menu_part_t<CScrollBarAppearance> bars[2];
  menu_part_t<CStandardButtonAppearance> arrows[4];

 private:
  std::shared_ptr<CWidget> Keep() { return weak_from_this().lock(); }
  void PlaceCursorAppearance();
  bool StopRows(int n, bool up, bool move_mouse, bool keep_view, bool edge_scroll);
  bool StopColumns(int n, bool left, bool move_mouse, bool keep_view);
  bool WrapRows(int delta, bool move_mouse, bool keep_view);
  bool WrapColumns(int delta, bool move_mouse, bool keep_view);
  bool ApplyScroll(bool request_changed);
  void ClampScroll(float& sx, float& sy) const;
  float LineHeight();
  bool AllDisabled(int column, int from, int to);
  void DropPress(bool scroll_cursor_into_view);
  void ActMouseId(Input_ID id, bool repeat, std::uint32_t modifiers);
  std::uint32_t ActInput(Input_ID id, bool repeat, bool by_mouse, std::uint32_t flags);
  // Input() by event kind.
  bool PointerPassesFilter(const input_event_t& event, std::uint32_t flags);
  std::uint32_t PointerInput(const input_event_t& event, std::uint32_t flags);
  std::uint32_t ThumbDragInput(POINT pt, std::uint32_t flags);
  std::uint32_t ButtonInput(const input_event_t& event, std::uint32_t flags);
};

}  // namespace menu2
