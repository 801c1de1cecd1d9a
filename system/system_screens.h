// What the shell and the battle ask of the system screens (the system menu,
// the save and load screens, the title, the message and quit boxes) before
// they exist: one class whose bodies are neutral (no screen open, nothing
// saved), reached through system_screens(). The screens derive it when they
// land; no caller changes.
#pragma once

#include <memory>

#include "base/installed.h"

namespace ostrel::system {

class system_screens_t {
 public:
  virtual ~system_screens_t() = default;

  // ---- The frame's screen disguise ----
  // Draws the active disguise's cover over the finished frame and answers
  // whether the frame may be presented. Neutral: no cover, the frame shows.
  virtual bool DrawDisguise() { return true; }
};

inline installed_t<system_screens_t>& system_screens_slot() {
  static installed_t<system_screens_t> slot;
  return slot;
}
inline system_screens_t& system_screens() { return system_screens_slot().get(); }

}  // namespace ostrel::system
