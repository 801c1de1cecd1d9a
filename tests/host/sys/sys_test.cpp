#include "host/sys/sys.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_roots.h"

namespace {

TEST(Sys, FactsArePlausibleOnThisMachine) {
  EXPECT_GT(host::sys::physical_memory(), 16ull << 20);

  std::int64_t first = 0, second = 0;
  ASSERT_TRUE(host::sys::monotonic_ns(first));
  ASSERT_TRUE(host::sys::monotonic_ns(second));
  EXPECT_GE(second, first);

  const host::sys::processors_t processors = host::sys::read_processors();
  EXPECT_GE(processors.configured, 1u);
  EXPECT_NE(processors.affinity_mask, 0u);

  const host::sys::os_t os = host::sys::read_os();
  EXPECT_EQ(os.sysname, "Linux");
  EXPECT_FALSE(os.release.empty());
  EXPECT_FALSE(os.machine.empty());

  const host::sys::memory_t memory = host::sys::read_memory();
  EXPECT_GT(memory.total, 0u);
  EXPECT_LE(memory.available, memory.total);

  EXPECT_GE(host::sys::read_cpu().listed_processors, 1u);
  EXPECT_FALSE(host::sys::message_language().empty());
}

TEST(Sys, FileSystemsOfFoldersThatMayNotExistYet) {
  test_support::temp_roots_t roots;
  const std::string missing = roots.base() + "not/made/yet/";
  const std::vector<host::sys::file_system_t> systems = host::sys::file_systems_of({"/", missing, roots.base()});
  ASSERT_EQ(systems.size(), 3u);
  EXPECT_TRUE(systems[0].found);
  EXPECT_EQ(systems[0].mount_point, "/");
  for (const auto& fs : systems) {
    SCOPED_TRACE(fs.mount_point);
    EXPECT_TRUE(fs.found);
    EXPECT_FALSE(fs.type.empty());
    EXPECT_LE(fs.free, fs.total);
  }
  // A folder not made yet lies on the file system of its nearest parent.
  EXPECT_EQ(systems[1].mount_point, systems[2].mount_point);
}

TEST(Sys, CpuinfoTexts) {
  struct case_t {
    const char* name;
    const char* text;
    std::uint32_t listed, cores;
    const char* vendor;
    const char* model_name;
    int family, model, stepping;
    std::vector<std::string> flags;
    double mhz;
  } cases[] = {
      {"three processors, two cores",
       "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\nstepping\t: 10\n"
       "model name\t: \t Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz \nphysical id\t: 0\ncore id\t\t: 0\n"
       "flags\t\t: fpu sse2 avx2\n\n"
       "processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\nphysical id\t: 0\n"
       "core id\t\t: 1\n\n"
       "processor\t: 2\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\nphysical id\t: 0\n"
       "core id\t\t: 0\n\n",
       3, 2, "GenuineIntel", "Intel(R) Core(TM) i7-8700   CPU @ 3.20GHz", 6, 158, 10, {"fpu", "sse2", "avx2"}, 0},
      {"one processor without core numbers",
       "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 5\nmodel\t\t: 8\n"
       "flags\t\t: fpu mmxext 3dnow\ncpu MHz\t\t: 800.000\n",
       1, 0, "AuthenticAMD", "", 5, 8, 0, {"fpu", "mmxext", "3dnow"}, 800.0},
      {"flags named Features", "processor : 0\nFeatures : fp asimd\n\n", 1, 0, "", "", 0, 0, 0, {"fp", "asimd"}, 0},
      {"nothing", "", 0, 0, "", "", 0, 0, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const host::sys::cpu_t cpu = host::sys::parse_cpuinfo(c.text);
    EXPECT_EQ(cpu.listed_processors, c.listed);
    EXPECT_EQ(cpu.physical_cores, c.cores);
    EXPECT_EQ(cpu.vendor, c.vendor);
    EXPECT_EQ(cpu.model_name, c.model_name);
    EXPECT_EQ(cpu.family, c.family);
    EXPECT_EQ(cpu.model, c.model);
    EXPECT_EQ(cpu.stepping, c.stepping);
    EXPECT_EQ(cpu.flags, c.flags);
    EXPECT_EQ(cpu.mhz, c.mhz);
    EXPECT_EQ(cpu.max_frequency_khz, 0u);
  }
}

TEST(Sys, MeminfoAndOsReleaseTexts) {
  const host::sys::memory_t m = host::sys::parse_meminfo(
      "MemTotal:       16384 kB\nMemFree: 1 kB\nMemAvailable:    8192 kB\nSwapTotal: 100 kB\nSwapFree: 40 kB\n");
  EXPECT_EQ(m.total, 16384u * 1024);
  EXPECT_EQ(m.available, 8192u * 1024);
  EXPECT_EQ(m.swap_total, 100u * 1024);
  EXPECT_EQ(m.swap_free, 40u * 1024);
  EXPECT_EQ(host::sys::parse_meminfo("").total, 0u);

  host::sys::os_t os;
  host::sys::parse_os_release("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME='Debian GNU/Linux 12 (bookworm)'\nID=debian\n",
                              os);
  EXPECT_EQ(os.name, "Debian GNU/Linux");
  EXPECT_EQ(os.pretty_name, "Debian GNU/Linux 12 (bookworm)");
  host::sys::parse_os_release("NAME=Plain\n", os);
  EXPECT_EQ(os.name, "Plain");
  EXPECT_EQ(os.pretty_name, "");
}

}  // namespace

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

TEST(Sys, TheInstanceLockRefusesWhileAnotherHoldsIt) {
  test_support::temp_roots_t roots;
  host::fs::ensure_folder(host::fs::folder_t::settings);
  const std::string path = host::fs::folder(host::fs::folder_t::settings) + "probe.lock";
  // Another holder of the same file (an open file of its own, as another
  // process has).
  const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(host::sys::acquire_instance_lock("probe.lock"));
  ::flock(other, LOCK_UN);
  ::close(other);
  EXPECT_TRUE(host::sys::acquire_instance_lock("probe.lock"));
  host::sys::release_instance_lock();
}

TEST(Sys, TheProcessAgeIsPlausible) {
  const long long age = host::sys::process_age_ms();
  EXPECT_GE(age, 0);
  EXPECT_LT(age, 24ll * 3600 * 1000);
}

// The first quit signal only raises the flag; the second ends the process
// at once with 128 + the signal. Run in a child, as the handlers stay.
TEST(SysDeathTest, AQuitSignalRaisesTheFlagAndASecondEndsAtOnce) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    EXPECT_EXIT(
        {
          std::signal(SIGINT, SIG_DFL);  // a shell may start the tests with it ignored
          host::sys::install_quit_signals();
          if (host::sys::quit_signal() != 0) std::_Exit(3);
          std::raise(signal_number);
          if (host::sys::quit_signal() != signal_number) std::_Exit(4);
          std::raise(signal_number);
          std::_Exit(5);
        },
        ::testing::ExitedWithCode(128 + signal_number), "");
  }
}

}  // namespace
