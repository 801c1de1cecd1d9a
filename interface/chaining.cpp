// Queuing a command behind the pending commands of given units: the joins
// of the facade with the command pushed behind them.
#include "interface/implement.h"

namespace ostrel::Interface {

namespace {

// Pushes the command onto the join but returns the command's own handle, so a caller chains
// further from the command and not from the join. It goes to push() unmoved because the return
// still needs it.
handle_t behind(const handle_t& join, handle_t command) {
  join->push(command);
  return command;
}

// Zero means no unit and is left out: (0, 5) gives {5}, and (0, 0) gives an empty list, which is
// still handed to the join. Equal serials are both kept.
std::vector<std::uint32_t> pair_units(std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint32_t> units;
  if (first != 0) units.push_back(first);
  if (second != 0) units.push_back(second);
  return units;
}

}  // namespace

handle_t implement_t::push_after_actor(handle_t command, std::uint32_t serial) {
  return behind(has_actor_node(serial), std::move(command));
}

handle_t implement_t::push_after_actor2(handle_t command, std::uint32_t serial) {
  return behind(has_actor_node2(serial), std::move(command));
}

handle_t implement_t::push_after_actors(handle_t command, const std::vector<std::uint32_t>& serials) {
  return behind(has_actors_node(serials), std::move(command));
}

handle_t implement_t::push_after_pair(handle_t command, std::uint32_t first, std::uint32_t second) {
  return behind(has_actors_node(pair_units(first, second)), std::move(command));
}

handle_t implement_t::push_after_pair2(handle_t command, std::uint32_t first, std::uint32_t second) {
  return behind(has_actors_node2(pair_units(first, second)), std::move(command));
}

}  // namespace ostrel::Interface
