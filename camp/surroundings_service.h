// What the camp asks of its surroundings, the battle and the system screens
// above it (camp_service_t is the other way round: what they ask of the
// camp). One service class whose bodies answer as the camp runs without them
// (no battle runs, the tidy is offered on request, nothing is saved, no save
// or load screen opens). Start-up installs the real one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/installed.h"

namespace ostrel::camp {

class io_t;
class system_t;

class surroundings_service_t {
 public:
  virtual ~surroundings_service_t() = default;
  // A new game-state interface of the running battle; empty while no battle
  // runs (the camp then works on the saved game data).
  virtual std::shared_ptr<io_t> make_io() { return nullptr; }
  // The battle option "BtlSortMode": 0 no tidy, 1 no tidy inside a dungeon,
  // 2 tidy on request, 3 automatic tidy.
  virtual std::uint32_t sort_mode();
  // The battle options by their name in the settings store ("BtlSkipEnable",
  // "BtlTextVisible", "BtlExclamation", "BtlSortMode"): the program-wide
  // value the battle reads; null for any other name. The camp on its own
  // keeps values of its own, from the defaults.
  virtual std::uint32_t* battle_option(std::string_view name);
  // A battle option changed: every scene (the battle's too) hears the
  // program's settings-changed message.
  virtual void settings_changed() {}
  // After a menu result of 0 or more: an automatic save now when saving is
  // allowed, else one marked pending.
  virtual void autosave() {}
  // The save and load screens of the system screens: false when a blocking
  // top-level menu is already open (nothing opens).
  virtual bool OpenSaveMenu() { return false; }
  virtual bool OpenLoadMenu() { return false; }
  // Drops the battle's pending automatic save (the save and the return to
  // the title have just saved or leave the run).
  virtual void clear_autosave_pending() {}
  // The animated figure of the race's actor row, drawn in the scene at the
  // place (design pixels; the row's scale and offsets apply) while the
  // answer lives; null when the race has no sprite figure (the camp on its
  // own shows none).
  virtual std::shared_ptr<void> load_figure(system_t& scene, std::int32_t race, float x, float y, float scale,
                                            std::int32_t priority) {
    (void)scene;
    (void)race;
    (void)x;
    (void)y;
    (void)scale;
    (void)priority;
    return nullptr;
  }
};

installed_t<surroundings_service_t>& surroundings_service_slot();
inline surroundings_service_t& surroundings_service() { return surroundings_service_slot().get(); }
// Puts the camp back on its own: the neutral service answers, with the
// camp's own battle options at their defaults.
void use_standalone_surroundings();

}  // namespace ostrel::camp
