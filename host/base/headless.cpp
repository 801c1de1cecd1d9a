/*
 * Holds one process-wide flag, false until set and atomic for concurrent readers.
 */
#include "host/base/headless.h"

#include <atomic>

namespace host {

namespace {
std::atomic<bool> g_headless{false};
}  // namespace

void set_headless(bool headless) { g_headless = headless; }

bool headless() { return g_headless; }

}  // namespace host
