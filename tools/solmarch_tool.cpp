// solmarch-tool: the data tool for archives, documents and record tables: the
// commands' list and the dispatcher (tools/main.cpp is the program's entry).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/tool_command.h"

namespace tool {

std::vector<command_t>& commands() {
  // Built on the first call, so registrars in other source files can add their commands before
  // main, whatever order their files are initialised in.
  static std::vector<command_t> list;
  return list;
}

int fail(const std::string& command, const std::string& reason) {
  std::fprintf(stderr, "solmarch-tool: %s: %s\n", command.c_str(), reason.c_str());
  return 1;
}

}  // namespace tool

namespace {

void print_usage(std::FILE* out) {
  // A copy is sorted, leaving the registry in its own order, which depends on the order the source
  // files were initialised in.
  auto list = tool::commands();
  std::sort(list.begin(), list.end(),
            [](const tool::command_t& a, const tool::command_t& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "usage: solmarch-tool <command> [arguments]\n");
  for (const auto& c : list) std::fprintf(out, "  %s %s\n", c.name, c.usage.c_str());
}

}  // namespace

namespace tool {

int run(const args_t& words) {
  if (words.empty() || words[0] == "help" || words[0] == "--help") {
    print_usage(words.empty() ? stderr : stdout);
    return words.empty() ? 2 : 0;
  }
  const std::string& name = words[0];
  for (const auto& c : commands()) {
    if (name != c.name) continue;
    const args_t args(words.begin() + 1, words.end());
    const int n = static_cast<int>(args.size());
    // The count is checked here so that a command can index its arguments up to min_args without a
    // test; a wrong count prints that command's usage and returns 1.
    if (n < c.min_args || n > c.max_args) return fail(name, std::string("usage: solmarch-tool ") + c.name + " " + c.usage);
    return c.run(args);
  }
  return fail(name, "unknown command (see solmarch-tool help)");
}

}  // namespace tool
