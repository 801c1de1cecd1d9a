// The life of the program: start-up, the message loop and the release of
// what start-up made, in order.
#pragma once

#include <string>

struct startup_options_t {
  bool headless = false;
  long frames = -1;        // quit after this many frames of the loop; -1 runs until WM_QUIT
  std::string screenshot;  // where to save the last frame, empty for none
};

// The log file's path: "solmarch_21.log" in the write folder.
std::wstring StartupLogFilePath();

// Runs the program; the process's exit code.
int RunProgram(const startup_options_t& options);
