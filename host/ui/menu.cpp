// Menus: item lists with ids, texts, popups, checks, greyed states and default
// marks, the menu bar of a window, and the tracked popup menu.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "host/base/headless.h"
#include "host/base/host_log.h"
#include "host/ui/answerer.h"
#include "host/ui/ui_backend.h"
#include "host/win/win.h"

namespace host::ui {
namespace {

// Entries don't own their menus: detaching a bar only erases the entry, and DestroyMenu drops
// entries before it frees the menu.
std::map<HWND, HMENU>& menu_bars() {
  static std::map<HWND, HMENU> bars;
  return bars;
}

// One record serves the single popup that can be tracked at a time; a non-null menu means tracking
// is under way. done is separate from command because a popup can end with command 0, when nothing
// was chosen.
struct tracked_t {
  HMENU menu = nullptr;
  int x = 0;
  int y = 0;
  bool done = false;
  UINT command = 0;
};
tracked_t g_tracked;

bool is_menu(HMENU m) { return m != nullptr; }

// The item named by position or command (searching popups for a command),
// with the menu that holds it.
HMENU__::item_t* find_item(HMENU menu, UINT item, UINT flags, HMENU* holder = nullptr) {
  if (!is_menu(menu)) return nullptr;
  // A position counts only in the given menu; popups are not searched.
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    if (holder) *holder = menu;
    return &menu->items[item];
  }
  // This menu's own items are tried before the popups, so with duplicate ids the outer item wins,
  // and among equals the first. Popup entries are skipped because they carry a menu handle, not a
  // command id.
  for (auto& it : menu->items) {
    if (!(it.flags & MF_POPUP) && it.id == item) {
      if (holder) *holder = menu;
      return &it;
    }
  }
  for (auto& it : menu->items)
    if (it.flags & MF_POPUP)
      if (auto* found = find_item(it.popup, item, flags, holder)) return found;
  return nullptr;
}

// Popups go before the menu that lists them, since the list is what leads to them. Needs a
// non-null menu, and each popup may hang under one parent only, or it would be deleted twice.
void destroy_recursive(HMENU menu) {
  for (auto& it : menu->items)
    if ((it.flags & MF_POPUP) && it.popup) destroy_recursive(it.popup);
  delete menu;
}

}  // namespace

HWND menu_window() {
  for (auto& [hwnd, menu] : menu_bars())
    if (menu && IsWindow(hwnd)) return hwnd;
  return nullptr;
}

// x and y are left untouched when the answer is null, which is also the case once a choice is made
// but the waiting loop has not yet cleared the record.
HMENU tracked_popup(int& x, int& y) {
  if (!g_tracked.menu || g_tracked.done) return nullptr;
  x = g_tracked.x;
  y = g_tracked.y;
  return g_tracked.menu;
}

// Only marks the end; the loop in TrackPopupMenuEx picks up the command and clears the record.
void end_tracked_popup(UINT command) {
  g_tracked.done = true;
  g_tracked.command = command;
}

}  // namespace host::ui

using host::ui::find_item;

HMENU CreateMenu() {
  auto* m = new HMENU__;
  m->bar = true;
  return m;
}

HMENU CreatePopupMenu() { return new HMENU__; }

BOOL DestroyMenu(HMENU menu) {
  if (!menu) return FALSE;
  // Several windows may share one menu, so the whole map is scanned; an entry left behind would
  // point to freed memory.
  for (auto it = host::ui::menu_bars().begin(); it != host::ui::menu_bars().end();)
    it = it->second == menu ? host::ui::menu_bars().erase(it) : std::next(it);
  host::ui::destroy_recursive(menu);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  if (!menu) return FALSE;
  HMENU__::item_t item;
  // Keeps state bits only, so lookup bits are not stored: MF_CHECKED | MF_BYPOSITION (0x0408) is
  // kept as 0x0008.
  item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_DEFAULT);
  if (flags & MF_POPUP)
    item.popup = reinterpret_cast<HMENU>(id);
  else
    item.id = static_cast<UINT>(id);
  if (text && !(flags & MF_SEPARATOR)) item.text = text;
  menu->items.push_back(std::move(item));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
  HMENU holder = nullptr;
  // A command may match inside a nested popup, so the erase must work on the menu that holds the
  // item, not on the one passed in.
  HMENU__::item_t* found = find_item(menu, item, flags, &holder);
  if (!found) return FALSE;
  if ((found->flags & MF_POPUP) && found->popup) host::ui::destroy_recursive(found->popup);
  // found points into the holder's vector, so its distance from data() is the index; it is invalid
  // after the erase.
  holder->items.erase(holder->items.begin() + (found - holder->items.data()));
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR id, LPCSTR text) {
  HMENU__::item_t* found = find_item(menu, item, flags);
  if (!found) return FALSE;
  // Whether the item is a popup comes from the item, not the caller, so its submenu stays
  // attached. The other bits are replaced: MF_GRAYED on a popup gives 0x0011, and a check not
  // passed again is lost.
  found->flags = (found->flags & MF_POPUP) | (flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_DEFAULT));
  if (!(found->flags & MF_POPUP)) found->id = static_cast<UINT>(id);
  found->text = text ? text : "";
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  // check carries both the lookup mode and the new state.
  HMENU__::item_t* found = find_item(menu, item, check);
  if (!found) return static_cast<DWORD>(-1);
  const DWORD before = found->flags & MF_CHECKED;
  found->flags = (found->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return before;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  HMENU__::item_t* found = find_item(menu, item, enable);
  if (!found) return -1;
  // Example: an item with flags 0x0009 given MF_ENABLED becomes 0x0008, and the call answers 1.
  const BOOL before = static_cast<BOOL>(found->flags & (MF_GRAYED | MF_DISABLED));
  found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return before;
}

