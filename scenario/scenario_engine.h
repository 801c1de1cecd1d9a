// What the rest of the program asks of the scenario engine before the engine
// exists: one class whose bodies are neutral (nothing runs, nothing is
// allowed to block, no voice plays), reached through scenario_engine(). The
// engine derives it when it lands; no caller changes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/installed.h"

namespace Script {

class scenario_engine_t {
 public:
  virtual ~scenario_engine_t() = default;

  // ---- save points and the save record, as the battle asks for them ----
  // Whether the game may be saved now (the scenario's save-allowed system
  // flag). Nothing forbids saving before the engine exists.
  virtual bool save_allowed() { return true; }
  virtual void set_save_allowed(bool allowed) { (void)allowed; }
  // Builds the regular save record of the current game state without
  // writing it: the save name ("*" keeps the previous one) and the position
  // label, null for none; 0 on success.
  virtual int GetData(const char* name, const char* label) {
    (void)name;
    (void)label;
    return 0;
  }
  // Refreshes the save-state flags after an automatic save.
  virtual void refresh_save_flags() {}
  // The last save point (script and label) as the position text of a save;
  // none before the first save point.
  virtual std::optional<std::string> saved_label() { return std::nullopt; }
};

inline ostrel::installed_t<scenario_engine_t>& scenario_engine_slot() {
  static ostrel::installed_t<scenario_engine_t> slot;
  return slot;
}
// The installed engine, or the neutral one.
inline scenario_engine_t& scenario_engine() { return scenario_engine_slot().get(); }

}  // namespace Script
