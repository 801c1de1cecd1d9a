/*
 * Starts a child with posix_spawn, reaps it with wait4 and converts the rusage the kernel returns;
 * the calling process's own usage goes through the same conversion. Results begin at the struct's
 * defaults, so an early return leaves the figures not yet reached at those values.
 */
#include "host/sys/measured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "host/sys/sys.h"

extern char** environ;

namespace host::sys {

namespace {

void take_usage(const rusage& usage, run_figures_t& out) {
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  out.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  out.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // the kernel counts in KiB
  out.minor_faults = usage.ru_minflt;
}

}  // namespace

run_figures_t run_measured(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  run_figures_t out;
  if (argv.empty()) return out;
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which must stay unchanged until the spawn call
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> environment;
  for (const std::string& e : env) environment.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // The name keeps its '=', so an override of "PATH=" does not drop "PATH_X=1".
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& over : env) replaced = replaced || std::string_view(over).substr(0, name.size()) == name;
    if (!replaced) environment.push_back(*e);
  }
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn returns the error number itself, and takes args[0] as a path without searching
  // PATH.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return out;
  out.started = true;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child; a wait broken off by a signal is simply repeated.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return out;
  }
  out.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  take_usage(usage, out);
  // A child killed by a signal keeps exit_code at -1, though its figures are filled in.
  if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
  return out;
}

run_figures_t own_figures() {
  run_figures_t out;
  out.started = true;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) take_usage(usage, out);
  // An unreadable age shows up here as -1.
  out.wall_ms = static_cast<double>(process_age_ms());
  return out;
}

std::string program_folder() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string full(path, static_cast<std::size_t>(n));
  const std::size_t slash = full.rfind('/');
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

}  // namespace host::sys
