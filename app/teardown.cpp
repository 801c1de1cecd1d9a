/*
 * Keeps a list of named release routines and runs it backwards, so that what was registered last
 * goes first.
 */
#include "app/teardown.h"

#include <utility>

#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/process_wrapper.h"

namespace {

struct release_t {
  std::string name;
  std::function<void()> release;
};

// Created on first use, so registering works even during static initialization.
std::vector<release_t>& releases() {
  static std::vector<release_t> list;
  return list;
}

std::vector<std::string>& last_order() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void RegisterRelease(const char* name, std::function<void()> release) {
  releases().push_back({name ? name : "", std::move(release)});
}

void RunReleases() {
  // The list is emptied before the routines run; one registered meanwhile waits for the next run.
  auto list = std::move(releases());
  releases().clear();
  last_order().clear();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    last_order().push_back(it->name);
    // Calling an empty std::function would throw.
    if (it->release) it->release();
  }
}

const std::vector<std::string>& LastReleaseOrder() { return last_order(); }

void ReleaseScenes() {
  ostrel::process::stepping::wrapper().release();
  ostrel::process::immediate::wrapper().release();
}

std::vector<std::string> ReleaseNames() {
  std::vector<std::string> names;
  for (const release_t& r : releases()) names.push_back(r.name);
  return names;
}
