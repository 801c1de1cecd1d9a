// What the player has already seen, across every saved game and run: the
// read-text record (one bit per page of each script, file 900 of the save
// folder), which skip mode and the read colour follow, and the choice record
// (the values taken at each choice of each script, file 901). Scripts are
// named by their file name alone, without folder and extension, and looked
// up one by one without regard to case. Both files come from outside: every
// count and length is checked against the bytes left before anything is
// made, a damaged file reads as empty (logged) and the next save replaces
// it whole; a save goes to a temporary file and is renamed over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Script {

// The largest page index and choice number a script may mark: a page of
// 2^20 or more, or a choice of 2^16 or more, is refused and logged rather
// than growing the record by index / 8 bytes or number lists.
inline constexpr std::int32_t kReadTextIndexLimit = 1 << 20;
inline constexpr std::int32_t kChoiceNumberLimit = 1 << 16;

struct ReadTextEntry {
  std::string name;
  std::vector<std::uint8_t> bits;  // bit n % 8 of byte n / 8: page n was shown
};

struct ReadTextRecord {
  std::vector<ReadTextEntry> entries;
  bool loaded = false;  // file 900 was read (or found missing or damaged) in this run
  bool changed = false;  // a bit was set since the last save
  std::int32_t currentIndex = -1;  // the page marked last
};

struct ChoiceEntry {
  std::string name;
  // List k: the values taken at choice k, in the order first taken.
  std::vector<std::vector<std::uint32_t>> lists;
};

struct ChoiceRecord {
  std::vector<ChoiceEntry> entries;
  bool loaded = false;
};

// The one record of each (empty and unloaded again after every test).
ReadTextRecord& GetReadTextRecord();
ChoiceRecord& GetChoiceRecord();

// The record files: numbered files 900 and 901 of the save folder.
std::wstring ReadTextRecordPath();
std::wstring ChoiceRecordPath();

// Marks page `index` of the script file as read: true when it was unread.
// The first call reads file 900; a file that cannot be read refuses the mark
// (false) and is tried again at the next call. An unread page sets
// `pageUnread` and, while "MsgSkipUnseen" is off, ends skip mode.
bool MarkTextRead(const char* file, std::int32_t index);
// Empties the read-text record and its marks (not the loaded state).
void ClearReadTextRecord();
// The page marked last had not been read before.
bool PageUnread();

// Read a file into the emptied record: false when the file cannot be read
// (the record stays empty); a damaged file is logged and read as empty.
bool LoadReadTextRecord(const wchar_t* path);
bool LoadChoiceRecord(const wchar_t* path);
// Write the record crash-safely; false when the file was not replaced.
bool SaveReadTextRecord(const wchar_t* path);
bool SaveChoiceRecord(const wchar_t* path);
// The Script process's save of a changed record: the changed mark is
// cleared once the file is written, and kept for the next try otherwise.
void SaveReadTextRecordIfChanged();
void ClearChoiceRecord();

// Records value `value` at choice `number` of the script file (file 901 is
// read at the first use and written at once after a change); false for a
// refused number or a file that cannot be read.
bool RecordChoice(const char* file, std::int32_t number, std::uint32_t value);

// The files' images. The parsers answer false for anything that does not
// fit the bytes, leaving `out` empty.
std::vector<std::uint8_t> ReadTextRecordBytes(const std::vector<ReadTextEntry>& entries);
std::vector<std::uint8_t> ChoiceRecordBytes(const std::vector<ChoiceEntry>& entries);
bool ParseReadTextRecord(const std::uint8_t* bytes, std::size_t size, std::vector<ReadTextEntry>& out);
bool ParseChoiceRecord(const std::uint8_t* bytes, std::size_t size, std::vector<ChoiceEntry>& out);

}  // namespace Script
