// What the rest of the program asks of the scenario engine before the engine
// exists: one class whose bodies are neutral (nothing runs, nothing is
// allowed to block, no voice plays), reached through scenario_engine(). The
// engine derives it when it lands; no caller changes.
#pragma once

#include "base/installed.h"

namespace Script {

class scenario_engine_t {
 public:
  virtual ~scenario_engine_t() = default;

  // ---- Start-up and shut-down (the shell) ----
  virtual void Live2DStartUp() {}
  virtual void Live2DShutdown() {}
};

inline ostrel::installed_t<scenario_engine_t>& scenario_engine_slot() {
  static ostrel::installed_t<scenario_engine_t> slot;
  return slot;
}
// The installed engine, or the neutral one.
inline scenario_engine_t& scenario_engine() { return scenario_engine_slot().get(); }

}  // namespace Script
