// Opening a camp scene: a place and a game-state interface become the
// immediate process "Camp". Scripts open the places of the town through
// _DAT_Camp; the battle opens the camp command and the shortcut slots inside
// a dungeon through make_facilitator. launcher_t is the camp service the
// battle and the script functions reach (camp/camp_service.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/camp_service.h"

namespace ostrel::core {
class core_t;
}

namespace ostrel::camp {

class facilitator_t;
class io_t;
class system_t;

// Drops the holder's reference to a camp still open, then opens the scene:
// 1 when a new scene runs; -1 while the old one is still held elsewhere
// (nothing opens; the old camp ends when its last reference goes).
int launch(std::shared_ptr<io_t> io, std::shared_ptr<facilitator_t> place);
// The place on the running battle's interface, else on the saved game data;
// true when launch answered non-zero.
bool open_place(std::shared_ptr<facilitator_t> place);
// The place of a script's kind: 1 the camp, 2 a shop (mode 0) of the goods,
// 3 the refinery, 4 the storage, 5 the delivery counter, 6 a shop (mode 2)
// of the goods, 7 the barn; null for any other kind.
std::shared_ptr<facilitator_t> make_script_place(std::int32_t kind, const std::vector<std::int32_t>& goods);
// Inside a dungeon: kind 1 the camp, kind 10 the shortcut slot `argument`;
// the scene now open, or empty. Any other kind plays "se003" and opens
// nothing.
std::weak_ptr<core::core_t> make_facilitator(std::shared_ptr<io_t> io, std::int32_t kind, std::int32_t argument);
// The open camp scene, or null.
system_t* running_camp();

class launcher_t : public camp_service_t {
 public:
  bool camp_running() override;
  void camp_player_changed(std::int32_t id) override;
  // False, with a logged line, when the kind makes no place or the place
  // opened no menu.
  bool launch(std::int32_t kind, const std::vector<std::int32_t>& goods) override;
  // On the running battle's interface; null while no battle runs.
  std::shared_ptr<core::core_t> make_facilitator(std::int32_t kind, std::int32_t index) override;
};

// Start-up: the camp answers the battle and the script functions, and the
// command places open the command menu.
void install_camp();

}  // namespace ostrel::camp
