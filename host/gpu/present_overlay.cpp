/*
 * Gives every caller the same overlay record, built on first use.
 */
#include "host/gpu/present_overlay.h"

namespace host::gpu {

present_overlay_t& present_overlay() {
  static present_overlay_t overlay;
  return overlay;
}

}  // namespace host::gpu
