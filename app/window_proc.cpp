/*
 * Receives the main window's messages and turns them into pauses, menu commands, menu states and
 * the steps of quitting. MainWndProc offers a message to an active disguise, then to first_table,
 * the list menus and the top process, and reaches its own switch only if none of them has
 * answered. The handlers share g_Running, g_DialogMode, g_Closing and g_Disguise, which decide
 * whether the game advances, is held or is hidden. Quitting runs from the question in WM_CLOSE
 * through WM_APP_QUIT, which saves the window's place, to WM_DESTROY, which ends the message loop.
 */
#include "app/window_proc.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "app/about_dialog.h"
#include "app/cursor.h"
#include "app/dialog_mode.h"
#include "app/fps_overlay.h"
#include "app/frame.h"
#include "app/main_menu.h"
#include "app/online_services.h"
#include "app/safety_notice.h"
#include "app/screenshot.h"
#include "app/screenshot_upload.h"
#include "app/settings.h"
#include "app/window.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/devices.h"
#include "core/process.h"
#include "core/sound/sound.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "platform/input/di_application.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/TextInput.h"
#include "scenario/EffectCommands.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/BacklogButton.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/save/SaveMenus.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/MusicCommands.h"
#include "scenario/voice/Voice.h"
#include "settings/preferences.h"
#include "system/system_screens.h"
#include "system/title/title_process.h"
#include "ui/list_menu/list_menu.h"

// While set, a full-screen window ignores activation changes, so the closing steps do not minimise
// or resume it.
bool g_Closing = false;
// Set when a mouse click activates the window; the next button press is then swallowed and clears
// it.
int g_ClickActivate = 0;
// Until this is set, WM_PAINT validates the window without drawing a frame.
bool g_RepaintReady = false;
bool g_WindowDestroyed = false;
int BtlTextVisible = 1;
// Built when the pointer first reaches the top edge in full screen, and destroyed with the window.
HMENU g_FullScreenMenu = nullptr;

