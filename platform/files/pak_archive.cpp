/*
 * Keeps the mounted archives and one folder tree merged from all their directories, so that a path
 * leads straight to the archive and offset holding its data. Opening reads, inflates and checks a
 * directory on the caller's thread, then hands it to an indexing thread that merges it in turn.
 * Look-ups wait until no merge is pending and then walk the tree without a lock, while reads share
 * file positions and buffers under the list lock. Unmounting joins the threads before it clears
 * the tree, since a merge still running would write into it.
 */
#include "platform/files/pak_archive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "base/log_print.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/pak_format.h"
#include "platform/files/win_file.h"

namespace {

// Rises with each PakMount and PakUnmountAll, so a result remembered from an earlier look-up can
// be recognised as stale by comparing numbers.
std::atomic<std::uint64_t>& Generation() {
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}

}  // namespace

namespace {

struct PakArchive {
  PakHeader header;
  PakDirectoryHeader directory;
  WinFile file;
  // Where the data area begins in the file. Node offsets are relative to it: with dataStart 64, an
  // entry at offset 100 is read from position 164.
  ULONGLONG dataStart = 0;
  std::wstring path;  // as it was opened: the log names the archive a file came from
};

// What one indexing thread works on; it owns the inflated directory.
struct IndexJob {
  std::vector<BYTE> directory;  // inflated and checked
  // Bytes from the data start to the end of the file, handed to the directory parser along with
  // the records.
  ULONGLONG dataAreaSize = 0;
  DWORD rootCount = 0;
  // Place in the archive list, and also the turn in which this job may merge. Nodes keep it to
  // find their archive again.
  WORD index = 0;
  std::wstring path;
  std::shared_ptr<PakIndexEvent> event;
};

// treeLock covers changes to the tree. listLock covers the archives, their file positions, both
// buffers, the events and the threads. Where two are held together, treeLock is taken before
// listLock, and listLock before pendingLock; keep that order to avoid a deadlock.
struct ArchiveSet {
  std::mutex treeLock;
  std::mutex listLock;
  std::vector<std::unique_ptr<PakArchive>> archives;
  PakFolder root;
  std::vector<BYTE> readBuffer = std::vector<BYTE>(kPakChunkSize);
  // The stored bytes of an entry read whole; grows to the largest such entry.
  std::vector<BYTE> storedBuffer;
  std::vector<std::shared_ptr<PakIndexEvent>> events;
  std::vector<std::thread> threads;

  // Makes threads waiting for their turn give up and a running merge break off. It must be false
  // again before new archives are indexed.
  std::atomic<bool> stop{false};
  // Archives merge in their list order, whatever order their threads get to
  // run in, so equal last-write times always keep the earlier archive's entry.
  std::mutex turnLock;
  std::condition_variable turnChanged;
  std::size_t nextTurn = 0;
  // Indexing threads that have not merged yet; look-ups wait for 0.
  std::mutex pendingLock;
  std::condition_variable pendingChanged;
  std::size_t pending = 0;

  // Destroying a std::thread that is still joinable ends the process, so the threads are joined
  // before the members go.
  ~ArchiveSet() { StopThreads(); }

  void StopThreads() {
    stop = true;
    {
      // Taking the lock between setting stop and notifying matters: a thread that has just tested
      // its condition but is not yet asleep would otherwise miss the wake-up.
      std::lock_guard lock(turnLock);
      turnChanged.notify_all();
    }
    std::vector<std::thread> running;
    {
      std::lock_guard lock(listLock);
      // The threads are moved out under the lock but joined after its release, so a long merge
      // does not hold up others needing the list.
      running.swap(threads);
    }
    for (std::thread& t : running) t.join();
  }
};

ArchiveSet& Set() {
  static ArchiveSet set;
  return set;
}

std::string Narrow(std::wstring_view path) { return host::text::wide_to_cp932(path); }

// Leaves node.children alone, so the caller decides whether a subtree stays or goes.
void Fill(PakNode& node, const PakRecord& r, WORD archive) {
  node.dataOffset = r.dataOffset;
  node.size = r.size;
  node.storedSize = r.storedSize;
  node.attributes = r.attributes;
  node.creationTime = r.creationTime;
  node.lastAccessTime = r.lastAccessTime;
  node.lastWriteTime = r.lastWriteTime;
  node.archive = archive;
}

// The tree key of a stored name: wide and upper-cased.
bool Key(std::string_view name, std::wstring& key) {
  if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; }))
    key.assign(name.begin(), name.end());  // ASCII needs no code-page conversion
  else if (!host::text::cp932_to_wide(name, key))
    return false;
  key = PakUpper(key);
  return true;
}

