/*
 * Gathers machine facts from /proc, /sys, os-release and system calls into plain structs. The
 * parsers work on text alone and the readers fetch that text, so a parser can be run on any
 * sample. Folders and swap files are matched to mounts by the same prefix search. The instance
 * lock lives in one file-level descriptor that acquiring sets and releasing clears.
 */
#include "host/sys/sys.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>
#include <sched.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

#include "host/base/host_log.h"
#include "host/fs/fs.h"

namespace host::sys {
namespace {

// Whether the read succeeded is not passed on; callers judge by the text alone, as read_os does
// when it tries its second file.
std::string read_text(const char* path) {
  std::string text;
  host::fs::read_file(path, text);
  return text;
}

// Text of only blanks and tabs gives an empty string, which cpu_blocks takes as the gap between
// two processors.
std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The "key : value" lines of one processor block of /proc/cpuinfo.
struct cpu_block_t {
  // Kept in file order; when a key occurs twice, get returns the first value.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string get(const char* key) const {
    for (const auto& [k, v] : fields)
      if (k == key) return v;
    return {};
  }
  // Tells a missing key from one with an empty value, which get returns alike.
  bool has(const char* key) const {
    for (const auto& f : fields)
      if (f.first == key) return true;
    return false;
  }
};

// Starts with one open block and opens another only when the last has fields, so repeated blank
// lines add nothing. The final check drops a block left open at the end, which keeps the block
// count usable as a processor count.
std::vector<cpu_block_t> cpu_blocks(std::string_view text) {
  std::vector<cpu_block_t> blocks(1);
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    if (trim(line).empty()) {
      if (!blocks.back().fields.empty()) blocks.emplace_back();
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    blocks.back().fields.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  if (blocks.back().fields.empty()) blocks.pop_back();
  return blocks;
}

// The whole text before the colon must equal the key. strtoull skips the padding and stops at the
// unit, so "MemTotal:   16384 kB" gives 16384. A missing key gives 0.
std::uint64_t meminfo_kb(std::string_view text, const char* key) {
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, key) != 0) continue;
    return std::strtoull(line.c_str() + colon + 1, nullptr, 10);
  }
  return 0;
}

// The key must match everything before the first '=', so NAME does not pick up PRETTY_NAME. One
// pair of matching quotes is removed: "Linux" in quotes comes back as the bare word.
std::string os_release_value(std::string_view text, const char* key) {
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || line.compare(0, eq, key) != 0) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

struct mount_t {
  std::string device, point, type;
};

std::vector<mount_t> read_mounts() {
  std::vector<mount_t> mounts;
  std::istringstream in(read_text("/proc/self/mounts"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    mount_t m;
    if (fields >> m.device >> m.point >> m.type) mounts.push_back(m);
  }
  return mounts;
}

// The mount entry holding a path: the longest mount point that is a prefix.
const mount_t* mount_of(const std::vector<mount_t>& mounts, const std::string& path) {
  // The result points into the caller's vector, which must outlive it and not be changed
  // meanwhile.
  const mount_t* best = nullptr;
  for (const mount_t& m : mounts) {
    const std::string& p = m.point;
    // The character after the prefix must be a slash: "/home" holds "/home/a" but not "/homework".
    // The root already ends in its slash, so it needs its own case.
    bool inside = path == p || (path.compare(0, p.size(), p) == 0 &&
                                (p == "/" || (path.size() > p.size() && path[p.size()] == '/')));
    // On equal length the later entry wins, because a mount made over the same point is listed
    // after the one it hides.
    if (inside && (!best || p.size() >= best->point.size())) best = &m;
  }
  return best;
}

// The nearest existing folder at or above the path (the program's folders
// may not exist yet on a first run), with links resolved.
std::string existing_parent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (!path.empty() && !host::fs::exists(path)) path = host::fs::parent_path(path);
  // Resolving comes after the walk upwards, since realpath fails on a path that does not exist. If
  // it still fails, the unresolved path is used.
  char resolved[PATH_MAX];
  if (!path.empty() && ::realpath(path.c_str(), resolved)) return resolved;
  return path.empty() ? "/" : path;
}

}  // namespace

