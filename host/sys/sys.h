// Facts about the machine the program runs on: memory, processors, the
// operating system, the file systems of given folders, the monotonic clock.
// Each fact comes back as a plain value or struct, so the code that reports
// or uses it never asks the system itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::sys {

// The monotonic clock in nanoseconds (any start point); false when it cannot
// be read.
bool monotonic_ns(std::int64_t& ns);

// Whether the standard error stream goes to a terminal.
bool stderr_is_terminal();

// Physical memory in bytes; 0 when unknown.
std::uint64_t physical_memory();

struct memory_t {  // bytes; 0 where the system does not say
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::uint64_t swap_total = 0;
  std::uint64_t swap_free = 0;
};
memory_t read_memory();
memory_t parse_meminfo(std::string_view text);

struct cpu_t {
  std::uint32_t listed_processors = 0;  // 0: the system describes no processor
  std::uint32_t physical_cores = 0;     // distinct cores; 0 when the system does not say
  std::string vendor;                   // as the system names it ("GenuineIntel")
  std::string model_name;               // the brand text as given, blanks and all
  int family = 0;
  int model = 0;
  int stepping = 0;
  std::vector<std::string> flags;  // the first processor's feature flags ("sse2", "avx")
  double mhz = 0;                  // the first processor's current clock; 0 when unknown
  std::uint32_t max_frequency_khz = 0;  // the highest clock; 0 when unknown
};
cpu_t read_cpu();
// The text of /proc/cpuinfo to a cpu_t (the frequency limit is not in it).
cpu_t parse_cpuinfo(std::string_view text);

struct processors_t {
  std::uint32_t configured = 1;     // processors the system has
  std::uint64_t affinity_mask = 1;  // bit n: processor n may run this process (n < 64)
};
processors_t read_processors();

struct os_t {
  std::string name;         // os-release NAME
  std::string pretty_name;  // os-release PRETTY_NAME
  std::string sysname;      // the kernel: "Linux"
  std::string release;      // the kernel's release
  std::string machine;      // the hardware: "x86_64"
};
os_t read_os();
// NAME and PRETTY_NAME of an os-release text into `os` (quotes removed).
void parse_os_release(std::string_view text, os_t& os);

// The locale name of messages (LC_ALL, LC_MESSAGES, LANG); "C" when unset.
std::string message_language();

struct file_system_t {
  bool found = false;       // false: no mounted file system holds the folder
  std::string mount_point;  // where it is mounted
  std::string type;         // "ext4", "tmpfs", "nfs4" ...
  std::string device;       // what is mounted ("/dev/sda1", "server:/x")
  std::uint64_t total = 0;  // bytes
  std::uint64_t free = 0;
  bool has_swap_file = false;  // a swap file of the system lies on it
};
// The file system that holds each folder, in the order given. A folder that
// does not exist yet counts as its nearest existing parent.
std::vector<file_system_t> file_systems_of(const std::vector<std::string>& disk_paths);

// Everything the system report shows.
struct facts_t {
  cpu_t cpu;
  processors_t processors;
  memory_t memory;
  os_t os;
  std::string language;
  std::vector<file_system_t> file_systems;  // one per folder asked for
};
facts_t read_facts(const std::vector<std::string>& folders);

}  // namespace host::sys

namespace host::sys {

// The one-instance lock: an exclusive lock on a file of the settings folder,
// held until release_instance_lock or the end of the process (the system
// drops it with the process, so a crash never leaves it taken). False when
// another process holds it; a lock file that cannot be made is logged and
// does not stop the program.
bool acquire_instance_lock(const std::string& name);
void release_instance_lock();

// Milliseconds since the process started (from the system's record of the
// process); -1 when it cannot be read.
long long process_age_ms();

}  // namespace host::sys

namespace host::sys {

// Ctrl+C (SIGINT) and SIGTERM ask the program to quit: the first one only
// raises a flag that the message loop reads (so the program ends as a quit
// from its menu does); a second one ends the process at once with status
// 128 + the signal. A SIGINT that the starting shell ignores (a background
// job) stays ignored. Call once, before any library installs its own.
void install_quit_signals();
// Whether quit signals are handled by the program (install_quit_signals ran).
bool quit_signals_installed();
// The signal that asked to quit, or 0 when none has come.
int quit_signal();

}  // namespace host::sys
