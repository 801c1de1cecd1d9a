#include "base/installed.h"

#include <vector>

namespace ostrel {

namespace {
std::vector<std::function<void()>>& steps() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

void on_restore(std::function<void()> step) { steps().push_back(std::move(step)); }

void restore_installed() {
  // A step may register another holder on its first use; walk by index.
  for (std::size_t i = 0; i < steps().size(); ++i) steps()[i]();
}

}  // namespace ostrel
