// The backlog: the record of the messages the player has read, one entry per
// finished page with its speaker, face, voices and lines, kept for the whole
// run. The message windows fill the entry being built line by line and the
// "Script" process closes it when a page is shown; scripts and the choice
// and message menus record whole entries. Recorded text is cleaned of
// markup and long messages are folded to two or three lines.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "scenario/text/TextFont.h"

namespace Script {

struct CBacklogWindow;

// How the window opens when the player scrolls up while a page waits: the
// "Script" process hands down the story's opening (message/BacklogButton.h),
// which ends auto, skip and a link's hover first; null opens it alone.
using BacklogOpener = void (*)(bool fromOldest);

struct BacklogEntry {
  BacklogEntry() { lines.reserve(3); }

  std::string name;  // as the message window showed it
  std::string face;
  std::vector<std::string> voices;  // in the order added
  MessageFontDesc font{};  // the window's font when the entry was made
  std::vector<std::string> lines;
};

class CBacklog {
 public:
  static CBacklog& GetInstance();
  ~CBacklog();
  CBacklog(const CBacklog&) = delete;
  CBacklog& operator=(const CBacklog&) = delete;

  // Records one complete entry now, leaving the entry being built as it is;
  // nothing while the backlog window shows. Null texts read as empty.
  void Record(const char* text, const char* name, const char* voice, const char* face);
  // Commits the entry being built when it has a voice or a visible
  // character (not while the window shows, nor with the backlog off), then
  // starts a new one.
  void CloseEntry();
  // A voice of the entry being built (empty for null); none while the window shows.
  void AddVoice(const char* voice);
  // The newest entry to the log.
  void DumpLast() const;
  // The entry being built (the page the text queue is writing) to the log.
  void DumpCurrent() const;
  // The scenario reset's part: no entries, a fresh entry being built.
  void Clear();

  std::deque<BacklogEntry>& Entries() { return entries_; }
  BacklogEntry& Current() { return current_; }

  // ---- The backlog window (BacklogWindow.cpp, BacklogDraw.cpp) ----
  // Opens the window over the scene at the newest entries (or the oldest),
  // laying the menus, the message windows and the page-end mark aside;
  // nothing while it shows.
  void Open(bool fromOldest);
  // Hides the window (it fades out) and gives back what opening hid.
  void Close();
  // Mode 0 a key step, 1 a wheel or button step, 2 a page, 3 the oldest
  // (up) or newest (down); true when something moved. Up while the window is
  // closed opens it through `open` (at the oldest for mode 3) when a page
  // waits for the player.
  bool ScrollUp(int mode, BacklogOpener open = nullptr);
  bool ScrollDown(int mode);
  bool ScrollTo(int index);
  // The row slots from the top entry on; the slot of the last entry shown,
  // -1 with no entry.
  int FillRows();
  void UpdateScrollControls();
  bool IsOpen() const;
  // Shown and no system screen over it.
  bool IsOpenIdle() const;
  bool HasRow(int slot) const;
  bool RowHasVoice(int slot) const;
  // Once per scenario frame, the mouse in client pixels: scrolling (up
  // opens the window through `open`), the highlight and voice replay. While
  // the window shows, dt becomes the smallest positive double, so the
  // scenario's time stands still.
  void Input(int x, int y, double& dt, bool& consumed, BacklogOpener open = nullptr);
  // Draws the window when one exists; destroys it once it has faded out.
  void Draw();
  // The window object (shown or fading out), or null.
  CBacklogWindow* Window() const { return window_.get(); }
  // Destroys the window object at once (the scenario reset).
  void DestroyWindow();

 private:
  CBacklog();
  void MakeWindow();
  // The list one entry up (-1) or down; always true.
  bool ShiftList(int by);
  // The highlight one slot up or down onto an entry; false when none is there.
  bool MoveHighlight(int by);
  void DrawRows(int x, int y);
  // Empties the entry and gives it the current window's font.
  static void ResetEntry(BacklogEntry& entry);

  std::unique_ptr<CBacklogWindow> window_;
  std::deque<BacklogEntry> entries_;
  BacklogEntry current_;
};

// The clean-up of recorded lines (as wide text): markup codes off, blank
// lines dropped from more than three, more than three folded around the
// longest. Exposed for the tests of its table.
std::vector<std::wstring> NormaliseBacklogLines(std::vector<std::wstring> lines);

}  // namespace Script
