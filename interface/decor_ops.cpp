// The battle screen's operations on the decorations of its actors: auras,
// status icons, footers.
#include <memory>
#include <utility>

#include "interface/actor.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/footer.h"

namespace ostrel::Interface {

// The text from describe() names the call, and the change itself goes to actor_command as a
// closure over an actor_t&. The closure captures the request and the flag by value, so it does not
// depend on this call's arguments still existing when it runs.
handle_t battle_screen_t::aura(std::uint32_t serial, aura_request_t request, bool on) {
  return actor_command(describe("aura", serial, request, on), serial,
                       [request, on](actor_t& a) { a.set_aura(request, on); });
}

// Packs kind and aura_value into one aura request and ends in the same set_aura call as aura();
// only the described text differs, as it keeps the two values apart and carries this operation's
// own name.
handle_t battle_screen_t::make_aura_callback(std::uint32_t serial, std::int32_t kind, float aura_value,
                                             bool aura_flag) {
  return actor_command(describe("make_aura_callback", serial, kind, aura_value, aura_flag), serial,
                       [kind, aura_value, aura_flag](actor_t& a) { a.set_aura({kind, aura_value}, aura_flag); });
}

// Unlike the overload with a kind, this one starts or stops no aura by itself: it stores the value
// in aura_param and rescales the auras the actor already has.
handle_t battle_screen_t::make_aura_callback(std::uint32_t serial, float value) {
  return actor_command(describe("make_aura_callback", serial, value), serial, [value](actor_t& a) {
    a.aura_param = value;
    for (const auto& running : a.auras) {
      // Entries of auras may be null, so each is tested before use.
      if (running) running->set_scale(value);
    }
  });
}

handle_t battle_screen_t::actor_condition(std::uint32_t serial, std::vector<std::int32_t> icons,
                                          std::vector<aura_request_t> auras) {
  // The text must be finished before the vectors are moved into the closure. Written inside the
  // call below, describe() could run after the moves, since the order of evaluating arguments is
  // unspecified, and would then describe emptied lists.
  std::string line = describe("actor_condition", serial, icons, auras);
  return actor_command(std::move(line), serial,
                       [icons = std::move(icons), auras = std::move(auras)](actor_t& a) {
                         a.set_conditions(icons, auras);
                       });
}

// Passes icons alone, through set_condition_icons; the overload with auras goes through
// set_conditions instead.
handle_t battle_screen_t::actor_condition(std::uint32_t serial, std::vector<std::int32_t> keys) {
  std::string line = describe("actor_condition", serial, keys);
  return actor_command(std::move(line), serial, [keys = std::move(keys)](actor_t& a) { a.set_condition_icons(keys); });
}

// The description ends up as the actor's footer text, by the same set_footer_text call that
// footer() makes.
handle_t battle_screen_t::add_lower_actor(std::uint32_t serial, std::int32_t data_id, std::string description) {
  std::string line = describe("add_lower_actor", serial, data_id, description);
  return actor_command(std::move(line), serial,
                       [text = basic_string_t(description)](actor_t& a) { a.set_footer_text(text); });
}

handle_t battle_screen_t::footer(std::uint32_t serial, std::string text) {
  std::string line = describe("footer", serial, text);
  // The conversion to basic_string_t happens while the closure is made, so the closure owns its
  // text and the actor gets it ready converted.
  return actor_command(std::move(line), serial,
                       [text = basic_string_t(text)](actor_t& a) { a.set_footer_text(text); });
}

// The place of the integer picks the overload: (serial, 1, 100.0, 40.0) comes here, while (serial,
// 40.0, 100.0, 1) takes the one with hp first. Both reach set_footer_hp(1, 100.0, 40.0). Passing
// plain integers for the last three arguments would be ambiguous.
handle_t battle_screen_t::footer_hp(std::uint32_t serial, std::int32_t mode, double maximum, double value) {
  return actor_command(describe("footer_hp", serial, mode, maximum, value), serial,
                       [mode, maximum, value](actor_t& a) { a.set_footer_hp(mode, maximum, value); });
}

handle_t battle_screen_t::footer_text_hp(std::uint32_t serial, std::string text, std::int32_t mode, double maximum,
                                         double value) {
  std::string line = describe("footer_text_hp", serial, text, mode, maximum, value);
  return actor_command(std::move(line), serial, [text = basic_string_t(text), mode, maximum, value](actor_t& a) {
    a.set_footer_text_hp(text, mode, maximum, value);
  });
}

handle_t battle_screen_t::footer(std::uint32_t serial, std::string text, double hp, double max_hp,
                                 std::int32_t danger) {
  std::string line = describe("footer", serial, text, hp, max_hp, danger);
  return actor_command(std::move(line), serial, [text = basic_string_t(text), hp, max_hp, danger](actor_t& a) {
    // Text wins over the gauge: hp, max_hp and danger are used only when the text is empty. So ""
    // with hp 30, max_hp 120 and danger 1 gives set_footer_hp(1, 120, 30).
    if (!text.empty()) {
      a.set_footer_text(text);
    } else {
      a.set_footer_hp(danger, max_hp, hp);
    }
  });
}

// Takes the current value before the maximum, so the closure swaps them into the mode, maximum,
// value order of set_footer_hp.
handle_t battle_screen_t::footer_hp(std::uint32_t serial, double hp, double max_hp, std::int32_t danger) {
  return actor_command(describe("footer_hp", serial, hp, max_hp, danger), serial,
                       [hp, max_hp, danger](actor_t& a) { a.set_footer_hp(danger, max_hp, hp); });
}

handle_t battle_screen_t::enemy_plate(std::uint32_t serial, std::string name, bool in_danger, double max_hp,
                                      double hp) {
  std::string line = describe("enemy_plate", serial, name, in_danger, max_hp, hp);
  return actor_command(std::move(line), serial,
                       [name = basic_string_t(name), in_danger, max_hp, hp](actor_t& a) {
                         // The danger flag becomes the gauge mode, 1 or 0, and the name shares the
                         // footer with the gauge.
                         a.set_footer_text_hp(name, in_danger ? 1 : 0, max_hp, hp);
                       });
}

// The command holds the owner only weakly, so it does not prolong the owner's life. It also holds
// a bare this, so the screen must still exist when it runs.
handle_t battle_screen_t::hide_footer_gauges(std::weak_ptr<void> owner) {
  return make_command(describe("hide_footer_gauges", owner), [this, owner] {
    // The owner may have died between the making of the command and its run; then no gauge is
    // touched.
    if (owner.expired()) return;
    footer_t::hide_gauges(owner);
    hide_footers_now();
  });
}

void battle_screen_t::hide_footers_now() {
  for (auto& [serial, a] : actors_) {
    // Skips null actors, actors without a footer, and footers whose kind is neither 12 nor 13.
    if (a && a->footer && (a->footer_kind == 12 || a->footer_kind == 13)) a->footer->hold_gauge_hidden();
  }
}

}  // namespace ostrel::Interface
