/*
 * Points the process-wide log at a file in a new temporary folder and reads it back from disk. The
 * log switch and the debug output are saved first and put back at the end, while the log path is
 * left empty.
 */
#include "tests/support/log_capture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/log_file.h"
#include "base/log_print.h"
#include "host/text/text.h"

namespace test_support {
namespace {
void no_output(const char*) {}
}  // namespace

log_capture_t::log_capture_t() {
  std::string pattern = (std::filesystem::temp_directory_path() / "solmarch-log-XXXXXX").string();
  // mkdtemp fills in the X's in place, so the folder's name is known only after this call.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("log_capture_t: mkdtemp failed");
  folder_ = pattern;
  path_ = folder_ + "/test.log";
  saved_enabled_ = log_enabled;
  log_enabled = 1;
  saved_output_ = SetDebugOutput(&no_output);
  SetLogFilePath(host::text::utf8_to_wide(path_));
}

log_capture_t::~log_capture_t() {
  ostrel::logstream::instance().flush();
  SetLogFilePath(L"");
  SetDebugOutput(saved_output_);
  log_enabled = saved_enabled_;
  // With an error code, a folder that can't be removed doesn't throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string log_capture_t::text() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void log_capture_t::clear() { std::ofstream(path_, std::ios::binary | std::ios::trunc); }

}  // namespace test_support
