/*
 * Keeps two program-wide lists: steps that put holders and tables back, and service classes with a
 * test for being neutral. Holders and tables add to them through the header's templates;
 * restore_installed() runs the first list, and neutral_services() asks the second anew on each
 * call.
 */
#include "base/installed.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/log_print.h"

namespace ostrel {

namespace {
// A static inside the function is built on first call, so other files' static initialisers can add
// to the list whatever order they run in.
std::vector<std::function<void()>>& steps() {
  static std::vector<std::function<void()>> list;
  return list;
}
struct enlisted_service_t {
  const char* type_name;
  bool (*neutral)();
};
std::vector<enlisted_service_t>& enlisted_services() {
  static std::vector<enlisted_service_t> list;
  return list;
}

std::string readable_type_name(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

}  // namespace

// The result only gives the static member enlisted_ a value to be initialised with.
bool detail::enlist_service(const char* type_name, bool (*neutral)()) {
  enlisted_services().push_back({type_name, neutral});
  return true;
}

std::vector<std::string> neutral_services() {
  std::vector<std::string> names;
  for (const enlisted_service_t& service : enlisted_services())
    if (service.neutral()) names.push_back(readable_type_name(service.type_name));
  // unique drops only neighbouring duplicates, so the sort must come first.
  std::sort(names.begin(), names.end());
  // A class enlisted from more than one library is one service.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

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
