#include "host/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/base/host_log.h"
#include "host/text/text.h"

namespace host::fs {
namespace {

constexpr const char* company_word = "VorleskWorks";

// A folder below an XDG base as last worked out, with what it was worked out
// from: the settings are read several times a frame, each read asking for
// the settings folder, and working it out afresh cost a handful of
// allocations each time.
struct xdg_memo_t {
  bool valid = false;
  std::string product;
  std::optional<std::string> value, home;  // the XDG variable and HOME as they were
  std::string folder;
};

// Whether an environment value is still the one remembered.
bool same_value(const std::optional<std::string>& was, const char* now) {
  return now ? was && *was == now : !was;
}

// Never destroyed: settings are still written by objects that end at exit,
// in whatever order the run time destroys them.
struct roots_t {
  std::mutex mutex;
  std::string product_key_word = "solmarch_21_pc";
  std::string overrides[6];
  xdg_memo_t xdg_memos[6];
};

roots_t& roots() {
  static roots_t* r = new roots_t;
  return *r;
}

std::atomic<std::uint64_t>& path_generation_counter() {
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}

std::string with_slash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A relative root is made absolute against the working folder once, when it
// is read: program paths under it must be absolute, or callers that put the
// data folder in front of a relative name put it there a second time. "./"
// steps at the front are dropped.
std::string absolute_folder(std::string path) {
  if (path.empty() || path[0] == '/') return with_slash(std::move(path));
  std::string_view rest = path;
  while (rest == "." || rest.starts_with("./")) {
    rest.remove_prefix(std::min<std::size_t>(2, rest.size()));
    while (rest.starts_with("/")) rest.remove_prefix(1);
  }
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return with_slash(std::move(path));
  return with_slash(with_slash(cwd) + std::string(rest));
}

// $HOME, else the user's home in the password database (a service or a
// cleared environment may leave HOME unset); empty when neither names one.
// Never a shared folder such as /tmp: the settings and saves are private.
std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  const long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default below the home folder (relative values are ignored, as the XDG
// rules say); empty when there is no home folder either.
std::string xdg_base(const char* variable, const char* default_below_home) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return with_slash(value);
  const std::string home = home_folder();
  if (home.empty()) return {};
  return with_slash(home + "/" + default_below_home);
}

std::string executable_folder() {
  const char* data = std::getenv("SOLMARCH_DATA_DIR");
  if (data && *data) return absolute_folder(data);
  std::string exe = executable_path();
  if (exe.empty()) return "./";
  return with_slash(parent_path(exe));
}

// A user folder named in user-dirs.dirs (key "XDG_DOCUMENTS_DIR" or
// "XDG_DOWNLOAD_DIR"), else the folder below $HOME.
std::string user_folder(const char* variable, const char* default_below_home) {
  std::ifstream in(xdg_base("XDG_CONFIG_HOME", ".config") + "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = std::string(variable) + "=\"";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    std::size_t end = value.rfind('"');
    if (end == std::string::npos) break;
    value.resize(end);
    if (value.compare(0, 5, "$HOME") == 0) value = home_folder() + value.substr(5);
    if (!value.empty() && value[0] == '/') return with_slash(value);
    break;
  }
  const std::string home = home_folder();
  if (home.empty()) return {};
  return with_slash(home + "/" + default_below_home);
}

// A folder below an XDG base; empty when the base is unknown.
std::string below(const std::string& base, const std::string& rest) { return base.empty() ? base : base + rest; }

std::string default_folder(folder_t which, const std::string& product) {
  switch (which) {
    case folder_t::data:
      return executable_folder();
    case folder_t::write:
      return below(xdg_base("XDG_DATA_HOME", ".local/share"), std::string(company_word) + "/" + product + "/");
    case folder_t::documents:
      return user_folder("XDG_DOCUMENTS_DIR", "Documents");
    case folder_t::downloads:
      return user_folder("XDG_DOWNLOAD_DIR", "Downloads");
    case folder_t::temp:
      return below(xdg_base("XDG_CACHE_HOME", ".cache"), std::string(company_word) + "/" + product + "/");
    case folder_t::settings:
      return below(xdg_base("XDG_CONFIG_HOME", ".config"), std::string(company_word) + "/");
  }
  return "./";
}

// ---- the folder index of the case-insensitive look-up ----

struct folder_index_t {
  std::int64_t change_time_ns = -1;
  std::unordered_map<std::string, std::string> by_folded_name;
};

struct indexes_t {
  std::mutex mutex;
  std::unordered_map<std::string, folder_index_t> by_folder;
};
indexes_t& indexes() {
  static indexes_t* i = new indexes_t;  // never destroyed, as roots()
  return *i;
}

std::int64_t to_ns(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t stat_change_ns(const struct stat& st) { return to_ns(st.st_mtim); }

// The name on disk that matches `name` under the folding of file names, or
// "" when the folder has none. The index is rebuilt when the folder changed.
std::string find_in_folder(const std::string& folder, const std::string& name) {
  struct stat st;
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  indexes_t& all = indexes();
  std::lock_guard lock(all.mutex);
  folder_index_t& index = all.by_folder[folder];
  if (index.change_time_ns != stat_change_ns(st)) {
    index.by_folded_name.clear();
    index.change_time_ns = stat_change_ns(st);
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        // Two names that differ only in case: the first seen wins, as any
        // choice would; an exact match is tried before the index anyway.
        index.by_folded_name.emplace(host::text::upper_case_name_utf8(e->d_name), e->d_name);
      }
      closedir(dir);
    }
  }
  auto it = index.by_folded_name.find(host::text::upper_case_name_utf8(name));
  return it == index.by_folded_name.end() ? std::string() : it->second;
}

std::string resolve_case(const std::string& path) {
  // Nearly every path the program opens exists as written: one lstat then
  // stands for the walk below, which asks the disk once per component. The
  // walk also folds doubled separators, so such paths take it.
  std::string out;
  std::size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    out = "/";
    pos = 1;
  }
  if (!path.empty() && path.find("//") == std::string::npos) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return path;
    // A path that misses is mostly a name not (yet) made in a folder that
    // exists as written, or in one just below it (an unused save slot):
    // every component of a folder that exists is kept as it is, so the
    // walk starts after the nearest such folder a few levels up.
    std::size_t slash = path.rfind('/');
    for (int up = 0; up < 3 && slash != std::string::npos && slash > 0; ++up) {
      const std::string folder = path.substr(0, slash + 1);
      if (lstat(folder.c_str(), &st) == 0) {
        out = folder;
        pos = slash + 1;
        break;
      }
      slash = path.rfind('/', slash - 1);
    }
  }
  bool searching = true;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(pos, end - pos);
    bool last = end == path.size();
    if (!component.empty()) {
      if (searching && component != "." && component != "..") {
        struct stat st;
        std::string exact = out + component;
        if (lstat(exact.c_str(), &st) != 0) {
          std::string found = find_in_folder(out, component);
          if (found.empty()) searching = false;
          else component = found;
        }
      }
      out += component;
      if (!last) out += '/';
    } else if (!last && !out.empty() && out.back() != '/') {
      out += '/';
    }
    pos = end + 1;
  }
  return out;
}

