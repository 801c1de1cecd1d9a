// Runs the built data tool as a program, for the tests of its commands.
#pragma once

#include <string>

namespace test_support {

struct tool_result_t {
  int status;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// args are shell words after "solmarch-tool"; stderr passes through a file
// in scratch_dir (a folder of the test's own, ending with '/').
tool_result_t run_tool(const std::string& args, const std::string& scratch_dir);

}  // namespace test_support
