/*
 * Holds the slot through which the camp reaches its surroundings, and the battle options it uses
 * on its own. sort_mode() reads through the virtual battle_option(), so a service that overrides
 * only the latter changes both answers.
 */
#include "camp/surroundings_service.h"

namespace ostrel::camp {

installed_t<surroundings_service_t>& surroundings_service_slot() {
  static installed_t<surroundings_service_t> slot;
  return slot;
}

std::uint32_t surroundings_service_t::sort_mode() {
  const std::uint32_t* mode = battle_option("BtlSortMode");
  return mode ? *mode : 2;
}

namespace {

// The camp's own battle options, without a battle.
struct own_options_t {
  std::uint32_t skip = 0, text = 1, exclamation = 1, sort = 2;
};
own_options_t& own_options() {
  static own_options_t options;
  return options;
}

}  // namespace

std::uint32_t* surroundings_service_t::battle_option(std::string_view name) {
  own_options_t& o = own_options();
  if (name == "BtlSkipEnable") return &o.skip;
  if (name == "BtlTextVisible") return &o.text;
  if (name == "BtlExclamation") return &o.exclamation;
  if (name == "BtlSortMode") return &o.sort;
  return nullptr;
}

void use_standalone_surroundings() {
  // Assigned in place, so pointers that battle_option() gave out earlier stay valid and now read
  // the defaults.
  own_options() = own_options_t{};
  surroundings_service_slot().install(nullptr);
}

}  // namespace ostrel::camp
