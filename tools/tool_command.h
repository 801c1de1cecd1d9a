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

}  // namespace tool
