/*
 * Builds the shared generator on first use, starting from seed 1.
 */
#include "base/crt_random.h"

namespace ostrel {

crt_random_t& crt_random() {
  static crt_random_t engine;
  return engine;
}

}  // namespace ostrel
