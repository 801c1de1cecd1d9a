// What the shell and the script functions ask of the preference dialogs and
// pages before they exist: one class whose bodies are neutral (no dialog
// opens, the settings keep their stored values), reached through
// preferences(). The preference pages derive it when they land.
#pragma once

#include <memory>

#include "base/installed.h"

namespace ostrel::settings {

class preferences_t {
 public:
  virtual ~preferences_t() = default;
};

inline installed_t<preferences_t>& preferences_slot() {
  static installed_t<preferences_t> slot;
  return slot;
}
inline preferences_t& preferences() { return preferences_slot().get(); }

}  // namespace ostrel::settings
