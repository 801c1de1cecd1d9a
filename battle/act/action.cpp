/*
 * Sets up the order for one use of a skill and hands out the program-wide serials. The constructor
 * records the watching player, the view rule and the standing units at once, so the order carries
 * the values of that moment. Playing goes through run, which leaves the work to the virtual
 * execute.
 */
#include "battle/act/action.h"

#include <cstring>

#include "base/installed.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/unit/player_unit.h"

namespace ostrel::battle::act {

std::int32_t warp_serial = 0;
std::int32_t presentation_serial = 0;

namespace {

// Exists for its side effect: initialising it registers the reset with on_restore, and the comma
// expression supplies the value.
[[maybe_unused]] const bool counters_restored = (on_restore([] {
                                  warp_serial = 0;
                                  presentation_serial = 0;
                                  move_streak = 0;
                                }),
                                true);

}  // namespace

void stamp_warp(Interface::warp_t& warp) {
  warp.sequence = warp_serial;
  // Added as unsigned because signed overflow is undefined; 2147483647 goes on at -2147483648.
  warp_serial = static_cast<std::int32_t>(static_cast<std::uint32_t>(warp_serial) + 1u);
}

std::int32_t next_presentation_serial() {
  presentation_serial = static_cast<std::int32_t>(static_cast<std::uint32_t>(presentation_serial) + 1u);
  if (presentation_serial == 0) presentation_serial = 1;
  return presentation_serial;
}

viewer_record_t viewer_record(system_t& world) {
  viewer_record_t record;
  if (const std::shared_ptr<unit::player_unit_t> player = world.active_player()) {
    record.serial = static_cast<std::int32_t>(player->serial);
    record.area = player->area;
  }
  return record;
}

namespace {

// The 64-bit flag word after the row's five words, and the byte at 0x56.
std::uint64_t row_flags(const info::skillinf_t& row) {
  std::uint64_t flags = 0;
  std::memcpy(&flags, reinterpret_cast<const unsigned char*>(&row) + 80, sizeof flags);
  return flags;
}

}  // namespace

action_t::action_t(system_t& world, const unit::unit_t& acting, const info::skillinf_t& skill,
                   const info::skillinf_t* shown_skill, std::uint8_t voice_flags, bool always_voiced)
    : battle(&world),
      log_key(logic::show_log_serial),
      skill(skill),
      shown_skill(shown_skill),
      voice_flags(voice_flags),
      user(acting),
      origin_area(user.area_before),
      always_voiced(always_voiced) {
  const viewer_record_t viewer = viewer_record(world);
  focus_serial = viewer.serial;
  focus_area = viewer.area;
  const info::skillinf_t& shown = shown_skill ? *shown_skill : skill;
  // Bits 48 to 55 are byte 6 of the word, at 80 + 6 = 86 = 0x56 in little-endian order. The shown
  // row decides here, while the witnesses below follow the skill's own row.
  if (((row_flags(shown) >> 48) & 0x06) != 0) {
    const std::shared_ptr<unit::player_unit_t> player = world.active_player();
    if (player && player->has_passive(29)) view_flag = false;
  }
  if ((row_flags(skill) >> 12) & 1) {
    for (const auto& [key, object] : world.units) {
      // Objects that are not units are passed over, and a unit at 0.5 hit points does not count as
      // standing.
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (u && u->hp() >= 1.0) witnesses.push_back(static_cast<std::int32_t>(u->serial));
    }
  }
}

void action_t::run(run_context_t& context) {
  handle_t result;
  execute(result, context);
}

}  // namespace ostrel::battle::act
