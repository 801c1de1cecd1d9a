// What the battle asks of the camp before the camp exists: the place factory
// that opens a camp scene inside a dungeon. One class whose body is neutral
// (no place is opened), reached through place_factory(); the camp derives it
// when it lands; no caller changes.
#pragma once

#include <cstdint>
#include <memory>

#include "base/installed.h"

namespace ostrel::core {
class core_t;
}

namespace ostrel::camp {

class place_factory_t {
 public:
  virtual ~place_factory_t() = default;
  // Opens the camp place of the kind (1 the camp command menu, 10 the
  // shortcut place of the slot given as the index) and answers its camp
  // scene; null: nothing was opened.
  virtual std::shared_ptr<core::core_t> make_facilitator(std::int32_t kind, std::int32_t index) {
    (void)kind;
    (void)index;
    return nullptr;
  }
};

inline installed_t<place_factory_t>& place_factory_slot() {
  static installed_t<place_factory_t> slot;
  return slot;
}
// The installed factory, or the neutral one.
inline place_factory_t& place_factory() { return place_factory_slot().get(); }

}  // namespace ostrel::camp
