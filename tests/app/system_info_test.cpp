/*
 * Checks the machine report by feeding invented facts to FillSystemInfo and comparing both of its
 * results: the text it logs and the SystemInfo record it fills. One full sample machine serves as
 * the base, and the table-driven test changes a fresh copy of it for each case. The last tests ask
 * the real machine through GetSystemInfo and ReportFolders, so they check only what holds on any
 * host.
 */
#include "app/system_info.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/support/log_capture.h"

namespace {

using host::sys::facts_t;
using host::sys::file_system_t;

// The values are given by position, so their order must match the fields of file_system_t. The
// leading true marks an entry that was found; a default file_system_t{} stands for one that was
// not.
file_system_t mounted(const char* point, const char* type, const char* device, std::uint64_t total,
                      std::uint64_t free, bool swap = false) {
  return {true, point, type, device, total, free, swap};
}

// Three processors on two cores, with every fact known.
facts_t sample_facts() {
  facts_t f;
  f.cpu.listed_processors = 3;
  f.cpu.physical_cores = 2;
  f.cpu.vendor = "GenuineIntel";
  f.cpu.model_name = "Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz";
  f.cpu.family = 6;
  // 158 is 0x9e, and the report's Model field shows only the low four bits, 0e.
  f.cpu.model = 158;
  f.cpu.stepping = 10;
  f.cpu.flags = {"fpu", "tsc", "mmx", "sse", "sse2", "pni", "ssse3", "sse4_1", "sse4_2",
                 "avx", "avx2", "bmi1", "bmi2", "fma", "lm"};
  f.cpu.max_frequency_khz = 3600000;
  f.processors.configured = 3;
  f.processors.affinity_mask = 0b111;
  f.memory.total = 16384u * 1024;
  f.memory.available = 8192u * 1024;
  f.os.name = "Debian GNU/Linux";
  f.os.pretty_name = "Debian GNU/Linux 12 (bookworm)";
  f.os.sysname = "Linux";
  f.os.release = "6.1.0";
  f.os.machine = "x86_64";
  f.language = "ja_JP.UTF-8";
  // The system and the temporary folder on one file system, which is listed once.
  f.file_systems = {mounted("/", "ext4", "/dev/sda1", 1ull << 30, 1ull << 29, true),
                    mounted("/", "ext4", "/dev/sda1", 1ull << 30, 1ull << 29, true),
                    mounted("/mnt/share", "nfs4", "server:/x", 0, 0)};
  return f;
}
// Roles pair with file_systems by index: the first "/" is the system's, the second the temporary
// folder's, and the share holds the program. The two lists must be changed together.
const std::vector<folder_role_t> sample_roles = {folder_role_t::system, folder_role_t::temporary,
                                                 folder_role_t::program};

TEST(SystemInfo, ReportFromTheMachinesFacts) {
  test_support::log_capture_t log;
  SystemInfo info;
  FillSystemInfo(info, sample_facts(), sample_roles);
  // Only the highest level of a feature family is printed: sse to sse4_2 give SSE4.2, avx and avx2
  // give AVX2. The two "/" entries merge into one line that carries both roles, and the run of
  // spaces in the model name shrinks to one.
  EXPECT_EQ(log.text(),
            "\r\n[Information]\r\n"
            "CPU Vendor:      GenuineIntel\r\n"
            "CPU Feature:     FPU TimeStamp MMX SSE4.2 AVX2 BMI2 FMA Intel64 \r\n"
            "CPU ID:          Type:00 Family:06 Model:0e Stepping:0a\r\n"
            "CPU Detected:    Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\r\n"
            "CPU Frequency:   3.60GHz\r\n"
            "CPU Number of    Physical cores:     2\r\n"
            "                 Logical threads:    3\r\n"
            "                 Logical processors: 3\r\n"
            "OS:              Debian GNU/Linux 12 (bookworm) (x86_64) 6.1.0\r\n"
            "User Language:   ja_JP.UTF-8\r\n"
            "Memory:          16.00MB\r\n"
            "Drive List:      /: HDD ext4 [/dev/sda1] 1.00GB(free: 512.00MB), system, temporary, pagefile\r\n"
            "                 /mnt/share: Remote Drive\r\n");
  EXPECT_EQ(info.physical_cores, 2u);
  // The record keeps the frequency in hundredths of a megahertz: 3600000 kHz is 3600 MHz, stored
  // as 360000.
  EXPECT_EQ(info.frequency, 360000u);
  EXPECT_EQ(info.os_flags, 0x1Fu);
  EXPECT_EQ(info.memory.ullTotalPhys, 16384u * 1024);
  // The load is the percentage in use: 8192 of 16384 units are available, which leaves 50.
  EXPECT_EQ(info.memory.dwMemoryLoad, 50u);
  EXPECT_EQ(info.drives[0][0], 1 | 2 | 4 | 8);
  EXPECT_EQ(info.drives[1][1], 1);
}

// With no model name the processor is named from vendor, family and model, and the clock comes
// from mhz. The lm flag reads AMD64 here but Intel64 for the sample's vendor. The core and thread
// counts are absent from the expected text, while an unknown language, memory size or drive list
// still gets its line.
TEST(SystemInfo, SparseMachinesGiveShortReports) {
  test_support::log_capture_t log;
  facts_t f;  // one processor, little else known
  f.cpu.listed_processors = 1;
  f.cpu.vendor = "AuthenticAMD";
  f.cpu.family = 5;
  f.cpu.model = 8;
  f.cpu.flags = {"fpu", "mmxext", "3dnow", "3dnowprefetch", "lm"};
  f.cpu.mhz = 800.0;
  f.os.sysname = "Linux";
  SystemInfo info;
  FillSystemInfo(info, f, {});
  EXPECT_EQ(log.text(),
            "\r\n[Information]\r\n"
            "CPU Vendor:      AuthenticAMD\r\n"
            "CPU Feature:     FPU MMX(AMD) 3DNow! 3DNowPrefetch AMD64 \r\n"
            "CPU ID:          Type:00 Family:05 Model:08 Stepping:00\r\n"
            "CPU Detected:    AMDK6-2 Processor\r\n"
            "CPU Frequency:   800.00MHz\r\n"
            "OS:              Linux\r\n"
            "User Language:   \r\n"
            "Memory:          0byte\r\n"
            "Drive List:     \r\n");
}

TEST(SystemInfo, FactsShapeTheReport) {
  struct case_t {
    const char* name;
    void (*change)(facts_t&, std::vector<folder_role_t>&);
    std::vector<std::string> lines;   // each in the report
    std::vector<std::string> absent;  // none in the report
    DWORD frequency;
    DWORD logical_processors;
    // An empty list checks no drives. The second word is 1 for a listed drive, remote ones
    // included, and a {0, 0} pair shows that the list has ended.
    std::vector<std::pair<WORD, WORD>> drives;  // the record's first entries
  } cases[] = {
      {"no frequency known",
       [](facts_t& f, std::vector<folder_role_t>&) { f.cpu.max_frequency_khz = 0; },
       {"CPU Detected:    Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\r\nCPU Number of    "},
       {"CPU Frequency"},
       0, 3, {{1 | 2 | 4 | 8, 1}, {0, 1}, {0, 0}}},
      {"current clock below and above one gigahertz",
       [](facts_t& f, std::vector<folder_role_t>&) {
         // The maximum is cleared so that the current clock is what gets reported. Below 1000 it
         // is printed in MHz, and 999.99 is stored as 99999.
         f.cpu.max_frequency_khz = 0;
         f.cpu.mhz = 999.99;
       },
       {"CPU Frequency:   999.99MHz\r\n"}, {}, 99999, 3, {}},
      {"several file systems",
       [](facts_t& f, std::vector<folder_role_t>& roles) {
         // Entry 2 was not found and is skipped, and entry 3 repeats /home and is merged, so five
         // entries give three drives. The expected flags show 2 for the system's drive, and 4 and
         // 8 on the one with the temporary folder and swap.
         f.file_systems = {mounted("/", "ext4", "/dev/sda1", 1ull << 30, 1ull << 29),
                           mounted("/home", "xfs", "/dev/sda2", 2ull << 30, 1ull << 30),
                           file_system_t{},
                           mounted("/home", "xfs", "/dev/sda2", 2ull << 30, 1ull << 30),
                           mounted("/run/user", "tmpfs", "tmpfs", 1ull << 20, 1ull << 20, true)};
         roles = {folder_role_t::system, folder_role_t::program, folder_role_t::program,
                  folder_role_t::program, folder_role_t::temporary};
       },
       {"Drive List:      /: HDD ext4 [/dev/sda1] 1.00GB(free: 512.00MB), system\r\n"
        "                 /home: HDD xfs [/dev/sda2] 2.00GB(free: 1.00GB)\r\n"
        "                 /run/user: RAM Drive tmpfs [tmpfs] 1.00MB(free: 1.00MB), temporary, pagefile\r\n"},
       {"Remote"}, 360000, 3, {{1 | 2, 1}, {1, 1}, {1 | 4 | 8, 1}, {0, 0}}},
      {"no file system found",
       [](facts_t& f, std::vector<folder_role_t>&) { f.file_systems = {file_system_t{}}; },
       {"Drive List:     \r\n"}, {"HDD"}, 360000, 3, {{0, 0}}},
      {"a gap in the affinity mask",
       [](facts_t& f, std::vector<folder_role_t>&) { f.processors.affinity_mask = 0b1011; },
       {"Logical processors: 2\r\n"}, {}, 360000, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture is made anew for each case, so text from an earlier one cannot satisfy or spoil
    // the searches below.
    test_support::log_capture_t log;
    facts_t facts = sample_facts();
    std::vector<folder_role_t> roles = sample_roles;
    c.change(facts, roles);
    SystemInfo info;
    FillSystemInfo(info, facts, roles);
    const std::string text = log.text();
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& word : c.absent) EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
    EXPECT_EQ(info.frequency, c.frequency);
    // In the gap case bits 0, 1 and 3 are set with three processors configured. The expected count
    // is 2, so the bit past the gap does not count.
    EXPECT_EQ(info.logical_processors, c.logical_processors);
    for (std::size_t i = 0; i < c.drives.size(); ++i) {
      EXPECT_EQ(info.drives[i][0], c.drives[i].first) << i;
      EXPECT_EQ(info.drives[i][1], c.drives[i].second) << i;
    }
  }
}

TEST(SystemInfo, BrandTextCleanUp) {
  // Outer spaces go and a double space becomes one. A space before a tab is dropped while the tab
  // stays.
  EXPECT_EQ(CleanBrandText("  a  b \tc  "), "a b\tc");
  EXPECT_EQ(CleanBrandText(""), "");
}

TEST(SystemInfo, SecondCallLogsNothing) {
  test_support::log_capture_t log;
  const SystemInfo* first = GetSystemInfo();
  // The first call may or may not have logged, depending on whether something in this process
  // asked before, so the capture is emptied before the call that matters.
  log.clear();
  EXPECT_EQ(GetSystemInfo(), first);
  EXPECT_EQ(log.text(), "");
  EXPECT_GE(first->logical_threads, 1u);
  EXPECT_GE(first->physical_cores, 1u);
}

TEST(SystemInfo, ReportsTheSystemAndProgramFolders) {
  const std::vector<report_folder_t> folders = ReportFolders();
  // An assertion that ends the test, because the lines below index up to 3.
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0].role, folder_role_t::system);
  EXPECT_EQ(folders[1].disk_path, host::fs::folder(host::fs::folder_t::data));
  EXPECT_EQ(folders[3].role, folder_role_t::temporary);
}

}  // namespace
