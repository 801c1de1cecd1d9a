// The steps of the "Script" process whose parts of the scenario engine are
// not built yet (the Live2D interactions): one class
// whose bodies are neutral (nothing shown, nothing held, nothing to step),
// reached through scenario_steps(). Each part overrides its operations when
// it lands; the process and its callers do not change.
#pragma once

#include "base/installed.h"

namespace Script {

class scenario_steps_t {
 public:
  virtual ~scenario_steps_t() = default;

  // ---- Live2D ----
  virtual void UpdateLive2DInteractions(double /*dt*/) {}
};

inline ostrel::installed_t<scenario_steps_t>& scenario_steps_slot() {
  static ostrel::installed_t<scenario_steps_t> slot;
  return slot;
}
inline scenario_steps_t& scenario_steps() { return scenario_steps_slot().get(); }

}  // namespace Script
