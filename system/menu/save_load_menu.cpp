// The save and load screens' menus: the page tabs, the top tabs and the
// command buttons, the page grids, the modes of the copy, move and delete
// commands, the keys and the drag, and the screen's background. What a slot
// row shows and how it is drawn is in save_load_slots.cpp.
#include "system/menu/save_load_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "core/frame_input.h"
#include "core/surroundings_service.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/save/SaveMenus.h"
#include "scenario/save/SlotFiles.h"
#include "system/menu/messagebox.h"
#include "system/menu/queries.h"
#include "system/save_load_flow.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/lock.h"
#include "ui/menu2/text_style.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"

namespace ostrel::system {

namespace {

constexpr std::uint32_t kHighlight = 0xFF7FF4FFu;
constexpr std::uint32_t kSlotGrey = 0xFF808080u;
constexpr std::uint32_t kPromptOutline = 0xFF000000u;
// Low bits 4 give Yes and No with Yes as the default; bit 28 silences the box's own cancel sound,
// because the answer handlers below play "se002" themselves on a No.
constexpr UINT kQuestionStyle = 0x10000004u;
constexpr int kDeleteKey = 0xD3;
// The shell's cursor shapes.
constexpr int kNormalPointer = 1;
constexpr int kDropPointer = 2;
constexpr int kDragDistance = 16;

// Design lengths (the 1024 x 576 design screen).
constexpr float kSlotW = 360.0f, kSlotH = 88.0f, kLabelW = 60.0f, kTabH = 24.0f;

std::string sjis(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// Halves red, green and blue and keeps the alpha. The mask drops the bit that the shift carries
// from one channel into the next: 0xFF7FF4FF becomes 0xFF3F7A7F.
std::uint32_t slot_halved(std::uint32_t colour) { return (colour & 0xFF000000u) | ((colour >> 1) & 0x007F7F7Fu); }

// The value is what the decide handlers later read to tell the items apart; colours[2], the colour
// of the disabled state, is kept at half of the normal one.
menu2::CMenu2Item tab_item(const char* utf8, int value, std::uint32_t colour = save_load_menu_t::kSlotWhite) {
  menu2::CMenu2Item item(0, sjis(utf8), colour, static_cast<std::int64_t>(value));
  item.colours[2] = slot_halved(colour);
  return item;
}

void set_item_colour(menu2::CMenu2Item& item, std::uint32_t colour) {
  item.colours[0] = colour;
  item.colours[2] = slot_halved(colour);
  item.Touch();
}

void set_enabled(menu2::CMenu2Item& item, bool on) {
  item.flags = on ? (item.flags & ~menu2::CMenu2Item::kDisabled) : (item.flags | menu2::CMenu2Item::kDisabled);
  item.Touch();
}

bool key_down(int code) { return ostrel::input_info::frame_input().key_down(code); }

// The right and bottom edges are outside, so two rectangles that touch never both claim a point.
bool in_rect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2.
float round_px(float v) { return std::floor(v + 0.5f); }

}  // namespace

// Gives null when the path cannot be made or the texture cannot be loaded; a screen without a
// picture still works, so users of the result must test it.
com_ptr<D3DTexture> save_load_menu_t::LoadPicture(const char* name) const {
  com_ptr<D3DTexture> picture;
  const char* path = DataPathA(g_PathTableA, 18, name);
  if (!path || FAILED(D3DTexture::Get(path, picture.put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED))) picture.reset();
  return picture;
}


// ---- Construction and building ----

save_load_menu_t::cursor_appearance_t::cursor_appearance_t(float w, float h) : CStandardCursorAppearance(w, h) {
  // A menu behind the front one, or without the focus, shows no cursor.
  state_colours[1] = 0;
  state_colours[2] = 0;
}

// Sets the corners half a pixel inside the rounded cell: a 360 x 88 cell gives 0.5 to 359.5 across
// and 0.5 to 87.5 down.
void save_load_menu_t::cursor_appearance_t::Update() {
  const float W = std::floor(width + 0.5f), H = std::floor(height + 0.5f);
  local[0] = D3DXVECTOR3(0.5f, 0.5f, 0.0f);
  local[1] = D3DXVECTOR3(W - 0.5f, 0.5f, 0.0f);
  local[2] = D3DXVECTOR3(W - 0.5f, H - 0.5f, 0.0f);
  local[3] = D3DXVECTOR3(0.5f, H - 0.5f, 0.0f);
}

// A page of -1 lets Build choose the page. The save screen has 10 pages, the load screen 12.
// Callbacks of the menus, questions and save requests may run after the screen is gone, so they
// share self_link_, a cell that holds this pointer until the destructor clears it, and test it
// before use.
save_load_menu_t::save_load_menu_t(bool system_menu, int kind, bool always_switch, int page, int last_normal_page)
    : toplevel_menu_ex(system_menu),
      kind_(kind),
      always_switch_(always_switch),
      page_count_(kind == kSave ? 10 : 12),
      initial_page_(page),
      last_normal_page_(std::clamp(last_normal_page, 0, kNormalPages - 1)),
      self_link_(std::make_shared<save_load_menu_t*>(this)) {
  const ui::screen_metrics_t& screen = ui::ScreenMetrics();
  save_load_layout_t& l = layout_;
  l.scale = static_cast<float>(screen.screen_scale * 1.25);
  const float S = l.scale;
  l.slot_w = round_px(kSlotW * S);
  l.slot_h = round_px(kSlotH * S);
  l.label_w = round_px(kLabelW * S);
  l.tab_h = round_px(kTabH * S);
  // Rounded down so that the tabs never reach past the grid's right edge: with two columns at
  // scale 1, (720 - 60) / 12 gives 55 a tab, and 10 pages give 66.
  l.tab_w = std::floor((l.slot_w * kColumns - l.label_w) / static_cast<float>(page_count_));
  // About two thirds of the spare width go to the left, where the heading, the top tabs and the
  // command buttons stand: with two columns at scale 1, 304 * 0.67 rounds to 204, and those stand
  // 170 further left.
  l.grid_left = round_px((1024.0f - kSlotW * kColumns) * 0.67f * S) + static_cast<float>(screen.screen_rect.left);
  l.grid_top = round_px((576.0f - (kSlotH * kRows + kTabH)) * 0.5f * S) + static_cast<float>(screen.screen_rect.top) +
               round_px(12.0f * S);
  // The thumbnail takes 85% of the slot's height at 16:9. A slot 88 high gives 74 x 132 and a
  // margin of 7.
  l.thumb_h = std::floor(l.slot_h * 0.85f);
  l.thumb_w = std::floor(l.slot_h * (16.0f / 9.0f) * 0.85f);
  l.margin = std::floor((l.slot_h - l.thumb_h) / 2.0f);
}

// The link is cleared before the menus go, so a callback that runs during or after the teardown
// finds null and returns.
save_load_menu_t::~save_load_menu_t() {
  *self_link_ = nullptr;
  grids_.clear();
  label_.reset();
  top_tabs_.reset();
  buttons_.reset();
}

// Asks about the other screen: flag 1 permits saving and flag 0 loading, so the save screen tests
// 0 and the load screen 1. A screen opened by a script can switch only with always_switch_.
bool save_load_menu_t::switch_allowed() const {
  return always_switch_ || (system_menu() && Script::GetSystemFlag(is_save() ? 0 : 1));
}

// Always overwrites the record: a slot out of range gives an empty one and false, so callers may
// pass -1, as when no source is set.
bool save_load_menu_t::GetSlotInfo(int slot, Script::SaveSlotInfo& record) {
  record = slot >= 0 && slot < Script::kSlotCount ? Script::GetSaveSlotInfo(slot) : Script::SaveSlotInfo{};
  return record.valid;
}

// An empty slot is a fine target for a save; slots from 100 up are not offered.
bool save_menu_t::IsSlotSelectable(int slot, const Script::SaveSlotInfo&) { return slot >= 0 && slot < 100; }

// Loading needs an existing save, but reaches beyond the normal slots up to the interrupt slot.
bool load_menu_t::IsSlotSelectable(int slot, const Script::SaveSlotInfo& record) {
  return record.valid && slot >= 0 && slot <= Script::kInterruptSlot;
}

void save_load_menu_t::LoadPictures() {
  new_icon_ = LoadPicture("new");
  quick_icon_ = LoadPicture("quick");
  heading_ = LoadPicture(is_save() ? "save" : "load");
  bin_ = LoadPicture("bin");
  const float S = layout_.scale;
  const float grid_right = layout_.grid_left + layout_.slot_w * kColumns;
  const float grid_bottom = layout_.grid_top + layout_.tab_h + layout_.slot_h * kRows;
  // Without the picture the bin still gets a 64 x 64 area at design scale, so bin_rect_ works as a
  // drop target although nothing is drawn there.
  const float bin_w = bin_ ? static_cast<float>(bin_->imageWidth) * S * 0.8f : 64.0f * S;
  const float bin_h = bin_ ? static_cast<float>(bin_->imageHeight) * S * 0.8f : 64.0f * S;
  // The bin stands right of the grid with its bottom on the grid's bottom line.
  bin_rect_ = {static_cast<LONG>(grid_right + 10.0f * S), static_cast<LONG>(grid_bottom - bin_h),
               static_cast<LONG>(grid_right + 10.0f * S + bin_w), static_cast<LONG>(grid_bottom)};
  heading_at_ = {static_cast<LONG>(layout_.grid_left - 170.0f * S), static_cast<LONG>(layout_.grid_top)};
  MakeLineFonts();
}

// Must run once before the screen is shown: it scans the slots, makes the menus and opens the
// first page, in that order, since the page's items are built from slot data. `cursor`, when
// given, is the cell to start on.
void save_load_menu_t::Build(const menu2::Grid* cursor) {
  Script::RefreshSaveMenus(nullptr);
  Script::ScanSaveSlots(false);
  // Keys held while the screen opens do not act until released.
  keys_.fill(true);
  LoadPictures();
  MakeMenus();
  // The newest save's page is the default, page 0 when there is no normal save, and a requested
  // page overrides both. The last limit matters when switching screens: page 11 of the load screen
  // becomes page 9 of the save screen.
  int page = FindNewestSaves();
  if (newest_normal_ < 0) page = 0;
  if (initial_page_ >= 0 && initial_page_ < 12) page = initial_page_;
  page = std::min(page, page_count_ - 1);
  SetPage(page);
  menu2::CMenu2* grid = page_grid(page_);
  if (grid) {
    // With a requested page the focus is left to the caller; SwitchScreen sets it once the new
    // screen is open.
    if (initial_page_ < 0) {
      FocusMenu(*grid);
      menu().SetCursorAt(page_, 0, false);
    }
    if (cursor) grid->SetCursor(*cursor, false);
  }
  prompt_ = GetDefaultPrompt();
}

// Moves the focus under the toolkit's lock, taking it from the old menu before giving it to the
// new one, so that two menus never hold it together. The lock is recursive, so a thread that
// already holds it can come through here.
void save_load_menu_t::FocusMenu(menu2::CMenu2& m) {
  std::lock_guard<std::recursive_mutex> lock(menu2::GetLock());
  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  widgets.MoveToGroupHead(&m);
  if (widgets.focused && widgets.focused != &m) widgets.focused->SetFocus(false);
  widgets.focused = &m;
  m.SetFocus(true);
}

void save_load_menu_t::MakeMenus() {
  const save_load_layout_t& l = layout_;
  const float S = l.scale;
  std::shared_ptr<save_load_menu_t*> link = self_link_;
  const int menu_font = static_cast<int>(round_px(16.0f * S));
  // Makes a side menu and joins it to the group of the screen's own menu. The members must hold
  // the returned pointer, as the group gets only a raw one.
  auto make = [&](float x, float y) {
    auto m = std::make_shared<menu2::CMenu2>(x, y, menu2::kFitToContent, menu2::kFitToContent);
    m->text_style = TopLevelTextStyle(menu_font);
    m->text_style_tried = true;
    std::lock_guard<std::recursive_mutex> lock(menu2::GetLock());
    menu2::CWidgets::GetInstance().JoinGroup(m.get(), &menu());
    return m;
  };

  // The label "ページ" draws the screen's background: heading, prompt, grid lines and bin.
  label_ = make(l.grid_left, l.grid_top);
  label_->SetSize(l.label_w, l.tab_h);
  label_->EditItems().push_back(menu2::CMenu2Item(menu2::CMenu2Item::kNoCursor, sjis("ページ"), kHighlight));
  label_->show_frame = false;
  label_->show_cursor = false;
  label_->enabled = false;
  label_->DrawBefore = [link](const menu2::CMenu2&, bool mask) {
    if (save_load_menu_t* self = *link; self && !mask) self->DrawBackground();
    return true;
  };

  // The page tabs: the screen's own menu.
  menu2::CMenu2& tabs = menu();
  tabs.x = l.grid_left + l.label_w;
  tabs.y = l.grid_top;
  tabs.show_frame = false;
  tabs.text_style = TopLevelTextStyle(menu_font);
  tabs.fixed_cell_w = l.tab_w;
  tabs.fixed_cell_h = l.tab_h;
  tabs.SetColumnCount(page_count_);
  // Each page tab is a column of its own with one item, so a cursor's column is the page number
  // throughout this screen.
  for (int p = 0; p < page_count_; ++p) {
    tabs.edit_column = p;
    const char* name = p == 10 ? "Auto" : p == 11 ? "中断" : nullptr;
    tabs.EditItems().push_back(tab_item(name ? name : std::to_string(p + 1).c_str(), p));
  }
  tabs.SetSize(l.tab_w * static_cast<float>(page_count_), l.tab_h);
  tabs.SetCursorAppearance(std::make_shared<cursor_appearance_t>(l.tab_w, l.tab_h));
  // Returning kInputPointer means the input was used up here; 0 hands it on to the toolkit. The
  // page grids' filter answers in the same way.
  tabs.InputFilter = [link](menu2::CMenu2& m, menu2::Input_ID id, bool repeat, bool, bool) -> menu2::Input_ID {
    save_load_menu_t* self = *link;
    if (!self) return menu2::Input_ID(0);
    menu2::CMenu2* grid = self->page_grid(self->page_);
    switch (id) {
      case menu2::kInputUp:
      case menu2::kInputDown:
        // Up enters the grid at its last row and Down at its first. A held key does not leave the
        // tabs.
        if (!repeat && grid) {
          self->FocusMenu(*grid);
          SetGridMenuCursorRow(*grid, id == menu2::kInputUp ? kRows - 1 : 0);
        }
        return menu2::kInputPointer;
      case menu2::kInputLeft:
      case menu2::kInputRight: {
        const int step = id == menu2::kInputLeft ? -1 : 1;
        int next = self->page_ + step;
        // Past either end a fresh press wraps and a held key stops: left from page 0 of 12 gives
        // (-1 + 12) % 12 = 11. Adding the count first keeps the remainder from being negative.
        if (next < 0 || next >= self->page_count_) {
          if (repeat) return menu2::kInputPointer;
          next = (next + self->page_count_) % self->page_count_;
        }
        self->SetPage(next);
        m.SetCursorAt(next, 0, false);
        return menu2::kInputPointer;
      }
      default: return menu2::Input_ID(0);
    }
  };
  tabs.OnCursorMoved = [link](menu2::CMenu2& m, const menu2::Grid& cell) {
    save_load_menu_t* self = *link;
    (void)m;
    // Outside a drag, moving the cursor over the tabs does not turn the page; with a save in hand
    // it does.
    if (self && self->dragged_ >= 0) self->SetPage(cell.column);
  };
  tabs.DrawItem = [link](const menu2::CMenu2& m, const menu2::CMenu2Item::SDrawParam& p) {
    save_load_menu_t* self = *link;
    if (!self) return;
    const int page = p.column;
    std::uint32_t fill = 0;
    // While a destination is awaited, the tab of the source's page gets a colour of its own, which
    // wins over the open page's: source 37 lights tab index 3.
    const bool source_mode = self->mode_ == 4 || self->mode_ == 5;
    if (source_mode && self->source_ >= 0 && page == (self->source_ == 110 ? 11 : self->source_ / 10))
      fill = 0x64C0FF00u;
    else if (page == self->page_)
      fill = 0x6400FFA0u;
    if (fill != 0) {
      if (p.item->flags & menu2::CMenu2Item::kDisabled) fill = slot_halved(fill);
      const float rect[4] = {p.x, p.y, p.x + p.width, p.y + p.height};
      D3DTexture::Draw(nullptr, rect, nullptr, fill, 0.0f);
    }
    menu2::CMenu2Item::CDefaultDraw{}(m, p);
  };

  // The top tabs and the command buttons, in columns left of the grid.
  top_tabs_ = make(l.grid_left - 170.0f * S, l.grid_top + 80.0f * S);
  top_tabs_->EditItems().push_back(tab_item("セーブ", 1));
  top_tabs_->EditItems().push_back(tab_item("ロード", 0));
  top_tabs_->EditItems().push_back(tab_item("もどる", 2));
  const bool can_switch = switch_allowed();
  // Save and Load are enabled or disabled together, since one of them is the current screen; Back,
  // in the third row, stays usable.
  for (int row = 0; row < 2; ++row) {
    menu2::CMenu2Item& item = top_tabs_->columns[0].items[static_cast<std::size_t>(row)];
    const bool current = item.GetIntValue() == kind_;
    set_item_colour(item, current ? kHighlight : (can_switch ? kSlotWhite : kSlotGrey));
    set_enabled(item, can_switch);
  }
  // The cursor starts on the tab of the other screen, or on Back when switching is not allowed.
  top_tabs_->SetCursorAt(0, can_switch ? (is_save() ? 1 : 0) : 2, false);
  top_tabs_->OnDecide = [link](menu2::CMenu2& m, bool decided, const menu2::Grid* cell, bool) {
    save_load_menu_t* self = *link;
    if (!self) return;
    if (!decided || !cell) return self->Cancel();
    const menu2::CMenu2Item* item = m.GetItem(*cell);
    if (!item || (item->flags & menu2::CMenu2Item::kDisabled)) return (void)ostrel::sound::play_se("se003");
    self->OnTopTab(static_cast<int>(item->GetIntValue()));
  };

  buttons_ = make(l.grid_left - 170.0f * S, l.grid_top + l.tab_h + l.slot_h * kRows - 100.0f * S);
  buttons_->EditItems().push_back(tab_item("コピー", 1));
  buttons_->EditItems().push_back(tab_item("移動", 2));
  buttons_->EditItems().push_back(tab_item("削除", 3));
  buttons_->OnDecide = [link](menu2::CMenu2& m, bool decided, const menu2::Grid* cell, bool) {
    save_load_menu_t* self = *link;
    if (!self) return;
    if (!decided || !cell) return self->Cancel();
    const menu2::CMenu2Item* item = m.GetItem(*cell);
    if (!item) return (void)ostrel::sound::play_se("se003");
    self->OnCommandButton(static_cast<int>(item->GetIntValue()));
  };
  buttons_->DrawItem = [link](const menu2::CMenu2& m, const menu2::CMenu2Item::SDrawParam& p) {
    save_load_menu_t* self = *link;
    if (!self) return;
    const int value = static_cast<int>(p.item->GetIntValue());
    // The destination steps 4 and 5 light the button that started them, 1 for copy and 2 for move.
    const int mode = self->mode_ == 4 ? 1 : self->mode_ == 5 ? 2 : self->mode_;
    if (value == mode) {
      const float rect[4] = {p.x, p.y, p.x + p.width, p.y + p.height};
      D3DTexture::Draw(nullptr, rect, nullptr, 0x6400FFA0u, 0.0f);
    }
    menu2::CMenu2Item::CDefaultDraw{}(m, p);
  };
}

// ---- The page grids' cells ----

// Whether the slot can be chosen in the current mode.
static bool selectable_in_mode(save_load_menu_t& screen, int mode, int slot, bool valid) {
  Script::SaveSlotInfo record;
  // An empty slot can be chosen in mode 0 if the screen accepts it, and as the destination of a
  // copy or move below 100. Modes 1 to 3 need a save to act on.
  if (!valid) {
    if (slot > Script::kInterruptSlot) return false;
    if (mode == 0) return screen.GetSlotInfo(slot, record), screen.IsSlotSelectable(slot, record);
    return (mode == 4 || mode == 5) && slot < 100;
  }
  // For a filled slot: a copy may start from any slot below the interrupt slot, a deletion may
  // pick a normal slot or the interrupt slot, and moves and destinations are limited to slots
  // below 100.
  switch (mode) {
    case 0: screen.GetSlotInfo(slot, record); return screen.IsSlotSelectable(slot, record);
    case 1: return slot < Script::kInterruptSlot;
    case 3: return slot < 100 || slot == Script::kInterruptSlot;
    default: return slot < 100;
  }
}

// Brings the cells of a page's grid in line with the current mode. Slot data is built on first use
// and kept in items_, while `selectable` is worked out on each call because it depends on the
// mode. A page never opened has no grid and is skipped.
void save_load_menu_t::ApplyPageItems(int page) {
  auto it = grids_.find(page);
  if (it == grids_.end()) return;
  menu2::CMenu2& grid = *it->second;
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      // Slots run down the columns. Taking 5 rows and 10 slots a page, page 3, column 1, row 2 is
      // slot 37. SlotAt and DragTo use the same numbering and must change with it.
      const int slot = page * kPageSlots + c * kRows + r;
      auto found = items_.find(slot);
      if (found == items_.end()) {
        found = items_.emplace(slot, slot_item_t{}).first;
        BuildSlotItem(slot, found->second);
      }
      slot_item_t& item = found->second;
      item.selectable = selectable_in_mode(*this, mode_, slot, item.valid);
      menu2::CMenu2Item& cell = grid.columns[static_cast<std::size_t>(c)].items[static_cast<std::size_t>(r)];
      set_enabled(cell, item.selectable);
    }
  }
  grid.Refresh();
}

