// The backlog: the record of the messages the player has read, one entry per
// finished page with its speaker, face, voices and lines, kept for the whole
// run. The message windows fill the entry being built line by line and the
// "Script" process closes it when a page is shown; scripts and the choice
// and message menus record whole entries. Recorded text is cleaned of
// markup and long messages are folded to two or three lines.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "scenario/message/TextFont.h"

namespace Script {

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
  // The scenario reset's part: no entries, a fresh entry being built.
  void Clear();

  std::deque<BacklogEntry>& Entries() { return entries_; }
  BacklogEntry& Current() { return current_; }

 private:
  CBacklog() = default;
  // Empties the entry and gives it the current window's font.
  static void ResetEntry(BacklogEntry& entry);

  std::deque<BacklogEntry> entries_;
  BacklogEntry current_;
};

// The clean-up of recorded lines (as wide text): markup codes off, blank
// lines dropped from more than three, more than three folded around the
// longest. Exposed for the tests of its table.
std::vector<std::wstring> NormaliseBacklogLines(std::vector<std::wstring> lines);

}  // namespace Script
