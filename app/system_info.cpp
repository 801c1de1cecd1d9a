/*
 * Shapes the machine's facts into one Windows-style record and writes the same findings to the log
 * as a report. The facts and the folder roles arrive as parallel lists; the filling routine clears
 * the record, then works through processor, counts, system, memory and drives, logging each part
 * as it is stored. The order of its steps is therefore the order of the report. The public getter
 * does this once, on the first call, and afterwards hands out the same static record.
 */
#include "app/system_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "base/log_file.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"

namespace {

// ---- Tables ----

struct vendor_t {
  const char* text;
  const char* short_name;
};
// A row's position is the vendor number used in cpu_names, so rows can't be reordered alone. The
// row with the null text ends the search and is also row 11, whose short name serves unmatched
// vendors.
constexpr vendor_t vendors[] = {
    {"GenuineIntel", "Intel"},        {"AuthenticAMD", "AMD"},
    {"CyrixInstead", "Cyrix"},        {"CentaurHauls", "IDT/Centaur"},
    {"RiseRiseRise", "Rise"},         {"NexGenDriven", "NexGen"},
    {"GenuineTMx86", "Transmeta"},    {"UMC UMC UMC ", "UMC"},
    {"SiS SiS SiS ", "SiS"},          {"Geode by NSC", "National Semiconductor"},
    {"VIA VIA VIA ", "VIA Technologies"}, {nullptr, "Unknown"},
};
// These three are positions in vendors and must move with its rows.
constexpr int vendor_intel = 0;
constexpr int vendor_amd = 1;
constexpr int vendor_unknown = 11;

struct cpu_name_t {
  int vendor;
  int family;
  // The highest model the row covers, not an exact model.
  int model_bound;
  const char* name;
};
// Within one vendor and family the bounds must rise, because the first row whose bound reaches the
// model wins. Vendor 0, family 6, model 4 passes the bounds 1 and 3 and stops at 5, "PentiumII or
// Celeron or Xeon". A model above the last bound finds no row.
constexpr cpu_name_t cpu_names[] = {
    {0, 4, 1, "Intel486(tm) DX"}, {0, 4, 2, "Intel486 SX"}, {0, 4, 3, "IntelDX2"},
    {0, 4, 4, "Intel486SL"}, {0, 4, 5, "IntelSX2"}, {0, 4, 7, "Write-Back Enhanced IntelDX2"},
    {0, 4, 8, "IntelDX4"}, {0, 5, 3, "Pentium"}, {0, 5, 4, "Pentium with MMX technology"},
    {0, 6, 1, "Pentium Pro"}, {0, 6, 3, "PentiumII"}, {0, 6, 5, "PentiumII or Celeron or Xeon"},
    {0, 6, 6, "Celeron w/128KB L2"}, {0, 6, 7, "PentiumIII or Xeon"},
    {0, 6, 8, "PentiumIII or Xeon or Celeron"}, {0, 6, 10, "PentiumIII Xeon"}, {0, 6, 11, "PentiumIII"},
    {0, 15, 2, "Pentium4"},
    {1, 4, 0, "Am486 or Am5x86"}, {1, 5, 3, "K5"}, {1, 5, 7, "K6"}, {1, 5, 8, "K6-2"}, {1, 5, 9, "K6-III"},
    {1, 6, 0, "K7 ES"}, {1, 6, 2, "Athlon"}, {1, 6, 3, "Dulon"}, {1, 6, 6, "Athlon"}, {1, 6, 7, "Dulon"},
    {2, 4, 4, "MediaGX"}, {2, 5, 2, "6x86"}, {2, 5, 4, "GXm"}, {2, 6, 0, "6x86MX or MII"}, {2, 6, 6, "III"},
    {3, 5, 4, "WinChip C6"}, {3, 5, 8, "WinChip 2"}, {3, 5, 9, "WinChip 3"},
    {4, 5, 2, "mP6"}, {4, 5, 9, "mP6-II"},
    {5, 5, 0, "Nx586"},
    {6, 5, 4, "Crusoe"}, {6, 15, 2, "Efficeon"}, {6, 15, 3, "Efficeon"},
    {11, 0, 0, "Unknown"},
};

// The /proc/cpuinfo flags that stand for the CPUID bits the report reads.
enum word_t { leaf1_edx, leaf1_ecx, leaf7_ebx, ext_edx, ext_ecx };
struct flag_bit_t {
  const char* flag;
  word_t word;
  int bit;
};
// Flags are matched by their exact Linux spelling, in which SSE3 is "pni" and the 64-bit mode is
// "lm". A flag without a row here has no effect on the record.
constexpr flag_bit_t flag_bits[] = {
    {"fpu", leaf1_edx, 0},     {"tsc", leaf1_edx, 4},       {"mmx", leaf1_edx, 23},
    {"sse", leaf1_edx, 25},    {"sse2", leaf1_edx, 26},     {"pni", leaf1_ecx, 0},
    {"ssse3", leaf1_ecx, 9},   {"fma", leaf1_ecx, 12},      {"sse4_1", leaf1_ecx, 19},
    {"sse4_2", leaf1_ecx, 20}, {"avx", leaf1_ecx, 28},      {"bmi1", leaf7_ebx, 3},
    {"avx2", leaf7_ebx, 5},    {"bmi2", leaf7_ebx, 8},      {"avx512f", leaf7_ebx, 16},
    {"mmxext", ext_edx, 22},   {"lm", ext_edx, 29},         {"3dnowext", ext_edx, 30},
    {"3dnow", ext_edx, 31},    {"sse4a", ext_ecx, 6},       {"3dnowprefetch", ext_ecx, 8},
    {"fma4", ext_ecx, 16},
};

// Cuts the text to size - 1 bytes and always terminates it. The size must be at least 1, since 0
// would wrap around.
void copy_text(char* out, std::size_t size, const std::string& text) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool bit(DWORD word, int n) { return (word >> n) & 1; }

// Builds the feature list from the record's bit words, each name followed by a blank. Where
// features build on each other, the else-if chain names just the highest: a processor with SSE2,
// SSSE3 and SSE4.2 shows "SSE4.2" alone. The order of the tests is therefore part of the result.
std::string feature_words(const SystemInfo& info, int vendor) {
  std::string line;
  const DWORD edx = info.features_edx, ecx = info.features_ecx, b7 = info.features7_ebx;
  const DWORD xedx = info.ext_features_edx, xecx = info.ext_features_ecx;
  const bool amd = vendor == vendor_amd;
  if (bit(edx, 0)) line += "FPU ";
  if (bit(edx, 4)) line += "TimeStamp ";
  if (amd && bit(xedx, 22)) line += "MMX(AMD) ";
  else if (bit(edx, 23)) line += "MMX ";
  if (bit(ecx, 20)) line += "SSE4.2 ";
  else if (bit(ecx, 19)) line += "SSE4.1 ";
  else if (amd && bit(xecx, 6)) line += "SSE4A ";
  else if (bit(ecx, 9)) line += "SSSE3 ";
  else if (bit(ecx, 0)) line += "SSE3 ";
  else if (bit(edx, 26)) line += "SSE2 ";
  else if (bit(edx, 25)) line += "SSE ";
  if (bit(b7, 16)) line += "AVX-512 ";
  else if (bit(b7, 5)) line += "AVX2 ";
  else if (bit(ecx, 28)) line += "AVX ";
  if (bit(b7, 8)) line += "BMI2 ";
  else if (bit(b7, 3)) line += "BMI1 ";
  if (bit(ecx, 12)) line += "FMA ";
  if (amd && bit(xecx, 16)) line += "FMA4 ";
  // The same 64-bit bit, 29, is named after the vendor, and the 3DNow! bits are read for AMD only.
  if (vendor == vendor_intel) {
    if (bit(xedx, 29)) line += "Intel64 ";
  } else if (amd) {
    if (bit(xedx, 30)) line += "3DNow!(Ex) ";
    else if (bit(xedx, 31)) line += "3DNow! ";
    if (bit(xecx, 8)) line += "3DNowPrefetch ";
    if (bit(xedx, 29)) line += "AMD64 ";
  } else if (bit(xedx, 29)) {
    line += "x86-64 ";
  }
  return line;
}

// One file system of the report with the roles of the folders it holds.
struct drive_t {
  const host::sys::file_system_t* fs;
  bool system = false;
  bool temporary = false;
};

// Each file system once, in the order of the folders, with their roles.
std::vector<drive_t> report_drives(const host::sys::facts_t& facts, const std::vector<folder_role_t>& roles) {
  // The entries point into facts.file_systems, so the result must not outlive the facts.
  std::vector<drive_t> drives;
  for (std::size_t i = 0; i < facts.file_systems.size(); ++i) {
    const host::sys::file_system_t& fs = facts.file_systems[i];
    // A folder that wasn't found is skipped, but i still counts it, so the later folders keep
    // their own roles.
    if (!fs.found) continue;
    // The mount point identifies a file system. If /usr and the temporary folder both lie on "/",
    // one entry results with both role flags set.
    auto it = std::find_if(drives.begin(), drives.end(),
                           [&](const drive_t& d) { return d.fs->mount_point == fs.mount_point; });
    // The insertion may move the vector's storage, so the iterator is taken anew from its result.
    if (it == drives.end()) it = drives.insert(drives.end(), drive_t{&fs});
    const folder_role_t role = i < roles.size() ? roles[i] : folder_role_t::program;
    if (role == folder_role_t::system) it->system = true;
    if (role == folder_role_t::temporary) it->temporary = true;
  }
  return drives;
}

const char* drive_kind(const host::sys::file_system_t& drive) {
  const std::string& t = drive.type;
  if (t == "tmpfs" || t == "ramfs") return "RAM Drive";
  // The rfind calls with position 0 test for a prefix, so "nfs4" counts as remote as well. Types
  // not named in this function fall through to "HDD".
  if (t.rfind("nfs", 0) == 0 || t == "cifs" || t.rfind("smb", 0) == 0 || t == "fuse.sshfs") return "Remote";
  return "HDD";
}

}  // namespace

