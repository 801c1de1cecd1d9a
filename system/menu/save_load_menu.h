// The save and load screens: pages of ten save slots with thumbnails over
// the running scene, where the player saves into or loads from a slot, and
// copies, moves and deletes saves by the command buttons, the Delete key or
// by dragging a slot onto another slot, a page tab or the waste bin. One
// class family serves both screens; they differ in their kind, their page
// count, their heading and what a chosen slot starts. The queries over the
// open menus see the common base with its kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/gpu/d3d9.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/save/SaveContainer.h"
#include "system/menu/toplevel.h"
#include "ui/menu2/appearance.h"

namespace menu2 {
struct CTextStyle;
}

namespace ostrel::system {

class save_load_menu_t;

// What one shown slot holds: its texts, thumbnail and marks.
struct slot_item_t {
  struct line_t {
    std::string text;
    float x = 0.0f, y = 0.0f;
  };
  bool valid = false;       // the slot holds a save
  bool selectable = false;  // can be chosen in the screen's current mode
  int kind = 1;             // 1 ordinary, 4 the quick slot, 5 the newest save
  int slot = -1;
  // Lines: 0 number, 1 title, 2 thumbnail text, 3 date and time, 4 mark.
  std::array<line_t, 5> lines;
  com_ptr<D3DTexture> thumbnail;
  bool thumbnail_flag = false;  // drawn without smoothing
  D3DTexture* icon = nullptr;   // the screen's "quick" or "new" picture
};

// The text and outline colours of the five lines and the thumbnail's tint as
// one slot is drawn.
struct slot_look_t {
  std::uint32_t fill = 0;  // 0: no background fill
  float thumbnail_alpha = 1.0f;
  float thumbnail_brightness = 1.0f;
  std::array<std::uint32_t, 5> text{};
  std::array<std::uint32_t, 5> outline{};  // 0: no outline
};

// The screen's lengths in pixels (design units times the scale).
struct save_load_layout_t {
  float scale = 1.0f;  // S
  float slot_w = 0, slot_h = 0;
  float grid_left = 0, grid_top = 0;
  float tab_h = 0, tab_w = 0, label_w = 0;
  float thumb_w = 0, thumb_h = 0, margin = 0;
};

class save_load_menu_t : public toplevel_menu_ex {
 public:
  static constexpr int kLoad = 0;
  static constexpr int kSave = 1;
  // A page's grid: two columns of five slots.
  static constexpr int kColumns = 2;
  static constexpr int kRows = 5;
  static constexpr int kPageSlots = kColumns * kRows;
  static constexpr int kNormalPages = 10;
  // The plain text colour, and the text of a slot that cannot be chosen.
  static constexpr std::uint32_t kSlotWhite = 0xFFFFFFFFu;
  static constexpr std::uint32_t kDisabledText = 0xFF7F7F7Fu;

  // The cursor of the page tabs and the page grids: the standard cursor
  // without the cell's first pixel column and row, shown only in the
  // frontmost menu that has the input focus.
  class cursor_appearance_t : public menu2::CStandardCursorAppearance {
   public:
    cursor_appearance_t(float w, float h);
    void Update() override;
  };

  save_load_menu_t(bool system_menu, int kind, bool always_switch, int page, int last_normal_page);
  ~save_load_menu_t() override;

  int kind() const { return kind_; }
  bool is_save() const { return kind_ == kSave; }
  int page_count() const { return page_count_; }

  // Brings the slot list up to date and makes the menus; `cursor` is the grid
  // cell to restore (null: none).
  void Build(const menu2::Grid* cursor);
  // Saves into or loads from the slot; a negative slot closes the screen.
  virtual void Confirm(int slot) = 0;
  virtual std::string GetDefaultPrompt() { return {}; }
  // The slot's record from the slot directory; whether it holds a save.
  virtual bool GetSlotInfo(int slot, Script::SaveSlotInfo& record);
  virtual bool IsSlotSelectable(int slot, const Script::SaveSlotInfo& record) = 0;

  // The page tabs decided or cancelled.
  void OnMenuInput(menu2::CMenu2& menu, bool decided, const menu2::Grid* cursor) override;
  // The frame's keys and the mouse buttons of a drag.
  bool OnWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // Shows the page (ignored when current or out of range).
  void SetPage(int page);
  // False when nothing changed.
  bool SetMode(int mode, bool refresh, int source);
  void OnSlotChosenInMode(int slot, int return_mode);
  // The page grid decided on a slot (-1: no slot item).
  void ChooseSlot(int slot);
  void Cancel();
  void SwitchScreen(int kind);
  // The top tabs' and the command buttons' decisions, by value.
  void OnTopTab(int value);
  void OnCommandButton(int value);
  // Shows the page the key selects, as the number keys do.
  void SelectPageByKey(int page);

  // Sets the newest normal and automatic saves; the newest normal's page.
  int FindNewestSaves();
  // The item of a shown slot (null when its page was not built).
  const slot_item_t* item(int slot) const;
  // The item's kind: 4 the quick slot, 5 the newest saves, else 1.
  int SlotKind(int slot) const;
  // How the slot is drawn (ghost: the slot following the pointer).
  slot_look_t LookOf(const slot_item_t& item, int draw_state, bool ghost, std::uint32_t colour) const;

  void Mark(int slot) { marked_ = slot; }
  void SetLoading(int slot) { loading_ = slot; }

