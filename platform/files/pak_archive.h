// The archive set: every mounted "*.pak" archive merged into one folder tree
// whose root stands for the executable's folder. Each archive is indexed on
// its own thread; look-ups wait until every indexing thread has merged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/base/win_types.h"

struct PakNode;

// A folder of the tree: upper-cased wide name -> node.
struct PakFolder {
  std::unordered_map<std::wstring, PakNode> nodes;
};

struct PakNode {
  ULONGLONG dataOffset = 0;
  ULONGLONG size = 0;        // inflated size of a file; child count of a folder record
  ULONGLONG storedSize = 0;
  DWORD attributes = 0;
  ULONGLONG creationTime = 0;
  ULONGLONG lastAccessTime = 0;
  ULONGLONG lastWriteTime = 0;
  WORD archive = 0;          // index of the archive that holds the bytes
  std::unique_ptr<PakFolder> children;
};

// What a search found, and where to continue it.
struct ArchiveFindInfo {
  ULONGLONG size = 0;
  DWORD attributes = 0;
  ULONGLONG creationTime = 0;
  ULONGLONG lastAccessTime = 0;
  ULONGLONG lastWriteTime = 0;
  std::wstring pattern;
  const PakFolder* folder = nullptr;
  std::unordered_map<std::wstring, PakNode>::const_iterator position;
};
struct ArchiveFindData : ArchiveFindInfo {
  std::wstring name;
};
struct ArchiveFindDataA : ArchiveFindInfo {
  std::string name;  // CP932
};

// Set when an archive's indexing has ended, also when it failed.
class PakIndexEvent {
 public:
  void Set();
  void Wait();
  bool IsSet();

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_set = false;
};

// Mounts every archive matching the wide pattern (a folder and a wildcard
// name), in case-insensitive name order. A damaged archive is refused with a
// logged error and the others still mount. True when at least one mounted.
bool PakMount(const wchar_t* pattern);
// Opens one archive and starts its indexing thread. With an event the call
// returns once the archive is checked and the event is set when indexing
// ends; without one it waits for the indexing to end.
bool PakOpen(const wchar_t* path, std::shared_ptr<PakIndexEvent> event);
// Waits until every indexing thread has merged its archive.
void PakWaitIndexed();
// True when no indexing is pending (asks without waiting).
bool PakIndexed();
// Counts the mounts and unmounts: a file looked up under one count may be
// found under the next (the missing-file memory starts over when it moves).
std::uint64_t PakGeneration();
// Stops the indexing threads, joins them, clears the tree and closes every
// archive (exit, and tests that mount their own archives).
void PakUnmountAll();

// First match of a search (path given) or the next match of the same search
// (path null). Names match without regard to case; '*' and '?' are wildcards
// in the last component.
bool PakFind(ArchiveFindData* find, const wchar_t* path);
// Reads the first min(maximumSize, entry size) bytes of an entry; with a null
// buffer only reports the entry's size. False, logged, when the entry is
// missing or its stored bytes cannot be read or inflated.
bool PakRead(const wchar_t* path, void* buffer, DWORD maximumSize, DWORD* outSize);
// The file name (without its folder) of the archive that holds the entry of
// the path, as the disk names it; empty when no archive holds it.
std::string PakArchiveOf(const wchar_t* path);

// '*' any run of characters, '?' one character, others themselves ignoring case.
bool MatchWildcard(const wchar_t* pattern, const wchar_t* name);
// The executable's folder as a wide program path, upper-cased, ending in '\'.
const std::wstring& GetExeFolder();

// The upper-case form used for names in the tree.
std::wstring PakUpper(std::wstring_view text);