// Merges the archive's records into the tree. Folders present already merge;
// a file replaces an existing node only when it was written strictly later.
bool Merge(ArchiveSet& set, const IndexJob& job, std::string& error) {
  // One open folder and the number of its direct records still to come.
  struct Level {
    PakFolder* folder;
    ULONGLONG left;
  };
  // Records arrive depth first, a folder just before its contents. With rootCount 2, folder A of
  // size 1, file x, then file b: A lowers the root to 1 and opens a level of 1, x lowers that to
  // 0, and b closes it and takes the root to 0.
  std::vector<Level> open{{&set.root, job.rootCount}};
  std::size_t count = 0;
  const auto merge = [&](const PakRecord& r) {
    // Looks at stop once in 4096 records, so an unmount need not wait for a large directory to
    // finish.
    if ((++count & 4095) == 0 && set.stop) return false;
    while (open.back().left == 0) open.pop_back();  // the walk checked the counts
    --open.back().left;
    std::wstring key;
    if (!Key(r.name, key)) return false;
    auto [it, added] = open.back().folder->nodes.try_emplace(std::move(key));
    PakNode& node = it->second;
    if (added) {
      Fill(node, r, job.index);
    } else if (!r.IsFolder()) {
      if (node.lastWriteTime < r.lastWriteTime) {
        Fill(node, r, job.index);
        // A newer file that takes the place of a folder also drops the subtree merged there from
        // earlier archives.
        node.children.reset();
      }
      return true;
    }
    if (r.IsFolder()) {
      if (!node.children) node.children = std::make_unique<PakFolder>();
      // For a folder record, size is the number of its direct children, not a byte count. The
      // folder lives on the heap behind a unique_ptr, so this pointer holds while more nodes are
      // added.
      open.push_back(Level{node.children.get(), r.size});
    }
    return true;
  };
  return PakParseDirectory(job.directory.data(), job.directory.size(), job.rootCount,
                           job.dataAreaSize, merge, error);
}

void IndexThread(IndexJob job) {
  ArchiveSet& set = Set();
  {
    std::unique_lock lock(set.turnLock);
    set.turnChanged.wait(lock, [&] { return set.nextTurn == job.index || set.stop; });
  }
  // A stopped thread skips the merge but still does all the steps below; without them, waiters on
  // the turn, the event or the pending count would hang.
  if (!set.stop) {
    std::lock_guard tree(set.treeLock);
    std::string error;
    // The directory was checked whole before this thread started.
    if (!Merge(set, job, error) && !set.stop)
      print_log("PakIndexThread: %s \"%s\"", error.c_str(), Narrow(job.path).c_str());
  }
  {
    std::lock_guard lock(set.turnLock);
    // Advances after a failed merge too, or the archives behind this one would never get their
    // turn.
    ++set.nextTurn;
    set.turnChanged.notify_all();
  }
  job.event->Set();
  {
    std::lock_guard lock(set.pendingLock);
    // Comes last, after the tree is complete and treeLock released, because a count of 0 is what
    // allows look-ups to read without a lock.
    --set.pending;
    set.pendingChanged.notify_all();
  }
}

// A short read counts as a failure, so callers never go on with a partly filled buffer.
bool ReadExactly(WinFile& file, void* buffer, DWORD size) {
  DWORD got = 0;
  return file.Read(buffer, size, &got) && got == size;
}

bool HasWildcard(std::wstring_view text) { return text.find_first_of(L"*?") != std::wstring_view::npos; }

// The node a path names, or null (error 2) when a component is missing.
const PakNode* FindNode(const wchar_t* path);

}  // namespace

// The flag stays set, so a Wait that begins after the signal returns at once.
void PakIndexEvent::Set() {
  std::lock_guard lock(m_mutex);
  m_set = true;
  m_cv.notify_all();
}

void PakIndexEvent::Wait() {
  std::unique_lock lock(m_mutex);
  m_cv.wait(lock, [&] { return m_set; });
}

bool PakIndexEvent::IsSet() {
  std::lock_guard lock(m_mutex);
  return m_set;
}

std::wstring PakUpper(std::wstring_view text) { return host::text::upper_case_name(text); }

