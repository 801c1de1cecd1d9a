// What the program knows about the machine, gathered once per run and
// reported as the "[Information]" block at the top of the log. Here the
// facts come from /proc/cpuinfo, /proc/meminfo, /etc/os-release, uname and
// the file systems that hold the program's own folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/win_types.h"

// The Windows memory record (64 bytes), filled from /proc/meminfo.
struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64);

struct SystemInfo {
  DWORD size;
  DWORD features_edx;      // the CPUID leaf 1 bits the flags of /proc/cpuinfo name
  DWORD features_ecx;
  DWORD features7_ebx;     // leaf 7
  DWORD ext_features_edx;  // leaf 0x80000001
  DWORD ext_features_ecx;
  DWORD frequency;         // in units of 10 kHz; 0 when unknown
  DWORD brand_index;       // not offered by Linux: always 0
  char vendor[16];
  char processor_name[64];
  DWORD logical_processors;
  DWORD physical_cores;
  DWORD logical_threads;
  // Bit 0 Vista or later ... bit 4 Windows 10 or later. Linux counts as the
  // newest system: all five bits are set.
  DWORD os_flags;
  char os_text[256];
  char user_language[32];
  MEMORYSTATUSEX memory;
  // One entry per listed file system (in the order of the report): first
  // word bit 0 local, bit 1 holds the system, bit 2 the temporary folder,
  // bit 3 a swap file; second word bit 0 the entry exists.
  WORD drives[26][2];
};

// Gathers the record and writes the report on the first call; later calls
// return the same record and log nothing.
const SystemInfo* GetSystemInfo();

// ---- The pieces, open for tests ----

// One file system of the report.
struct drive_source_t {
  std::string mount_point;
  std::string fs_type;
  std::string device;
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  bool system = false;
  bool temporary = false;
  bool swap = false;
};

// The raw facts the record is made from.
struct system_sources_t {
  std::string cpuinfo;     // /proc/cpuinfo
  std::string meminfo;     // /proc/meminfo
  std::string os_release;  // /etc/os-release
  std::string sysname, release, machine;  // uname
  std::string language;    // the locale name of messages
  unsigned affinity_count = 1;   // processors 0, 1, 2 ... all in the affinity mask
  unsigned configured_cpus = 1;  // processors the system has
  std::uint32_t max_frequency_khz = 0;  // cpufreq's maximum, 0 when unknown
  std::vector<drive_source_t> drives;
};

system_sources_t ReadSystemSources();
// Fills the record from the facts and writes the report lines.
void FillSystemInfo(SystemInfo& info, const system_sources_t& sources);
// Leading and trailing white space removed, inner runs cut to one character.
std::string CleanBrandText(const std::string& text);
