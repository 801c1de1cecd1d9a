// What the shell and the battle ask of the system screens (the system menu,
// the save and load screens, the title, the message and quit boxes, the
// screen disguise) before they exist: one class whose bodies are neutral (no
// screen open, nothing saved, no disguise), reached through system_screens().
// The screens derive it when they land; no caller changes.
#pragma once

#include <memory>

#include "base/installed.h"
#include "base/main_window.h"
#include "host/base/win_types.h"
#include "host/win/win.h"

namespace ostrel::system {

class system_screens_t {
 public:
  virtual ~system_screens_t() = default;

  // ---- Saving and loading, the title and the quit question (the window procedure) ----
  // A save or load slot command with its question mode (1 ask, -1 never
  // ask, 0 as the slot decides) and its report level.
  virtual void OnSaveLoadCommand(int /*command*/, int /*ask*/, int /*report*/) {}
  virtual void ConfirmReturnToTitle() {}
  // Asks whether to quit; a yes posts the quit request (WM_USER+10) to the
  // main window. Without the question a close is confirmed at once.
  virtual void ConfirmQuit() { PostMessageA(g_MainWindow, WM_USER + 10, 0, 0); }
  // True when the system menu opened.
  virtual bool OpenSystemMenu() { return false; }
  // The window's system-menu command (F6): closes the system menu's layer
  // when a system menu is open, else opens one; true when either happened.
  virtual bool ToggleSystemMenu() { return false; }
  virtual bool IsSaveLoadMenuOpen() { return false; }
  virtual bool IsSystemMenuActive() { return false; }
  virtual bool IsMessageBoxOpen() { return false; }
  virtual bool IsQuitBoxOpen() { return false; }
  // The number of open top-level system screens.
  virtual int TopLevelCount() { return 0; }

  // ---- The screen disguise (active while g_Disguise is set) ----
  virtual bool CanDisguise() { return false; }
  virtual void ToggleDisguise() {}
  // Asked when the window closes under a disguise: 1 keeps running, 0 goes
  // ahead and quits.
  virtual int AskQuit() { return 0; }
  // 0 when the disguise consumed the message (the neutral one consumes none).
  virtual LRESULT DisguiseWindowMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }
  // The show command to use instead of `show`.
  virtual int DisguiseShowCommand(int show) { return show; }
  virtual void DisguiseNotify() {}

  // ---- The frame's screen disguise ----
  // Draws the active disguise's cover over the finished frame and answers
  // whether the frame may be presented. Neutral: no cover, the frame shows.
  virtual bool DrawDisguise() { return true; }
};

inline installed_t<system_screens_t>& system_screens_slot() {
  static installed_t<system_screens_t> slot;
  return slot;
}
inline system_screens_t& system_screens() { return system_screens_slot().get(); }

}  // namespace ostrel::system
