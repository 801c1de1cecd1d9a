#include "base/installed.h"

#include <vector>

#include "base/log_print.h"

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

int report_empty_entries(const char* table, std::initializer_list<table_entry_t> entries) {
  int empty = 0;
  for (const table_entry_t& entry : entries) {
    if (entry.filled) continue;
    ++empty;
    print_log("%s: no %s", table, entry.name);
  }
  return empty;
}

}  // namespace ostrel
