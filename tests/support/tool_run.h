// Runs the built data tool as a program, for the tests of its commands.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace test_support {

struct tool_result_t {
  int status;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// args are shell words after "solmarch-tool"; stderr passes through a file
// in scratch_dir (a folder of the test's own, ending with '/').
tool_result_t run_tool(const std::string& args, const std::string& scratch_dir);

// A test of the data tool with a scratch folder of its own, dir_ (ending
// with '/'), made before each test and removed after it.
class tool_test_t : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string dir_;
};

}  // namespace test_support
