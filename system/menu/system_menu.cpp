/*
 * Builds the list of system commands and carries out the chosen one. Decisions arrive in
 * OnMenuInput, which opens a save or load screen itself and posts the other commands to the main
 * window, except for going back. Those posted commands pass through OnWindowMessage on their way,
 * where the screen-mode entry is renewed and the preferences command first closes the menus. An
 * entry's integer value ties its row to its action, so the rows can be reordered freely.
 */
#include "system/menu/system_menu.h"

#include <string>

#include "base/main_window.h"
#include "core/devices.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "scenario/state/SystemFlags.h"
#include "system/menu/openers.h"
#include "system/menu/queries.h"
#include "system/menu/save_load_menu.h"

namespace ostrel::system {

namespace {

constexpr std::uint32_t kEntryWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kEntryGrey = 0xFF808080u;
constexpr WPARAM kScreenModeCommand = 41004;
constexpr WPARAM kPreferencesCommand = 41012;
constexpr WPARAM kTitleCommand = 41002;

// Halves each colour channel and keeps the alpha. The mask removes the bit that the shift pushes
// in from the channel above: 0xFF808080 becomes 0xFF404040.
std::uint32_t entry_halved(std::uint32_t colour) { return (colour & 0xFF000000u) | ((colour >> 1) & 0x007F7F7Fu); }

// Names the mode the entry switches to, so a windowed game offers full screen.
std::string screen_mode_text() {
  return host::text::utf8_to_cp932(g_Windowed ? "フルスクリーンにする" : "ウィンドウ表示にする");
}

// An entry offered when `offered`, else grey with the value 0.
menu2::CMenu2Item entry(const std::string& text, int value, bool offered = true) {
  const std::uint32_t colour = offered ? kEntryWhite : kEntryGrey;
  // The value 0 matches no command, so choosing a grey entry ends in the default case of
  // OnMenuInput and only plays a sound.
  menu2::CMenu2Item item(0, text, colour, static_cast<std::int64_t>(offered ? value : 0));
  item.colours[2] = entry_halved(colour);
  return item;
}

}  // namespace

system_menu_t::system_menu_t() : toplevel_menu_ex(true) {
  menu2::CMenu2& m = menu();
  if (!m.wrap_v) {
    m.wrap_v = true;
    m.dirty |= menu2::CMenu2::kLayout;
  }
  const auto text = [](const char* utf8) { return host::text::utf8_to_cp932(utf8); };
  // Greys both entries while a save or load screen is open, so a second one cannot be started from
  // here.
  const bool screen_open = IsSaveLoadMenuOpen();
  auto& items = m.EditItems();
  items.push_back(entry(text("セーブ"), kSave, !screen_open && Script::GetSystemFlag(1)));
  items.push_back(entry(text("ロード"), kLoad, !screen_open && Script::GetSystemFlag(0)));
  items.push_back(entry(screen_mode_text(), kScreenMode));
  items.push_back(entry(text("環境設定"), kPreferences));
  items.push_back(entry(text("タイトルに戻る"), kTitle, Script::GetSystemFlag(2)));
  items.push_back(entry(text("ゲーム終了"), kQuit));
  items.push_back(entry(text("もどる"), kBack));
  // Comes after the entries, since centring needs the size they give the menu.
  PlaceCentred();
}

void system_menu_t::OnMenuInput(menu2::CMenu2& m, bool decided, const menu2::Grid* cursor) {
  if (!decided) {
    ostrel::sound::play_se("se002");
    CloseSystemMenuLayer(0);
    return;
  }
  const menu2::CMenu2Item* item = cursor ? m.GetItem(*cursor) : nullptr;
  if (!item) return;
  // Clears the input that made the decision, so that leftover keys and clicks do not act on
  // whatever opens next.
  ostrel::core::poll_mouse_buttons();
  FlushKeyboardMessages();
  FlushMouseMessages();
  // The value is read as an integer only after its kind is checked.
  if (item->value.kind() != any::CAny::kind_int64) {
    ostrel::sound::play_se("se003");
    return;
  }
  switch (item->GetIntValue()) {
    case kSave:
    case kLoad: {
      ostrel::sound::play_se("se001");
      std::shared_ptr<save_load_menu_t> screen;
      if (item->GetIntValue() == kSave)
        screen = std::make_shared<save_menu_t>(true, false, -1, 0);
      else
        screen = std::make_shared<load_menu_t>(true, false, -1, 0);
      // The screen gets its slots and menus before it enters the queue.
      screen->Build(nullptr);
      OpenTopLevelMenu(screen);
      return;
    }
    case kBack:
      ostrel::sound::play_se("se002");
      CloseSystemMenuLayer(0);
      return;
    case kScreenMode:
      ostrel::sound::play_se("se001");
      // Posted rather than sent, so the command is handled after this menu callback has returned.
      PostMessageA(g_MainWindow, WM_COMMAND, kScreenModeCommand, 0);
      return;
    case kPreferences:
      ostrel::sound::play_se("se001");
      CloseSystemMenuLayer(0);
      PostMessageA(g_MainWindow, WM_COMMAND, kPreferencesCommand, 0);
      return;
    case kTitle: PostMessageA(g_MainWindow, WM_COMMAND, kTitleCommand, 0); return;
    case kQuit: PostMessageA(g_MainWindow, WM_CLOSE, 0, 0); return;
    default: ostrel::sound::play_se("se003"); return;
  }
}

bool system_menu_t::OnWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wparam) == kScreenModeCommand) {
    // The renewal is queued behind the command, so the entry's text is read from g_Windowed after
    // the command has been dispatched.
    PostMessageA(hwnd, kScreenModeChanged, 0, 0);
    return true;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kPreferencesCommand) {
    // The preferences open once every menu is gone; this menu ends here.
    CloseAllTopLevelMenus();
    // This object may be gone by now, so only parameters and locals are used from here on.
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
    // The command is posted afresh and the current one stopped by returning false; with the menus
    // closed, the second one is not caught here again.
    PostMessageA(hwnd, WM_COMMAND, kPreferencesCommand, 0);
    return false;
  }
  if (message == kScreenModeChanged) {
    menu2::CMenu2& m = menu();
    const std::string text = screen_mode_text();
    for (menu2::CMenu2Item& item : m.columns[0].items) {
      // Found by value, not by row, and touched only when the text really differs.
      if (item.value.kind() == any::CAny::kind_int64 && item.GetIntValue() == kScreenMode && item.text != text) {
        item.text = text;
        item.Touch();
      }
    }
    m.dirty |= menu2::CMenu2::kLayout;
  }
  return true;
}

}  // namespace ostrel::system