// Uses find, because operator[] would add an empty entry that SetPage could then take for a
// finished grid.
menu2::CMenu2* save_load_menu_t::page_grid(int page) const {
  const auto it = grids_.find(page);
  return it == grids_.end() ? nullptr : it->second.get();
}

// ---- Pages and modes ----

void save_load_menu_t::SetPage(int page) {
  // Choosing the open page again does nothing, so callers that want the focus or the cursor moved
  // must do that themselves.
  if (page == page_ || page < 0 || page >= page_count_) return;
  menu2::CMenu2& tabs = menu();
  // The old grid is hidden and disabled, not destroyed: it stays in grids_ and is used again on
  // the next visit.
  if (menu2::CMenu2* old = page_grid(page_)) {
    old->visible = false;
    old->SetEnabled(false);
    old->balloon_ref.Release();
  }
  if (page_ >= 0) set_item_colour(tabs.columns[static_cast<std::size_t>(page_)].items[0], kSlotWhite);
  page_ = page;
  // Pages past the normal ones are not remembered here; the value is handed to the other screen on
  // a switch.
  if (page < kNormalPages) last_normal_page_ = page;
  if (!page_grid(page)) {
    const save_load_layout_t& l = layout_;
    std::shared_ptr<save_load_menu_t*> link = self_link_;
    auto grid = std::make_shared<menu2::CMenu2>(l.grid_left, l.grid_top + l.tab_h, l.slot_w * kColumns, l.slot_h * kRows);
    grid->show_frame = false;
    grid->show_scroll_bars = false;
    grid->show_scroll_arrows = false;
    grid->fixed_cell_w = l.slot_w;
    grid->fixed_cell_h = l.slot_h;
    grid->text_style = TopLevelTextStyle(static_cast<int>(round_px(15.0f * l.scale)));
    grid->text_style_tried = true;
    grid->SetColumnCount(kColumns);
    for (int c = 0; c < kColumns; ++c) {
      grid->edit_column = c;
      for (int r = 0; r < kRows; ++r) {
        // The cell carries its slot number, which the decide, draw and Delete-key code reads back
        // to find the slot.
        menu2::CMenu2Item cell(0, std::string(), kSlotWhite, static_cast<std::int64_t>(page * kPageSlots + c * kRows + r));
        cell.colours[2] = kDisabledText;
        grid->EditItems().push_back(std::move(cell));
      }
    }
    grid->SetCursorAppearance(std::make_shared<cursor_appearance_t>(l.slot_w, l.slot_h));
    grid->OnDecide = [link](menu2::CMenu2& m, bool decided, const menu2::Grid* cell, bool) {
      save_load_menu_t* self = *link;
      if (!self) return;
      if (!decided) return self->Cancel();
      const menu2::CMenu2Item* item = cell ? m.GetItem(*cell) : nullptr;
      // A missing or disabled cell becomes slot -1, for which ChooseSlot plays only the refusal
      // sound.
      if (!item || (item->flags & menu2::CMenu2Item::kDisabled)) return self->ChooseSlot(-1);
      self->ChooseSlot(static_cast<int>(item->GetIntValue()));
    };
    grid->InputFilter = [link](menu2::CMenu2&, menu2::Input_ID id, bool repeat, bool, bool) -> menu2::Input_ID {
      save_load_menu_t* self = *link;
      bool consumed = false;
      if (self) self->OnPageGridInput(id, repeat, consumed);
      return consumed ? menu2::kInputPointer : menu2::Input_ID(0);
    };
    grid->DrawItem = [link](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam& p) {
      save_load_menu_t* self = *link;
      if (!self) return;
      const slot_item_t* item = self->item(static_cast<int>(p.item->GetIntValue()));
      if (!item) return;
      const bool disabled = (p.item->flags & menu2::CMenu2Item::kDisabled) != 0;
      // State 2 means disabled to DrawSlot, so a focus value of 2 on an enabled cell is turned
      // into 1 first.
      self->DrawSlot(p.x, p.y, *item, disabled ? 2 : p.focus == 2 ? 1 : p.focus,
                     false, disabled ? p.item->colours[2] : p.item->colours[0]);
    };
    // Runs after this grid's cells are drawn, so the dragged save lies over them.
    grid->DrawAfter = [link](const menu2::CMenu2&, bool mask) {
      if (save_load_menu_t* self = *link; self && !mask) self->DrawGhost();
    };
    {
      std::lock_guard<std::recursive_mutex> lock(menu2::GetLock());
      menu2::CWidgets::GetInstance().JoinGroup(grid.get(), &menu());
    }
    grids_[page] = grid;
  }
  // Needed on each visit, not just the first: the mode may have changed while this page was
  // hidden, and RebuildPage treats only the open page.
  ApplyPageItems(page);
  menu2::CMenu2& grid = *grids_[page];
  grid.visible = true;
  grid.SetEnabled(true);
  set_item_colour(tabs.columns[static_cast<std::size_t>(page)].items[0], kHighlight);
}

