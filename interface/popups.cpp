/*
 * Builds the commands that pop numbers and marks over a unit by playing effects at a world
 * position. Each operation works out that position at once, while the command is being made, and
 * captures it by value, so the effect stays where the unit was then even if it moves before the
 * command runs. The number pops share one path: pop_number picks the effect and the figure, and
 * pop_number_at puts both into an effect request. Effects are played inside a battle group scope.
 */
#include "interface/popups.h"

#include <cmath>

#include "base/float_cast.h"
#include "core/sound/sound.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/effect_group.h"

namespace ostrel::Interface {

namespace {

void pop_number_at(const D3DXVECTOR3& at, double value, bool zero_as_loss) {
  const pop_number_t number = pop_number(value, zero_as_loss);
  EffectRequest request;
  request.id = number.effect;
  request.position = at;
  request.param1.i = number.shown;
  battle_group_scope_t group;
  PlayEffectDropped(request);
}

}  // namespace

pop_number_t pop_number(double value, bool zero_as_loss) {
  // The negated test catches zero and NaN alike, since both fail value > 0. With zero_as_loss
  // false they fall to the gain effect.
  const bool loss = value < 0 || (!(value > 0) && zero_as_loss);
  // The sign survives only in the choice of effect: -12 gives effect 691 showing 12.
  return {loss ? pop_loss_effect : pop_gain_effect, saturate_to_int32(std::fabs(value))};
}

D3DXVECTOR3 battle_screen_t::above_unit(rect_t area, std::uint32_t serial) {
  const float height = motion_speeds(serial).height;
  // Without a converter the effect lands on the world origin; a NaN height counts as ground level.
  if (!rect_to_world_) return D3DXVECTOR3(0, 0, 0);
  return rect_to_world_(area, std::isnan(height) ? 0.0f : height);
}

handle_t battle_screen_t::pop_subject(rect_t area, std::uint32_t serial) {
  const D3DXVECTOR3 at = above_unit(area, serial);
  return make_command(describe("pop_subject", area, serial),
                      [at] {
    battle_group_scope_t group;
    PlayEffectSimple(pop_subject_effect, at);
  });
}

handle_t battle_screen_t::pop_levelup(rect_t area, std::uint32_t serial, std::int32_t count, bool with_sound) {
  const D3DXVECTOR3 at = above_unit(area, serial);
  // The count goes only into the command's description; the effect doesn't show it.
  return make_command(describe("pop_levelup", area, serial, count, with_sound), [at, with_sound] {
    {
      // The inner block ends the group scope before the sound is played.
      battle_group_scope_t group;
      PlayEffectSimple(pop_levelup_effect, at);
    }
    if (with_sound) sound::play_se("se076", 1.0f);
  });
}

handle_t battle_screen_t::pop_hp(rect_t area, std::uint32_t serial, double value, bool zero_as_loss) {
  const D3DXVECTOR3 at = above_unit(area, serial);
  return make_command(describe("pop_hp", area, serial, value, zero_as_loss),
                      [at, value, zero_as_loss] { pop_number_at(at, value, zero_as_loss); });
}

handle_t battle_screen_t::pop_value(rect_t from, rect_t area, std::uint32_t serial, double value, bool zero_as_loss) {
  // Midway between the two areas' centres, at the unit's height.
  D3DXVECTOR3 at(0, 0, 0);
  if (rect_to_world_) {
    // The height comes from the unit with this serial and is used for both areas.
    const float height = motion_speeds(serial).height;
    const float h = std::isnan(height) ? 0.0f : height;
    at = (rect_to_world_(from, h) + rect_to_world_(area, h)) * 0.5f;
  }
  return make_command(describe("pop_value", from, area, serial, value, zero_as_loss),
                      [at, value, zero_as_loss] { pop_number_at(at, value, zero_as_loss); });
}

}  // namespace ostrel::Interface
