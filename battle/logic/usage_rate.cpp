/*
 * Answers whether the AI counts a row that carries a "usage-rate" group in its parameters. A life
 * bound comes first, then weights that are scaled by "distance" and compared with one random draw.
 * Rows without the group, and users without AI memory, count at once.
 */
#include "battle/logic/usage_rate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "battle/logic/battle_callbacks.h"
#include "battle/logic/turn_acting_order.h"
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

// Clamps rather than wraps: 4294967295 becomes 2147483647 instead of -1.
std::int32_t as_index(std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); }

}  // namespace

std::int32_t usage_rate_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record, std::int32_t first) {
  // The caller passes 0 for a facing's first target, 1 after a counted answer and 2 after another
  // one, so later targets repeat the first answer.
  if (first != 0) return first == 1 ? ai_counted : ai_spoiled;
  const odlNode* group = info::find_effect_row_params(record.id).Find("usage-rate");
  if (!group || !group->IsMap()) return ai_counted;

  ai_t* ai = ai_memory(user);
  if (!ai) return ai_counted;
  const Xorshift::xorshift_t<64> drawn = Xorshift::copy_then_step(ai->spare_rng);
  // Each chance starts from the same state, so all compare with one draw.
  auto chance = [&drawn](double p) {
    Xorshift::xorshift_t<64> engine = drawn;
    return Xorshift::chance(engine, p);
  };

  const double life = number_or_zero(info::param_number(*group, "life", 0.0));
  if (life > 0.0) {
    const double max = user.max_hp();
    const double hp = user.hp() < 1.0 ? 0.0 : std::min(user.hp(), max);
    // With `life` 0.5 and 200 max_hp, 100 hp gives 0.5 and spoils, while 99 hp goes on to the
    // weights. The divisor is at least 1, so a zero maximum cannot divide by zero.
    if (hp / std::max(max, 1.0) >= life) return ai_spoiled;
  }

  // The values are asked only when an entry is a list read by them.
  std::map<std::string, std::function<std::uint32_t()>> providers;
  const auto self = std::static_pointer_cast<unit::unit_t>(user.weak_from_this().lock());
  if (user.system) providers = usage_rate_providers(*user.system, self);
  auto variable = [&providers](const char* name) {
    return [&providers, name]() -> std::int32_t {
      const auto it = providers.find(name);
      return it == providers.end() ? 0 : as_index(it->second());
    };
  };
  auto number = [&](const char* name, double fallback) {
    return number_or_zero(info::param_number_at(*group, name, variable(name), fallback));
  };

  const double scale = number("distance", 1.0);
  // With weight 0.4 and scale 0.5 the chance is 0.2; a weight of 0 or below skips its entry.
  if (const double w = number("friendly-unit", 0.0); w > 0.0 && chance(w * scale)) return ai_counted;
  if (const double w = number("trap", 0.0); w > 0.0 && !chance(w * scale)) return ai_counted;
  if (const double w = number("ignited-trap", 0.0); w > 0.0 && chance(w * scale)) return ai_counted;
  return ai_spoiled;
}

}  // namespace ostrel::battle::logic
