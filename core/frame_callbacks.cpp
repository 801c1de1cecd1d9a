/*
 * Keeps callbacks in ascending priority; removal blanks an entry's function and leaves the entry
 * in the list.
 */
#include "core/frame_callbacks.h"

#include <algorithm>

#include "base/installed.h"

std::list<FrameCallback> FrameCallbackList;

namespace {
// A test that leaves an entry behind leaves it to nobody.
const bool g_frame_callbacks_restored = (ostrel::on_restore([] { FrameCallbackList.clear(); }), true);
}  // namespace

FrameCallback& AddFrameCallback(int priority, void (*function)(void*), void* argument) {
  (void)g_frame_callbacks_restored;
  // Stops at the first greater priority, so equals keep insertion order: 5 added to 1, 5, 9 lands
  // before 9.
  auto at = std::find_if(FrameCallbackList.begin(), FrameCallbackList.end(),
                         [priority](const FrameCallback& c) { return c.priority > priority; });
  return *FrameCallbackList.insert(at, FrameCallback{priority, argument, function});
}

bool RemoveToplevelDraw(void* hook, void (*draw)(void*)) {
  for (FrameCallback& c : FrameCallbackList) {
    if (c.function && c.function == draw && c.argument == hook) {
      // Not erased, so the reference AddFrameCallback returned stays valid.
      c.function = nullptr;
      return true;
    }
  }
  return false;
}
