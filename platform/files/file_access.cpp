#include "platform/files/file_access.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <string>

#include "base/installed.h"
#include "base/log_print.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/local_memory.h"
#include "platform/files/pak_archive.h"

namespace {

// FILETIME counts 100 ns steps from 1601-01-01; the disk counts from 1970.
constexpr ULONGLONG kFileTimeOf1970 = 116444736000000000ull;

ULONGLONG ToFileTime(std::int64_t unixNs) {
  std::int64_t seconds = unixNs / 1000000000;
  std::int64_t nanoseconds = unixNs % 1000000000;
  if (nanoseconds < 0) {  // before 1970: whole seconds down, the rest up
    nanoseconds += 1000000000;
    --seconds;
  }
  return kFileTimeOf1970 + static_cast<ULONGLONG>(seconds) * 10000000ull +
         static_cast<ULONGLONG>(nanoseconds) / 100;
}

bool IsRelative(const wchar_t* path) {
  if (path[0] == L'\\' || path[0] == L'/') return false;  // rooted or UNC
  return !(path[0] != 0 && path[1] == L':');               // drive letter
}

std::string Quoted(const wchar_t* path) {
  return path ? host::text::wide_to_cp932(path) : std::string("(NULL)");
}

// What a look-up of a data file found, remembered until the data is read
// afresh: a frame that asks for a missing picture every time would otherwise
// look for it on the disk and in the archives again and fill the log with
// the same line, and a path whose first form is tried before its fallback
// would ask the disk on every resolution.
enum class known_t { unknown, found, missing, missing_said };

struct KnownFiles {
  std::mutex lock;
  std::unordered_map<std::wstring, known_t> files;  // upper-cased, as the archives match names
  // The loose files the log has named as read in place of an archive entry.
  std::unordered_set<std::wstring> overrides_said;
  // The archives' mounts and the folders' generation the answers were
  // given under.
  std::uint64_t archives = 0, folders = 0;

  // Called under the lock: mounted or unmounted archives, or a data folder
  // pointed elsewhere or read afresh, may hold what was missing and miss
  // what was found.
  void FollowData() {
    const std::uint64_t mounts = PakGeneration(), generation = host::fs::path_generation();
    if (mounts == archives && generation == folders) return;
    files.clear();
    overrides_said.clear();
    archives = mounts;
    folders = generation;
  }
};
KnownFiles& Known() {
  static KnownFiles known;
  // Tests start each case with nothing remembered.
  static const bool registered = (ostrel::on_restore([] { ForgetMissingFiles(); }), true);
  (void)registered;
  return known;
}

// The key in one pass: separators as '\\', letters as the archives match them.
std::wstring KnownKey(const wchar_t* path) {
  std::wstring key(path);
  for (wchar_t& c : key) c = c == L'/' ? L'\\' : host::text::upper_case_name(c);
  return key;
}

// Only game data is remembered: a save or settings file may be written at
// any moment, and while the archives are indexed a file may yet appear.
bool IsDataPath(const wchar_t* path) {
  if (IsRelative(path)) return true;
  const std::wstring data =
      KnownKey(host::text::cp932_to_wide(host::fs::folder_program_path(host::fs::folder_t::data)).c_str());
  return !data.empty() && KnownKey(path).compare(0, data.size(), data) == 0;
}

known_t KnownAnswer(const wchar_t* path) {
  KnownFiles& known = Known();
  std::lock_guard guard(known.lock);
  known.FollowData();
  if (known.files.empty()) return known_t::unknown;
  const auto it = known.files.find(KnownKey(path));
  return it == known.files.end() ? known_t::unknown : it->second;
}

bool KnownMissing(const wchar_t* path) {
  const known_t answer = KnownAnswer(path);
  return answer == known_t::missing || answer == known_t::missing_said;
}

void Remember(const wchar_t* path, known_t answer) {
  if (!IsDataPath(path) || !PakIndexed()) return;
  KnownFiles& known = Known();
  std::lock_guard guard(known.lock);
  known.FollowData();
  known.files[KnownKey(path)] = answer;
}

// The journal that notes the misses of this thread, innermost first.
thread_local MissingFileJournal* t_journal = nullptr;

// A load that missed: noted in the open journal, else logged (once a path).
void SayMissing(const wchar_t* path, known_t known) {
  if (MissingFileJournal::Note(path, true)) return;
  if (known == known_t::missing_said) return;
  print_log("File not found. \"%s\"", Quoted(path).c_str());
  if (path != nullptr && *path != 0) Remember(path, known_t::missing_said);
}

// A loose file read in place of an archive entry of the same path is named
// in the log, once a path: an author who left one beside the executable
// sees why the packed one does not show. Archives still indexing are not
// waited for.
void SayOverride(const wchar_t* path, const std::wstring& loose) {
  if (!IsDataPath(path) || !PakIndexed()) return;
  const std::string archive = PakArchiveOf(path);
  if (archive.empty()) return;
  KnownFiles& known = Known();
  {
    std::lock_guard guard(known.lock);
    known.FollowData();
    if (!known.overrides_said.insert(KnownKey(path)).second) return;
  }
  print_log("LoadFileW: the loose file \"%s\" is read in place of the one in %s", Quoted(loose.c_str()).c_str(),
            archive.c_str());
}

void* Fail(void* block, DWORD* outSize, DWORD size) {
  if (block) LocalFree(block);
  if (outSize) *outSize = size;
  return nullptr;
}

// Looks the file up on the disk, then in the archives.
bool LookUp(const wchar_t* path, ArchiveFindData* find, int* inArchive) {
  if (*path == 0) return false;
  std::wstring built = path;
  if (IsRelative(path))
    built = host::text::cp932_to_wide(host::fs::folder_program_path(host::fs::folder_t::data)) +
            built;
  const std::string disk = host::fs::to_disk_path(built);
  host::fs::file_info_t info;
  if (host::fs::stat_file(disk, info)) {
    if (find) {
      find->name = built;
      find->size = info.size;
      find->attributes = info.is_folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
      find->creationTime = ToFileTime(info.change_time_ns);
      find->lastAccessTime = ToFileTime(info.access_time_ns);
      find->lastWriteTime = ToFileTime(info.write_time_ns);
      find->folder = nullptr;
    }
    if (inArchive) *inArchive = 0;
    return true;
  }
  if (inArchive) *inArchive = 1;
  ArchiveFindData local;
  return PakFind(find ? find : &local, path);
}

}  // namespace

