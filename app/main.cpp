// solmarch: the game's entry point. Parses the options for scripted runs and
// hands over to the start-up sequence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "host/base/headless.h"

namespace {

bool parse_options(int argc, char** argv, startup_options_t& o) {
  const char* env = std::getenv("SOLMARCH_HEADLESS");
  o.headless = env && std::strcmp(env, "1") == 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      o.frames = std::strtol(argv[++i], &end, 10);
      if (!end || *end || o.frames < 0) {
        std::fprintf(stderr, "solmarch: --frames takes a whole number\n");
        return false;
      }
    } else if (a == "--screenshot" && i + 1 < argc) {
      o.screenshot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: solmarch [--headless] [--frames N] [--screenshot FILE]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  startup_options_t options;
  if (!parse_options(argc, argv, options)) return 2;
  // The one headless choice: every host family reads it from here on.
  host::set_headless(options.headless);
  return RunProgram(options);
}
