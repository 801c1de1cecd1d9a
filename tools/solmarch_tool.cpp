// solmarch-tool: the data tool for archives, documents and record tables.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/tool_command.h"

namespace tool {

std::vector<command_t>& commands() {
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
  auto list = tool::commands();
  std::sort(list.begin(), list.end(),
            [](const tool::command_t& a, const tool::command_t& b) { return std::strcmp(a.name, b.name) < 0; });
  std::fprintf(out, "usage: solmarch-tool <command> [arguments]\n");
  for (const auto& c : list) std::fprintf(out, "  %s %s\n", c.name, c.usage.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
    print_usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  for (const auto& c : tool::commands()) {
    if (name != c.name) continue;
    tool::args_t args(argv + 2, argv + argc);
    const int n = static_cast<int>(args.size());
    if (n < c.min_args || n > c.max_args)
      return tool::fail(name, std::string("usage: solmarch-tool ") + c.name + " " + c.usage);
    return c.run(args);
  }
  return tool::fail(name, "unknown command (see solmarch-tool help)");
}