std::string normalise_separators(std::string utf8) {
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

// Writes until every byte is out; `done` counts what was written.
bool write_all(int fd, const char* data, std::size_t size, std::size_t& done) {
  done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

file_error_t file_error_of(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return file_error_t::not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return file_error_t::access_denied;
    case EEXIST: return file_error_t::exists;
    case ENOMEM: return file_error_t::no_memory;
    case EINVAL: return file_error_t::invalid;
    default: return file_error_t::io;
  }
}

int open_flags(unsigned how) {
  int flags = O_CLOEXEC;
  const bool read = (how & open_mode::read) != 0;
  const bool write = (how & (open_mode::write | open_mode::append)) != 0;
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if (how & open_mode::append) flags |= O_APPEND;
  if (how & open_mode::create) flags |= O_CREAT;
  if ((how & open_mode::create) && (how & open_mode::exclusive)) flags |= O_EXCL;
  if (how & open_mode::truncate) flags |= O_TRUNC;
  return flags;
}

void fsync_folder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void set_product_key_word(std::string_view word) {
  roots_t& r = roots();
  std::lock_guard lock(r.mutex);
  r.product_key_word = word;
}

std::string product_key_word() {
  roots_t& r = roots();
  std::lock_guard lock(r.mutex);
  return r.product_key_word;
}

std::string folder(folder_t which) {
  const char* variable = which == folder_t::settings ? "XDG_CONFIG_HOME"
                         : which == folder_t::write  ? "XDG_DATA_HOME"
                         : which == folder_t::temp   ? "XDG_CACHE_HOME"
                                                     : nullptr;
  roots_t& r = roots();
  std::unique_lock lock(r.mutex);
  const int slot = static_cast<int>(which);
  if (!r.overrides[slot].empty()) return r.overrides[slot];
  if (!variable) {
    const std::string product = r.product_key_word;
    lock.unlock();
    return default_folder(which, product);
  }
  const char* value = std::getenv(variable);
  const char* home = std::getenv("HOME");
  xdg_memo_t& memo = r.xdg_memos[slot];
  if (memo.valid && memo.product == r.product_key_word && same_value(memo.value, value) &&
      same_value(memo.home, home))
    return memo.folder;
  memo.folder = default_folder(which, r.product_key_word);
  memo.product = r.product_key_word;
  memo.value = value ? std::optional<std::string>(value) : std::nullopt;
  memo.home = home ? std::optional<std::string>(home) : std::nullopt;
  // Without HOME the home folder comes from the user database, which is not
  // watched here: nothing is kept.
  memo.valid = home != nullptr;
  return memo.folder;
}

std::string set_folder_override(folder_t which, std::string disk_path) {
  roots_t& r = roots();
  std::lock_guard lock(r.mutex);
  std::string& slot = r.overrides[static_cast<int>(which)];
  std::string previous = slot;
  slot = disk_path.empty() ? std::string() : absolute_folder(std::move(disk_path));
  ++path_generation_counter();
  return previous;
}

bool ensure_folder(folder_t which) {
  bool is_private = which == folder_t::temp || which == folder_t::settings;
  std::string path = folder(which);
  if (!create_folders(path, is_private ? 0700 : 0755)) {
    host::log("host::fs::ensure_folder: %s \"%s\"", std::strerror(errno), path.c_str());
    return false;
  }
  if (is_private) ::chmod(path.c_str(), 0700);
  return true;
}

std::string folder_program_path(folder_t which) { return to_program_path(folder(which)); }

std::string to_disk_path(std::string_view program_path) {
  return resolve_case(normalise_separators(host::text::cp932_to_utf8(program_path)));
}

std::string to_disk_path(std::wstring_view program_path) {
  return resolve_case(normalise_separators(host::text::wide_to_utf8(program_path)));
}

std::string match_case(std::string_view disk_path) { return resolve_case(std::string(disk_path)); }

std::string to_program_path(std::string_view disk_path) {
  std::string text = host::text::utf8_to_cp932(disk_path);
  // Only single-byte '/' becomes '\'; '/' (0x2F) is never a CP932 trail byte.
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

void clear_path_cache() {
  indexes_t& all = indexes();
  std::lock_guard lock(all.mutex);
  all.by_folder.clear();
  ++path_generation_counter();
}

std::uint64_t path_generation() { return path_generation_counter().load(); }

bool read_file(const std::string& disk_path, std::string& data) {
  return read_file_head(disk_path, std::string::npos, data);
}

bool read_file_head(const std::string& disk_path, std::size_t count, std::string& data) {
  data.clear();
  int fd = ::open(disk_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  while (data.size() < count) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - data.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      data.clear();
      errno = saved;
      return false;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

std::string temp_pattern(const std::string& disk_path) {
  const std::string folder = parent_path(disk_path);
  return (folder.empty() ? "" : folder + "/") + "." + file_name(disk_path) + ".tmp-XXXXXX";
}

// A temp file beside disk_path holding every byte of data, synced and of the
// right size; its name in `temp`. The failed step (null on success) and errno.
const char* write_temp(const std::string& disk_path, std::string_view data, unsigned mode, std::string& temp,
                       int& error) {
  temp = temp_pattern(disk_path);
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = errno;
    temp.clear();
    return "create a temp file";
  }
  const char* step = nullptr;
  std::size_t written = 0;
  if (::fchmod(fd, mode) != 0) step = "chmod";
  else if (!write_all(fd, data.data(), data.size(), written)) step = "write";
  else if (::fsync(fd) != 0) step = "fsync";
  error = errno;
  if (::close(fd) != 0 && !step) {
    step = "close";
    error = errno;
  }
  if (!step) {
    // The size on disk must be exactly what we meant to write.
    struct stat st;
    if (::stat(temp.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != data.size()) {
      step = "size check";
      error = errno ? errno : EIO;
    }
  }
  if (step) {
    ::unlink(temp.c_str());
    temp.clear();
  }
  return step;
}

// A second name for the synced temp file beside disk_path (a hard link: no
// byte is written or synced again). The name takes the synced file's random
// suffix; link() never replaces an existing name, so a taken name, or a file
// system that refuses links, answers false and the caller writes a copy.
bool link_temp(const std::string& synced, const std::string& disk_path, std::string& temp) {
  temp = temp_pattern(disk_path);
  const std::size_t suffix = 6;
  if (synced.size() < suffix) return false;
  temp.replace(temp.size() - suffix, suffix, synced, synced.size() - suffix, suffix);
  if (::link(synced.c_str(), temp.c_str()) == 0) return true;
  temp.clear();
  return false;
}

}  // namespace

std::size_t replace_files(const std::vector<std::string>& disk_paths, std::string_view data, unsigned mode) {
  std::vector<std::string> temps;
  for (std::size_t i = 0; i < disk_paths.size(); ++i) {
    std::string temp;
    if (i > 0 && link_temp(temps.front(), disk_paths[i], temp)) {
      temps.push_back(temp);
      continue;
    }
    int error = 0;
    if (const char* step = write_temp(disk_paths[i], data, mode, temp, error)) {
      host::log("host::fs::replace_file: %s failed: %s \"%s\"", step, std::strerror(error), disk_paths[i].c_str());
      break;
    }
    temps.push_back(temp);
  }
  // Every temp holds the whole data on disk before any file is replaced.
  std::size_t replaced = 0;
  for (; replaced < temps.size(); ++replaced) {
    if (::rename(temps[replaced].c_str(), disk_paths[replaced].c_str()) != 0) {
      host::log("host::fs::replace_file: rename failed: %s \"%s\"", std::strerror(errno),
                disk_paths[replaced].c_str());
      break;
    }
  }
  for (std::size_t i = replaced; i < temps.size(); ++i) ::unlink(temps[i].c_str());
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < replaced; ++i) {
    const std::string folder = parent_path(disk_paths[i]);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const std::string& folder : folders) fsync_folder(folder);
  if (replaced > 0) ++path_generation_counter();
  return replaced;
}

bool replace_file(const std::string& disk_path, std::string_view data, unsigned mode) {
  return replace_files({disk_path}, data, mode) == 1;
}

bool create_folders(const std::string& disk_path, unsigned mode) {
  if (disk_path.empty()) return true;
  if (is_folder(disk_path)) return true;
  std::string path = disk_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string parent = parent_path(path);
  if (!parent.empty() && parent != path && !create_folders(parent, mode)) return false;
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return is_folder(path);
}

bool exists(const std::string& disk_path) {
  struct stat st;
  return ::stat(disk_path.c_str(), &st) == 0;
}

bool is_folder(const std::string& disk_path) {
  struct stat st;
  return ::stat(disk_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& disk_path) {
  struct stat st;
  return ::stat(disk_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove_file(const std::string& disk_path) {
  if (::unlink(disk_path.c_str()) != 0) return false;
  ++path_generation_counter();
  return true;
}

std::string set_aside(const std::string& disk_path) {
  const std::string stamp = disk_path + ".bad-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string aside = stamp;
  for (int n = 2; exists(aside); ++n) aside = stamp + "-" + std::to_string(n);
  if (::rename(disk_path.c_str(), aside.c_str()) != 0) return {};
  clear_path_cache();
  return aside;
}

bool last_write_time(const std::string& disk_path, std::int64_t& unix_ns) {
  struct stat st;
  if (::stat(disk_path.c_str(), &st) != 0) return false;
  unix_ns = stat_change_ns(st);
  return true;
}

std::string executable_path() {
  // The program's file stays where it started: asked once, not on every
  // path that is built from the data folder.
  static const std::string path = [] {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }();
  return path;
}

bool stat_file(const std::string& disk_path, file_info_t& info) {
  struct stat st;
  if (::stat(disk_path.c_str(), &st) != 0) return false;
  info.is_folder = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.change_time_ns = to_ns(st.st_ctim);
  info.access_time_ns = to_ns(st.st_atim);
  info.write_time_ns = to_ns(st.st_mtim);
  return true;
}

// ---- file_t ----

file_t::file_t(file_t&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

file_t& file_t::operator=(file_t&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

bool file_t::fail(file_error_t error) {
  error_ = error;
  return false;
}

bool file_t::open(const std::string& disk_path, unsigned how, unsigned mode) {
  close();
  fd_ = ::open(disk_path.c_str(), open_flags(how), static_cast<mode_t>(mode));
  if (fd_ < 0) return fail(file_error_of(errno));
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return fail(file_error_t::access_denied);
  }
  if (how & open_mode::sequential) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (how & open_mode::random) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
  error_ = file_error_t::none;
  return true;
}

bool file_t::read(void* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return fail(file_error_t::invalid);
  while (got < size) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(file_error_t::io);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool file_t::write_all(const void* data, std::size_t size, std::size_t& written) {
  written = 0;
  if (fd_ < 0) return fail(file_error_t::invalid);
  if (!fs::write_all(fd_, static_cast<const char*>(data), size, written)) return fail(file_error_t::io);
  return true;
}

bool file_t::seek(std::uint64_t offset) {
  if (fd_ < 0) return fail(file_error_t::invalid);
  if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
      ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return fail(file_error_t::io);
  return true;
}

std::uint64_t file_t::size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool file_t::sync() {
  if (fd_ < 0) return fail(file_error_t::invalid);
  if (::fsync(fd_) != 0) return fail(file_error_t::io);
  return true;
}

bool file_t::close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 || fail(file_error_t::io);
}

bool list_folder(const std::string& disk_path, std::vector<entry_t>& entries) {
  entries.clear();
  DIR* dir = opendir(disk_path.empty() ? "." : disk_path.c_str());
  if (!dir) return false;
  std::string prefix = disk_path.empty() ? "" : with_slash(disk_path);
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    entry_t entry;
    entry.name = e->d_name;
    struct stat st;
    if (::stat((prefix + entry.name).c_str(), &st) == 0) {
      entry.is_folder = S_ISDIR(st.st_mode);
      entry.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
      entry.write_time_ns = stat_change_ns(st);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const entry_t& a, const entry_t& b) { return a.name < b.name; });
  return true;
}

std::string parent_path(std::string_view disk_path) {
  std::size_t end = disk_path.size();
  while (end > 1 && disk_path[end - 1] == '/') --end;
  std::size_t slash = disk_path.substr(0, end).rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(disk_path.substr(0, slash));
}

std::string file_name(std::string_view disk_path) {
  std::size_t end = disk_path.size();
  while (end > 1 && disk_path[end - 1] == '/') --end;
  std::size_t slash = disk_path.substr(0, end).rfind('/');
  return std::string(disk_path.substr(slash == std::string_view::npos ? 0 : slash + 1,
                                      end - (slash == std::string_view::npos ? 0 : slash + 1)));
}

}  // namespace host::fs
