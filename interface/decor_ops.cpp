// The battle screen's operations on the decorations of its actors: auras,
// status icons, footers.
#include <memory>
#include <utility>

#include "interface/actor.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"

namespace ostrel::Interface {

handle_t battle_screen_t::aura(std::uint32_t serial, aura_request_t request, bool on) {
  return actor_command(describe("aura", serial, request, on), serial,
                       [request, on](actor_t& a) { a.set_aura(request, on); });
}

handle_t battle_screen_t::make_aura_callback(std::uint32_t serial, std::int32_t kind, float aura_value,
                                             bool aura_flag) {
  return actor_command(describe("make_aura_callback", serial, kind, aura_value, aura_flag), serial,
                       [kind, aura_value, aura_flag](actor_t& a) { a.set_aura({kind, aura_value}, aura_flag); });
}

handle_t battle_screen_t::make_aura_callback(std::uint32_t serial, float value) {
  return actor_command(describe("make_aura_callback", serial, value), serial, [value](actor_t& a) {
    a.aura_param = value;
    for (const auto& running : a.auras) {
      if (running) running->set_scale(value);
    }
  });
}

handle_t battle_screen_t::actor_condition(std::uint32_t serial, std::vector<std::int32_t> icons,
                                          std::vector<aura_request_t> auras) {
  std::string line = describe("actor_condition", serial, icons, auras);
  return actor_command(std::move(line), serial,
                       [icons = std::move(icons), auras = std::move(auras)](actor_t& a) {
                         a.set_conditions(icons, auras);
                       });
}

handle_t battle_screen_t::actor_condition(std::uint32_t serial, std::vector<std::int32_t> keys) {
  std::string line = describe("actor_condition", serial, keys);
  return actor_command(std::move(line), serial, [keys = std::move(keys)](actor_t& a) { a.set_condition_icons(keys); });
}

}  // namespace ostrel::Interface
