// Runs a data tool command line inside the test's own process, through the
// dispatcher the program runs: its exit status and what it wrote on stdout
// and stderr are what the program would give, without a sanitized program
// started for each run. Tests of the program as a whole (its entry point)
// use test_support::run_tool.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/support/tool_run.h"
#include "tools/tool_command.h"

namespace test_support {

// args are the words after "solmarch-tool", split at spaces (no quoting);
// stdout and stderr pass through files in scratch_dir (ending with '/'). One
// run at a time: the process's standard streams are redirected for it.
inline tool_result_t run_tool_here(const std::string& args, const std::string& scratch_dir) {
  tool_result_t r{-1, "", ""};
  EXPECT_EQ(args.find_first_of("'\"\\"), std::string::npos) << "no quoting here: " << args;
  tool::args_t words;
  std::istringstream split(args);
  for (std::string word; split >> word;) words.push_back(word);

  const std::string out_path = scratch_dir + "stdout.txt", err_path = scratch_dir + "stderr.txt";
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int kept_out = ::dup(STDOUT_FILENO), kept_err = ::dup(STDERR_FILENO);
  if (out < 0 || err < 0 || kept_out < 0 || kept_err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
      ::dup2(err, STDERR_FILENO) < 0) {
    ADD_FAILURE() << "cannot redirect the standard streams to " << scratch_dir;
  } else {
    r.status = tool::run(words) & 0xFF;  // as the program's exit status
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
  }
  if (kept_out >= 0) ::dup2(kept_out, STDOUT_FILENO);
  if (kept_err >= 0) ::dup2(kept_err, STDERR_FILENO);
  for (const int fd : {out, err, kept_out, kept_err})
    if (fd >= 0) ::close(fd);
  host::fs::read_file(out_path, r.out);
  host::fs::read_file(err_path, r.err);
  return r;
}

}  // namespace test_support
