// The numbers the menus and the battle show and use: a unit's four
// parameters at a level, the parameter totals of a holder's equipment, the
// passive bonus to the parameters, the level value curve with the step values
// and item values built on it, and small draws on balance constants.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "data/data_fwd.h"
#include "data/item.h"
#include "data/xorshift.h"

namespace ostrel::data {

using param_block_t = std::array<double, 4>;
// Item ids per equipment slot: weapon, shield, accessory (0 nothing).
using equipment_filter_t = std::array<std::int32_t, 3>;

struct step_value_t {
  std::int32_t mode = 0;
  std::int32_t fixed_value = 0;
  std::int32_t unused[3] = {0, 0, 0};
  float factor = 0.0f;
};

param_block_t grow_params(std::int32_t level, const param_block_t& base, const info::growinf_t& grow);
param_block_t unit_params_at_level(std::int32_t level, bool a, bool b, bool c, const param_block_t& base,
                                   const info::growinf_t* grow);
param_block_t unit_params(std::int32_t level, bool a, bool b, bool c, const info::unitinf_t& unit);

// The totals of the single items the holder wears; with `preview`, the item
// is added last (replacing the worn item of its kind when `replace` is set)
// or left out (when it is clear).
param_block_t equipment_params(const param_block_t& base, std::int32_t holder, item_list_t& items,
                               const item_t* preview, bool replace);
equipment_filter_t equipped_ids(const item_list_t& items, std::int32_t holder);
bool signs_agree(const equipment_filter_t& filter, const std::int32_t (&conditions)[3]);
// The player's kind-1 passive bonuses; a row naming a parameter outside 0 to
// 3 is skipped.
param_block_t passive_param_bonus(const param_block_t& base);

// The base with the kind-1 bonuses of a multimap added, each row's count
// times; the one-value form takes only the rows of parameter 0. A row naming
// a parameter outside 0 to 3 is skipped.
param_block_t apply_parameter_bonuses(const param_block_t& base, const passive_map_t& map);
double apply_first_parameter_bonus(double base, const passive_map_t& map);
// The base with the bonuses of a unit's own passives (the rows whose
// requirement the listed ids meet); the base as it is without a unit row or
// without passives.
param_block_t unit_parameters_with_passives(const param_block_t& base, std::int32_t unit_id,
                                            const std::set<std::int32_t>& listed_ids, bool flag);
double unit_parameters_with_passives(double base, std::int32_t unit_id, const std::set<std::int32_t>& listed_ids,
                                     bool flag);
// A valet's value with its own passives, given the skills its master row
// offers in the window of a level and a youriki rank.
double valet_value_with_passives(double base, std::int32_t valet_id, std::int32_t level, std::int32_t rank);

std::int32_t config_weighted_pick(Xorshift::xorshift_t<64>& generator, bool second_table);

std::int32_t level_value(std::int32_t level);
const std::vector<std::int32_t>& level_value_table();
// Empties the table (the clearing of the whole game data).
void reset_level_value_table();
std::int32_t step_value(const step_value_t& record, std::int32_t level);

std::int32_t item_base_value(const info::unitinf_t& row, const item_t* item);
std::int32_t item_sell_value(const info::unitinf_t& row, const item_t* item);
std::int32_t expansion_index();

bool chance_pair(Xorshift::xorshift_t<32> (&pair)[2], double probability, bool second);

}  // namespace ostrel::data
