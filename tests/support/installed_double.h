// The double a test sets answers on, found in its service's holder: the one
// already installed there, or a fresh one installed now when another service
// answers. The test main puts the holder back after the test.
#pragma once

#include <memory>

#include "base/installed.h"

namespace ostrel::test {

template <class D, class S>
D& installed_double(ostrel::installed_t<S>& slot) {
  if (auto* current = dynamic_cast<D*>(slot.installed().get())) return *current;
  auto made = std::make_shared<D>();
  slot.install(made);
  return *made;
}

}  // namespace ostrel::test
