/*
 * Keeps two tables in memory, pages shown and choices taken, and turns them into byte images and
 * back. MarkTextRead and RecordChoice are the ways in: each loads its file at first use, finds or
 * adds the script's entry and changes it. A new choice is written at once, while a new page only
 * sets the changed flag that SaveReadTextRecordIfChanged looks at later. The loaded flag is set
 * only when the file was missing or had been read, so a file that is there but cannot be read is
 * not replaced by these paths.
 */
#include "scenario/message/ReadRecords.h"

#include <cstring>

#include "base/installed.h"
#include "base/log_print.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "script/LuaScript.h"

namespace Script {

namespace {

constexpr int kSavePathRow = 1;  // "save\save%03d" in the write folder
constexpr int kReadTextFile = 900;
constexpr int kChoiceFile = 901;

// The name a script is kept under: its file name without folder and extension.
std::string KeyOf(const char* file) { return ScriptBaseName(file ? file : ""); }

// The first match wins. The pointer holds only until the vector grows, so callers take a new one
// after adding an entry.
template <class Entry>
Entry* Find(std::vector<Entry>& entries, const std::string& key) {
  for (Entry& e : entries)
    if (host::text::equal_no_case(e.name, key)) return &e;
  return nullptr;
}

std::string PathText(const wchar_t* path) { return host::text::wide_to_utf8(path ? path : L""); }

// ---- the file images ----

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Low byte first, whatever the machine: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutName(std::vector<std::uint8_t>& out, const std::string& name) {
  // A name is NUL-terminated: it ends at its first NUL, as it reads back.
  const std::size_t n = std::strlen(name.c_str());
  out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
  out.push_back(0);
}

// A reader that checks every length against the bytes left.
struct ByteReader {
  // p and left move together, and a read that fails moves neither.
  const std::uint8_t* p;
  std::size_t left;

  bool ReadU32(std::uint32_t& v) {
    if (left < 4) return false;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign.
    v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    p += 4;
    left -= 4;
    return true;
  }
  bool ReadName(std::string& out) {
    // The search stops at the bytes left, so a name without its NUL fails instead of running past
    // the end. A lone NUL reads as an empty name.
    const void* nul = std::memchr(p, 0, left);
    if (!nul) return false;
    const std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p);
    out.assign(reinterpret_cast<const char*>(p), n);
    p += n + 1;
    left -= n + 1;
    return true;
  }
  // Whether `count` items of at least `least` bytes each can still follow.
  bool HasRoom(std::uint32_t count, std::size_t least) const { return count <= left / least; }
};

// Reads a whole record file: false when it cannot be read. A file that does
// not parse is read as empty, and set aside first (logged), so that the next
// save, which replaces it, leaves the history it held to be read by hand.
template <class Entry>
bool LoadRecordFile(const wchar_t* path, std::vector<Entry>& entries, const char* operation,
                    bool (*parse)(const std::uint8_t*, std::size_t, std::vector<Entry>&)) {
  entries.clear();
  DWORD size = 0;
  void* bytes = LoadFileW(path, &size, 0);
  if (!bytes) return false;
  const bool parsed = parse(static_cast<const std::uint8_t*>(bytes), size, entries);
  // The parsers copy what they keep, so nothing in entries points into these bytes.
  LocalFree(bytes);
  if (!parsed) {
    const std::string aside = host::fs::set_aside(host::fs::to_disk_path(std::wstring_view(path)));
    if (!aside.empty())
      print_log("%s: the file is damaged, set aside as \"%s\" and read as empty \"%s\"", operation, aside.c_str(),
                PathText(path).c_str());
    else
      print_log("%s: the file is damaged and is read as empty; it cannot be set aside \"%s\"", operation,
                PathText(path).c_str());
  }
  // True for a damaged file too: the caller counts the record as loaded and goes on with an empty
  // one. Only a file that gave no bytes answers false.
  return true;
}

bool SaveRecordFile(const wchar_t* path, const std::vector<std::uint8_t>& image, const char* operation) {
  if (WriteFileSafely(path, image.data(), static_cast<DWORD>(image.size()), true)) return true;
  print_log("%s: the file could not be written \"%s\"", operation, PathText(path).c_str());
  return false;
}

// Lets the callers tell a missing file, which simply starts an empty record, from one that is
// there but cannot be read.
bool Exists(const std::wstring& path) { return StatFileW(path.c_str(), nullptr, nullptr); }

}  // namespace

ReadTextRecord& GetReadTextRecord() {
  static ReadTextRecord record;
  return ostrel::restorable_table(record, +[] { return ReadTextRecord{}; });
}

ChoiceRecord& GetChoiceRecord() {
  static ChoiceRecord record;
  return ostrel::restorable_table(record, +[] { return ChoiceRecord{}; });
}

