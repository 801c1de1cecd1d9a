// The gallery's marks of what the player has seen: showing a picture or a
// sprite marks its file name, a Live2D layer its model, a Live2D motion or
// expression the layer's name and its own, joined by "_". The neutral class marks nothing; the title
// screen's gallery derives it and start-up installs that.
#pragma once

#include "base/installed.h"

namespace Script {

class GalleryMarks {
 public:
  virtual ~GalleryMarks() = default;
  // Marks the file name as seen; with save, a newly seen name is written to
  // the gallery's flag file.
  virtual void SetMeFlag(const char* /*name*/, bool /*save*/) {}
};

inline ostrel::installed_t<GalleryMarks>& GalleryMarksSlot() {
  static ostrel::installed_t<GalleryMarks> slot;
  return slot;
}
inline GalleryMarks& GetGalleryMarks() { return GalleryMarksSlot().get(); }

}  // namespace Script