namespace {
struct menu_deleter_t {
  void operator()(HMENU menu) const { host::ui::destroy_recursive(menu); }
};
// Owned here, so a menu never outlives the table that knows it.
std::map<HWND, std::unique_ptr<HMENU__, menu_deleter_t>>& system_menus() {
  static std::map<HWND, std::unique_ptr<HMENU__, menu_deleter_t>> menus;
  return menus;
}
}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  auto& menu = system_menus()[hwnd];
  if (revert || !menu) {
    // Frees any earlier menu, so handles obtained before a revert are no longer valid.
    menu.reset(new HMENU__);
    HMENU__::item_t close;
    close.id = static_cast<UINT>(SC_CLOSE);
    close.text = "Close";
    menu->items.push_back(close);
    if (revert) return nullptr;
  }
  return menu.get();
}

namespace host::ui {
void forget_system_menu(HWND hwnd) { system_menus().erase(hwnd); }

// Looks the menu up without GetSystemMenu, so that asking does not create one; a window that has
// none may close.
bool close_allowed(HWND hwnd) {
  const auto it = system_menus().find(hwnd);
  if (it == system_menus().end() || !it->second) return true;
  const UINT state = GetMenuState(it->second.get(), static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND);
  // A missing Close item answers (UINT)-1, which has the greyed bits set too, so it must be tested
  // first.
  return state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
}
}  // namespace host::ui

HMENU GetSubMenu(HMENU menu, int position) {
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
  const auto& it = menu->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

int GetMenuItemCount(HMENU menu) { return menu ? static_cast<int>(menu->items.size()) : -1; }

UINT GetMenuItemID(HMENU menu, int position) {
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
  const auto& it = menu->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  HMENU__::item_t* found = find_item(menu, item, flags);
  return found ? found->flags : static_cast<UINT>(-1);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int capacity, UINT flags) {
  HMENU__::item_t* found = find_item(menu, item, flags);
  if (!found) return 0;
  const int n = static_cast<int>(found->text.size());
  // Without a buffer the answer is the full length, terminator not counted.
  if (!text || capacity <= 0) return n;
  // One byte is kept for the terminator: "Close" with capacity 4 gives "Clo" and answers 3.
  const int copied = std::min(n, capacity - 1);
  std::memcpy(text, found->text.data(), static_cast<size_t>(copied));
  text[copied] = '\0';
  return copied;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) return FALSE;
  if (menu)
    host::ui::menu_bars()[hwnd] = menu;
  else
    host::ui::menu_bars().erase(hwnd);
  // Reserves room for the bar at the top of the client area, and gives it back on detach.
  host::win::set_client_top_inset(hwnd, menu ? host::ui::draw::menu_bar_height() : 0);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  auto it = host::ui::menu_bars().find(hwnd);
  if (it == host::ui::menu_bars().end()) return nullptr;
  // Entries of ended windows are dropped here, when they are next asked for.
  if (!IsWindow(hwnd)) {
    host::ui::menu_bars().erase(it);
    return nullptr;
  }
  return it->second;
}

// The bar is drawn from the menu's records at every frame, so there is
// nothing to redraw here.
BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
  if (!menu || !IsWindow(owner) || host::ui::g_tracked.menu) return FALSE;
  SendMessageA(owner, WM_ENTERMENULOOP, 1, 0);
  // Comes before the popup is shown, so the owner can still adjust its items.
  SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  UINT command = 0;
  if (host::headless()) {
    command = host::ui::answerer().answer_popup();
    host::ui::asked_t a;
    a.kind = host::ui::asked_t::popup_menu;
    a.answer = static_cast<int>(command);
    host::ui::answerer().record(std::move(a));
  } else {
    host::ui::g_tracked = {menu, x, y, false, 0};
    // Ends on a choice, when the owner is gone, or when modal_turn answers false; without a call
    // to end_tracked_popup the command stays 0.
    while (!host::ui::g_tracked.done && IsWindow(owner))
      if (!host::ui::draw::modal_turn()) break;
    command = host::ui::g_tracked.command;
    // Must be cleared, or every later popup would be refused.
    host::ui::g_tracked = {};
  }
  SendMessageA(owner, WM_EXITMENULOOP, 1, 0);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  // The high word 0 tells a menu choice from a shortcut key, which sends 1.
  if (command) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return command ? TRUE : FALSE;
}
