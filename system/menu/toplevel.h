// The top-level menus: the system menu, the in-game message boxes and the
// save and load screens open over whatever scene runs and hold it while they
// are open. They share one host process, "SystemMenu", which exists while at
// least one of them does: it becomes the top process, draws a blurred picture
// of the last scene frame behind them, suspends the scene's own list menus,
// tooltip balloons and sprite animations, and hands every window message to
// the menus' hooks, newest first. The queue of open menus owns them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "core/process.h"
#include "host/base/win_types.h"
#include "ui/menu2/grid_menu.h"

class CMenu;
struct D3DFont;
struct CBalloon;
class ISprite;

namespace ostrel::system {

struct scene_background_t;

// The per-frame message of the menus' hooks: wparam 0, lparam the address of
// the frame's step (a double). A hook answering false holds the scene.
inline constexpr UINT kTopLevelFrameMessage = 0x450;
// A message box shown as a system box has its result ready.
inline constexpr UINT kMessageBoxResultMessage = 0x456;

using window_hook_t = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;

class toplevel_t : public CProcess, public std::enable_shared_from_this<toplevel_t> {
 public:
  toplevel_t();
  ~toplevel_t() override;

  // True lets the process under the host step this frame.
  int Update(double dt) override;
  int Draw() override;
  // 0 when a hook consumed the message.
  int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // Every hook that holds a function, newest first, until one answers false.
  bool Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Registers a hook in front of the earlier ones; its key.
  int AddHook(window_hook_t hook);
  // Empties the hook of that key (the entry stays and is skipped).
  void ClearHook(int key);

  // The hidden grid menu that holds the toolkit's input focus away from the scene's.
  const std::shared_ptr<menu2::CMenu2>& focus_holder() const { return focus_holder_; }
  bool has_background() const { return background_ != nullptr; }

 private:
  struct suspended_menu_t {
    int no_cursor = 0;  // style bit 0x2 before: +1 clear, -1 set
    int inert = 0;      // style bit 0x8000 before
    std::map<const void*, std::uint32_t> colours;  // item -> its colour before
  };
  struct paused_sprite_t {
    bool auto_draw;
    bool playing;
  };

  void CaptureBackground();
  void SuspendListMenu(CMenu* menu);
  void CreateFocusHolder();

  int next_hook_key_ = 0;
  std::map<int, window_hook_t> hooks_;
  std::unique_ptr<scene_background_t> background_;
  CMenu* previous_menu_ = nullptr;
  std::map<CMenu*, suspended_menu_t> suspended_menus_;
  std::shared_ptr<menu2::CMenu2> focus_holder_;
  std::map<CBalloon*, bool> hidden_balloons_;
  std::map<ISprite*, paused_sprite_t> paused_sprites_;
};

class toplevel_menu_t : public std::enable_shared_from_this<toplevel_menu_t> {
 public:
  // Lives while any top-level menu does; its birth and end tell the scene
  // cores that the menus opened and closed.
  class caller_t {
   public:
    caller_t();
    ~caller_t();
    caller_t(const caller_t&) = delete;
    caller_t& operator=(const caller_t&) = delete;
    bool changed = false;
  };

  explicit toplevel_menu_t(bool system_menu);
  virtual ~toplevel_menu_t();
  toplevel_menu_t(const toplevel_menu_t&) = delete;
  toplevel_menu_t& operator=(const toplevel_menu_t&) = delete;

  // Stores the result and leaves the queue; the menu may end inside this call.
  virtual void Close(int result);
  // The player decided (with the cursor cell) or cancelled (no cell).
  virtual void OnMenuInput(menu2::CMenu2& menu, bool decided, const menu2::Grid* cursor) = 0;

  bool system_menu() const { return system_menu_; }
  menu2::CMenu2& menu() { return *menu_; }
  const std::shared_ptr<toplevel_t>& host() const { return host_; }
  const std::shared_ptr<caller_t>& caller() const { return caller_; }
  int close_result() const { return close_result_; }

 protected:
  // Sizes the grid menu to its items and centres it on the screen.
  void PlaceCentred();

 private:
  std::shared_ptr<caller_t> caller_;
  bool system_menu_;
  std::shared_ptr<toplevel_t> host_;
  std::shared_ptr<menu2::CMenu2> menu_;
  int close_result_ = 0;
  // The grid menu's decision callback reaches the menu through this link,
  // which the menu empties when it ends: the callback may run on after the
  // menu closed itself from inside it.
  std::shared_ptr<toplevel_menu_t*> link_;
};

// A top-level menu with a window-message hook in the host.
class toplevel_menu_ex : public toplevel_menu_t {
 public:
  explicit toplevel_menu_ex(bool system_menu);
  ~toplevel_menu_ex() override;
  // False consumes the message and, for the frame message, holds the scene.
  virtual bool OnWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) = 0;

 private:
  int hook_key_ = 0;
  std::shared_ptr<toplevel_menu_ex*> hook_link_;
};

// The open top-level menus, newest at the front.
std::deque<std::shared_ptr<toplevel_menu_t>>& TopLevelMenuQueue();
// Inserts the menu at the front of the queue.
void OpenTopLevelMenu(std::shared_ptr<toplevel_menu_t> menu);
// The live host, or a new one.
std::shared_ptr<toplevel_t> GetTopLevelHost();
// The live caller, or a new one (the scene cores are told the menus opened).
std::shared_ptr<toplevel_menu_t::caller_t> GetMenuCaller();
// Marks the live caller changed (nothing when none lives).
void MarkMenuCallerChanged();

// Removes every pending keyboard, respectively mouse, message of the main
// window, so the key or click that decided does not act again on the scene.
void FlushKeyboardMessages();
void FlushMouseMessages();

// Marks the grid menu for refresh and returns its first item (of the current page).
menu2::CMenu2Item* GridMenuFirstItem(menu2::CMenu2& menu);
// Moves the cursor to that row of the current column and refreshes the menu.
void SetGridMenuCursorRow(menu2::CMenu2& menu, int row);

// The menus' font size at the current UI scale.
int TopLevelFontSize();
// A text style of that height whose font the open menus share: a font of
// that height still held by a menu is used again rather than made anew.
// Null when the font cannot be made.
std::shared_ptr<menu2::CTextStyle> TopLevelTextStyle(int height);

}  // namespace ostrel::system
