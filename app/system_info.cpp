#include "app/system_info.h"

#include <sched.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "base/log_file.h"
#include "base/sys_helpers.h"
#include "base/log_print.h"
#include "host/fs/fs.h"

namespace {

// ---- Tables ----

struct vendor_t {
  const char* text;
  const char* short_name;
};
constexpr vendor_t vendors[] = {
    {"GenuineIntel", "Intel"},        {"AuthenticAMD", "AMD"},
    {"CyrixInstead", "Cyrix"},        {"CentaurHauls", "IDT/Centaur"},
    {"RiseRiseRise", "Rise"},         {"NexGenDriven", "NexGen"},
    {"GenuineTMx86", "Transmeta"},    {"UMC UMC UMC ", "UMC"},
    {"SiS SiS SiS ", "SiS"},          {"Geode by NSC", "National Semiconductor"},
    {"VIA VIA VIA ", "VIA Technologies"}, {nullptr, "Unknown"},
};
constexpr int vendor_intel = 0;
constexpr int vendor_amd = 1;
constexpr int vendor_unknown = 11;

struct cpu_name_t {
  int vendor;
  int family;
  int model_bound;
  const char* name;
};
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

// ---- Parsing ----

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The "key : value" lines of /proc/cpuinfo, one map per processor block.
struct cpu_block_t {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string get(const char* key) const {
    for (const auto& [k, v] : fields)
      if (k == key) return v;
    return {};
  }
  bool has(const char* key) const {
    for (const auto& f : fields)
      if (f.first == key) return true;
    return false;
  }
};

std::vector<cpu_block_t> parse_cpuinfo(const std::string& text) {
  std::vector<cpu_block_t> blocks(1);
  std::istringstream in(text);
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

std::uint64_t meminfo_kb(const std::string& text, const char* key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, key) != 0) continue;
    return std::strtoull(line.c_str() + colon + 1, nullptr, 10);
  }
  return 0;
}

std::string os_release_value(const std::string& text, const char* key) {
  std::istringstream in(text);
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

void copy_text(char* out, std::size_t size, const std::string& text) {
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool bit(DWORD word, int n) { return (word >> n) & 1; }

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

const char* drive_kind(const drive_source_t& drive) {
  const std::string& t = drive.fs_type;
  if (t == "tmpfs" || t == "ramfs") return "RAM Drive";
  if (t.rfind("nfs", 0) == 0 || t == "cifs" || t.rfind("smb", 0) == 0 || t == "fuse.sshfs") return "Remote";
  return "HDD";
}

std::string read_text(const char* path) {
  std::string text;
  host::fs::read_file(path, text);
  return text;
}

// The mount entry holding a path: the longest mount point that is a prefix.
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

const mount_t* mount_of(const std::vector<mount_t>& mounts, const std::string& path) {
  const mount_t* best = nullptr;
  for (const mount_t& m : mounts) {
    const std::string& p = m.point;
    bool inside = path == p || (path.compare(0, p.size(), p) == 0 &&
                                (p == "/" || (path.size() > p.size() && path[p.size()] == '/')));
    if (inside && (!best || p.size() >= best->point.size())) best = &m;
  }
  return best;
}

// The nearest existing folder at or above the path (our folders may not
// exist yet on a first run).
std::string existing_parent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (!path.empty() && !host::fs::exists(path)) path = host::fs::parent_path(path);
  char resolved[4096];
  if (!path.empty() && ::realpath(path.c_str(), resolved)) return resolved;
  return path.empty() ? "/" : path;
}

}  // namespace

std::string CleanBrandText(const std::string& text) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  for (; i < text.size(); ++i) {
    // A blank followed by another blank goes: each run keeps its last one.
    if (space(text[i]) && i + 1 < text.size() && space(text[i + 1])) continue;
    out += text[i];
  }
  while (!out.empty() && space(out.back())) out.pop_back();
  return out;
}

