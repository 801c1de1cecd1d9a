// The game's command line: the options of a scripted run, read into the
// start-up options or refused with the text to show.
#pragma once

#include <string>
#include <vector>

#include "app/startup.h"

enum class command_line_verdict_t {
  run,     // start with the options read
  help,    // print the text on standard output and end with status 0
  refuse,  // print the text on standard error and end with the error status
};

struct command_line_t {
  command_line_verdict_t verdict = command_line_verdict_t::run;
  startup_options_t options;
  std::string text;  // the help, or the one-line reason for refusing
};

// The exit status of a command line that is refused.
inline constexpr int kCommandLineErrorStatus = 2;

// Reads the arguments after the program's name. `headless` is the choice
// made before the options (by SOLMARCH_HEADLESS); --headless sets it too.
command_line_t ParseCommandLine(const std::vector<std::string>& args, bool headless);