std::string CleanBrandText(const std::string& text) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  // The last blank of a run is kept as it is, so "A \tB" becomes "A", a tab and "B".
  for (; i < text.size(); ++i) {
    // A blank followed by another blank goes: each run keeps its last one.
    if (space(text[i]) && i + 1 < text.size() && space(text[i + 1])) continue;
    out += text[i];
  }
  while (!out.empty() && space(out.back())) out.pop_back();
  return out;
}

std::vector<report_folder_t> ReportFolders() {
  using host::fs::folder_t;
  // The order decides the report: a file system appears at the place of the first folder found on
  // it.
  return {
      {"/usr", folder_role_t::system},
      {host::fs::folder(folder_t::data), folder_role_t::program},
      {host::fs::folder(folder_t::write), folder_role_t::program},
      {host::fs::folder(folder_t::temp), folder_role_t::temporary},
  };
}

void FillSystemInfo(SystemInfo& info, const host::sys::facts_t& facts, const std::vector<folder_role_t>& roles) {
  const host::sys::cpu_t& cpu = facts.cpu;
  // Clearing the record first gives empty strings, zero bits and absent drives wherever nothing is
  // filled in later. It also lets the flag loop below build its words with |= alone.
  std::memset(&info, 0, sizeof info);
  info.size = sizeof info;
  // Processors 0, 1, 2 ... as long as each is in the affinity mask (at most
  // 32); processor 0 always counts.
  DWORD affinity_count = 1;
  while (affinity_count < 32 && ((facts.processors.affinity_mask >> affinity_count) & 1)) ++affinity_count;
  // The count stops at the first gap: a mask of binary 1011 gives 2, although three processors are
  // allowed.
  info.logical_processors = affinity_count;
  print_log("\r\n[Information]");

  int vendor = vendor_unknown;
  for (int i = 0; vendors[i].text; ++i)
    if (cpu.vendor == vendors[i].text) vendor = i;
  const std::set<std::string> flags(cpu.flags.begin(), cpu.flags.end());
  // The pointers stand in the order of word_t, whose values index this array; the two must change
  // together.
  DWORD* words[] = {&info.features_edx, &info.features_ecx, &info.features7_ebx, &info.ext_features_edx,
                    &info.ext_features_ecx};
  for (const auto& f : flag_bits)
    if (flags.count(f.flag)) *words[f.word] |= 1u << f.bit;

  // A system that describes no processor gets no processor lines.
  if (cpu.listed_processors > 0) {
    // The brand text is cleaned before it is cut to the field, so leading blanks take none of its
    // 63 usable bytes.
    copy_text(info.processor_name, sizeof info.processor_name, CleanBrandText(cpu.model_name));
    copy_text(info.vendor, sizeof info.vendor, cpu.vendor);
    print_log("CPU Vendor:      %s", info.vendor);
    print_log("CPU Feature:     %s", feature_words(info, vendor).c_str());

    // The base fields of the signature; the extended ones are left out.
    int family = std::min(cpu.family, 15);
    // Only the low four bits are kept: model 158 (0x9E) becomes 14. With the family capped at 15,
    // these are the values that cpu_names is searched with.
    int model = cpu.model & 15;
    int stepping = cpu.stepping & 15;
    int type = 0;
    print_log("CPU ID:          Type:%02x Family:%02x Model:%02x Stepping:%02x", type, family, model, stepping);

    // The name table is a fallback for a processor without brand text. Without a matching row the
    // name is made from the vendor and the signature numbers.
    if (info.processor_name[0] == '\0') {
      const char* name = nullptr;
      for (const auto& row : cpu_names) {
        if (row.vendor == vendor && row.family == family && row.model_bound >= model) {
          name = row.name;
          break;
        }
      }
      char text[128];
      if (name) std::snprintf(text, sizeof text, "%s%s%s Processor", vendors[vendor].short_name, name, "");
      else
        std::snprintf(text, sizeof text, "%s Unknown Processor (Type:%02d Family:%d, Model:%d)",
                      vendors[vendor].short_name, type, family, model);
      copy_text(info.processor_name, sizeof info.processor_name, text);
    }
    print_log("CPU Detected:    %s", info.processor_name);
  }

  // Without core numbers every listed processor counts as a core.
  info.physical_cores = cpu.physical_cores > 0 ? cpu.physical_cores : std::max<DWORD>(1, cpu.listed_processors);
  // The floor of 1 covers a system that reports no configured processors.
  info.logical_threads = std::max<DWORD>(1, facts.processors.configured);

  // Both sources are brought to units of 10 kHz, the maximum frequency first: 3600000 kHz gives
  // 360000, and 2400.5 MHz gives 240050. With neither, the field stays 0 and no line is logged.
  if (cpu.max_frequency_khz > 0) info.frequency = cpu.max_frequency_khz / 10;
  else if (cpu.mhz > 0) info.frequency = static_cast<DWORD>(cpu.mhz * 100);
  if (info.frequency > 0) {
    // 100000 units are 1 GHz. A value of 99950 prints as "999.50MHz"; 360000 prints as "3.60GHz",
    // its further digits dropped.
    if (info.frequency < 100000)
      print_log("CPU Frequency:   %d.%02dMHz", info.frequency / 100, info.frequency % 100);
    else
      print_log("CPU Frequency:   %d.%02dGHz", info.frequency / 100000, (info.frequency / 1000) % 100);
  }

  // The label is written only if at least one count below will follow it, as counts of 1 are
  // skipped.
  if (info.logical_processors > 1 || info.physical_cores > 1 || info.logical_threads > 1) {
    WriteLogIfEnabled("CPU Number of    ");
    const char* indent = "";
    const std::pair<const char*, DWORD> counts[] = {{"%sPhysical cores:     %d", info.physical_cores},
                                                    {"%sLogical threads:    %d", info.logical_threads},
                                                    {"%sLogical processors: %d", info.logical_processors}};
    for (const auto& [format, count] : counts) {
      if (count <= 1) continue;
      print_log(format, indent, count);
      // The first count printed continues the label's line; the later ones get blanks in its
      // place, so the columns line up.
      indent = "                 ";
    }
  }

  const host::sys::os_t& os = facts.os;
  info.os_flags = 0x1F;
  // The first name that isn't empty is taken, then the machine and the release are added: "Linux",
  // "x86_64" and "6.1" give "Linux (x86_64) 6.1". The separators depend on what is already there,
  // so a missing part leaves no stray blank.
  std::string os_text = !os.pretty_name.empty() ? os.pretty_name : !os.name.empty() ? os.name : os.sysname;
  if (!os.machine.empty()) os_text += (os_text.empty() ? "(" : " (") + os.machine + ")";
  if (!os.release.empty()) os_text += (os_text.empty() ? "" : " ") + os.release;
  if (os_text.empty()) os_text = "Unknown OS Version";
  copy_text(info.os_text, sizeof info.os_text, os_text);
  print_log("OS:              %s", info.os_text);

  copy_text(info.user_language, sizeof info.user_language, facts.language);
  print_log("User Language:   %s", info.user_language);

  MEMORYSTATUSEX& m = info.memory;
  m.dwLength = sizeof m;
  m.ullTotalPhys = facts.memory.total;
  m.ullAvailPhys = facts.memory.available;
  // The page-file figures include physical memory, as in the Windows record: 16 GiB of memory with
  // 4 GiB of swap gives 20 GiB.
  m.ullTotalPageFile = m.ullTotalPhys + facts.memory.swap_total;
  m.ullAvailPageFile = m.ullAvailPhys + facts.memory.swap_free;
  m.ullTotalVirtual = m.ullAvailVirtual = 1ull << 47;  // the user address space of 64-bit Linux
  // The load is the used share in percent: 4 GiB available of 16 GiB is 25, so the load is 75. The
  // test avoids a division by zero, and the cap at 100 keeps the unsigned subtraction from
  // wrapping.
  if (m.ullTotalPhys > 0)
    m.dwMemoryLoad = static_cast<DWORD>(100 - std::min<ULONGLONG>(100, m.ullAvailPhys * 100 / m.ullTotalPhys));
  print_log("Memory:          %s", FormatByteSizeText(static_cast<std::int64_t>(m.ullTotalPhys)));

  WriteLogIfEnabled("Drive List:     ");
  const std::vector<drive_t> drives = report_drives(facts, roles);
  const char* prefix = "";
  std::size_t index = 0;
  for (const drive_t& d : drives) {
    const host::sys::file_system_t& fs = *d.fs;
    const char* kind = drive_kind(fs);
    const bool remote = std::strcmp(kind, "Remote") == 0;
    // The record has room for 26 drives; further ones are still logged.
    if (index < 26) {
      // The bits add up: a local drive that holds the system and a swap file gets 1 + 2 + 8 = 11.
      WORD flags0 = 0;
      if (!remote) flags0 |= 1;
      if (d.system) flags0 |= 2;
      if (d.temporary) flags0 |= 4;
      if (fs.has_swap_file) flags0 |= 8;
      info.drives[index][0] = flags0;
      info.drives[index][1] = 1;
    }
    ++index;
    std::string suffix;
    if (d.system) suffix += ", system";
    if (d.temporary) suffix += ", temporary";
    if (fs.has_swap_file) suffix += ", pagefile";
    if (remote) {
      print_log("%s %s: Remote Drive%s", prefix, fs.mount_point.c_str(), suffix.c_str());
    } else {
      std::string total = FormatByteSizeText(static_cast<std::int64_t>(fs.total));
      std::string free = FormatByteSizeText(static_cast<std::int64_t>(fs.free));
      print_log("%s %s: %s %s [%s] %s(free: %s)%s", prefix, fs.mount_point.c_str(), kind, fs.type.c_str(),
                fs.device.c_str(), total.c_str(), free.c_str(), suffix.c_str());
    }
    // Later drives are indented to stand under the first one, which shares its line with the
    // label.
    prefix = "                ";
  }
  // Without a drive, the empty text ends the line that the label began.
  if (drives.empty()) print_log("%s", "");
}

const SystemInfo* GetSystemInfo() {
  static SystemInfo info;
  static std::once_flag once;
  // Callers that arrive during the first call wait until the record is complete. Should the
  // filling throw, the next call tries again.
  std::call_once(once, [] {
    SetDllDirectorySafe("");
    std::vector<std::string> folders;
    std::vector<folder_role_t> roles;
    for (const report_folder_t& f : ReportFolders()) {
      // Both lists grow together, because FillSystemInfo pairs file systems and roles by index.
      folders.push_back(f.disk_path);
      roles.push_back(f.role);
    }
    FillSystemInfo(info, host::sys::read_facts(folders), roles);
  });
  return &info;
}
