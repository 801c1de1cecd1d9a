// What the program knows about the machine, gathered once per run and
// reported as the "[Information]" block at the top of the log. The facts
// come from host::sys (the processors, memory, the system and the file
// systems that hold the program's own folders); this file only shapes them
// into the Windows record and the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "host/sys/sys.h"

// The Windows memory record (64 bytes).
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
  DWORD features_edx;      // the CPUID leaf 1 bits the system's CPU flags name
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

// What a folder whose file system the report lists stands for.
enum class folder_role_t { program, system, temporary };

// The folders whose file systems the report lists, in its order: the
// system's programs, the program's data and write folders, the temporary
// folder.
struct report_folder_t {
  std::string disk_path;
  folder_role_t role;
};
std::vector<report_folder_t> ReportFolders();

// Fills the record from the machine's facts and writes the report lines.
// facts.file_systems[i] holds the folder of role roles[i] (a file system
// without a role counts as a program folder); each file system is listed
// once, with the roles of all its folders.
void FillSystemInfo(SystemInfo& info, const host::sys::facts_t& facts,
                    const std::vector<folder_role_t>& roles);
// Leading and trailing white space removed, inner runs cut to one character.
std::string CleanBrandText(const std::string& text);