// Sets the prompt and the button colours for the current mode. kPrompts is indexed by mode_, so a
// new mode needs an entry; mode 0 takes the screen's own prompt instead.
void save_load_menu_t::SetTabColours() {
  static constexpr const char* kPrompts[6] = {"", "コピーするデータを選んでください", "移動するデータを選んでください",
                                              "削除するデータを選んでください", "コピー先を選んでください",
                                              "移動先を選んでください"};
  prompt_ = mode_ == 0 ? GetDefaultPrompt() : sjis(kPrompts[mode_]);
  const int lit = mode_ == 4 ? 1 : mode_ == 5 ? 2 : mode_;
  if (!buttons_) return;
  for (menu2::CMenu2Item& item : buttons_->columns[0].items)
    set_item_colour(item, item.GetIntValue() == lit ? kHighlight : kSlotWhite);
}

// Mode 0 is plain choosing; 1 and 2 await the source of a copy or move, 4 and 5 its destination,
// and 3 the slot to delete. Returns false when nothing would change, which callers turn into the
// refusal sound. The marks are cleared here, so a caller that wants one must set it afterwards.
// `refresh` drops the kept slot data and is needed once slots may have changed.
bool save_load_menu_t::SetMode(int mode, bool refresh, int source) {
  if (mode == mode_ && !refresh && source == -1) return false;
  mode_ = mode;
  source_ = source;
  marked_ = -1;
  loading_ = -1;
  SetTabColours();
  if (refresh) {
    items_.clear();
    FindNewestSaves();
  }
  RebuildPage();
  return true;
}

