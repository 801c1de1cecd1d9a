// Services of later parts of the battle that the battle world and its units
// call: the presentation facade, the actors and the battle main node. Each
// part fills its entries when it is built; an empty entry does nothing and
// answers the neutral value, so the battle runs with whatever exists.
// Open entries:
//   pass_to_actor      - the actors (a pending item into an actor's list)
//   main_skip_stop     - the battle main node (its skip-stop flag)
//   main_busy          - the battle main node (its busy query)
//   main_idle_deadline - the battle main node (its idle deadline)
//   backup_resources   - the actors' puppets (their resources)
//   log                - the battle screen facade (its log command)
//   warning_level      - the battle screen facade (its warning-level command)
//   show_unit          - the facade (queues the show of a serial's actor)
//   valet_join         - the game data's valet join step
//   valet_exp          - the game data's valet experience hook
//   make_facade        - the battle screen (its facade for a new battle world)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::Interface {
class implement_t;
}

namespace ostrel::battle {

class main_t;
class system_t;

struct battle_hooks_t {
  // Appends the item to the pending list of the actor of the serial.
  std::function<void(std::uint32_t serial, const std::shared_ptr<void>& item)> pass_to_actor;
  std::function<bool(const main_t& node)> main_skip_stop;
  std::function<bool(const main_t& node)> main_busy;
  // Empty: 0, so the deadline has always passed.
  std::function<double(const main_t& node)> main_idle_deadline;
  // Adds the resources of every actor's puppet to the list.
  std::function<void(std::vector<std::shared_ptr<void>>& resources)> backup_resources;
  // Queue on the facade's second command container (priority 0x80000003):
  // a log line in a colour pair, its text in the program's encoding; the
  // warning level the screen shows.
  std::function<void(std::int32_t colour, std::int32_t second_colour, const std::string& text)> log;
  std::function<void(std::int32_t level, bool silent)> warning_level;
  std::function<void(std::uint32_t serial)> show_unit;
  // Runs once when a valet unit is made.
  std::function<void(std::int32_t valet_id)> valet_join;
  // Runs after a valet gained experience.
  std::function<void(std::int32_t valet_id, std::int32_t amount)> valet_exp;
  // The presentation facade of a new battle world; empty (or null): the
  // neutral facade, which shows nothing.
  std::function<std::shared_ptr<Interface::implement_t>(system_t& world)> make_facade;
};

battle_hooks_t& BattleHooks();

}  // namespace ostrel::battle
