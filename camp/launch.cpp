/*
 * Starts camp scenes and finds the one that is open. A kind, from a script or from inside a
 * dungeon, is turned into a place, paired with a game-state interface and handed to launch, which
 * puts the new scene in the shared process holder. A counter goes up only when a scene really
 * starts, and launcher_t::launch compares it before and after its call. The open scene is looked
 * up through the holder each time, so no pointer to it is stored here.
 */
#include "camp/launch.h"

#include "base/log_print.h"
#include "camp/commands/command_menu.h"
#include "camp/facilitator.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "core/process_wrapper.h"
#include "core/sound/sound.h"
#include "data/camp_io.h"

namespace ostrel::camp {

namespace {

// Counts the scenes launch made, so the script function can tell whether its
// call opened one.
std::uint64_t g_camp_launches = 0;

// Whether the open scene keeps a node alive (a place whose first node was not
// made ends at the next draw).
bool scene_holds_a_node(system_t* camp) {
  if (!camp) return false;
  for (const std::weak_ptr<void>& entry : camp->keep_alive().entries)
    if (!entry.expired()) return true;
  return false;
}

}  // namespace

int launch(std::shared_ptr<io_t> io, std::shared_ptr<facilitator_t> place) {
  process::immediate::process_t& holder = process::immediate::wrapper();
  // The holder's reference has to go before the new launch, since a camp still held counts as open
  // and blocks it.
  if (holder.body) holder.release();
  // The lambda copies both pointers, so the place and the interface stay alive until the scene is
  // made from them.
  const int result = holder.launch([io, place] { return make_system(place, io); });
  if (result == 1) ++g_camp_launches;
  return result;
}

bool open_place(std::shared_ptr<facilitator_t> place) {
  std::shared_ptr<io_t> io = surroundings_service().make_io();
  if (!io) io = std::make_shared<data::io_t>();
  return launch(std::move(io), std::move(place)) != 0;
}

std::shared_ptr<facilitator_t> make_script_place(std::int32_t kind, const std::vector<std::int32_t>& goods) {
  switch (kind) {
    case 1: return std::make_shared<camp_t>(true, true);
    case 2: return std::make_shared<shop_t>(0, goods);
    case 3: return std::make_shared<refinery_t>();
    case 4: return std::make_shared<storage_t>();
    case 5: return std::make_shared<delivery_t>();
    case 6: return std::make_shared<shop_t>(2, goods);
    case 7: return std::make_shared<barn_t>();
    default: return nullptr;
  }
}

std::weak_ptr<core::core_t> make_facilitator(std::shared_ptr<io_t> io, std::int32_t kind, std::int32_t argument) {
  std::shared_ptr<facilitator_t> place;
  if (kind == 1) {
    place = std::make_shared<camp_t>(false, false);
  } else if (kind == 10) {
    place = std::make_shared<shortcut_t>(argument);
  } else {
    sound::play_se("se003");
    return {};
  }
  launch(std::move(io), std::move(place));
  process::immediate::process_t& holder = process::immediate::wrapper();
  if (!holder.body || !holder.body->core) return {};
  // Weak, so a caller who keeps the result does not hold the scene open.
  return holder.body->core->weak_from_this();
}

system_t* running_camp() {
  process::immediate::process_t& holder = process::immediate::wrapper();
  if (!holder.body) return nullptr;
  // The cast gives null when the holder runs some other kind of scene.
  return dynamic_cast<system_t*>(holder.body->core_raw);
}

bool launcher_t::camp_running() { return running_camp() != nullptr; }

void launcher_t::camp_player_changed(std::int32_t id) {
  if (system_t* camp = running_camp()) camp->switch_player(id);
}

bool launcher_t::launch(std::int32_t kind, const std::vector<std::int32_t>& goods) {
  std::shared_ptr<facilitator_t> place = make_script_place(kind, goods);
  if (!place) {
    print_log("_DAT_Camp: no camp place of kind %d", kind);
    return false;
  }
  const std::uint64_t before = g_camp_launches;
  // open_place must run first, as the other two tests look at what it left behind. A refused
  // launch answers -1, which open_place reports as true; the unchanged counter then turns the
  // result to false. The last test catches a scene that started but whose place made no node.
  const bool opened = open_place(std::move(place)) && g_camp_launches != before && scene_holds_a_node(running_camp());
  if (!opened) print_log("_DAT_Camp: the camp place of kind %d opened no menu", kind);
  return opened;
}

std::shared_ptr<core::core_t> launcher_t::make_facilitator(std::int32_t kind, std::int32_t index) {
  std::shared_ptr<io_t> io = surroundings_service().make_io();
  if (!io) {
    print_log("make_facilitator: no battle runs for the camp place of kind %d", kind);
    return nullptr;
  }
  return camp::make_facilitator(std::move(io), kind, index).lock();
}

void install_camp() {
  camp_service_slot().install(std::make_shared<launcher_t>());
  first_nodes_slot().install(std::make_shared<command_first_nodes_t>());
}

}  // namespace ostrel::camp
