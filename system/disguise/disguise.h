// The screen disguise: F1 hides the game at once behind a black screen or a
// fake text editor ("無題 - メモ帳") and brings it back on the next press,
// after asking. While a disguise is active the game is frozen: the frame runs
// no game time, every sound is silenced, the music paused, and the main
// window's messages pass through the disguise first. The editor and the
// questions are dialogs in the game window. The tray icon cannot exist here:
// its request takes the black screen, as a tray that cannot be made does.
#pragma once

#include <string>

#include "host/base/win_types.h"

class TDISGUISE {
 public:
  TDISGUISE(const char* title, int icon);
  virtual ~TDISGUISE();
  TDISGUISE(const TDISGUISE&) = delete;
  TDISGUISE& operator=(const TDISGUISE&) = delete;

  // False when a release needs no question.
  virtual bool IsEnabled() { return true; }
  // Ends the active disguise.
  virtual void Release();
  // 1 keeps the disguise (the player said No), 0 goes ahead.
  virtual int AskRestore(HWND owner, const char* caption, int icon, int flag);
  // 1 keeps the program running, 0 quits.
  virtual int AskQuit(HWND owner, const char* caption, int icon, int flag);
  virtual int Filter(int show_command) { return show_command; }
  virtual void Notify() {}
  // Drawn after the scene; whether the frame is presented.
  virtual bool Draw();
  // 0 ends the handling of the message.
  virtual LRESULT WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) { return 1; }

  // The question box (Yes 6, No 7).
  int Ask(const char* text, HWND owner, const char* caption, int icon, int flag);

  const char* title() const { return title_.empty() ? nullptr : title_.c_str(); }

 private:
  LONG saved_sound_ceiling_ = 0;
  // The main window's class icon before the disguise's own replaced it.
  HWND icon_window_ = nullptr;
  LONG_PTR saved_icon_ = 0;
  std::string title_;
  bool title_set_ = false;
  std::string saved_title_;
};

class TDISGUISE_BLACK : public TDISGUISE {
 public:
  // `asks`: false for the stand-in of a tray disguise made in full screen,
  // which brings the game back without a question.
  explicit TDISGUISE_BLACK(bool asks = true) : TDISGUISE("", 0), asks_(asks) {}
  bool IsEnabled() override { return asks_; }

 private:
  bool asks_;
};

// The fake editor: a dialog over the whole game window whose text is the
// memo. It runs its own loop until it closes; the game does not run meanwhile.
class TDISGUISE_NOTEPAD : public TDISGUISE {
 public:
  TDISGUISE_NOTEPAD();
  int AskRestore(HWND owner, const char* caption, int icon, int flag) override;
  int AskQuit(HWND owner, const char* caption, int icon, int flag) override;
  bool Draw() override { return true; }

  HWND editor = nullptr;
  bool done = false;
};

// The active disguise (null when none).
extern TDISGUISE* g_Disguise;

namespace ostrel::system {

// The disguise types of the two screen modes ("WindowDisguiseType",
// "FullScreenDisguiseType"): 0 none, 1 black, 2 editor, 3 tray, others black.
int CurrentDisguiseType();
// F1 may act: a disguise is active or the current mode has a type.
bool IsDisguiseAvailable();
// F1: releases the active disguise (after its question), or makes the one
// of the current mode's type; whether something changed. Both are logged.
bool ToggleDisguise();
// Runs the fake editor's dialog until it closes; false when a disguise is
// active already.
bool RunNotepad();
// The dialogs of the disguise; start-up registers them once.
void RegisterDisguiseDialogs();

// The dialog ids and their controls.
inline constexpr int kQuestionDialog = 121;
inline constexpr int kEditorDialog = 122;
inline constexpr int kQuestionText = 1298;
inline constexpr int kEditorText = 1300;
// The program's quit message (posted by the disguises).
inline constexpr UINT kDisguiseQuitMessage = 1034;
inline constexpr int kToggleCommand = 41027;
inline constexpr int kExitCommand = 41003;
inline constexpr int kRestoreCommand = 41032;

}  // namespace ostrel::system