system_sources_t ReadSystemSources() {
  system_sources_t s;
  s.cpuinfo = read_text("/proc/cpuinfo");
  s.meminfo = read_text("/proc/meminfo");
  s.os_release = read_text("/etc/os-release");
  if (s.os_release.empty()) s.os_release = read_text("/usr/lib/os-release");
  struct utsname names;
  if (::uname(&names) == 0) {
    s.sysname = names.sysname;
    s.release = names.release;
    s.machine = names.machine;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      s.language = value;
      break;
    }
  }
  if (s.language.empty()) s.language = "C";

  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    s.affinity_count = 1;
    while (s.affinity_count < 32 && CPU_ISSET(s.affinity_count, &set)) ++s.affinity_count;
  }
  long configured = ::sysconf(_SC_NPROCESSORS_CONF);
  s.configured_cpus = configured > 0 ? static_cast<unsigned>(configured) : 1;
  s.max_frequency_khz = static_cast<std::uint32_t>(
      std::strtoul(read_text("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").c_str(), nullptr, 10));

  // The file systems of the system and of our own folders, each once.
  std::vector<mount_t> mounts = read_mounts();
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
  using host::fs::folder_t;
  const std::pair<std::string, int> places[] = {
      {"/usr", 0},
      {host::fs::folder(folder_t::data), 1},
      {host::fs::folder(folder_t::write), 1},
      {host::fs::folder(folder_t::temp), 2},
  };
  for (const auto& [path, role] : places) {
    const mount_t* m = mount_of(mounts, existing_parent(path));
    if (!m) continue;
    auto it = std::find_if(s.drives.begin(), s.drives.end(),
                           [&](const drive_source_t& d) { return d.mount_point == m->point; });
    if (it == s.drives.end()) {
      drive_source_t d;
      d.mount_point = m->point;
      d.fs_type = m->type;
      d.device = m->device;
      struct statvfs st;
      if (::statvfs(m->point.c_str(), &st) == 0) {
        d.total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
        d.free = static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
      }
      d.swap = swap_mounts.count(m->point) > 0;
      s.drives.push_back(d);
      it = s.drives.end() - 1;
    }
    if (role == 0) it->system = true;
    if (role == 2) it->temporary = true;
  }
  return s;
}

