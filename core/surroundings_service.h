// What the scene cores ask of the parts of the program above them that
// exist: the shell's settings and cursor, the scenario's skip mode and the
// script host. One service class whose bodies answer what a core has on its
// own (not paused when inactive, no cursor change, no skip mode, no script on
// the stack, none started); start-up installs the real one. The window, the
// input object and the device are called directly (core/devices.h), the open
// system screens are counted by the core itself (core/top_level.h).
#pragma once

#include <string>
#include <vector>

#include "base/installed.h"

namespace ostrel::core {

class surroundings_service_t {
 public:
  virtual ~surroundings_service_t() = default;

  // The shell's "PauseInactive" setting: an inactive window pauses the scene.
  virtual bool pause_inactive() { return false; }
  // The shell's cursor: a scene's request for the cursor mode.
  virtual void set_cursor_mode(int mode) { (void)mode; }
  // The cursor mode in force (0 without a shell).
  virtual int cursor_mode() { return 0; }

  // The scenario's skip mode, read and switched.
  virtual bool skip_mode() { return false; }
  virtual void set_skip_mode(bool on) { (void)on; }

  // The script host: the names of the scripts on its stack, innermost last;
  // calls a script path at a label (non-zero when the script was started and
  // runs over the next frames); a full garbage collection of its state.
  virtual std::vector<std::string> script_stack() { return {}; }
  virtual int call_script(const std::string& path, const std::string& label) {
    (void)path;
    (void)label;
    return 0;
  }
  virtual void collect_script_garbage() {}
};

inline installed_t<surroundings_service_t>& surroundings_service_slot() {
  static installed_t<surroundings_service_t> slot;
  return slot;
}
// The installed service, or the neutral one.
inline surroundings_service_t& surroundings_service() { return surroundings_service_slot().get(); }

}  // namespace ostrel::core
