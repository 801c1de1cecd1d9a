#include "app/system_info.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace {

system_sources_t sample_sources() {
  system_sources_t s;
  s.cpuinfo =
      "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\nstepping\t: 10\n"
      "model name\t: \t Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz \nphysical id\t: 0\ncore id\t\t: 0\n"
      "flags\t\t: fpu tsc mmx sse sse2 pni ssse3 sse4_1 sse4_2 avx avx2 bmi1 bmi2 fma lm\n\n"
      "processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\nphysical id\t: 0\n"
      "core id\t\t: 1\n\n"
      "processor\t: 2\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\nphysical id\t: 0\n"
      "core id\t\t: 0\n\n";
  s.meminfo = "MemTotal:       16384 kB\nMemFree: 1 kB\nMemAvailable:    8192 kB\nSwapTotal: 0 kB\n";
  s.os_release = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
  s.sysname = "Linux";
  s.release = "6.1.0";
  s.machine = "x86_64";
  s.language = "ja_JP.UTF-8";
  s.affinity_count = 3;
  s.configured_cpus = 3;
  s.max_frequency_khz = 3600000;
  s.drives = {{"/", "ext4", "/dev/sda1", 1ull << 30, 1ull << 29, true, true, true},
              {"/mnt/share", "nfs4", "server:/x", 0, 0, false, false, false}};
  return s;
}

TEST(SystemInfo, ReportFromTheMachinesFacts) {
  test_support::log_capture_t log;
  SystemInfo info;
  FillSystemInfo(info, sample_sources());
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
  EXPECT_EQ(info.frequency, 360000u);
  EXPECT_EQ(info.os_flags, 0x1Fu);
  EXPECT_EQ(info.memory.ullTotalPhys, 16384u * 1024);
  EXPECT_EQ(info.memory.dwMemoryLoad, 50u);
  EXPECT_EQ(info.drives[0][0], 1 | 2 | 4 | 8);
  EXPECT_EQ(info.drives[1][1], 1);
}

TEST(SystemInfo, SparseMachinesGiveShortReports) {
  test_support::log_capture_t log;
  system_sources_t s;  // no /proc, one processor, nothing known
  s.cpuinfo = "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 5\nmodel\t\t: 8\n"
              "flags\t\t: fpu mmxext 3dnow 3dnowprefetch lm\ncpu MHz\t\t: 800.000\n";
  s.sysname = "Linux";
  SystemInfo info;
  FillSystemInfo(info, s);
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

TEST(SystemInfo, BrandTextCleanUp) {
  EXPECT_EQ(CleanBrandText("  a  b \tc  "), "a b\tc");
  EXPECT_EQ(CleanBrandText(""), "");
}

TEST(SystemInfo, SecondCallLogsNothing) {
  test_support::log_capture_t log;
  const SystemInfo* first = GetSystemInfo();
  log.clear();
  EXPECT_EQ(GetSystemInfo(), first);
  EXPECT_EQ(log.text(), "");
  EXPECT_GE(first->logical_threads, 1u);
  EXPECT_GE(first->physical_cores, 1u);
}

}  // namespace
