#include "battle/act/action.h"

#include "base/installed.h"
#include "battle/btSystem.h"
#include "battle/logic/log_serial.h"
#include "battle/unit/player_unit.h"

namespace ostrel::battle::act {

std::int32_t warp_serial = 0;
std::int32_t presentation_serial = 0;

namespace {

[[maybe_unused]] const bool counters_restored = (on_restore([] {
                                  warp_serial = 0;
                                  presentation_serial = 0;
                                  move_streak = 0;
                                }),
                                true);

}  // namespace

void stamp_warp(Interface::warp_t& warp) {
  warp.sequence = warp_serial;
  warp_serial = static_cast<std::int32_t>(static_cast<std::uint32_t>(warp_serial) + 1u);
}

std::int32_t next_presentation_serial() {
  presentation_serial = static_cast<std::int32_t>(static_cast<std::uint32_t>(presentation_serial) + 1u);
  if (presentation_serial == 0) presentation_serial = 1;
  return presentation_serial;
}

action_t::action_t(system_t& world, const unit::unit_t& acting, const info::skillinf_t& skill,
                   const info::skillinf_t* shown_skill, std::uint8_t voice_flags, bool always_voiced)
    : battle(&world),
      focus_serial(world.active_player_serial()),
      log_key(logic::show_log_serial),
      skill(skill),
      shown_skill(shown_skill),
      voice_flags(voice_flags),
      user(acting),
      origin_area(user.area_before),
      always_voiced(always_voiced) {
  if (const std::shared_ptr<unit::player_unit_t> player = world.active_player()) focus_area = player->area;
}

void action_t::run(run_context_t& context) {
  handle_t result;
  execute(result, context);
}

void action_t::execute(handle_t&, run_context_t&) {}

}  // namespace ostrel::battle::act
