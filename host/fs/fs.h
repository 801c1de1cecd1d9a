// Files and folders: the program's folder roots, the mapping of the program's
// Windows-shaped paths to the disk, crash-safe replacement and small helpers.
//
// Two kinds of path meet here. A "program path" is what game code holds:
// CP932 text with '\' (or '/') separators in any letter case. A "disk path"
// is UTF-8 with '/', as the file system has it. to_disk_path() turns the first
// into the second; every other function takes disk paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::fs {

enum class folder_t {
  data,       // archives and read-only data: beside the executable, or SOLMARCH_DATA_DIR
  write,      // log, saves, screenshots: $XDG_DATA_HOME/VorleskWorks/<product key word>/
  documents,  // the user's documents folder (XDG)
  temp,       // $XDG_CACHE_HOME/VorleskWorks/<product key word>/, mode 0700
  settings,   // $XDG_CONFIG_HOME/VorleskWorks/ (one folder per settings key below it)
  downloads,  // the user's downloads folder (XDG)
};

// The product key word names the program's folders under the company folder.
// Start-up sets it before any folder is used.
void set_product_key_word(std::string_view word);
std::string product_key_word();

// Disk path of a folder root, always ending with '/'. Not created.
std::string folder(folder_t which);
// Creates the folder root (and its parents) when missing; temp and settings
// roots get mode 0700. False, logged, when it cannot be made.
bool ensure_folder(folder_t which);
// The folder root as a program path: CP932, '\' separators, ending with '\'.
std::string folder_program_path(folder_t which);

// Points a root at a disk path (tests, command-line options); an empty path
// goes back to the default; a relative path is taken from the working folder
// now, as SOLMARCH_DATA_DIR is. Returns the previous override ("" when none).
std::string set_folder_override(folder_t which, std::string disk_path);

// Program path (CP932, '\' or '/', any case) to disk path. Each existing
// component is matched without regard to case (the folding of file names of
// host::text::upper_case_name, as archive entries) through a cached index of
// its folder; the first component that does not exist and all after it are
// kept as written, so the result also names files about to be created.
// Relative paths stay relative (to the working folder).
std::string to_disk_path(std::string_view program_path);
std::string to_disk_path(std::wstring_view program_path);
// A disk path with each existing component matched without regard to case
// in the same way (for names that are already UTF-8).
std::string match_case(std::string_view disk_path);
// Disk path to program path: UTF-8 to CP932 (unconvertible characters become
// '?'), '/' to '\'.
std::string to_program_path(std::string_view disk_path);

// Drops the cached folder indexes (tests that rename behind our back).
void clear_path_cache();
// Moves on whenever the path cache is dropped, a root is pointed elsewhere,
// or a file is replaced or removed here: a file looked for and not found
// before may be found now, and one found may be gone.
std::uint64_t path_generation();

// Reads a whole file. False when it cannot be opened or read (not logged:
// callers decide whether a missing file is an error).
bool read_file(const std::string& disk_path, std::string& data);
// The same for at most the first `count` bytes (fewer when the file is shorter).
bool read_file_head(const std::string& disk_path, std::size_t count, std::string& data);

// Replaces the file crash-safely: the bytes go to a temp file in the same
// folder, every byte is checked written, fsync'd, then renamed over the old
// file and the folder fsync'd. On any failure the old file is left intact, the
// temp file removed, the error logged and false returned.
bool replace_file(const std::string& disk_path, std::string_view data, unsigned mode = 0644);
// The same bytes over several files at the price of about one: one temp file
// is written and synced, the others are hard links to it (written copies
// where links are refused), then all are renamed in order and each folder is
// synced once. The count of files replaced, from the first on: a failure
// leaves that file and those after it as they were (logged).
std::size_t replace_files(const std::vector<std::string>& disk_paths, std::string_view data, unsigned mode = 0644);

// Creates the folder and every missing parent. True when it exists afterwards.
bool create_folders(const std::string& disk_path, unsigned mode = 0755);