std::wstring ReadTextRecordPath() {
  const wchar_t* path = DataPathW(g_PathTableW, kSavePathRow, kReadTextFile);
  return path ? path : L"";
}

std::wstring ChoiceRecordPath() {
  const wchar_t* path = DataPathW(g_PathTableW, kSavePathRow, kChoiceFile);
  return path ? path : L"";
}

// The image is the entry count, then for each entry its name with a NUL, its byte count and its
// bytes. One script "a" with pages 0 and 2 shown takes 4 + 2 + 4 + 1 = 11 bytes, the last one
// 0x05.
std::vector<std::uint8_t> ReadTextRecordBytes(const std::vector<ReadTextEntry>& entries) {
  std::vector<std::uint8_t> out;
  Put32(out, static_cast<std::uint32_t>(entries.size()));
  for (const ReadTextEntry& e : entries) {
    PutName(out, e.name);
    Put32(out, static_cast<std::uint32_t>(e.bits.size()));
    out.insert(out.end(), e.bits.begin(), e.bits.end());
  }
  return out;
}

// Empty lists are written too, because a list's place is its choice number. Script "a" with the
// value 7 at choice 1 has two lists and takes 4 + 2 + 4 + 4 + 8 = 22 bytes.
std::vector<std::uint8_t> ChoiceRecordBytes(const std::vector<ChoiceEntry>& entries) {
  std::vector<std::uint8_t> out;
  Put32(out, static_cast<std::uint32_t>(entries.size()));
  for (const ChoiceEntry& e : entries) {
    PutName(out, e.name);
    Put32(out, static_cast<std::uint32_t>(e.lists.size()));
    for (const std::vector<std::uint32_t>& list : e.lists) {
      Put32(out, static_cast<std::uint32_t>(list.size()));
      for (std::uint32_t v : list) Put32(out, v);
    }
  }
  return out;
}

bool ParseReadTextRecord(const std::uint8_t* bytes, std::size_t size, std::vector<ReadTextEntry>& out) {
  out.clear();
  if (size == 0) return true;  // an empty file is an empty record
  ByteReader r{bytes, size};
  std::uint32_t count = 0;
  // An entry takes at least its name's NUL and its byte count.
  if (!r.ReadU32(count) || !r.HasRoom(count, 5)) return false;
  std::vector<ReadTextEntry> entries;
  // The count has been held against the bytes left by now: 12 bytes allow at most 2 entries of 5,
  // so a damaged count cannot ask for a huge block.
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ReadTextEntry e;
    std::uint32_t n = 0;
    if (!r.ReadName(e.name) || !r.ReadU32(n) || n > r.left) return false;
    // The bit bytes are taken straight from the reader, so its pointer and remainder are moved by
    // hand, both by n.
    e.bits.assign(r.p, r.p + n);
    r.p += n;
    r.left -= n;
    entries.push_back(std::move(e));
  }
  // Handed over only when every entry was read; a failure on the way leaves out as cleared above.
  out = std::move(entries);
  return true;
}

bool ParseChoiceRecord(const std::uint8_t* bytes, std::size_t size, std::vector<ChoiceEntry>& out) {
  out.clear();
  if (size == 0) return true;
  ByteReader r{bytes, size};
  std::uint32_t count = 0;
  if (!r.ReadU32(count) || !r.HasRoom(count, 5)) return false;
  std::vector<ChoiceEntry> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ChoiceEntry e;
    std::uint32_t lists = 0;
    if (!r.ReadName(e.name) || !r.ReadU32(lists) || !r.HasRoom(lists, 4)) return false;
    // Each list needs at least its own 4-byte count, so 40 bytes left allow no more than 10 lists
    // here.
    e.lists.resize(lists);
    for (std::vector<std::uint32_t>& list : e.lists) {
      std::uint32_t k = 0;
      if (!r.ReadU32(k) || !r.HasRoom(k, 4)) return false;
      list.resize(k);
      // The results need no test: room for all k values was checked just before.
      for (std::uint32_t& v : list) r.ReadU32(v);
    }
    entries.push_back(std::move(e));
  }
  out = std::move(entries);
  return true;
}

// The loaded flag is left alone, as MarkTextRead calls this just before it reads the file and sets
// the flag itself.
void ClearReadTextRecord() {
  ReadTextRecord& record = GetReadTextRecord();
  record.entries.clear();
  record.changed = false;
  record.currentIndex = -1;
  GetScenarioState().pageUnread = 0;
}

bool PageUnread() { return GetScenarioState().pageUnread != 0; }