void FillSystemInfo(SystemInfo& info, const system_sources_t& s) {
  std::memset(&info, 0, sizeof info);
  info.size = sizeof info;
  info.logical_processors = std::max(1u, s.affinity_count);
  print_log("\r\n[Information]");

  std::vector<cpu_block_t> blocks = parse_cpuinfo(s.cpuinfo);
  const cpu_block_t first = blocks.empty() ? cpu_block_t() : blocks[0];
  std::string vendor_text = first.get("vendor_id");
  int vendor = vendor_unknown;
  for (int i = 0; vendors[i].text; ++i)
    if (vendor_text == vendors[i].text) vendor = i;
  std::set<std::string> flags;
  {
    std::istringstream in(first.has("flags") ? first.get("flags") : first.get("Features"));
    for (std::string flag; in >> flag;) flags.insert(flag);
  }
  DWORD* words[] = {&info.features_edx, &info.features_ecx, &info.features7_ebx, &info.ext_features_edx,
                    &info.ext_features_ecx};
  for (const auto& f : flag_bits)
    if (flags.count(f.flag)) *words[f.word] |= 1u << f.bit;

  // Without a processor block (no /proc/cpuinfo) there are no processor lines.
  if (!blocks.empty()) {
    copy_text(info.processor_name, sizeof info.processor_name, CleanBrandText(first.get("model name")));
    copy_text(info.vendor, sizeof info.vendor, vendor_text);
    print_log("CPU Vendor:      %s", info.vendor);
    print_log("CPU Feature:     %s", feature_words(info, vendor).c_str());

    // The base fields of the signature; the extended ones are left out.
    int family_full = std::atoi(first.get("cpu family").c_str());
    int model_full = std::atoi(first.get("model").c_str());
    int family = std::min(family_full, 15);
    int model = model_full & 15;
    int stepping = std::atoi(first.get("stepping").c_str()) & 15;
    int type = 0;
    print_log("CPU ID:          Type:%02x Family:%02x Model:%02x Stepping:%02x", type, family, model, stepping);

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

  // Cores: distinct (package, core) pairs; without them every processor counts.
  std::set<std::pair<std::string, std::string>> cores;
  for (const cpu_block_t& b : blocks)
    if (b.has("core id")) cores.emplace(b.get("physical id"), b.get("core id"));
  info.physical_cores = cores.empty() ? std::max<DWORD>(1, static_cast<DWORD>(blocks.size())) : cores.size();
  info.logical_threads = std::max(1u, s.configured_cpus);

  if (s.max_frequency_khz > 0) info.frequency = s.max_frequency_khz / 10;
  else if (first.has("cpu MHz")) info.frequency = static_cast<DWORD>(std::atof(first.get("cpu MHz").c_str()) * 100);
  if (info.frequency > 0) {
    if (info.frequency < 100000)
      print_log("CPU Frequency:   %d.%02dMHz", info.frequency / 100, info.frequency % 100);
    else
      print_log("CPU Frequency:   %d.%02dGHz", info.frequency / 100000, (info.frequency / 1000) % 100);
  }

  if (info.logical_processors > 1 || info.physical_cores > 1 || info.logical_threads > 1) {
    WriteLogIfEnabled("CPU Number of    ");
    const char* indent = "";
    const std::pair<const char*, DWORD> counts[] = {{"%sPhysical cores:     %d", info.physical_cores},
                                                    {"%sLogical threads:    %d", info.logical_threads},
                                                    {"%sLogical processors: %d", info.logical_processors}};
    for (const auto& [format, count] : counts) {
      if (count <= 1) continue;
      print_log(format, indent, count);
      indent = "                 ";
    }
  }

  info.os_flags = 0x1F;
  std::string os_name = os_release_value(s.os_release, "PRETTY_NAME");
  if (os_name.empty()) os_name = os_release_value(s.os_release, "NAME");
  if (os_name.empty()) os_name = s.sysname;
  std::string os_text = os_name;
  if (!s.machine.empty()) os_text += (os_text.empty() ? "(" : " (") + s.machine + ")";
  if (!s.release.empty()) os_text += (os_text.empty() ? "" : " ") + s.release;
  if (os_text.empty()) os_text = "Unknown OS Version";
  copy_text(info.os_text, sizeof info.os_text, os_text);
  print_log("OS:              %s", info.os_text);

  copy_text(info.user_language, sizeof info.user_language, s.language);
  print_log("User Language:   %s", info.user_language);

  MEMORYSTATUSEX& m = info.memory;
  m.dwLength = sizeof m;
  m.ullTotalPhys = meminfo_kb(s.meminfo, "MemTotal") * 1024;
  m.ullAvailPhys = meminfo_kb(s.meminfo, "MemAvailable") * 1024;
  m.ullTotalPageFile = m.ullTotalPhys + meminfo_kb(s.meminfo, "SwapTotal") * 1024;
  m.ullAvailPageFile = m.ullAvailPhys + meminfo_kb(s.meminfo, "SwapFree") * 1024;
  m.ullTotalVirtual = m.ullAvailVirtual = 1ull << 47;  // the user address space of 64-bit Linux
  if (m.ullTotalPhys > 0)
    m.dwMemoryLoad = static_cast<DWORD>(100 - std::min<ULONGLONG>(100, m.ullAvailPhys * 100 / m.ullTotalPhys));
  print_log("Memory:          %s", FormatByteSizeText(static_cast<std::int64_t>(m.ullTotalPhys)));

  WriteLogIfEnabled("Drive List:     ");
  const char* prefix = "";
  std::size_t index = 0;
  for (const drive_source_t& d : s.drives) {
    if (index < 26) {
      WORD flags0 = 0;
      if (std::string(drive_kind(d)) != "Remote") flags0 |= 1;
      if (d.system) flags0 |= 2;
      if (d.temporary) flags0 |= 4;
      if (d.swap) flags0 |= 8;
      info.drives[index][0] = flags0;
      info.drives[index][1] = 1;
    }
    ++index;
    std::string suffix;
    if (d.system) suffix += ", system";
    if (d.temporary) suffix += ", temporary";
    if (d.swap) suffix += ", pagefile";
    const char* kind = drive_kind(d);
    if (std::strcmp(kind, "Remote") == 0) {
      print_log("%s %s: Remote Drive%s", prefix, d.mount_point.c_str(), suffix.c_str());
    } else {
      std::string total = FormatByteSizeText(static_cast<std::int64_t>(d.total));
      std::string free = FormatByteSizeText(static_cast<std::int64_t>(d.free));
      print_log("%s %s: %s %s [%s] %s(free: %s)%s", prefix, d.mount_point.c_str(), kind, d.fs_type.c_str(),
                d.device.c_str(), total.c_str(), free.c_str(), suffix.c_str());
    }
    prefix = "                ";
  }
  if (s.drives.empty()) print_log("%s", "");
}

const SystemInfo* GetSystemInfo() {
  static SystemInfo info;
  static std::once_flag once;
  std::call_once(once, [] {
    SetDllDirectorySafe("");
    FillSystemInfo(info, ReadSystemSources());
  });
  return &info;
}
