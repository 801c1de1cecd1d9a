// What the scene cores ask above them, as a test answers and records it: the
// cursor modes asked for, and in order in `log` the cursor requests, script
// calls and collections ("cursor 1", "call path label", "gc"); the stack,
// the pause setting and a script call's answer are the test's to set. What
// the test leaves answers as the neutral service.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/surroundings_service.h"
#include "tests/support/installed_double.h"

namespace ostrel::test {

class core_surroundings_double_t : public ostrel::core::surroundings_service_t {
 public:
  // The installed double, installed now when another service answers.
  static core_surroundings_double_t& get() {
    return installed_double<core_surroundings_double_t>(ostrel::core::surroundings_service_slot());
  }

  bool pause_inactive() override { return pause; }
  void set_cursor_mode(int mode) override {
    cursor_modes.push_back(mode);
    log.push_back("cursor " + std::to_string(mode));
  }
  std::vector<std::string> script_stack() override { return stack; }
  int call_script(const std::string& path, const std::string& label) override {
    log.push_back("call " + path + " " + label);
    return script_call ? script_call(path, label) : 0;
  }
  void collect_script_garbage() override { log.push_back("gc"); }

  // The entries of log that start with prefix, in order.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  bool pause = false;
  std::vector<int> cursor_modes;
  std::vector<std::string> log;
  std::vector<std::string> stack;
  std::function<int(const std::string&, const std::string&)> script_call;
};

}  // namespace ostrel::test