bool StatFileW(const wchar_t* path, ArchiveFindData* find, int* inArchive) {
  if (path == nullptr || *path == 0) return false;
  // A question of existence alone takes a remembered answer either way; one
  // that wants the file's facts asks again for a file that was found.
  const bool existence = find == nullptr && inArchive == nullptr;
  const known_t known = KnownAnswer(path);
  if (known == known_t::missing || known == known_t::missing_said) {
    MissingFileJournal::Note(path, false);
    return false;
  }
  if (known == known_t::found && existence) return true;
  const bool found = LookUp(path, find, inArchive);
  if (!found) {
    Remember(path, known_t::missing);
    MissingFileJournal::Note(path, false);
  }
  else if (existence) Remember(path, known_t::found);
  return found;
}

bool FileExists(const char* path, ArchiveFindDataA* find, int* inArchive) {
  if (path == nullptr) return false;
  ArchiveFindData wide;
  if (!StatFileW(host::text::cp932_to_wide(path).c_str(), find ? &wide : nullptr, inArchive)) return false;
  if (find) {
    static_cast<ArchiveFindInfo&>(*find) = wide;
    find->name = host::text::wide_to_cp932(wide.name);
  }
  return true;
}

void* LoadFileW(const wchar_t* path, DWORD* outSize, DWORD limit) {
  ArchiveFindData find;
  int inArchive = 0;
  const known_t known = path != nullptr && *path != 0 ? KnownAnswer(path) : known_t::unknown;
  if (known == known_t::missing_said || known == known_t::missing || path == nullptr ||
      !LookUp(path, &find, &inArchive)) {
    SayMissing(path, known);
    return nullptr;
  }
  if (inArchive == 0) SayOverride(path, find.name);
  DWORD size = static_cast<DWORD>(find.size);
  if (limit != 0 && limit < size) size = limit;
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(size) + 4));
  if (block == nullptr) return nullptr;
  std::memset(block + size, 0, 4);
  DWORD got = 0;
  if (inArchive == 0) {
    WinFile file;
    if (!file.Open(find.name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                   FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL) ||
        !file.Read(block, size, &got)) {
      print_log("LoadFileW: cannot read the file \"%s\"", Quoted(path).c_str());
      return Fail(block, outSize, got);
    }
    // The file may have shrunk since it was found: terminate what was read.
    std::memset(block + got, 0, 4);
  } else if (!PakRead(path, block, size, &got)) {
    return Fail(block, outSize, 0);
  }
  if (outSize) *outSize = got;
  return block;
}