bool monotonic_ns(std::int64_t& ns) {
  timespec ts;
  if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  // Widening before the multiplication keeps the product in 64 bits whatever the size of time_t.
  ns = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) != 0; }

std::uint64_t physical_memory() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell, which must not reach the unsigned casts below.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

// The file counts in KiB, hence the factor: 16384 becomes 16777216 bytes.
memory_t parse_meminfo(std::string_view text) {
  memory_t m;
  m.total = meminfo_kb(text, "MemTotal") * 1024;
  m.available = meminfo_kb(text, "MemAvailable") * 1024;
  m.swap_total = meminfo_kb(text, "SwapTotal") * 1024;
  m.swap_free = meminfo_kb(text, "SwapFree") * 1024;
  return m;
}

memory_t read_memory() { return parse_meminfo(read_text("/proc/meminfo")); }

cpu_t parse_cpuinfo(std::string_view text) {
  cpu_t cpu;
  const std::vector<cpu_block_t> blocks = cpu_blocks(text);
  cpu.listed_processors = static_cast<std::uint32_t>(blocks.size());
  if (blocks.empty()) return cpu;
  const cpu_block_t& first = blocks[0];
  cpu.vendor = first.get("vendor_id");
  cpu.model_name = first.get("model name");
  // atoi turns the empty text of a missing field into 0.
  cpu.family = std::atoi(first.get("cpu family").c_str());
  cpu.model = std::atoi(first.get("model").c_str());
  cpu.stepping = std::atoi(first.get("stepping").c_str());
  {
    // x86 kernels name this line "flags", ARM ones "Features".
    std::istringstream in(first.has("flags") ? first.get("flags") : first.get("Features"));
    for (std::string flag; in >> flag;) cpu.flags.push_back(flag);
  }
  if (first.has("cpu MHz")) cpu.mhz = std::atof(first.get("cpu MHz").c_str());
  // Cores: distinct (package, core) pairs.
  std::set<std::pair<std::string, std::string>> cores;
  // Threads of one core share a pair: two packages of four cores with two threads each list 16
  // blocks but give 8 pairs. Without any "core id" the count stays 0.
  for (const cpu_block_t& b : blocks)
    if (b.has("core id")) cores.emplace(b.get("physical id"), b.get("core id"));
  cpu.physical_cores = static_cast<std::uint32_t>(cores.size());
  return cpu;
}

cpu_t read_cpu() {
  cpu_t cpu = parse_cpuinfo(read_text("/proc/cpuinfo"));
  cpu.max_frequency_khz = static_cast<std::uint32_t>(
      std::strtoul(read_text("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").c_str(), nullptr, 10));
  return cpu;
}

processors_t read_processors() {
  processors_t p;
  cpu_set_t set;
  CPU_ZERO(&set);
  // The default mask is cleared only once the call has succeeded, so a failure leaves processor 0
  // set. Processors 0 and 2 give the mask 5; the loop ends at 64, the width of the mask.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    p.affinity_mask = 0;
    for (unsigned n = 0; n < 64; ++n)
      if (CPU_ISSET(n, &set)) p.affinity_mask |= std::uint64_t{1} << n;
  }
  long configured = ::sysconf(_SC_NPROCESSORS_CONF);
  p.configured = configured > 0 ? static_cast<std::uint32_t>(configured) : 1;
  return p;
}

void parse_os_release(std::string_view text, os_t& os) {
  os.name = os_release_value(text, "NAME");
  os.pretty_name = os_release_value(text, "PRETTY_NAME");
}

os_t read_os() {
  os_t os;
  std::string release = read_text("/etc/os-release");
  // The os-release convention puts the file in /etc first, with /usr/lib as the fallback.
  if (release.empty()) release = read_text("/usr/lib/os-release");
  parse_os_release(release, os);
  struct utsname names;
  if (::uname(&names) == 0) {
    os.sysname = names.sysname;
    os.release = names.release;
    os.machine = names.machine;
  }
  return os;
}

