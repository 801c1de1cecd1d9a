#include "battle/logic/battle_callbacks.h"

#include <algorithm>
#include <cstring>

#include "battle/act/orders.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/condition_actions.h"
#include "battle/logic/rules_hooks.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_memory.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {
namespace {

std::int32_t word_d(const info::passiveinf_t& entry) { return row_field<std::int32_t>(&entry, 28); }

// The entry's floats in order: the value, the factor, then the word at 40.
float entry_float(const info::passiveinf_t& entry, std::size_t index) {
  if (index == 0) return entry.value;
  if (index == 1) return entry.factor;
  if (index == 2) return row_field<float>(&entry, 40);
  return 0.0f;
}

constexpr std::int32_t stay_use = 0x10000082;
constexpr std::int32_t step_use = 0x10000081;

void mark_last_use(unit::player_unit_t& player, std::int32_t id) {
  pc_t& pc = player.get_pc();
  pc.use_id = id;
  pc.use_record = nullptr;
  pc.use_flag = false;
}

}  // namespace

bool passive_14_visitor_t::operator()(const info::passiveinf_t& entry) const {
  const double gain = std::min(static_cast<double>(entry.args[2]) - current, static_cast<double>(entry.args[1]));
  if (gain > 0.0) {
    current += gain;
    total += gain;
  }
  floor = std::min(floor, static_cast<double>(entry.args[0]));
  return false;
}

bool passive_135_visitor_t::operator()(const info::passiveinf_t& entry) const {
  if (unit.find_condition(entry.args[0])) return false;
  if (const info::conditioninf_t* row = fld_t<info::conditioninf_t>::instance().find(entry.args[0]))
    apply_condition(unit, *row, 0, row_turns_marker, -1);
  return false;
}

bool passive_collect_b_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[1] == id) found.push_back(entry.args[0]);
  return false;
}

bool passive_store_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[0] != id) return false;
  use_field = entry.args[1];
  return true;
}

bool passive_chance_t::operator()(const info::passiveinf_t& entry) const {
  const double p = entry_float(entry, index);
  if (p >= 1.0 || (p > 0.0 && engine.canonical() < p)) kept.push_back(&entry);
  return false;
}

bool passive_levels_t::operator()(const info::passiveinf_t& entry) const {
  const auto level = static_cast<std::int16_t>(entry.args[0] & 0xFFFF);
  auto& skills = fld_t<info::skillinf_t>::instance();
  for (const std::int32_t id : {entry.args[1], entry.args[2], word_d(entry)}) {
    if (id == entry_none) break;
    if (!skills.find(id)) continue;
    auto [it, inserted] = levels.emplace(id, level);
    if (!inserted) it->second = std::max(it->second, level);
  }
  return false;
}

bool conditional_sum_t::operator()(const info::passiveinf_t& entry) const {
  const bool wanted = entry.args[0] == 0 || unit.find_condition(entry.args[0]);
  const bool barred = entry.args[1] != 0 && unit.find_condition(entry.args[1]);
  if (wanted && !barred) total += entry.value;
  return false;
}

double conditional_passive_sum(const unit::unit_t& unit, std::int32_t kind) {
  double total = 0.0;
  unit.for_each_passive(kind, conditional_sum_t{unit, total});
  return total;
}

bool passive_range_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[0] != id) return false;
  range = entry.args[1];
  flag = (entry.args[2] != 0) == flag_when_set;
  return true;
}

bool passive_25_mask_t::operator()(const info::passiveinf_t& entry) const {
  const std::uint8_t first = with_bit_1 ? 0x3Au : 0x38u;
  const std::uint8_t second = 0x0Fu;
  const auto word = static_cast<std::uint32_t>(entry.args[0]);
  const auto named_first = static_cast<std::uint8_t>(word & 0xFFu);
  const auto named_second = static_cast<std::uint8_t>((word >> 8) & 0xFFu);
  mask[0] = static_cast<std::uint8_t>(mask[0] & ~(named_first & first));
  mask[1] = static_cast<std::uint8_t>(mask[1] & ~(named_second & second));
  return false;
}

bool passive_6_visitor_t::operator()(const info::passiveinf_t& entry) const {
  if (entry.args[1] != entry_none && entry.args[1] != element) return false;
  const bool counts = (entry.args[0] == 1 && (flags & 0x01u)) || (entry.args[0] == 3 && (flags & 0x02u));
  if (!counts) return false;
  const double v = entry.factor;
  if (v < 0.0)
    lowest = std::min(lowest, v);
  else
    highest = std::max(highest, v);
  return false;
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
  return providers;
}

player_action_t stay_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t value) {
  return [player, value](orders_t& orders, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    mark_last_use(*player, stay_use);
    auto still = std::make_shared<act::still_t>();
    still->serial = player->serial;
    still->dir = value;
    orders.push_back(std::move(still));
    return false;
  };
}

player_action_t step_action(const std::shared_ptr<unit::player_unit_t>& player, std::int32_t direction) {
  return [player, direction](orders_t& orders, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
    mark_last_use(*player, step_use);
    if (direction < 9) ai_step(orders, *player, 0, 0, direction, false);
    return false;
  };
}

}  // namespace ostrel::battle::logic
