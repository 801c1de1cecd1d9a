/*
 * Answers the AI's question whether a skill is worth using now, from numbers in the skill's
 * parameter set and from counts taken on the floor. The check goes from the user's life to three
 * weighted chances in a fixed order, and the first one that decides ends it. A parameter given as
 * a list is indexed by a floor value, which the check fetches by name from a map of closures.
 * Those closures hold the world by reference, so the map must not outlive it.
 */
#include "battle/logic/effects/floor/usage_rate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/sides.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"
#include "data/param_document.h"
#include "data/xorshift.h"
#include "olib/odlNode.h"

namespace ostrel::battle::logic {

namespace {

// Data may hold NaN; a chance or a bound that is no number counts as 0.
double number_or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

// Stops at INT32_MAX so that a large unsigned value does not turn into a negative index:
// 4294967295 becomes 2147483647.
std::int32_t as_index(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); }

constexpr std::int32_t trap_kind = 4;

std::uint32_t count_traps(system_t& world, bool ignited_only) {
  std::uint32_t count = 0;
  for (const cell_index_t::entry_t& entry : world.cell_index.entries()) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
    if (!trap || !trap->data || row_field<std::int32_t>(trap->data, 20) != trap_kind) continue;
    // A trap without ext is the ignited one, so with ignited_only set a trap that still has ext is
    // passed over.
    if (!ignited_only || !trap->ext) ++count;
  }
  return count;
}

}  // namespace

std::int32_t usage_rate_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record, std::int32_t first) {
  if (first != 0) return first == 1 ? ai_counted : ai_spoiled;
  const odlNode* group = info::find_effect_row_params(record.id).Find("usage-rate");
  if (!group || !group->IsMap()) return ai_counted;

  ai_t* ai = ai_memory(user);
  if (!ai) return ai_counted;
  // The spare engine steps here, before the life test, so a facing spoiled by life uses up a step
  // as well.
  const Xorshift::xorshift_t<64> drawn = Xorshift::copy_then_step(ai->spare_rng);
  // Each chance starts from the same state, so all compare with one draw.
  auto chance = [&drawn](double p) {
    Xorshift::xorshift_t<64> engine = drawn;
    return Xorshift::chance(engine, p);
  };

  const double life = number_or_zero(info::param_number(*group, "life", 0.0));
  if (life > 0.0) {
    const double max = user.max_hp();
    // HP below 1 counts as none, and the divisor is at least 1, so a maximum of 0 cannot divide by
    // zero. With "life" at 0.5, 50 of 100 HP gives 0.5 and spoils, while 49 goes on to the
    // chances.
    const double hp = user.hp() < 1.0 ? 0.0 : std::min(user.hp(), max);
    if (hp / std::max(max, 1.0) >= life) return ai_spoiled;
  }

  // The values are asked only when an entry is a list read by them.
  std::map<std::string, std::function<std::uint32_t()>> providers;
  const auto self = std::static_pointer_cast<unit::unit_t>(user.weak_from_this().lock());
  if (user.system) providers = usage_rate_providers(*user.system, self);
  auto variable = [&providers](const char* name) {
    return [&providers, name]() -> std::int32_t {
      const auto it = providers.find(name);
      // A name without a provider, as when the user has no system, reads index 0.
      return it == providers.end() ? 0 : as_index(it->second());
    };
  };
  auto number = [&](const char* name, double fallback) {
    return number_or_zero(info::param_number_at(*group, name, variable(name), fallback));
  };

  // Multiplies the three weights below: a scale of 0.5 and a weight of 0.4 give a chance of 0.2.
  const double scale = number("distance", 1.0);
  if (const double w = number("friendly-unit", 0.0); w > 0.0 && chance(w * scale)) return ai_counted;
  // The sense is turned round here: a failed draw counts, a success goes on to the next test. As
  // the draw is shared, an "ignited-trap" weight equal to this one would then succeed for certain.
  if (const double w = number("trap", 0.0); w > 0.0 && !chance(w * scale)) return ai_counted;
  if (const double w = number("ignited-trap", 0.0); w > 0.0 && chance(w * scale)) return ai_counted;
  return ai_spoiled;
}

std::map<std::string, std::function<std::uint32_t()>> usage_rate_providers(system_t& world,
                                                                          const std::shared_ptr<unit::unit_t>& user) {
  std::map<std::string, std::function<std::uint32_t()>> providers;
  providers["distance"] = [&world, user]() -> std::uint32_t {
    const auto player = world.active_player();
    if (!player || !user) return 0;
    return static_cast<std::uint32_t>(area_distance(player->area, user->area));
  };
  providers["friendly-unit"] = [&world, user]() -> std::uint32_t {
    if (!user) return 0;
    // The party byte goes first: a user that has one counts party units, otherwise hostile ones,
    // and with neither the answer is 0. The user is not left out of its own count.
    const bool by_party = party_byte(*user) != 0;
    if (!by_party && hostile_byte(*user) == 0) return 0;
    std::uint32_t count = 0;
    for (const auto& [serial, object] : world.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (!u || u->hp() < 1.0) continue;
      if ((by_party ? party_byte(*u) : hostile_byte(*u)) != 0) ++count;
    }
    return count;
  };
  providers["trap"] = [&world]() { return count_traps(world, false); };
  providers["ignited-trap"] = [&world]() { return count_traps(world, true); };
  return providers;
}

}  // namespace ostrel::battle::logic