// On a mismatch, falls back to the last star and lets it take one more character. For "*.PNG" and
// "A.B.PNG", the first dot matches but B fails against P; the star then grows to "A.B" and the
// rest fits. Ignores case.
bool MatchWildcard(const wchar_t* pattern, const wchar_t* name) {
  const auto up = [](wchar_t c) { return PakUpper(std::wstring_view(&c, 1))[0]; };
  const wchar_t* star = nullptr;  // last '*' seen, and where its run began in name
  const wchar_t* resume = nullptr;
  while (*name) {
    if (*pattern == L'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == L'?' || up(*pattern) == up(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

const std::wstring& GetExeFolder() {
  // Tests point the data folder elsewhere, so the cache follows the folder.
  thread_local std::string disk;
  thread_local std::wstring value;
  std::string now = host::fs::folder(host::fs::folder_t::data);
  // The reference returned stays valid on the calling thread, but its text changes when a later
  // call there finds the folder moved.
  if (value.empty() || now != disk) {
    disk = std::move(now);
    value = PakUpper(host::text::cp932_to_wide(host::fs::to_program_path(disk)));
  }
  return value;
}

// With a null event, returns after the merge is done. With one given, returns once the directory
// is checked and the thread started, and the event is set later.
bool PakOpen(const wchar_t* path, std::shared_ptr<PakIndexEvent> event) {
  ArchiveSet& set = Set();
  const bool wait = event == nullptr;
  if (!event) event = std::make_shared<PakIndexEvent>();
  auto archive = std::make_unique<PakArchive>();
  const std::wstring widePath = path ? path : L"";
  std::string error;
  IndexJob job;
  // A lambda so each failed step can leave early; an empty error afterwards means success.
  [&] {
    if (!archive->file.Open(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                            FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL)) {
      error = "cannot open the archive";
      return;
    }
    const ULONGLONG fileSize = archive->file.Size();
    if (!ReadExactly(archive->file, archive->header.raw, kPakHeaderSize)) {
      error = "file too short for an archive header";
      return;
    }
    if (!PakCheckHeader(archive->header, error)) return;
    if (archive->header.HeaderSize() + kPakDirectoryHeaderSize > fileSize ||
        !archive->file.Seek(archive->header.HeaderSize()) ||
        !ReadExactly(archive->file, archive->directory.raw, kPakDirectoryHeaderSize)) {
      error = "directory header lies past the end of the file";
      return;
    }
    const PakDirectoryHeader& dir = archive->directory;
    // Must pass before the next buffer is sized from this header.
    if (!PakCheckDirectoryHeader(archive->header, dir, fileSize, error)) return;
    std::vector<BYTE> compressed(dir.CompressedSize());
    if (!archive->file.Seek(static_cast<LONGLONG>(PakDirectoryStart(archive->header, dir))) ||
        !ReadExactly(archive->file, compressed.data(), dir.CompressedSize())) {
      error = "cannot read the directory";
      return;
    }
    if (!PakInflateDirectory(compressed.data(), compressed.size(), dir.DirectorySize(),
                             job.directory, error))
      return;
    archive->dataStart = PakDataAreaStart(archive->header, dir);
    job.dataAreaSize = fileSize - archive->dataStart;
    job.rootCount = dir.RootCount();
    // A damaged directory is refused whole, before any of it is merged.
    PakParseDirectory(job.directory.data(), job.directory.size(), job.rootCount,
                      job.dataAreaSize, nullptr, error);
  }();
  if (error.empty()) {
    std::lock_guard lock(set.listLock);
    // The index is a WORD: the archive at place 65535 still fits, while 65536 would wrap to 0 and
    // point nodes at the wrong archive.
    if (set.archives.size() > 0xFFFF) {
      error = "too many archives";
    } else {
      job.index = static_cast<WORD>(set.archives.size());
      job.path = widePath;
      job.event = event;
      archive->path = widePath;
      set.archives.push_back(std::move(archive));
      {
        std::lock_guard pending(set.pendingLock);
        // Counted before the thread starts; otherwise a look-up could see 0 and read the tree
        // during the merge.
        ++set.pending;
      }
      set.threads.emplace_back(IndexThread, std::move(job));
    }
  }
  if (!error.empty()) {
    print_log("PakOpen: %s \"%s\"", error.c_str(), Narrow(widePath).c_str());
    // Set on failure as well, so whoever waits on the event is released.
    event->Set();
    return false;
  }
  if (wait) event->Wait();
  return true;
}

bool PakMount(const wchar_t* pattern) {
  if (pattern == nullptr) return false;
  ++Generation();  // what was missing may be in the new archives
  const std::wstring text(pattern);
  // "data\*.pak" splits into the folder "data\" and the pattern "*.pak". Without a separator the
  // current folder is listed.
  const std::size_t cut = text.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? L"" : text.substr(0, cut + 1);
  const std::wstring namePattern = cut == std::wstring::npos ? text : text.substr(cut + 1);
  std::vector<host::fs::entry_t> entries;
  const std::string disk = host::fs::to_disk_path(folder.empty() ? std::wstring(L".") : folder);
  if (!host::fs::list_folder(disk, entries)) return false;
  std::vector<std::pair<std::wstring, std::wstring>> found;  // upper-cased name, name
  for (const auto& e : entries) {
    if (e.is_folder) continue;
    std::wstring name = host::text::utf8_to_wide(e.name);
    if (MatchWildcard(namePattern.c_str(), name.c_str())) found.emplace_back(PakUpper(name), name);
  }
  // Sorting by upper-cased name fixes the merge order, and so which entry wins on equal times,
  // whatever order the disk lists the files in.
  std::sort(found.begin(), found.end());
  bool any = false;
  for (const auto& [upper, name] : found) {
    auto event = std::make_shared<PakIndexEvent>();
    {
      std::lock_guard lock(Set().listLock);
      Set().events.push_back(event);
    }
    // One archive that fails does not stop the rest. Merging may still be running when the mount
    // returns.
    if (PakOpen((folder + name).c_str(), event)) any = true;
  }
  return any;
}

// Returns at once when nothing is pending, also with no archive mounted.
void PakWaitIndexed() {
  ArchiveSet& set = Set();
  std::unique_lock lock(set.pendingLock);
  set.pendingChanged.wait(lock, [&] { return set.pending == 0; });
}

std::uint64_t PakGeneration() { return Generation().load(); }

bool PakIndexed() {
  ArchiveSet& set = Set();
  std::lock_guard lock(set.pendingLock);
  return set.pending == 0;
}

void PakUnmountAll() {
  ++Generation();
  ArchiveSet& set = Set();
  // Has to precede treeLock: a merging thread needs that lock, so joining while holding it would
  // deadlock.
  set.StopThreads();
  std::lock_guard tree(set.treeLock);
  std::lock_guard list(set.listLock);
  // Ends the life of all nodes, so find positions and folder pointers taken earlier must not be
  // used again.
  set.root.nodes.clear();
  while (!set.archives.empty()) set.archives.pop_back();  // last to first
  set.events.clear();
  set.storedBuffer = {};
  // The next archive gets index 0 again, and its thread would wait forever on an old turn number.
  set.nextTurn = 0;
  set.stop = false;
}

namespace {

// Walks the folders of an upper-cased path; returns the folder holding the
// last component and leaves that component in `last`.
const PakFolder* WalkFolders(const wchar_t* path, std::wstring& last) {
  PakWaitIndexed();
  std::wstring p = PakUpper(path);
  std::replace(p.begin(), p.end(), L'/', L'\\');
  const std::wstring& exe = GetExeFolder();
  // An absolute path inside the executable's folder becomes a tree path: with "C:\GAME\" as that
  // folder, "c:/game/bmp/a.png" turns into "BMP\A.PNG", and the walk enters BMP and leaves "A.PNG"
  // in last.
  if (p.compare(0, exe.size(), exe) == 0) p.erase(0, exe.size());
  const PakFolder* folder = &Set().root;
  std::size_t pos = 0;
  for (std::size_t cut; (cut = p.find(L'\\', pos)) != std::wstring::npos; pos = cut + 1) {
    auto it = folder->nodes.find(p.substr(pos, cut - pos));
    // A file in the middle of a path has no children and ends the walk like a missing folder.
    if (it == folder->nodes.end() || !it->second.children) return nullptr;
    folder = it->second.children.get();
  }
  last = p.substr(pos);
  return folder;
}

// Every look-up waits until all archives are indexed: the tree is merged by
// the indexing threads and is read without a lock.
const PakNode* FindNode(const wchar_t* path) {
  PakWaitIndexed();
  std::wstring name;
  const PakFolder* folder = path ? WalkFolders(path, name) : nullptr;
  if (folder == nullptr || HasWildcard(name)) return nullptr;
  auto it = folder->nodes.find(name);
  return it == folder->nodes.end() ? nullptr : &it->second;
}

}  // namespace

// A path starts a search and a null path continues it from the folder, pattern and position kept
// in find. An unmount between the two calls invalidates that state.
bool PakFind(ArchiveFindData* find, const wchar_t* path) {
  if (find == nullptr) return false;
  auto& pos = find->position;
  if (path != nullptr) {
    find->folder = WalkFolders(path, find->pattern);
    if (find->folder == nullptr) return false;
    if (!HasWildcard(find->pattern)) {
      pos = find->folder->nodes.find(find->pattern);
    } else {
      pos = find->folder->nodes.begin();
      for (; pos != find->folder->nodes.end(); ++pos) {
        std::wstring candidate = pos->first;
        // "*.*" then matches every name and "*." only names without an extension.
        if (candidate.find(L'.') == std::wstring::npos) candidate += L'.';
        if (MatchWildcard(find->pattern.c_str(), candidate.c_str())) break;
      }
    }
  } else {
    if (find->folder == nullptr || pos == find->folder->nodes.end()) return false;
    for (++pos; pos != find->folder->nodes.end(); ++pos) {
      // Must treat names as the first search does, or a continued listing would follow other rules
      // than its start.
      std::wstring candidate = pos->first;
      if (candidate.find(L'.') == std::wstring::npos) candidate += L'.';
      if (MatchWildcard(find->pattern.c_str(), candidate.c_str())) break;
    }
  }
  if (pos == find->folder->nodes.end()) return false;
  const PakNode& node = pos->second;
  // This is the tree key, so the name comes back upper-cased rather than as stored.
  find->name = pos->first;
  find->size = node.size;
  find->attributes = node.attributes;
  find->creationTime = node.creationTime;
  find->lastAccessTime = node.lastAccessTime;
  find->lastWriteTime = node.lastWriteTime;
  return true;
}

// Gives the archive's file name without its folder, or an empty string for a folder or a path not
// in the tree.
std::string PakArchiveOf(const wchar_t* path) {
  const PakNode* node = FindNode(path);
  if (node == nullptr || (node->attributes & kPakFolderAttribute)) return {};
  ArchiveSet& set = Set();
  std::lock_guard lock(set.listLock);
  if (node->archive >= set.archives.size()) return {};
  const std::string disk = host::fs::to_disk_path(std::wstring_view(set.archives[node->archive]->path));
  const std::size_t cut = disk.find_last_of('/');
  return cut == std::string::npos ? disk : disk.substr(cut + 1);
}

// A null buffer asks for the size alone. outSize is left untouched on failure.
bool PakRead(const wchar_t* path, void* buffer, DWORD maximumSize, DWORD* outSize) {
  const PakNode* node = FindNode(path);
  if (node == nullptr || (node->attributes & kPakFolderAttribute)) return false;
  if (buffer == nullptr) {
    if (outSize) *outSize = static_cast<DWORD>(node->size);
    return true;
  }
  // For an entry of 100 bytes, a maximum of 16 reads the first 16, while 100 or more takes the
  // whole-entry route below.
  const DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(maximumSize, node->size));
  PakRecord record;
  record.dataOffset = node->dataOffset;
  record.size = node->size;
  record.storedSize = node->storedSize;
  std::string error;
  ArchiveSet& set = Set();
  {
    // One entry read at a time: the archives' file positions and the read
    // buffer are shared.
    std::lock_guard lock(set.listLock);
    if (node->archive < set.archives.size()) {
      PakArchive& archive = *set.archives[node->archive];
      const PakChunkReader read = [&](BYTE* chunk, DWORD count) {
        return ReadExactly(archive.file, chunk, count);
      };
      const DWORD stored = record.StoredBytes();
      if (!archive.file.Seek(static_cast<LONGLONG>(archive.dataStart + node->dataOffset))) {
        error = "seek failed";
      } else if (want < node->size) {
        // A partial read goes through the fixed chunk buffer, so a short look at a large entry
        // does not grow storedBuffer.
        PakInflateEntry(record, static_cast<BYTE*>(buffer), want, set.readBuffer.data(), read,
                        error);
      } else {
        if (set.storedBuffer.size() < stored) set.storedBuffer.resize(stored);
        // An entry with no stored bytes skips the read and goes straight to unpacking.
        if (stored != 0 && !read(set.storedBuffer.data(), stored))
          error = "read error";
        else
          PakInflateWhole(record, set.storedBuffer.data(), static_cast<BYTE*>(buffer), error);
      }
    } else {
      error = "archive is not mounted";
    }
  }
  if (!error.empty()) {
    print_log("PakRead: %s \"%s\"", error.c_str(), Narrow(path).c_str());
    return false;
  }
  if (outSize) *outSize = want;
  return true;
}