  // State, for the openers and the tests.
  int mode() const { return mode_; }
  int page() const { return page_; }
  int last_normal_page() const { return last_normal_page_; }
  const std::string& prompt() const { return prompt_; }
  int source() const { return source_; }
  int marked() const { return marked_; }
  int loading() const { return loading_; }
  int dragged() const { return dragged_; }
  int newest_normal() const { return newest_normal_; }
  int newest_auto() const { return newest_auto_; }
  bool always_switch() const { return always_switch_; }
  bool switch_allowed() const;
  const save_load_layout_t& layout() const { return layout_; }
  menu2::CMenu2* page_grid(int page) const;
  menu2::CMenu2& top_tabs() { return *top_tabs_; }
  menu2::CMenu2& command_buttons() { return *buttons_; }
  const RECT& bin_rect() const { return bin_rect_; }
  // The slot whose cell of the current page holds the point, or -1.
  int SlotAt(int x, int y);
  // The page whose tab holds the point, or -1.
  int TabAt(int x, int y);
  // The ghost's top-left corner for a pointer position.
  POINT GhostPosition(POINT pointer) const { return {pointer.x + grab_.x, pointer.y + grab_.y}; }

 protected:
  const std::shared_ptr<save_load_menu_t*>& link_to_self() const { return self_link_; }

 private:
  void MakeMenus();
  void BuildSlotItem(int slot, slot_item_t& item);
  void ApplyPageItems(int page);
  void RebuildPage();
  void FocusMenu(menu2::CMenu2& menu);
  void SetTabColours();
  void ShowSide(bool shown);
  // Follows the watched keys; acts on the pressed ones when `act`.
  void ReadKeys(bool act);
  void OnPageGridInput(menu2::Input_ID id, bool repeat, bool& consumed);
  void OnSlotCopyAnswer(int answer, int destination, int return_mode);
  void MoveSlot(int destination, int return_mode);
  void OnSlotDeleteAnswer(int answer, int slot, int return_mode);
  void Ask(const std::string& text, std::function<void(int)> answer);
  void PressAt(POINT point);
  void DragTo(POINT point, WPARAM keys);
  void ReleaseAt(POINT point);
  // The pointer's shape over the bin.
  void ShowBinShape();
  void DrawSlot(float x, float y, const slot_item_t& item, int draw_state, bool ghost, std::uint32_t colour) const;
  void DrawBackground() const;
  void DrawGhost() const;
  void LoadPictures();
  // The fonts of a slot's five lines at the screen's scale.
  void MakeLineFonts();
  // A picture of the screens' folder; null when it cannot be read.
  com_ptr<D3DTexture> LoadPicture(const char* name) const;

  int kind_;
  bool always_switch_;
  int page_count_;
  int page_ = -1;
  int initial_page_;
  int last_normal_page_;
  int mode_ = 0;
  int source_ = -1;
  int marked_ = -1;
  int loading_ = -1;
  std::string prompt_;
  // Drag: the press, the item under it, the dragged slot and the mode to go
  // back to, the grab offset, whether the pointer is over the bin.
  bool pressed_ = false;
  POINT press_point_{0, 0};
  int press_slot_ = -1;
  int dragged_ = -1;
  int drag_return_mode_ = 0;
  POINT grab_{0, 0};
  POINT pointer_{0, 0};
  bool over_bin_ = false;
  // The drop pointer asked for over the bin, until the normal one is asked again.
  bool bin_shape_ = false;
  std::array<bool, 12> keys_{};
  int newest_normal_ = -1;
  int newest_auto_ = -1;
  std::map<int, slot_item_t> items_;
  save_load_layout_t layout_;
  com_ptr<D3DTexture> new_icon_, quick_icon_, heading_, bin_, empty_thumbnail_;
  RECT bin_rect_{0, 0, 0, 0};
  POINT heading_at_{0, 0};
  std::array<std::shared_ptr<menu2::CTextStyle>, 5> line_fonts_;
  mutable std::shared_ptr<menu2::CTextStyle> prompt_font_;
  std::shared_ptr<menu2::CMenu2> label_, top_tabs_, buttons_;
  std::map<int, std::shared_ptr<menu2::CMenu2>> grids_;
  std::shared_ptr<save_load_menu_t*> self_link_;
};

class save_menu_t : public save_load_menu_t {
 public:
  save_menu_t(bool system_menu, bool always_switch, int page, int last_normal_page)
      : save_load_menu_t(system_menu, kSave, always_switch, page, last_normal_page) {}
  void Confirm(int slot) override;
  bool IsSlotSelectable(int slot, const Script::SaveSlotInfo& record) override;
};

class load_menu_t : public save_load_menu_t {
 public:
  load_menu_t(bool system_menu, bool always_switch, int page, int last_normal_page)
      : save_load_menu_t(system_menu, kLoad, always_switch, page, last_normal_page) {}
  void Confirm(int slot) override;
  bool IsSlotSelectable(int slot, const Script::SaveSlotInfo& record) override;
};

// Cuts a CP932 text from its end, whole characters at a time, until `fits`
// accepts it.
std::string CutToFit(const std::string& text, const std::function<bool(const std::string&)>& fits);
// A save's name from its header's field, which need not end in a 0.
std::string SaveNameText(const char (&field)[64]);

}  // namespace ostrel::system
