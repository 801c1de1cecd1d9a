// solmarch: the game's entry point. Reads the options for scripted runs and
// hands over to the start-up sequence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"
#include "host/base/headless.h"
#include "host/sys/sys.h"

int main(int argc, char** argv) {
  // Before any library that would take the signals for itself starts.
  host::sys::install_quit_signals();
  const char* env = std::getenv("SOLMARCH_HEADLESS");
  const command_line_t command_line =
      ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                       env && std::strcmp(env, "1") == 0);
  switch (command_line.verdict) {
    case command_line_verdict_t::help:
      std::fputs(command_line.text.c_str(), stdout);
      return 0;
    case command_line_verdict_t::refuse:
      std::fprintf(stderr, "%s\n", command_line.text.c_str());
      return kCommandLineErrorStatus;
    case command_line_verdict_t::run:
      break;
  }
  // The one headless choice: every host family reads it from here on.
  host::set_headless(command_line.options.headless);
  return RunProgram(command_line.options);
}