void* LoadFileA(const char* path, DWORD* outSize, DWORD limit) {
  if (path == nullptr) return LoadFileW(nullptr, outSize, limit);
  return LoadFileW(host::text::cp932_to_wide(path).c_str(), outSize, limit);
}

std::string DataFolderRelative(const char* path) {
  if (path == nullptr) return {};
  const std::string data = host::fs::folder_program_path(host::fs::folder_t::data);
  const std::string_view p(path);
  if (data.empty() || p.size() <= data.size()) return p.empty() ? std::string() : std::string(p);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char a = p[i] == '/' ? '\\' : p[i], b = data[i] == '/' ? '\\' : data[i];
    // The folder's own letters are ASCII or whole double-byte characters
    // compared byte for byte; only ASCII letters fold.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a) != fold(b)) return std::string(p);
  }
  return std::string(p.substr(data.size()));
}

std::string DataFileName(const char* path) {
  if (path == nullptr || *path == 0) return {};
  const std::wstring wide = host::text::cp932_to_wide(path);
  ArchiveFindData find;
  int inArchive = 1;
  if (LookUp(wide.c_str(), &find, &inArchive) && inArchive == 0) return host::text::wide_to_cp932(find.name);
  return DataFolderRelative(path);
}

void ReportMissingFile(const char* path) {
  const std::wstring wide = host::text::cp932_to_wide(path ? path : "");
  SayMissing(path ? wide.c_str() : nullptr, *wide.c_str() ? KnownAnswer(wide.c_str()) : known_t::unknown);
}

MissingFileJournal::MissingFileJournal() : outer_(t_journal) { t_journal = this; }

MissingFileJournal::~MissingFileJournal() {
  t_journal = outer_;
  for (const std::string& path : missed_) print_log("File not found. \"%s\"", path.c_str());
}

std::vector<std::string> MissingFileJournal::Take() {
  missed_.clear();
  return std::move(tried_);
}

bool MissingFileJournal::Note(const wchar_t* path, bool load) {
  MissingFileJournal* journal = t_journal;
  if (journal == nullptr) return false;
  const std::string full = Quoted(path);
  const std::string relative = DataFolderRelative(full.c_str());
  if (std::find(journal->tried_.begin(), journal->tried_.end(), relative) == journal->tried_.end())
    journal->tried_.push_back(relative);
  if (load && std::find(journal->missed_.begin(), journal->missed_.end(), full) == journal->missed_.end())
    journal->missed_.push_back(full);
  return true;
}

void RememberMissingFile(const char* path) {
  if (path == nullptr || *path == 0) return;
  const std::wstring wide = host::text::cp932_to_wide(path);
  if (!KnownMissing(wide.c_str()) && !LookUp(wide.c_str(), nullptr, nullptr)) Remember(wide.c_str(), known_t::missing);
}

bool IsKnownMissingFile(const char* path) {
  return path != nullptr && *path != 0 && KnownMissing(host::text::cp932_to_wide(path).c_str());
}

void ForgetMissingFiles() {
  KnownFiles& known = Known();
  std::lock_guard guard(known.lock);
  known.files.clear();
}

bool WriteFileDirect(const wchar_t* path, const FileWriter& writer, bool flush) {
  if (!writer) return false;
  WinFile file;
  if (!file.Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL))
    return false;
  bool ok = false;
  try {
    ok = writer(file);
  } catch (...) {
    ok = false;
  }
  if (ok && flush) ok = file.Flush();
  file.Close();
  return ok;
}

bool WriteFileSafelyWith(const wchar_t* path, const FileWriter& writer, bool flush) {
  if (!writer) return WriteFileDirect(path, writer, flush);
  if (path == nullptr || *path == 0) return false;
  // The writer fills memory; host::fs then writes a temp file beside the
  // target, checks and syncs it and renames it over the target.
  std::string bytes;
  WinFile sink;
  sink.OpenMemory(&bytes);
  bool ok = false;
  try {
    ok = writer(sink);
  } catch (...) {
    ok = false;
  }
  sink.Close();
  if (!ok) return false;
  const std::string disk = host::fs::to_disk_path(std::wstring_view(path));
  const std::string folder = host::fs::parent_path(disk);
  if (!folder.empty() && !host::fs::create_folders(folder)) return false;
  return host::fs::replace_file(disk, bytes);
}

bool WriteFileSafely(const wchar_t* path, const void* data, DWORD size, bool flush) {
  return WriteFileSafelyWith(
      path,
      [&](WinFile& file) {
        DWORD written = 0;
        return data == nullptr || (file.Write(data, size, &written) && written == size);
      },
      flush);
}
