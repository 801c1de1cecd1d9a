// What the battle and the script functions ask of the camp scene before the
// camp exists: whether a camp scene runs, telling it the new active player,
// and opening a camp place (as its own scene, or inside a dungeon). The class is the neutral camp (no scene runs,
// nothing opens), reached through camp_service(); the camp derives it when
// it lands, and tests install a recording double.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/installed.h"

namespace ostrel::core {
class core_t;
}

namespace ostrel::camp {

class camp_service_t {
 public:
  virtual ~camp_service_t() = default;
  // Whether a camp scene runs.
  virtual bool camp_running() { return false; }
  // Tells the running camp scene the new active player id.
  virtual void camp_player_changed(std::int32_t id) { (void)id; }
  // Builds the camp place of the kind (1 the camp, 2 a shop of the goods in
  // mode 0, 3 the refinery, 4 the storage, 5 the delivery, 6 a shop of the
  // goods in mode 2, 7 the barn) on the saved-data game-state interface and
  // launches it as its own scene; the launcher's answer.
  virtual bool launch(std::int32_t kind, const std::vector<std::int32_t>& goods) {
    (void)kind;
    (void)goods;
    return false;
  }
  // Opens the camp place of the kind inside a dungeon (1 the camp command
  // menu, 10 the shortcut place of the slot given as the index) and answers
  // its camp scene; null: nothing was opened.
  virtual std::shared_ptr<core::core_t> make_facilitator(std::int32_t kind, std::int32_t index) {
    (void)kind;
    (void)index;
    return nullptr;
  }
};

inline installed_t<camp_service_t>& camp_service_slot() {
  static installed_t<camp_service_t> slot;
  return slot;
}
// The installed camp, or the neutral one.
inline camp_service_t& camp_service() { return camp_service_slot().get(); }

}  // namespace ostrel::camp
