/*
 * Holds the one process-wide service slot, created on first use.
 */
#include "data/reset_service.h"

namespace ostrel::data {

installed_t<reset_service_t>& reset_service_slot() {
  static installed_t<reset_service_t> slot;
  return slot;
}

}  // namespace ostrel::data
