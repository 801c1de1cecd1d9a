// The per-frame callbacks: functions the frame runs after the scene has
// drawn, in priority order, each with the object it was registered for. The
// camp's top-level drawing hooks are entries of this list.
#pragma once

#include <list>

// An entry whose function is null is dead; the next frame that walks the
// list frees it.
struct FrameCallback {
  int priority;
  void* argument;
  void (*function)(void* argument);
};

// Sorted by ascending priority.
extern std::list<FrameCallback> FrameCallbackList;

// Inserts after every entry of equal or lower priority; returns the entry.
FrameCallback& AddFrameCallback(int priority, void (*function)(void*), void* argument);
// Clears the function of the entry that runs `draw` for `hook`; false when
// there is none. The entry itself goes on the frame's next walk.
bool RemoveToplevelDraw(void* hook, void (*draw)(void*));