bool exists(const std::string& disk_path);
bool is_folder(const std::string& disk_path);
bool is_file(const std::string& disk_path);
bool remove_file(const std::string& disk_path);
// Renames a damaged file aside, to "<file>.bad-<seconds since 1970>" (with
// "-2", "-3" ... after it when that name is taken, so no earlier copy is
// lost), so that what replaces it never overwrites what could still be
// read by hand. The new path, or "" when the file could not be moved.
std::string set_aside(const std::string& disk_path);

// Last write time in nanoseconds since 1970-01-01 UTC; false when missing.
bool last_write_time(const std::string& disk_path, std::int64_t& unix_ns);

struct entry_t {
  std::string name;  // UTF-8 as on disk, no folder
  bool is_folder = false;
  std::uint64_t size = 0;
  std::int64_t write_time_ns = 0;
};
// The entries of a folder ("." and ".." left out), sorted by name.
bool list_folder(const std::string& disk_path, std::vector<entry_t>& entries);

// The running program's own file (disk path); "" when the system does not say.
std::string executable_path();

// What stat_file() reports of a file or folder.
struct file_info_t {
  bool is_folder = false;
  std::uint64_t size = 0;
  // Nanoseconds since 1970-01-01 UTC.
  std::int64_t change_time_ns = 0;  // the last change of the file's status
  std::int64_t access_time_ns = 0;
  std::int64_t write_time_ns = 0;
};
// False when nothing of that name exists (or it cannot be reached).
bool stat_file(const std::string& disk_path, file_info_t& info);

// How file_t::open treats the file; combine with '|'.
namespace open_mode {
inline constexpr unsigned read = 1u << 0;
inline constexpr unsigned write = 1u << 1;
inline constexpr unsigned append = 1u << 2;     // every write goes to the end (implies write)
inline constexpr unsigned create = 1u << 3;     // made when missing
inline constexpr unsigned truncate = 1u << 4;   // emptied when it exists
inline constexpr unsigned exclusive = 1u << 5;  // with create: refused when it exists
inline constexpr unsigned sequential = 1u << 6;  // a hint: read from start to end
inline constexpr unsigned random = 1u << 7;      // a hint: read here and there
}  // namespace open_mode

// Why the last call of a file_t failed.
enum class file_error_t {
  none,
  not_found,      // the file, or a folder on its path, is missing
  access_denied,  // no permission, a read-only file system, or the name is a folder
  exists,         // exclusive creation met an existing file
  no_memory,
  invalid,        // the system refused the arguments
  io,             // reading, writing, seeking or syncing failed
};

// One open file on disk, closed when it goes.
class file_t {
 public:
  file_t() = default;
  ~file_t() { close(); }
  file_t(file_t&& other) noexcept;
  file_t& operator=(file_t&& other) noexcept;
  file_t(const file_t&) = delete;
  file_t& operator=(const file_t&) = delete;

  // Closes a file still open, then opens the disk path with open_mode bits;
  // files made get the permission bits `mode`. Folders are refused
  // (access_denied).
  bool open(const std::string& disk_path, unsigned how, unsigned mode = 0644);
  bool is_open() const { return fd_ >= 0; }

  // Reads until `size` bytes or the end of the file; `got` receives the count.
  bool read(void* buffer, std::size_t size, std::size_t& got);
  // Writes every byte (a partial or interrupted write goes on where it
  // stopped); `written` receives the count, which equals `size` on success.
  bool write_all(const void* data, std::size_t size, std::size_t& written);
  bool write_all(std::string_view data) {
    std::size_t written = 0;
    return write_all(data.data(), data.size(), written);
  }
  // Moves to `offset` bytes from the beginning.
  bool seek(std::uint64_t offset);
  // The file's size in bytes; 0 when closed or unknown.
  std::uint64_t size() const;
  // Waits until what was written is on the disk.
  bool sync();
  // False when the system reports an error at closing. Closing a closed file
  // does nothing.
  bool close();

  file_error_t last_error() const { return error_; }

 private:
  bool fail(file_error_t error);

  int fd_ = -1;
  file_error_t error_ = file_error_t::none;
};

// Parent folder of a disk path ("" for a bare name), and the last component.
std::string parent_path(std::string_view disk_path);
std::string file_name(std::string_view disk_path);

}  // namespace host::fs
