// Commands of the data tool register themselves here, one source file per
// family of commands, so the dispatcher never lists them by hand.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tool {

using args_t = std::vector<std::string>;

struct command_t {
  const char* name;
  std::string usage;  // the arguments, as shown on the command's line of "solmarch-tool help"
  int min_args;
  int max_args;
  std::function<int(const args_t&)> run;  // 0 on success
};

std::vector<command_t>& commands();

struct registrar_t {
  explicit registrar_t(command_t command) { commands().push_back(std::move(command)); }
};

// Prints "solmarch-tool: <command>: <reason>" on stderr and returns 1, so a
// failing command ends in one line: return fail("pak-list", "not an archive");
int fail(const std::string& command, const std::string& reason);

// Runs a command line without the program's name ({"pak-list", "a.pak"}):
// "help" lists the commands on stdout; no words list them on stderr and
// return 2. Returns the program's exit status.
int run(const args_t& words);

}  // namespace tool