namespace {

constexpr WPARAM VK_SNAPSHOT_KEY = VK_SNAPSHOT;

using ostrel::settings::preferences;
using ostrel::system::system_screens;

std::string wp_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// The commands' sound effects, once from the sound folder at the effect level.
void play(const char* name) {
  // DirectSound volumes run from -10000 for silence to 0 for full, so a level of 10000 plays at 0
  // and a level of 0 is silent.
  DirectSound::PlayOnce(DataPathA(g_PathTableA, 9, name), ostrel::sound::volume_levels().se - 10000, 0x80, 1.0f);
}
// The device's mouse buttons afresh, handed to the input record.
void poll_mouse_buttons() { ostrel::core::poll_mouse_buttons(); }

bool device_record_exists() { return g_D3DApplication != nullptr; }

void set_safety_pause(DWORD value) { RegWriteDword("main", "SafetyPause", value); }

// Activation (WM_USER+18).
void activate(HWND hwnd, bool active) {
  if (!device_record_exists()) return;
  const bool framed = g_Windowed;
  // Without a frame, losing activation minimises the window, unless the disguise names another
  // show command, and gaining it restores a minimised one.
  if (!framed) {
    if (g_Closing) return;
    if (active) {
      if (IsIconic(hwnd)) ShowWindow(hwnd, SW_SHOW);
      g_Running = 1;
      set_safety_pause(0);
    } else {
      ShowWindow(hwnd, system_screens().DisguiseShowCommand(SW_SHOWMINIMIZED));
    }
  } else if (active) {
    g_Running = 1;
    set_safety_pause(0);
  }
  if (!active) {
    // The game stops when the setting asks for it, when there is no frame, or when the window is
    // minimised. With the setting off, a visible framed window keeps g_Running at 1 and stores
    // SafetyPause as 1.
    if (g_MainSettings.PauseInactive || !framed || IsIconic(hwnd)) {
      g_Running = 0;
      set_safety_pause(0);
    } else {
      // A visible framed window goes on in the background.
      g_Running = 1;
      set_safety_pause(1);
    }
  }
  // A stopped game enters dialog mode. A running one leaves it, except under a disguise, where the
  // mode stays as it was.
  if (!g_Running)
    g_DialogMode = 1;
  else if (!g_Disguise)
    g_DialogMode = 0;
  PauseMusic(g_DialogMode != 0);
  Script::LoopingSounds(g_DialogMode == 0);
  // Music is merely paused, but voices are stopped outright and do not resume on return.
  if (g_DialogMode) {
    Script::StopBackVoices();
    Script::StopAllVoices();
  }
  if (g_DIApplication) {
    // Input follows activation even when the game goes on in the background, so a background
    // window does not hold the devices.
    g_DIApplication->SetAcquire(7, active);
    if (active) poll_mouse_buttons();
  }
}

// The screenshot and its upload (41005, 41006).
bool save_screenshot(bool offer_upload, HWND hwnd) {
  play("se005");
  std::wstring name(kScreenshotNameSize, L'\0');
  const bool saved = SaveScreenshot(name.data());
  if (!offer_upload || !saved) return saved;
  // The same conditions grey the upload item in UpdateMenuStates. They are tested again because
  // the Print Screen key posts the command without going through the menu.
  if (!g_MainSettings.ConnectNetwork || g_UserAccount.empty() || !Script::GetSystemFlag(13)) return saved;
  std::string path;
  host::text::wide_to_cp932(name.c_str(), path);
  EnableDialogBox(true);
  ShowScreenshotUpload(hwnd, path);
  EnableDialogBox(false);
  return saved;
}

// The full-screen question before something opens outside the game; false
// when the player keeps the full screen.
bool leave_full_screen_first(HWND hwnd) {
  if (g_Windowed) return true;
  const std::string text = wp_text(
      "フルスクリーンモードが解除されますがよろしいですか？\n動作が不安定になることがありますのでセーブをお奨めします。");
  const std::string caption = wp_text("警告！");
  EnableDialogBox(true);
  const int answer = MessageBoxA(hwnd, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  EnableDialogBox(false);
  if (answer != IDYES) return false;
  SwitchScreenMode(0);
  return true;
}

// The global, the settings and the registry are kept in step; the menu's check mark follows the
// global.
void store_capture_format(DWORD format) {
  g_CaptureFormat = format;
  g_MainSettings.CaptureFormat = static_cast<std::int32_t>(format);
  RegWriteDwordIfChanged("main", "CaptureFormat", format, 3);
}

void toggle_disguise_command(HWND hwnd) {
  system_screens().ToggleDisguise();
  // Read after the toggle, so this part runs only when the disguise has just ended.
  if (!g_Disguise) {
    g_DialogMode = 0;
    CloseImeForWindow(hwnd);
  }
  poll_mouse_buttons();
}

// The first switch holds the commands that answer even under a disguise. Everything after it is
// reached only without one. Several cases return the default answer after doing their work.
LRESULT command(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const WORD id = LOWORD(wparam);
  const bool disguised = g_Disguise != nullptr;
  auto def = [&] { return DefWindowProcA(hwnd, message, wparam, lparam); };
  switch (id) {
    case ID_EXIT:
      // Set before the close message, so that a full-screen window does not minimise itself when
      // the quit question takes the activation.
      g_Closing = true;
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case ID_SAVE_SCREENSHOT:
      save_screenshot(false, hwnd);
      return 0;
    case ID_UPLOAD_SCREENSHOT:
      save_screenshot(true, hwnd);
      return 0;
    case ID_FORMAT_JPEG: store_capture_format(1); return 0;
    case ID_FORMAT_PNG: store_capture_format(3); return 0;
    case ID_FORMAT_BMP: store_capture_format(0); return 0;
    case ID_SUPPORT_MAIL:
      if (leave_full_screen_first(hwnd)) SendSupportMail(hwnd);
      return def();
    case ID_DISGUISE:
      // Entering needs permission from CanDisguise; leaving is possible at any time.
      if (!g_Disguise && !system_screens().CanDisguise()) return def();
      toggle_disguise_command(hwnd);
      return 0;
    case ID_DISGUISE_END:
      if (!g_Disguise) return def();
      toggle_disguise_command(hwnd);
      return 0;
    case ID_RESTART:
      Script::RestartFromStartScript();
      return 0;
    case ID_FULLSCREEN_MENU:
      if (g_FullScreenMenu) {
        play("se001");
        EnableDialogBox(true);
        RECT r{};
        GetWindowRect(hwnd, &r);
        // Blocks until the menu closes, which is why dialog mode brackets it. The menu hangs
        // centred from the window's top edge: with left 0 and right 1920 it is anchored at x 960.
        TrackPopupMenuEx(g_FullScreenMenu, TPM_CENTERALIGN | TPM_NOANIMATION, (r.left + r.right) / 2, r.top, hwnd,
                         nullptr);
        EnableDialogBox(false);
      }
      return def();
    case ID_FULLSCREEN_MENU_BACK:
      play("se002");
      return def();
    case ID_BATTLE_TEXT:
      BtlTextVisible = BtlTextVisible ? 0 : 1;
      // Hidden is always stored, but visible only if the value already exists. A player who never
      // hid the text gets no registry entry; after one hide, later changes in both directions are
      // written.
      if (!BtlTextVisible || RegValueExists("main", "BtlTextVisible"))
        RegWriteDword("main", "BtlTextVisible", static_cast<DWORD>(BtlTextVisible));
      PostMessageA(hwnd, WM_APP_SETTINGS_CHANGED, 0, 0);
      return 0;
    default: break;
  }
  if (disguised) return def();
  switch (id) {
    case ID_QUICK_LOAD: system_screens().OnSaveLoadCommand(Script::kLoadCommandFirst, 1, -1); return 0;
    case ID_QUICK_SAVE: system_screens().OnSaveLoadCommand(Script::kSaveCommandFirst, -1, -1); return 0;
    case ID_RETURN_TO_TITLE: system_screens().ConfirmReturnToTitle(); return 0;
    case ID_SCREEN_MODE:
      // Must come before the switch, because SaveWindowRect does nothing once the window has lost
      // its frame.
      SaveWindowRect();
      ToggleScreenMode();
      return def();
    case ID_OPEN_SCREENSHOT_FOLDER: {
      if (!leave_full_screen_first(hwnd)) return def();
      // The folder is opened by the system's file manager through its address.
      const std::string folder = host::fs::to_disk_path(std::wstring_view(std::wstring(DataPathW(g_PathTableW, 0, L"ss"))));
      // Creates the folder first, so that the address exists even if no screenshot was ever saved.
      // The mode 0700 gives access to the owner alone.
      host::fs::create_folders(folder, 0700);
      ShellExecuteA(hwnd, "open", ("file://" + folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return 0;
    }
    case ID_FPS_OVERLAY:
      g_FpsOverlay = g_FpsOverlay ? 0 : 1;
      return def();
    case ID_SKIP: Script::ToggleSkip(); return 0;
    case ID_AUTO: Script::ToggleAuto(); return 0;
    // The button takes the wanted state, so passing the opposite of the current one makes the
    // command a toggle.
    case ID_BACKLOG: Script::BacklogButton(!Script::CBacklog::GetInstance().IsOpen()); return 0;
    case ID_SYSTEM_MENU: play(system_screens().ToggleSystemMenu() ? "se001" : "se003"); return 0;
    case ID_ABOUT:
      EnableDialogBox(true);
      ShowAboutDialog(hwnd);
      EnableDialogBox(false);
      poll_mouse_buttons();
      return 0;
    default: break;
  }
  // The whole range of page commands opens one dialog; the command's id itself selects the page.
  if (id >= ID_PREFERENCES_FIRST && id <= ID_PREFERENCES_LAST) {
    CProcess* top = GetTopProcess();
    // The title screen serves more scenes than the title (the sample's town
    // is its second mode): the line names the mode it shows.
    char mode[32] = "";
    if (top && top == Title::Globals().process && Title::GetTitleMode() >= 0)
      std::snprintf(mode, sizeof mode, " in mode %d", static_cast<int>(Title::GetTitleMode()));
    print_log("preferences: page %d opened over \"%s\"%s", static_cast<int>(id), top && top->name ? top->name : "",
              mode);
    preferences().ShowPreferencesDialog(static_cast<int>(id));
    poll_mouse_buttons();
    return 0;
  }
  LRESULT result = 0;
  // Runs before the save and load handling, because whatever is not a link is taken for a save or
  // load command.
  if (OpenHelpLink(hwnd, message, wparam, lparam, &result)) return result;
  const WORD note = HIWORD(wparam);
  // The high word carries the direction: the positive code gives 1, the negative one -1, and a
  // plain menu choice, whose high word is 0, counts as neither unless a code equals it.
  const int mode = note == kSaveLoadPositive ? 1 : note == kSaveLoadNegative ? -1 : 0;
  system_screens().OnSaveLoadCommand(static_cast<int>(id), mode, 0);
  return 0;
}

void enable(HMENU m, UINT item, UINT flags, bool on) {
  EnableMenuItem(m, item, flags | (on ? MF_ENABLED : MF_GRAYED));
}

// Tells the popups that hang directly from the menu bar from nested ones, whose items
// UpdateMenuStates does not enable or grey as a whole.
bool is_bar_submenu(HMENU popup) {
  for (int i = 0; i < GetMenuItemCount(g_MainMenu); ++i)
    if (GetSubMenu(g_MainMenu, i) == popup) return true;
  return false;
}

std::string top_process_name() {
  CProcess* top = GetTopProcess();
  return top && top->name ? top->name : "";
}

// Later calls return at once and reuse the menu. LoadMainMenu is called again instead of hanging
// g_MainMenu here, since DestroyMenu also destroys the submenus of the menu it is given.
void build_full_screen_menu() {
  if (g_FullScreenMenu) return;
  HMENU inner = LoadMainMenu();
  UpdateHelpMenu(inner);
  g_FullScreenMenu = CreatePopupMenu();
  AppendMenuA(g_FullScreenMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Menu");
  AppendMenuA(g_FullScreenMenu, MF_SEPARATOR, 0, nullptr);
  char text[64];
  std::snprintf(text, sizeof text, "%s(&R)", wp_text("もどる").c_str());
  AppendMenuA(g_FullScreenMenu, MF_STRING, ID_FULLSCREEN_MENU_BACK, text);
}

void mouse_move(HWND hwnd, LPARAM lparam) {
  if (CursorHasImage() && preferences().HWCursor()) {
    SetCursorVisibleState(1, true);
    if (g_D3DApplication && g_D3DApplication->device)
      g_D3DApplication->device->SetCursorPosition(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), 0);
  }
  // Only the top row of a window without a frame opens the menu.
  if (g_Windowed || GET_Y_LPARAM(lparam) > 0) return;
  // A held button means a drag or a click in progress, which the menu must not interrupt.
  if (GetAsyncKeyState(VK_LBUTTON) || GetAsyncKeyState(VK_RBUTTON)) return;
  if (g_Disguise && g_MainSettings.FullScreenDisguiseType != 1) return;
  build_full_screen_menu();
  // Posted, because showing the menu blocks and should not happen inside the mouse message.
  PostMessageA(hwnd, WM_COMMAND, ID_FULLSCREEN_MENU, 0);
}

// The last 79 characters typed, oldest first, where the scenario's typed
// commands read them.
void append_typed_char(char c) {
  if (c == '\0') return;
  std::string& typed = Script::GetScenarioState().typedKeys;
  // Makes room for one more: at a length of 79 one character is dropped, leaving 78, and the new
  // one brings it back to 79.
  if (typed.size() >= 79) typed.erase(0, typed.size() - 78);
  typed += c;
}

// Mode 0 sleeps in one piece. Any other mode sleeps in slices, so that the wait ends early when
// the window loses the foreground.
void sleep_on_main_thread(HWND hwnd, WPARAM ms, LPARAM mode) {
  if (!mode) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // Rounds up to whole slices: 200 ms gives (200 + 79) / 80 = 3 slices, or 240 ms, and 0 ms gives
  // none.
  for (WPARAM slices = (ms + 79) / 80; slices > 0; --slices) {
    if (GetForegroundWindow() != hwnd) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
}

// The first table: before the list menus and the processes. True when the
// message is answered here.
bool first_table(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_CREATE: g_Closing = false; break;
    case WM_DESTROY:
    case WM_APP_QUIT: g_Closing = true; break;
    case WM_SIZE:
      if (wparam == SIZE_RESTORED) {
        // Activation is sent and so takes effect at once; the size correction is posted and waits
        // until the current resizing is over.
        SendMessageA(hwnd, WM_APP_ACTIVATE, 1, 0);
        PostMessageA(hwnd, WM_APP_RESIZE, 0, 0);
      } else if (wparam == SIZE_MINIMIZED) {
        SendMessageA(hwnd, WM_APP_ACTIVATE, 0, 0);
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_CLICKACTIVE) g_ClickActivate = 1;
      if (LOWORD(wparam) != WA_INACTIVE && !g_Disguise) CloseImeForWindow(hwnd);
      break;
    case WM_ACTIVATEAPP: SendMessageA(hwnd, WM_APP_ACTIVATE, wparam, 0); break;
    // Answered without touching the structure, so the limits that the system filled in stay in
    // force.
    case WM_GETMINMAXINFO: result = 0; return true;
    case WM_NCMOUSEMOVE:
      if (preferences().HWCursor()) SetCursorVisibleState(0, true);
      result = 0;
      return true;
    case WM_INPUT:
      if (g_DIApplication) {
        const LRESULT taken = g_DIApplication->OnRawInput(reinterpret_cast<HRAWINPUT>(lparam));
        if (taken) {
          result = taken;
          return true;
        }
      }
      break;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits itself, so they are masked off before comparing: 0xF012
      // becomes 0xF010, which is SC_MOVE.
      const WPARAM sc = wparam & 0xFFF0;
      // Keeps the screen saver and the monitor's power saving from starting while the game is in
      // front.
      if (sc == SC_SCREENSAVE || sc == SC_MONITORPOWER) {
        result = 0;
        return true;
      }
      // A visible window without a frame refuses moving, sizing, minimising and the like; closing
      // and the mouse menu still pass.
      if (!g_Windowed && !IsIconic(hwnd) && IsWindowVisible(hwnd) && sc != SC_CLOSE && sc != SC_MOUSEMENU) {
        result = 0;
        return true;
      }
      break;
    }
    case WM_MOUSEMOVE: mouse_move(hwnd, lparam); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // The click that brought the window forward must not also act in the game.
      if (g_ClickActivate) {
        g_ClickActivate = 0;
        poll_mouse_buttons();
        result = 0;
        return true;
      }
      break;
    // The user's drag runs in a loop of the system, so the game is held in dialog mode until it
    // ends.
    case WM_ENTERSIZEMOVE: g_DialogMode = 1; break;
    case WM_EXITSIZEMOVE:
      if (!g_Disguise) g_DialogMode = 0;
      break;
    case WM_IME_NOTIFY:
      // The input method is closed later through a posted message, not in the middle of its own
      // notification.
      if (wparam == IMN_OPENSTATUSWINDOW || wparam == IMN_SETOPENSTATUS) PostMessageA(hwnd, WM_APP_CLOSE_IME, 0, 0);
      break;
    case WM_DPICHANGED:
    case WM_APP_RESIZE:
      if (g_Windowed) {
        RECT want{0, 0, g_ScreenWidth, g_ScreenHeight};
        AdjustMainWindowRectForDpi(&want, kFramedStyle, true, kFramedExStyle);
        RECT now{};
        GetWindowRect(hwnd, &now);
        const int w = want.right - want.left, h = want.bottom - want.top;
        // Resizes only when the size differs. The resize itself can lead to another WM_APP_RESIZE,
        // which then finds the sizes equal and stops the chain.
        if (now.right - now.left != w || now.bottom - now.top != h)
          SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, w, h, SWP_NOMOVE | SWP_FRAMECHANGED);
        if (g_Disguise) system_screens().DisguiseNotify();
      }
      break;
    case WM_APP_ACTIVATE: activate(hwnd, wparam != 0); break;
    case WM_APP_REACQUIRE_INPUT:
      // The devices are taken back by the timer's callback after about 10 ms, not here.
      if (g_DIApplication) SetTimer(nullptr, 0, 10, &ReacquireInputTimerProc);
      result = 0;
      return true;
    case WM_APP_CLOSE_IME:
      if (!g_Disguise) CloseImeForWindow(hwnd);
      result = 1;
      return true;
    default: break;
  }
  return false;
}

}  // namespace

// The request is moved into a shared payload, so the caller may return before the box is shown.
void PostMessageBoxRequest(message_box_request_t request) {
  PostMessagePayload(g_MainWindow, WM_APP_MESSAGE_BOX, 0, std::make_shared<message_box_request_t>(std::move(request)));
}

// Runs each time a popup is about to open. Items found by command are set in the whole main menu,
// while the sweeps by position touch just the popup being opened.
void UpdateMenuStates(HMENU popup) {
  const bool windowed = g_Windowed;
  char text[128];
  std::snprintf(text, sizeof text, "%s\tAlt+Enter",
                wp_text(windowed ? "フルスクリーンにする" : "ウィンドウ表示にする").c_str());
  ModifyMenuA(g_MainMenu, ID_SCREEN_MODE, MF_BYCOMMAND | MF_STRING, ID_SCREEN_MODE, text);
  auto check = [](UINT id, bool on) { CheckMenuItem(g_MainMenu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  const Script::ScenarioState& state = Script::GetScenarioState();
  check(ID_SKIP, state.skipLatched != 0);
  check(ID_AUTO, state.autoMode != 0);
  check(ID_DISGUISE, g_Disguise != nullptr);
  check(ID_FORMAT_JPEG, g_CaptureFormat == 1);
  check(ID_FORMAT_PNG, g_CaptureFormat == 3);
  check(ID_FORMAT_BMP, g_CaptureFormat == 0);
  const bool bar_popup = is_bar_submenu(popup);
  // Greys the entire popup first and then enables the exit and disguise items again, so this order
  // matters.
  if (g_Disguise) {
    if (bar_popup)
      for (int i = 0; i < GetMenuItemCount(popup); ++i) EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
    for (UINT id : {static_cast<UINT>(ID_EXIT), static_cast<UINT>(ID_DISGUISE), static_cast<UINT>(ID_DISGUISE_END)})
      EnableMenuItem(g_MainMenu, id, MF_BYCOMMAND | MF_ENABLED);
    return;
  }
  // Undoes the greying left by a disguise. It must precede the individual rules below, which grey
  // items again.
  if (bar_popup)
    for (int i = 0; i < GetMenuItemCount(popup); ++i) EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
  ostrel::system::system_screens_t& screens = system_screens();
  // Items whose screens are not built yet are greyed rather than left to do nothing.
  const bool blocked = screens.IsMessageBoxOpen() || !ostrel::system::system_screens_slot().installed();
  const bool load_ok = Script::GetSystemFlag(0);
  const bool save_ok = Script::GetSystemFlag(1);
  const bool save_load_open = screens.IsSaveLoadMenuOpen();
  // These items are addressed by position, and separators count as positions, so a change in the
  // first menu's order must be matched here.
  HMENU file = GetSubMenu(g_MainMenu, 0);
  enable(file, 0, MF_BYPOSITION, load_ok && !save_load_open && !blocked);
  enable(file, 1, MF_BYPOSITION, save_ok && !save_load_open && !blocked);
  // This item additionally needs a valid save in slot 0.
  enable(file, 3, MF_BYPOSITION, load_ok && !save_load_open && Script::GetSaveSlotInfo(0).valid && !blocked);
  enable(file, 4, MF_BYPOSITION, save_ok && !save_load_open && !blocked);
  enable(file, 6, MF_BYPOSITION, Script::GetSystemFlag(2) && !blocked);
  enable(file, 8, MF_BYPOSITION, !screens.IsQuitBoxOpen());
  const bool script_top = top_process_name() == "Script";
  const int top_level = screens.TopLevelCount();
  Script::CBacklog& backlog = Script::CBacklog::GetInstance();
  const bool backlog_open = backlog.IsOpen();
  // The backlog needs the script on top, no other top-level screen or save menu, and at least one
  // entry to show.
  enable(g_MainMenu, ID_BACKLOG, MF_BYCOMMAND,
         script_top && top_level == 0 && !save_load_open && !Script::GetSystemFlag(8) &&
             !Script::GetSystemFlag(5) && !backlog.Entries().empty());
  enable(g_MainMenu, ID_SYSTEM_MENU, MF_BYCOMMAND, screens.IsSystemMenuActive());
  enable(g_MainMenu, ID_PREFERENCES, MF_BYCOMMAND,
         !screens.IsMessageBoxOpen() && preferences().PreferencesDialogExists());
  const bool list_blocks = !CMenu::NoneBlocking();
  const bool auto_busy = !script_top || top_level != 0 || save_load_open || Script::GetSystemFlag(8) ||
                         backlog_open || list_blocks;
  // A mode that is already on stays available whatever else is open, so that it can be switched
  // off.
  enable(g_MainMenu, ID_AUTO, MF_BYCOMMAND, state.autoMode != 0 || !auto_busy);
  // Skipping follows the same rule, with system flag 4 as a further bar to starting it.
  enable(g_MainMenu, ID_SKIP, MF_BYCOMMAND, state.skipLatched != 0 || !(auto_busy || Script::GetSystemFlag(4)));
  // Greyed only: the command itself still answers when it may not be used.
  EnableMenuItem(g_MainMenu, ID_DISGUISE, MF_BYCOMMAND | (screens.CanDisguise() ? MF_ENABLED : MF_GRAYED));
  enable(g_MainMenu, ID_SCREEN_MODE, MF_BYCOMMAND, windowed);
  enable(g_MainMenu, ID_UPLOAD_SCREENSHOT, MF_BYCOMMAND,
         g_MainSettings.ConnectNetwork && !g_UserAccount.empty() && Script::GetSystemFlag(13));
  Script::RefreshSaveMenus(popup);
}

LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A 0 from the disguise ends the handling; any other value lets the message pass on as usual.
  if (g_Disguise && system_screens().DisguiseWindowMessage(hwnd, message, wparam, lparam) == 0) return 0;
  LRESULT result = 0;
  if (first_table(hwnd, message, wparam, lparam, result)) return result;
  // The list menus merely see the message: their result is not used, so they cannot stop it.
  CMenu::WindowMessage(hwnd, message, wparam, lparam);
  // The top process can answer by returning 0, which keeps the message from the switch below.
  if (CProcess* top = GetTopProcess(); top && top->WindowMessage(hwnd, message, wparam, lparam) == 0) return 0;

  switch (message) {
    case WM_DESTROY:
      g_WindowDestroyed = true;
      QuittingFlag = true;
      if (g_FullScreenMenu) {
        DestroyMenu(g_FullScreenMenu);
        g_FullScreenMenu = nullptr;
      }
      PostQuitMessage(0);
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The begin and end calls run even when no frame is drawn. Without them the region stays
      // invalid and Windows keeps sending WM_PAINT.
      BeginPaint(hwnd, &ps);
      if (g_RepaintReady) RunFrame(false);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      // The disguise asks its own question: 1 keeps the program running, 0
      // quits at once without asking again.
      if (g_Disguise) {
        if (system_screens().AskQuit() == 1) {
          g_Closing = false;
          return 0;
        }
        return MainWndProc(hwnd, WM_APP_QUIT, 0, 0);
      }
      // A minimised or hidden window is brought back first, so that the player can see the quit
      // question.
      if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
      if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
      system_screens().ConfirmQuit();
      // Cleared whatever the answer, as activation has to work again if the player stays;
      // WM_APP_QUIT sets it again for a real quit.
      g_Closing = false;
      return 0;
    case WM_KEYDOWN:
      // Pause toggles dialog mode by hand and cancels a pending step request.
      if (wparam == VK_PAUSE && !g_Disguise) {
        g_FixedStepRequest = 0;
        g_DialogMode = g_DialogMode ? 0 : 1;
        return 0;
      }
      // While the game is held, Space requests a fixed step and releases dialog mode. Outside
      // dialog mode it is an ordinary key.
      if (wparam == VK_SPACE && g_DialogMode && !g_Disguise) {
        g_FixedStepRequest = 1;
        g_DialogMode = 0;
        return 0;
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_KEYUP:
      // Windows reports Print Screen on release only, hence the handling in WM_KEYUP. Shift is
      // tested first and wins over Ctrl; with neither held, the picture is just saved.
      if (wparam == VK_SNAPSHOT_KEY) {
        if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
          Script::DumpScriptState();
          return 0;
        }
        PostMessageA(hwnd, WM_COMMAND, (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? ID_UPLOAD_SCREENSHOT : ID_SAVE_SCREENSHOT,
                     0);
      }
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_CHAR:
      // The window class is an ANSI one, so a double-byte character arrives as two messages, and
      // each byte is appended separately.
      append_typed_char(static_cast<char>(wparam & 0xFF));
      return 0;
    case WM_COMMAND: return command(hwnd, message, wparam, lparam);
    case WM_INITMENUPOPUP: UpdateMenuStates(reinterpret_cast<HMENU>(wparam)); return 0;
    case WM_ENTERMENULOOP:
      g_DialogMode = 1;
      // Releases the devices so that keys and clicks meant for the menu do not reach the game.
      if (g_DIApplication) g_DIApplication->SetAcquire(7, false);
      DrawMenuBar(hwnd);
      return 0;
    case WM_EXITMENULOOP:
      // Under a disguise dialog mode stays as it is, as it does after a drag of the window.
      if (!g_Disguise) g_DialogMode = 0;
      poll_mouse_buttons();
      return 0;
    case WM_APP_QUIT:
      g_Closing = true;
      QuittingFlag = true;
      if (g_WindowReady && g_Windowed) {
        // SaveWindowRect refuses a minimised or hidden window, so the window is restored before
        // its place is saved.
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
      }
      SaveWindowRect();
      ShowWindow(hwnd, SW_HIDE);
      // Sends WM_DESTROY before it returns, so the quit message is already posted when this
      // handler ends.
      DestroyWindow(hwnd);
      return 0;
    case WM_APP_SLEEP: sleep_on_main_thread(hwnd, wparam, lparam); return 0;
    case WM_APP_MESSAGE_BOX: {
      const auto* request = reinterpret_cast<const message_box_request_t*>(lparam);
      if (!request) return 0;
      EnableDialogBox(true);
      const int answer = MessageBoxA(request->owner, request->text.c_str(), request->caption.c_str(), request->type);
      EnableDialogBox(false);
      // The request itself names the answer that ends the program. The quit is posted, so this
      // handler finishes first.
      if (answer == request->quit_answer) PostMessageA(hwnd, WM_APP_QUIT, 0, 0);
      return 0;
    }
    case WM_APP_SCREEN_MODE_ERROR: {
      // One error dialog at a time: a second report while it is open has
      // nothing new to say.
      static bool showing = false;
      // The dialog runs its own message loop, so this handler can be entered again while it is
      // open.
      if (showing) return 0;
      showing = true;
      EnableDialogBox(true);
      const int answer = preferences().ShowDisplayErrorDialog(static_cast<int>(lparam));
      EnableDialogBox(false);
      showing = false;
      if (answer == IDNO) PostMessageA(hwnd, WM_APP_QUIT, 0, 0);
      return 0;
    }
    case WM_APP_TEXT_INPUT: {
      const auto* held = reinterpret_cast<const std::shared_ptr<INPUTTEXTINFO>*>(lparam);
      // Copies the shared pointer, so the request stays alive while the dialog is open even if the
      // sender lets go of it. A null pointer is ignored.
      std::shared_ptr<INPUTTEXTINFO> request = held ? *held : nullptr;
      if (request) {
        // The state is 1 from just before the dialog opens and 3 once it has closed.
        request->state = 1;
        EnableDialogBox(true);
        Script::ShowTextInputDialog(request);
        EnableDialogBox(false);
        request->state = 3;
      }
      return 0;
    }
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}