void save_load_menu_t::RebuildPage() {
  menu2::CMenu2* grid = page_grid(page_);
  if (!grid) return;
  // The cursor is put back after the cells are refreshed, so a change of mode leaves it on the
  // same slot.
  const menu2::Grid keep = grid->cursor;
  ApplyPageItems(page_);
  grid->SetCursor(keep, false);
}

void save_load_menu_t::SelectPageByKey(int page) {
  // The save screen has 10 pages, so the minus key's page 10 falls out here without a sound.
  if (page < 0 || page >= page_count_ || !menu().enabled) return;
  const menu2::Grid keep = page_grid(page_) ? page_grid(page_)->cursor : menu2::Grid{0, 0};
  // SetPage makes the grid on a first visit, so it has to come before page_grid below.
  SetPage(page);
  menu().SetCursorAt(page, 0, false);
  if (menu2::CMenu2* grid = page_grid(page_)) {
    grid->SetCursor(keep, false);
    FocusMenu(*grid);
  }
  ostrel::sound::play_se("se001");
}

// Turns pages from within a grid. Input left with `consumed` false, such as Left from column 1,
// goes on to the toolkit, which moves the cursor inside the page.
void save_load_menu_t::OnPageGridInput(menu2::Input_ID id, bool repeat, bool& consumed) {
  menu2::CMenu2* grid = page_grid(page_);
  if (!grid) return;
  const menu2::Grid at = grid->cursor;
  // To another page with the cursor at `cell`; wrap around the ends unless told not to.
  auto go = [&](int page, bool wrap, menu2::Grid cell) {
    // Set even when no page is turned, so that a held key or the wheel just stops at the last page
    // instead of falling through to the toolkit.
    consumed = true;
    if (page < 0 || page >= page_count_) {
      if (!wrap) return;
      page = (page + page_count_) % page_count_;
    }
    SetPage(page);
    menu().SetCursorAt(page, 0, false);
    if (menu2::CMenu2* next = page_grid(page_)) {
      next->SetCursor(cell, false);
      FocusMenu(*next);
    }
  };
  switch (id) {
    case menu2::kInputLeft:
      // Pages behave as if they lay side by side: leaving column 0 lands in column 1 of the page
      // before, in the same row. The wrap past the ends needs a fresh press.
      if (at.column == 0) go(page_ - 1, !repeat, {1, at.row});
      break;
    case menu2::kInputRight:
      if (at.column == kColumns - 1) go(page_ + 1, !repeat, {0, at.row});
      break;
    case menu2::kInputPageUp:
    case menu2::kInputPageLeft: go(page_ - 1, !repeat, at); break;
    case menu2::kInputPageDown:
    case menu2::kInputPageRight: go(page_ + 1, !repeat, at); break;
    case menu2::kInputWheelUp: go(page_ - 1, false, at); break;
    case menu2::kInputWheelDown: go(page_ + 1, false, at); break;
    case menu2::kInputTop:
    case menu2::kInputFirstColumn: go(0, false, at); break;
    case menu2::kInputBottom:
    case menu2::kInputLastColumn: go(page_count_ - 1, false, at); break;
    case menu2::kInputPreviousMenu:
      consumed = true;
      FocusMenu(*top_tabs_);
      break;
    case menu2::kInputNextMenu:
      consumed = true;
      FocusMenu(*buttons_);
      break;
    default: break;
  }
}

