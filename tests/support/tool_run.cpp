/*
 * Runs the tool through a shell, taking its output from a pipe and its errors from a file, and
 * gives each test a scratch folder.
 */
#include "tests/support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/fs/fs.h"
#include "tests/support/build_paths.h"

namespace test_support {

tool_result_t run_tool(const std::string& args, const std::string& scratch_dir) {
  const std::string err = scratch_dir + "stderr.txt";
  const std::string command = std::string(binary_dir) + "/solmarch-tool " + args + " 2>" + err;
  tool_result_t r{-1, "", ""};
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Reads to the end before pclose, so the tool cannot stall on a full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // Read only after pclose has waited for the command to end.
  host::fs::read_file(err, r.err);
  return r;
}

void tool_test_t::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "solmarch-tool-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern + "/";
}

void tool_test_t::TearDown() { std::filesystem::remove_all(dir_); }

}  // namespace test_support
