// The scripts' errors in a run that nobody sits at (headless, or replaying
// an input file): each is said on standard error as well as in the log, and
// one that stopped the scripts ends the run with a status of its own, since
// its screen would otherwise stay frozen or black and the run pass for one
// that played.
#pragma once

#include <cstdio>

// The exit status of a run that a script error failed.
inline constexpr int kScriptErrorStatus = 3;

class script_error_watch_t {
 public:
  explicit script_error_watch_t(std::FILE* out) : out_(out) {}

  // Says the script errors reported since the last check, one line of `out`
  // (UTF-8) a line of each report; once a script error has stopped the
  // scripts, asks the message loop to end with kScriptErrorStatus.
  void Check();
  // A script error was reported (an error of Lua itself) or stopped the scripts.
  bool Failed() const { return failed_; }

 private:
  std::FILE* out_;
  bool failed_ = false;
  bool ending_ = false;
};