// Does not set loaded. A caller that wants later marks to build on this file has to set it, or the
// next MarkTextRead clears the record and reads its own file.
bool LoadReadTextRecord(const wchar_t* path) {
  ClearReadTextRecord();
  return LoadRecordFile(path, GetReadTextRecord().entries, "LoadReadTextRecord", &ParseReadTextRecord);
}

bool SaveReadTextRecord(const wchar_t* path) {
  return SaveRecordFile(path, ReadTextRecordBytes(GetReadTextRecord().entries), "SaveReadTextRecord");
}

void SaveReadTextRecordIfChanged() {
  ReadTextRecord& record = GetReadTextRecord();
  // A record that was not loaded is not written, since it would replace the stored history with a
  // partial one.
  if (!record.loaded || !record.changed) return;
  if (SaveReadTextRecord(ReadTextRecordPath().c_str())) record.changed = false;
}

bool MarkTextRead(const char* file, std::int32_t index) {
  ScenarioState& s = GetScenarioState();
  ReadTextRecord& record = GetReadTextRecord();
  // Cleared before the checks, so every refusal leaves the page counted as not unread, and the
  // read colour applies to it.
  s.pageUnread = 0;
  if (index < 0) return false;
  if (index >= kReadTextIndexLimit) {
    print_log("MarkTextRead: page %d of \"%s\" is beyond the record's pages", index, file ? file : "");
    return false;
  }
  if (!record.loaded) {
    ClearReadTextRecord();
    const std::wstring path = ReadTextRecordPath();
    if (Exists(path) && !LoadReadTextRecord(path.c_str())) return false;
    record.loaded = true;
  }
  const std::string key = KeyOf(file);
  ReadTextEntry* entry = Find(record.entries, key);
  if (!entry) {
    // The empty bit list makes every page of a new script unread; the resize below gives it bytes
    // as pages are marked.
    record.entries.push_back({key, {}});
    entry = &record.entries.back();
  }
  // Page 19 is bit 3 of byte 2, mask 0x08. The list grows to 3 bytes for it, the new ones zero,
  // and never shrinks for a lower page.
  const std::size_t byte = static_cast<std::size_t>(index) / 8;
  if (entry->bits.size() < byte + 1) entry->bits.resize(byte + 1, 0);
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (index % 8));
  // Tested before the bit is set, or every page would look read.
  const bool unread = (entry->bits[byte] & bit) == 0;
  entry->bits[byte] |= bit;
  s.pageUnread = unread ? 1 : 0;
  // Showing a page again changes nothing, so it causes no save.
  if (unread) record.changed = true;
  // Skip stops at text the player has not read, unless told to go on.
  if (!MessageValues().MsgSkipUnseen && unread) s.skipLatched = 0;
  record.currentIndex = index;
  return unread;
}

void ClearChoiceRecord() { GetChoiceRecord().entries.clear(); }

bool LoadChoiceRecord(const wchar_t* path) {
  ClearChoiceRecord();
  return LoadRecordFile(path, GetChoiceRecord().entries, "LoadChoiceRecord", &ParseChoiceRecord);
}

bool SaveChoiceRecord(const wchar_t* path) {
  return SaveRecordFile(path, ChoiceRecordBytes(GetChoiceRecord().entries), "SaveChoiceRecord");
}

// Only a value not yet in its list changes the record and is saved; one taken before returns true
// without touching the file.
bool RecordChoice(const char* file, std::int32_t number, std::uint32_t value) {
  if (number < 0) return false;
  if (number >= kChoiceNumberLimit) {
    print_log("RecordChoice: choice %d of \"%s\" is beyond the record's choices", number, file ? file : "");
    return false;
  }
  ChoiceRecord& record = GetChoiceRecord();
  if (!record.loaded) {
    ClearChoiceRecord();
    const std::wstring path = ChoiceRecordPath();
    if (Exists(path) && !LoadChoiceRecord(path.c_str())) return false;
    record.loaded = true;
  }
  const std::string key = KeyOf(file);
  ChoiceEntry* entry = Find(record.entries, key);
  const std::size_t k = static_cast<std::size_t>(number);
  // Looks before anything is added, so a known value leaves both the entry and its lists as they
  // are.
  if (entry && entry->lists.size() > k) {
    const std::vector<std::uint32_t>& list = entry->lists[k];
    for (std::uint32_t v : list)
      if (v == value) return true;
  }
  if (!entry) {
    record.entries.push_back({key, {}});
    entry = &record.entries.back();
  }
  // Choices skipped so far get empty lists: a first value at choice 3 makes four lists, with 0 to
  // 2 empty.
  if (entry->lists.size() < k + 1) entry->lists.resize(k + 1);
  entry->lists[k].push_back(value);
  // A failed save is not reported: the record in memory still holds the value.
  SaveChoiceRecord(ChoiceRecordPath().c_str());
  return true;
}

}  // namespace Script