// ---- Choosing ----

void save_load_menu_t::OnMenuInput(menu2::CMenu2& tabs, bool decided, const menu2::Grid* cursor) {
  if (!decided) return Cancel();
  if (!cursor || cursor->column < 0 || cursor->column >= page_count_) {
    ostrel::sound::play_se("se003");
    return;
  }
  ostrel::sound::play_se("se001");
  // The cell under the cursor is carried over, so the same position is selected on the new page.
  const menu2::Grid keep = page_grid(page_) ? page_grid(page_)->cursor : menu2::Grid{0, 0};
  SetPage(cursor->column);
  tabs.SetCursorAt(page_, 0, false);
  if (menu2::CMenu2* grid = page_grid(page_)) {
    grid->SetCursor(keep, false);
    FocusMenu(*grid);
  }
}

void save_load_menu_t::ChooseSlot(int slot) {
  if (slot < 0) {
    ostrel::sound::play_se("se003");
    return;
  }
  // In mode 0 the screen's own Confirm saves or loads. Otherwise the slot belongs to a running
  // command, and -1 says that no other mode has to be restored afterwards.
  if (mode_ == 0)
    Confirm(slot);
  else
    OnSlotChosenInMode(slot, -1);
}

void save_load_menu_t::Ask(const std::string& text, std::function<void(int)> answer) {
  // The question takes over the system-menu flag, so it stands in the same layer as this screen
  // and closes with it.
  OpenTopLevelMenu(std::make_shared<messagebox_t>(system_menu(), text.c_str(), GetFileDescription(), kQuestionStyle,
                                                  std::move(answer)));
}

// Carries the current command on with a chosen slot. `return_mode` is the mode to restore when a
// drag or the Delete key started the command, or -1 when its button did; then the command stays
// active for the next slot.
void save_load_menu_t::OnSlotChosenInMode(int slot, int return_mode) {
  // ReleaseAt clears dragged_ before it calls this, so only choices made by other means during a
  // drag are refused here.
  if (dragged_ >= 0) {
    ostrel::sound::play_se("se003");
    return;
  }
  Script::SaveSlotInfo record, source_record;
  const bool valid = GetSlotInfo(slot, record);
  const std::shared_ptr<save_load_menu_t*> link = self_link_;
  char text[1024];
  switch (mode_) {
    case 1:
    // The chosen slot becomes the source and the mode moves to its destination step: 1 to 4, 2 to
    // 5.
    case 2: ostrel::sound::play_se(SetMode(mode_ + 3, false, slot) ? "se001" : "se003"); return;
    case 3:
      if (!valid) {
        ostrel::sound::play_se("se003");
        return;
      }
      ostrel::sound::play_se("se001");
      marked_ = slot;
      // Slots count from 0 but are shown from 1, so slot 0 reads 001. A text too long for the
      // buffer is cut by snprintf.
      std::snprintf(text, sizeof text, sjis("%03d『%s』を\r\n削除します。よろしいですか？").c_str(), slot + 1,
                    SaveNameText(record.header.saveName).c_str());
      // The question stays open after this method returns, so the answer goes through the link in
      // case the screen has closed by then.
      Ask(text, [link, slot, return_mode](int answer) {
        if (save_load_menu_t* self = *link) self->OnSlotDeleteAnswer(answer, slot, return_mode);
      });
      return;
    case 4:
    case 5: {
      // The source is looked up again because it may have changed since it was chosen.
      if (!GetSlotInfo(source_, source_record)) {
        ostrel::sound::play_se("se003");
        return;
      }
      // The source itself or a slot from 100 up ends the command and returns to mode 0; choosing
      // the source again counts as calling it off, with the normal sound.
      if (slot >= 100 || slot == source_) {
        SetMode(0, true, -1);
        ostrel::sound::play_se(slot >= 100 ? "se003" : "se001");
        return;
      }
      // A move swaps the two slots and so does not ask, even when the destination is filled.
      if (mode_ == 5) return MoveSlot(slot, return_mode);
      // An empty destination has nothing to overwrite, so the copy goes ahead as if Yes (6, IDYES)
      // had been answered.
      if (!valid) return OnSlotCopyAnswer(6, slot, return_mode);
      ostrel::sound::play_se("se001");
      marked_ = slot;
      std::snprintf(text, sizeof text, sjis("%03d『%s』を\r\n%03d『%s』に\r\n上書きコピーします。よろしいですか？").c_str(),
                    source_ + 1, SaveNameText(source_record.header.saveName).c_str(), slot + 1,
                    SaveNameText(record.header.saveName).c_str());
      Ask(text, [link, slot, return_mode](int answer) {
        if (save_load_menu_t* self = *link) self->OnSlotCopyAnswer(answer, slot, return_mode);
      });
      return;
    }
    default: ostrel::sound::play_se("se003"); return;
  }
}

