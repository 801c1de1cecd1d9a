// A recording scenario engine for battle tests: the save permission and the
// last save point are what the test sets, and every save record asked for,
// flag refresh and permission change is journaled as `op(args)` ("-" for a
// null text).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario_engine.h"

namespace battle_test {

class scenario_engine_double_t : public Script::scenario_engine_t {
 public:
  bool SaveAllowed() override { return allowed; }
  void set_save_allowed(bool value) override {
    allowed = value;
    journal.push_back(value ? "set_save_allowed(true)" : "set_save_allowed(false)");
  }
  int GetData(const char* name, const char* label) override {
    journal.push_back(std::string("GetData(") + (name ? name : "-") + "," + (label ? label : "-") + ")");
    return 0;
  }
  void refresh_save_flags() override { journal.push_back("refresh_save_flags()"); }
  std::optional<std::string> saved_label() override { return label; }

  bool allowed = true;
  std::optional<std::string> label;
  std::vector<std::string> journal;
};

}  // namespace battle_test
