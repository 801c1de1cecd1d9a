#include "core/top_level.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/installed.h"

namespace ostrel::core {

namespace {

struct listener_t {
  const void* key;
  std::function<void(bool)> call;
  std::uint32_t serial;  // the last broadcast that called it
};

struct state_t {
  int count = 0;
  std::vector<listener_t> listeners;
  std::uint32_t broadcast = 0;
  bool changed = false;
};

state_t& state() {
  static state_t s;
  // The open count goes back to none after every test; listeners belong to
  // live scene cores and leave with them.
  static const bool registered = (on_restore([] { s.count = 0; }), true);
  (void)registered;
  return s;
}

// Calls every listener once; a change of the list during a call starts the
// walk again, skipping those this broadcast already called.
void broadcast(bool opened) {
  state_t& s = state();
  const std::uint32_t serial = ++s.broadcast;
  for (;;) {
    s.changed = false;
    bool restarted = false;
    for (std::size_t i = 0; i < s.listeners.size(); ++i) {
      if (s.listeners[i].serial == serial) continue;
      s.listeners[i].serial = serial;
      const std::function<void(bool)> call = s.listeners[i].call;
      if (call) call(opened);
      if (s.changed) {
        restarted = true;
        break;
      }
    }
    if (!restarted) return;
  }
}

}  // namespace

int top_level_count() { return state().count; }

void top_level_opened() {
  ++state().count;
  broadcast(true);
}

void top_level_closed() {
  state_t& s = state();
  if (s.count == 0) return;
  --s.count;
  broadcast(false);
}

void add_top_level_listener(const void* key, std::function<void(bool opened)> listener) {
  state_t& s = state();
  remove_top_level_listener(key);
  s.listeners.push_back({key, std::move(listener), 0});
  s.changed = true;
}

void remove_top_level_listener(const void* key) {
  state_t& s = state();
  const auto before = s.listeners.size();
  std::erase_if(s.listeners, [key](const listener_t& l) { return l.key == key; });
  if (s.listeners.size() != before) s.changed = true;
}

}  // namespace ostrel::core
