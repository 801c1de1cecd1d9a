// solmarch-tool's entry point: the dispatcher (tools/solmarch_tool.cpp) runs
// the words after the program's name.
#include "tools/tool_command.h"

int main(int argc, char** argv) { return tool::run(tool::args_t(argv + 1, argv + argc)); }