std::string message_language() {
  // The order is the locale precedence, LC_ALL overriding the rest; a variable set to nothing
  // counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

std::vector<file_system_t> file_systems_of(const std::vector<std::string>& disk_paths) {
  const std::vector<mount_t> mounts = read_mounts();
  // Mount points that hold a swap file, collected once before the folders are looked up. Swap
  // partitions are passed over, as they lie on no mounted file system.
  std::set<std::string> swap_mounts;
  {
    std::istringstream in(read_text("/proc/swaps"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string file, type;
      if (fields >> file >> type && type == "file")
        if (const mount_t* m = mount_of(mounts, existing_parent(file))) swap_mounts.insert(m->point);
    }
  }
  std::vector<file_system_t> out;
  out.reserve(disk_paths.size());
  for (const std::string& path : disk_paths) {
    // An entry is added even when no mount is found, so the result at index i belongs to
    // disk_paths[i].
    file_system_t fs;
    if (const mount_t* m = mount_of(mounts, existing_parent(path))) {
      fs.found = true;
      fs.mount_point = m->point;
      fs.type = m->type;
      fs.device = m->device;
      struct statvfs st;
      // If this fails, found stays true and both sizes stay 0.
      if (::statvfs(m->point.c_str(), &st) == 0) {
        // Block counts are in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. f_bfree
        // also counts the blocks reserved for the superuser.
        fs.total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
        fs.free = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
      }
      fs.has_swap_file = swap_mounts.count(m->point) > 0;
    }
    out.push_back(std::move(fs));
  }
  return out;
}

facts_t read_facts(const std::vector<std::string>& folders) {
  facts_t f;
  f.cpu = read_cpu();
  f.processors = read_processors();
  f.memory = read_memory();
  f.os = read_os();
  f.language = message_language();
  f.file_systems = file_systems_of(folders);
  return f;
}

}  // namespace host::sys

namespace host::sys {

namespace {
// -1 while this process holds no lock.
int g_instance_lock_fd = -1;
}

bool acquire_instance_lock(const std::string& name) {
  // A repeated call succeeds without looking at the name, so one process holds at most one such
  // lock.
  if (g_instance_lock_fd >= 0) return true;
  if (!host::fs::ensure_folder(host::fs::folder_t::settings)) {
    host::log("acquire_instance_lock: no settings folder; running without the lock");
    return true;
  }
  const std::string path = host::fs::folder(host::fs::folder_t::settings) + name;
  // Close-on-exec matters because a flock belongs to the open file, not the process: a program
  // started from here would otherwise inherit the descriptor and could keep the lock after this
  // one ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    host::log("acquire_instance_lock: cannot open \"%s\"; running without the lock", path.c_str());
    return true;
  }
  // LOCK_NB makes a taken lock fail at once instead of waiting for its holder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // The descriptor stays open on purpose, as closing it would drop the lock.
  g_instance_lock_fd = fd;
  return true;
}

void release_instance_lock() {
  // Releasing without holding the lock does nothing, so a second call is harmless. The file itself
  // stays on disk.
  if (g_instance_lock_fd < 0) return;
  ::flock(g_instance_lock_fd, LOCK_UN);
  ::close(g_instance_lock_fd);
  g_instance_lock_fd = -1;
}

}  // namespace host::sys

namespace host::sys {

long long process_age_ms() {
  std::string stat;
  if (!host::fs::read_file("/proc/self/stat", stat)) return -1;
  // The command name may hold spaces: the fields start after its ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Steps over the ')' and the blank after it, onto field 3.
  size_t at = close + 2;
  // Field 22 (start time) is the 20th after the name.
  for (int field = 3; field < 22; ++field) {
    // Each round moves to the start of the next field, so 19 rounds lead from field 3 to field 22.
    at = stat.find(' ', at);
    if (at == std::string::npos) return -1;
    ++at;
  }
  const unsigned long long ticks = std::strtoull(stat.c_str() + at, nullptr, 10);
  const long hz = ::sysconf(_SC_CLK_TCK);
  timespec now{};
  // The start time is counted from boot with suspended time included, so it has to be compared
  // with CLOCK_BOOTTIME; CLOCK_MONOTONIC leaves suspension out.
  if (hz <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long now_ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  // Ticks become milliseconds by multiplying first, which keeps the fraction of a second: 12345
  // ticks at 100 per second are 123450 ms.
  return now_ms - static_cast<long long>(ticks * 1000 / static_cast<unsigned long long>(hz));
}

}  // namespace host::sys
