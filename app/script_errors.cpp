/*
 * Turns the script errors collected by LuaScript into terminal output and, when the scripts have
 * stopped, into the end of the run. Each Check takes the pending errors, prints them through Say
 * and updates two flags that are never reset.
 */
#include "app/script_errors.h"

#include <string>
#include <string_view>

#include "base/log_print.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "script/LuaScript.h"

namespace {

// Each line of a report (a Lua error carries its call stack on lines of its
// own), in UTF-8 for the terminal.
void Say(std::FILE* out, std::string_view report) {
  std::size_t start = 0;
  while (start <= report.size()) {
    std::size_t end = report.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = report.size();
    const std::string_view line = report.substr(start, end - start);
    if (!line.empty()) std::fprintf(out, "solmarch: script error: %s\n", host::text::cp932_to_utf8(line).c_str());
    // A CR LF pair yields an empty piece between its two characters, which the test above drops.
    start = end + 1;
  }
}

}  // namespace

void script_error_watch_t::Check() {
  const LuaScript::script_errors_t errors = LuaScript::TakeScriptErrors();
  for (const std::string& report : errors.reports) Say(out_, report);
  failed_ = failed_ || errors.lua_error || errors.stopped;
  // ending_ lets the quit be posted once; later checks still print new reports.
  if (!errors.stopped || ending_) return;
  ending_ = true;
  std::fprintf(out_, "solmarch: a script error stopped the scripts; the run ends with status %d\n",
               kScriptErrorStatus);
  std::fflush(out_);
  print_log("Quit: a script error stopped the scripts");
  PostQuitMessage(kScriptErrorStatus);
}
