// The gallery's marks of what the player has seen: showing a picture or a
// sprite marks its file name. Until the gallery exists nothing is marked
// (a neutral class reached through gallery_marks()); the gallery derives it.
#pragma once

#include "base/installed.h"

namespace Script {

class gallery_marks_t {
 public:
  virtual ~gallery_marks_t() = default;
  // Marks the file name as seen (or not).
  virtual void SetMeFlag(const char* /*name*/, bool /*seen*/) {}
};

inline ostrel::installed_t<gallery_marks_t>& gallery_marks_slot() {
  static ostrel::installed_t<gallery_marks_t> slot;
  return slot;
}
inline gallery_marks_t& gallery_marks() { return gallery_marks_slot().get(); }

}  // namespace Script
