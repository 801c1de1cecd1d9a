// Sends the program's log to a fresh file for the object's life (and keeps it
// off the debugger output), so a test can read what was logged.
#pragma once

#include <string>

namespace test_support {

class log_capture_t {
 public:
  log_capture_t();
  ~log_capture_t();
  log_capture_t(const log_capture_t&) = delete;
  log_capture_t& operator=(const log_capture_t&) = delete;

  // Everything logged since the capture began (UTF-8, as in the log file).
  std::string text() const;
  // Forgets what was logged so far.
  void clear();
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  int saved_enabled_;
  void (*saved_output_)(const char*);
};

}  // namespace test_support