void save_load_menu_t::OnSlotCopyAnswer(int answer, int destination, int return_mode) {
  // After a No, a command started by its button stays in mode 4 with its source, ready for another
  // destination; one started by a drag goes back to its earlier mode.
  if (answer != IDYES) {
    if (return_mode >= 0) SetMode(return_mode, true, -1);
    marked_ = -1;
    ostrel::sound::play_se("se002");
    return;
  }
  // Kept aside because the SetMode calls below replace source_.
  const int source = source_;
  if (Script::CopySlot(destination, source)) {
    // Success leads back to choosing a source, so several saves can be copied in a row.
    SetMode(return_mode >= 0 ? return_mode : 1, true, -1);
    ostrel::sound::play_se("se001");
  } else {
    if (return_mode >= 0) {
      SetMode(return_mode, true, -1);
    } else {
      SetMode(4, true, source);
      // Set after SetMode, which clears the mark, so the refused destination stays visible.
      marked_ = destination;
    }
    ostrel::sound::play_se("se003");
  }
}

// Success goes back to choosing a source in mode 2; failure stays at the destination step with the
// same source. A drag returns to its earlier mode either way.
void save_load_menu_t::MoveSlot(int destination, int return_mode) {
  const int source = source_;
  if (Script::SwapSlots(source, destination)) {
    SetMode(return_mode >= 0 ? return_mode : 2, true, -1);
    ostrel::sound::play_se("se001");
  } else {
    SetMode(return_mode >= 0 ? return_mode : 5, true, return_mode >= 0 ? -1 : source);
    ostrel::sound::play_se("se003");
  }
}

void save_load_menu_t::OnSlotDeleteAnswer(int answer, int slot, int return_mode) {
  if (answer != IDYES) {
    if (return_mode >= 0) SetMode(return_mode, true, -1);
    marked_ = -1;
    ostrel::sound::play_se("se002");
    return;
  }
  // Only normal slots are deleted: the interrupt slot is refused.
  const bool deleted = Script::DeleteSlot(slot);
  // Refreshed even after a failure, so the page shows what the slots hold now. Mode 3 stays on for
  // further deletions unless a return mode was given.
  SetMode(return_mode >= 0 ? return_mode : 3, true, -1);
  ostrel::sound::play_se(deleted ? "se001" : "se003");
}

void save_load_menu_t::Cancel() {
  if (dragged_ >= 0) {
    ostrel::sound::play_se("se003");
    return;
  }
  ostrel::sound::play_se("se002");
  // Steps back one stage at a time: destination to source, source or delete to plain choosing, and
  // from there Confirm(-1) closes the screen.
  switch (mode_) {
    case 0: Confirm(-1); break;
    case 4: SetMode(1, false, -1); break;
    case 5: SetMode(2, false, -1); break;
    default: SetMode(0, false, -1); break;
  }
}

void save_load_menu_t::OnTopTab(int value) {
  if (value == 2) return Cancel();
  // The current screen's own tab serves as a way out of a running command; in mode 0 it has
  // nothing to do.
  if (value == kind_) {
    if (mode_ != 0) {
      ostrel::sound::play_se("se001");
      SetMode(0, false, -1);
    } else {
      ostrel::sound::play_se("se003");
    }
    return;
  }
  SwitchScreen(value);
}

void save_load_menu_t::OnCommandButton(int value) {
  // The button of the active mode switches it off. In mode 4 the copy button's 1 differs from the
  // mode, so it goes back to choosing the source instead.
  ostrel::sound::play_se(SetMode(value == mode_ ? 0 : value, false, -1) ? "se001" : "se003");
}

void save_load_menu_t::SwitchScreen(int kind) {
  const bool to_save = kind == kSave;
  // The flag is checked even when always_switch_ shows the tab as enabled; a refused switch
  // explains itself in a box and keeps this screen open.
  if (!Script::GetSystemFlag(to_save ? 1 : 0)) {
    OpenTopLevelMenu(std::make_shared<messagebox_t>(system_menu(), sjis(to_save ? "セーブ禁止です。" : "ロード禁止です。").c_str(),
                                                    nullptr, 0u, nullptr));
    ostrel::sound::play_se("se001");
    return;
  }
  const menu2::Grid cursor = page_grid(page_) ? page_grid(page_)->cursor : menu2::Grid{0, 0};
  // Close takes the screen out of the queue, which may hold the last reference, and the members
  // are still read below.
  const std::shared_ptr<toplevel_menu_t> keep = shared_from_this();
  Close(0);
  std::shared_ptr<save_load_menu_t> other;
  if (to_save)
    other = std::make_shared<save_menu_t>(system_menu(), always_switch_, page_, last_normal_page_);
  else
    other = std::make_shared<load_menu_t>(system_menu(), always_switch_, page_, last_normal_page_);
  // Built with the old cursor cell, so the same place is selected on the other screen when the
  // page exists there.
  other->Build(&cursor);
  OpenTopLevelMenu(other);
  // Build did not set the focus because a page was asked for, so it is set here, after the screen
  // has opened.
  if (menu2::CMenu2* grid = other->page_grid(other->page())) other->FocusMenu(*grid);
  ostrel::sound::play_se("se001");
}

void save_menu_t::Confirm(int slot) {
  if (slot < 0) return Close(0);
  // The slot is marked while the save is under way; a failure takes the mark away and leaves the
  // screen open for another try.
  Mark(slot);
  const std::shared_ptr<save_load_menu_t*> link = link_to_self();
  SaveAndNotify(slot, 0, system_menu(), 0, 0, [link](SAVELOAD_RESULT result) {
    save_load_menu_t* self = *link;
    if (!self) return;
    if (result != 0) return self->Mark(-1);
    // A screen from the system menu closes with its whole layer, one from a script closes alone.
    if (self->system_menu())
      CloseSystemMenuLayer(0);
    else
      self->Close(0);
  });
}

void load_menu_t::Confirm(int slot) {
  if (slot < 0) return Close(0);
  SetLoading(slot);
  const std::shared_ptr<save_load_menu_t*> link = link_to_self();
  LoadAndNotify(slot, 0, system_menu(), 0, 0, [link](SAVELOAD_RESULT result) {
    if (result == 0) {
      // Goes through the queue, so it works even if this screen is already gone. The layer closes
      // with 1 after a load and with 0 after a save.
      CloseSystemMenuLayer(1);
      return;
    }
    if (save_load_menu_t* self = *link) self->SetLoading(-1);
  });
}

