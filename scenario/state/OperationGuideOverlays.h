// The operation guides a script shows over the scene (the battle's table of
// controls fading in and out) are kept by the battle's screen, above the
// scenario; the scene draw pass lets go of the ones that have faded out
// through this door. The neutral class keeps no guides and drops nothing;
// start-up installs the battle screen's.
#pragma once

#include "base/installed.h"

namespace Script {

class OperationGuideOverlays {
 public:
  virtual ~OperationGuideOverlays() = default;
  // Drops the guides of the overlay list that are gone or have faded out.
  virtual void DropExpired() {}
};

inline ostrel::installed_t<OperationGuideOverlays>& OperationGuideOverlaysSlot() {
  static ostrel::installed_t<OperationGuideOverlays> slot;
  return slot;
}
inline OperationGuideOverlays& GetOperationGuideOverlays() { return OperationGuideOverlaysSlot().get(); }

}  // namespace Script
