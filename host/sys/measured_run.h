// Runs another program and measures it as a benchmark sees it: wall time,
// processor time (user and system), peak resident memory and the minor page
// faults the system counted (each a page the program first touched). Its
// standard output and error are discarded. The running program's own
// figures too.
#pragma once

#include <string>
#include <vector>

namespace host::sys {

struct run_figures_t {
  bool started = false;  // false: the program could not be started
  int exit_code = -1;    // -1 when it did not exit normally
  double wall_ms = 0;
  double cpu_ms = 0;
  double peak_mib = 0;
  long minor_faults = 0;
};

// argv[0] is the program's path; the environment is this program's with the
// "NAME=value" entries of `env` put over it.
run_figures_t run_measured(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// This process's own figures so far: processor time (user and system), the
// peak resident memory, and its age as the wall time.
run_figures_t own_figures();

// The folder of the running program, with a trailing '/'; empty when unknown.
std::string program_folder();

}  // namespace host::sys