// ---- Keys and the drag ----

void save_load_menu_t::ReadKeys(bool act) {
  // 1-9, 0 and minus select pages 0-10; Delete asks to delete the slot under the cursor.
  for (int i = 0; i < 12; ++i) {
    // The key codes run on from 0x02 for 1 through 0x0B for 0 to 0x0C for minus, so index 10 is
    // minus and page 10; index 11 is Delete.
    const int code = i < 11 ? 0x02 + i : kDeleteKey;
    const bool down = key_down(code);
    const bool pressed = down && !keys_[static_cast<std::size_t>(i)];
    // Stored even when `act` is false: a key pressed while a question is in front is then already
    // known as down and does not act once the question closes.
    keys_[static_cast<std::size_t>(i)] = down;
    if (!pressed || !act) continue;
    if (i < 11) {
      SelectPageByKey(i);
      continue;
    }
    menu2::CMenu2* grid = page_grid(page_);
    const menu2::CMenu2Item* cell = grid ? grid->GetCursorItem() : nullptr;
    const slot_item_t* it = cell ? item(static_cast<int>(cell->GetIntValue())) : nullptr;
    const bool focused = grid && menu2::CWidgets::GetInstance().focused == grid;
    if (dragged_ >= 0 || !grid || !grid->enabled || !focused || !it || !it->valid ||
        !(it->slot < 100 || it->slot == Script::kInterruptSlot)) {
      ostrel::sound::play_se("se003");
      continue;
    }
    // A copy or move interrupted at its destination step returns to choosing a source, as its
    // source is dropped here.
    static constexpr int kReturnMode[6] = {0, 1, 2, 3, 1, 2};
    const int return_mode = kReturnMode[mode_];
    // Set directly, without SetMode, so the page is not rebuilt for the question; the SetMode call
    // in OnSlotDeleteAnswer does that with the outcome.
    mode_ = 3;
    source_ = -1;
    OnSlotChosenInMode(it->slot, return_mode);
  }
}

// Finds the slot under a window point on the open page, or -1 outside its cells. Right and bottom
// edges belong to the next cell.
int save_load_menu_t::SlotAt(int x, int y) {
  menu2::CMenu2* grid = page_grid(page_);
  if (!grid || !grid->visible) return -1;
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      const menu2::SRect rect = grid->GetCellRect({c, r});
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      if (fx >= rect.left && fx < rect.right && fy >= rect.top && fy < rect.bottom)
        return page_ * kPageSlots + c * kRows + r;
    }
  }
  return -1;
}

int save_load_menu_t::TabAt(int x, int y) {
  menu2::CMenu2& tabs = menu();
  for (int p = 0; p < page_count_; ++p) {
    const menu2::SRect rect = tabs.GetCellRect({p, 0});
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx >= rect.left && fx < rect.right && fy >= rect.top && fy < rect.bottom) return p;
  }
  return -1;
}

// Hides and disables the side menus together while a save is dragged, so that they take no input
// until the drag is over.
void save_load_menu_t::ShowSide(bool shown) {
  top_tabs_->visible = shown && switch_allowed();
  top_tabs_->SetEnabled(top_tabs_->visible);
  buttons_->visible = shown;
  buttons_->SetEnabled(shown);
}

void save_load_menu_t::PressAt(POINT point) {
  pressed_ = false;
  const int slot = SlotAt(point.x, point.y);
  const slot_item_t* it = slot >= 0 ? item(slot) : nullptr;
  // An empty slot cannot be picked up. A press alone changes nothing else; the drag begins in
  // DragTo.
  if (!it || !it->valid) return;
  pressed_ = true;
  press_point_ = point;
  press_slot_ = slot;
}

void save_load_menu_t::DragTo(POINT point, WPARAM keys) {
  pointer_ = point;
  if (dragged_ < 0) {
    if (!pressed_ || !(keys & MK_LBUTTON)) return;
    const double dx = point.x - press_point_.x, dy = point.y - press_point_.y;
    // The pointer must go at least 16 pixels while still inside the pressed slot: 12 across and 10
    // down is about 15.6 and too short, 12 and 12 is about 17 and starts the drag. The interrupt
    // slot cannot be dragged.
    if (std::sqrt(dx * dx + dy * dy) < kDragDistance || SlotAt(point.x, point.y) != press_slot_ ||
        press_slot_ == Script::kInterruptSlot)
      return;
    // The slot may have changed since the press (another screen deleted it).
    const slot_item_t* it = item(press_slot_);
    Script::SaveSlotInfo record;
    if (!it || !GetSlotInfo(press_slot_, record)) {
      pressed_ = false;
      return;
    }
    // A drag moves unless a copy is active. From mode 0, a slot from 100 up is copied instead, so
    // the original stays. drag_return_mode_ is the mode restored after the drop.
    int drag_mode = 5;
    switch (mode_) {
      case 1:
      case 4: drag_mode = 4, drag_return_mode_ = 1; break;
      case 2:
      case 5: drag_return_mode_ = 2; break;
      case 3: drag_return_mode_ = 3; break;
      default: drag_mode = press_slot_ < 100 ? 5 : 4, drag_return_mode_ = 0; break;
    }
    // The reverse of the slot numbering: taking 5 rows and 10 slots a page, slot 37 is column 7 /
    // 5 = 1, row 7 % 5 = 2.
    const menu2::SRect cell = page_grid(page_)->GetCellRect({(press_slot_ % kPageSlots) / kRows, press_slot_ % kRows});
    // The offset from the pointer to the slot's corner, taken at the press point, so the picture
    // keeps its place under the pointer.
    grab_ = {static_cast<LONG>(cell.left) - press_point_.x, static_cast<LONG>(cell.top) - press_point_.y};
    const int source = press_slot_;
    // Comes before the mark is set, because SetMode clears it.
    SetMode(drag_mode, false, source);
    dragged_ = source;
    marked_ = source;
    ShowSide(false);
    return;
  }
  // Shift turns a copy into a move and Control a move into a copy during the drag. Each change
  // clears the mark, so it is put back.
  if (mode_ == 4 && (keys & MK_SHIFT)) SetMode(5, false, source_), marked_ = dragged_;
  else if (mode_ == 5 && (keys & MK_CONTROL)) SetMode(4, false, source_), marked_ = dragged_;
  const int tab = TabAt(point.x, point.y);
  // Holding the save over a tab opens that page, so it can be dropped on another page.
  if (tab >= 0 && tab != page_) {
    SetPage(tab);
    menu().SetCursorAt(tab, 0, false);
  }
  // The bin reacts only to normal slots, the same limit as at the drop.
  over_bin_ = source_ < 100 && in_rect(bin_rect_, point);
}

void save_load_menu_t::ReleaseAt(POINT point) {
  pressed_ = false;
  if (dragged_ < 0) return;
  const int source = dragged_;
  // Must be cleared before the drop is handled, since OnSlotChosenInMode refuses any choice while
  // a drag is on.
  dragged_ = -1;
  over_bin_ = false;
  ShowSide(true);
  const int return_mode = drag_return_mode_;
  // A source that another screen changed meanwhile is not moved.
  Script::SaveSlotInfo record;
  if (!GetSlotInfo(source, record)) {
    SetMode(return_mode, true, -1);
    ostrel::sound::play_se("se003");
    return;
  }
  const int slot = SlotAt(point.x, point.y);
  const bool in_bin = in_rect(bin_rect_, point) != 0;
  if (slot >= 0) {
    OnSlotChosenInMode(slot, return_mode);
  } else if (in_bin && source < 100) {
    // Dropping on the bin turns the drag into a deletion of the source, with the usual question
    // and the same return mode.
    mode_ = 3;
    OnSlotChosenInMode(source, return_mode);
  } else {
    ostrel::sound::play_se(in_bin ? "se003" : "se002");
    // Dropped on nothing: no slot was touched, so the mode goes back without a refresh.
    if (mode_ != return_mode) SetMode(return_mode, false, -1);
  }
}

// A save dragged over the bin asks for the drop pointer, every frame, so that
// it stands over the widget toolkit's own choice made earlier in the frame;
// once the drag leaves the bin or ends, the normal pointer is asked for again.
void save_load_menu_t::ShowBinShape() {
  if (over_bin_) {
    ostrel::core::surroundings_service().set_cursor_mode(kDropPointer);
    bin_shape_ = true;
  } else if (bin_shape_) {
    ostrel::core::surroundings_service().set_cursor_mode(kNormalPointer);
    bin_shape_ = false;
  }
}

bool save_load_menu_t::OnWindowMessage(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  // Only the front screen takes the keys and the mouse: a question or another
  // screen in front of it holds them.
  const auto& queue = TopLevelMenuQueue();
  const bool front = !queue.empty() && queue.front().get() == this;
  const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case kTopLevelFrameMessage:
      // Called even when another menu is in front, to keep the key states current; `front` decides
      // whether they act.
      ReadKeys(front);
      ShowBinShape();
      return true;
    case WM_LBUTTONDOWN:
      if (front) PressAt(point);
      return true;
    case WM_MOUSEMOVE:
      // A drag already under way goes on even if something opens in front of the screen.
      if (front || dragged_ >= 0) DragTo(point, wparam);
      return true;
    case WM_LBUTTONUP:
      // Not limited to the front screen, so the release always ends a drag.
      ReleaseAt(point);
      return true;
    default: return true;
  }
}

// ---- The screen's background ----

void save_load_menu_t::DrawBackground() const {
  // Depth is off, so the order of the calls below decides what lies on top. The alpha test skips
  // fully transparent pixels.
  ostrel::graphic::render_state_restorer_t z_enable(D3DRS_ZENABLE, FALSE);
  ostrel::graphic::render_state_restorer_t z_write(D3DRS_ZWRITEENABLE, FALSE);
  ostrel::graphic::render_state_restorer_t alpha_test(D3DRS_ALPHATESTENABLE, TRUE);
  ostrel::graphic::render_state_restorer_t alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  ostrel::graphic::render_state_restorer_t alpha_ref(D3DRS_ALPHAREF, 0);
  const save_load_layout_t& l = layout_;
  const float S = l.scale;
  // The page's backdrop: the scene and the menus under the screen stay faintly visible.
  const float backdrop[4] = {l.grid_left - 4.0f * S, l.grid_top + l.tab_h, l.grid_left + l.slot_w * kColumns + 4.0f * S,
                             l.grid_top + l.tab_h + l.slot_h * kRows + 4.0f * S};
  D3DTexture::Draw(nullptr, backdrop, nullptr, 0xC8101826u, 0.0f);
  if (heading_) {
    const float rect[4] = {static_cast<float>(heading_at_.x), static_cast<float>(heading_at_.y),
                           static_cast<float>(heading_at_.x) + static_cast<float>(heading_->imageWidth) * S * 0.8f,
                           static_cast<float>(heading_at_.y) + static_cast<float>(heading_->imageHeight) * S * 0.8f};
    D3DTexture::Draw(heading_.get(), rect, nullptr, kSlotWhite, 0.0f);
  }
  // The grid lines: one at the top of each slot row, one left of each page tab.
  const std::uint32_t line = is_save() ? 0xFF72869Eu : 0xFF9B7979u;
  const float grid_w = l.slot_w * kColumns, rows_top = l.grid_top + l.tab_h, grid_bottom = rows_top + l.slot_h * kRows;
  // One line more than there are rows, to close the grid at the bottom; the tabs get their right
  // edge in the same way.
  for (int r = 0; r <= kRows; ++r) {
    const float yy = rows_top + l.slot_h * static_cast<float>(r);
    const float rect[4] = {l.grid_left, yy, l.grid_left + grid_w, yy + 1.0f};
    D3DTexture::Draw(nullptr, rect, nullptr, line, 0.0f);
  }
  for (int p = 0; p <= page_count_; ++p) {
    const float xx = l.grid_left + l.label_w + l.tab_w * static_cast<float>(p);
    const float rect[4] = {xx, l.grid_top, xx + 1.0f, l.grid_top + l.tab_h};
    D3DTexture::Draw(nullptr, rect, nullptr, line, 0.0f);
  }
  const float centre[4] = {l.grid_left + l.slot_w, rows_top, l.grid_left + l.slot_w + 1.0f, grid_bottom};
  D3DTexture::Draw(nullptr, centre, nullptr, line, 0.0f);
  // The prompt's font is made once a mode shows a prompt.
  if (!prompt_.empty() && !prompt_font_) prompt_font_ = TopLevelTextStyle(static_cast<int>(round_px(22.0f * S)));
  if (!prompt_.empty() && prompt_font_) {
    const RECT& screen = ui::ScreenMetrics().screen_rect;
    const float width = static_cast<float>(menu2::MeasureTextWithFont(*prompt_font_, prompt_.c_str()).width);
    // Centres the text at 55% of the screen's width: on a screen 1000 wide, a prompt of 200 starts
    // at 450.
    const float px = static_cast<float>(screen.left) + static_cast<float>(screen.right - screen.left) * 0.55f - width / 2.0f;
    const float py = l.grid_top - static_cast<float>(prompt_font_->LineHeight()) - 6.0f * S;
    const char* b = prompt_.data();
    const char* e = b + prompt_.size();
    prompt_font_->colour = kPromptOutline;
    // The outline is the same text drawn at eight neighbouring pixels; the coloured text has to
    // follow so that it covers the middle.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}})
      menu2::DrawTextWithFont(*prompt_font_, px + static_cast<float>(dx), py + static_cast<float>(dy), b, e);
    prompt_font_->colour = 0xFFC8FFFFu;
    menu2::DrawTextWithFont(*prompt_font_, px, py, b, e);
  }
  if (bin_) {
    const float rect[4] = {static_cast<float>(bin_rect_.left), static_cast<float>(bin_rect_.top),
                           static_cast<float>(bin_rect_.right), static_cast<float>(bin_rect_.bottom)};
    D3DTexture::Draw(bin_.get(), rect, nullptr, over_bin_ ? 0xFFFF8080u : kSlotWhite, 0.0f);
  }
}

}  // namespace ostrel::system
