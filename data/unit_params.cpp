/*
 * Turns master rows, balance constants and held items into the numbers used elsewhere: grown
 * parameters, equipment totals, passive bonuses, level prices and item values. The parameter
 * functions take a base block and return a new one, with bonuses worked out from that untouched
 * base. Prices rest on one shared table that level_value_table() builds from config values on
 * first use; level_value(), step_value() and item_base_value() draw on it. A changed config value
 * therefore reaches the table only after reset_level_value_table().
 */
#include "data/unit_params.h"

#include <cmath>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "data/btConfig.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/passives.h"
#include "data/random_draws.h"

namespace ostrel::data {

// Growth is added once per level from 2 up, so level 1 or lower returns the base. With base 100,
// multiplier 0.1 and increment 2, level 3 gives 100 + (10 + 4) + (10 + 6) = 130.
param_block_t grow_params(std::int32_t level, const param_block_t& base, const info::growinf_t& grow) {
  param_block_t g = base;
  for (std::int32_t l = 2; l <= level; ++l) {
    // The multiplier applies to the base and not to the running value, so growth does not
    // compound; only the increment part gets larger with the level.
    for (int i = 0; i < 4; ++i) g[i] = g[i] + base[i] * grow.multipliers[i] + l * grow.increments[i];
  }
  return g;
}

// With neither a nor b set this is plain growth and no config value is read. Otherwise parameter 0
// also gets a factor that rises with the level, and the offset of config 109 may shift the two
// levels used. A null grow row means no growth, but the factor still applies.
param_block_t unit_params_at_level(std::int32_t level, bool a, bool b, bool c, const param_block_t& base,
                                   const info::growinf_t* grow) {
  if (!a && !b) return grow ? grow_params(level, base, *grow) : base;
  config_t& config = config_t::instance();
  const std::int32_t off = config.get_int(109, 0);
  // The offset is added for growth here, yet for b without c it is subtracted for the factor
  // below, so the two levels must stay separate. At level 20 with offset 5, b alone grows at 25
  // and scales at 15.
  const std::int32_t grow_level = (a || (b && !c)) ? level + off : level;
  param_block_t result = grow ? grow_params(grow_level, base, *grow) : base;
  const std::int32_t l = (b && !c) ? level - off : level;
  // The whole right side is worked out before the multiplication: a config value of 1.0 at level
  // 20 gives 0.2 + 1.0, a factor of 1.2.
  result[0] *= config.get_double(111, 1.0) * l / 100.0 + 1.0;
  return result;
}

param_block_t unit_params(std::int32_t level, bool a, bool b, bool c, const info::unitinf_t& unit) {
  const info::growinf_t* grow = fld_t<info::growinf_t>::instance().find(unit.grow_id);
  const param_block_t base = {unit.params[0], unit.params[1], unit.params[2], unit.params[3]};
  return unit_params_at_level(level, a, b, c, base, grow);
}

// Kinds 7, 8 and 9 map to slots 0, 1 and 2. An empty slot stays 0, and if two held items share a
// kind, the later one in the list wins.
equipment_filter_t equipped_ids(const item_list_t& items, std::int32_t holder) {
  equipment_filter_t filter = {0, 0, 0};
  for (const item_t& item : items.items) {
    if (!item.single() || item.holder != holder || !item.master) continue;
    const std::int32_t kind = item.master->kind;
    if (kind >= 7 && kind <= 9) filter[kind - 7] = item.id;
  }
  return filter;
}

// A positive condition demands that id in its slot, a negative one forbids it, and 0 accepts
// anything. {12, -30, 0} passes when slot 0 holds 12 and slot 1 holds anything but 30.
bool signs_agree(const equipment_filter_t& filter, const std::int32_t (&conditions)[3]) {
  for (int i = 0; i < 3; ++i) {
    const std::int32_t c = conditions[i];
    if (c > 0 && c != filter[i]) return false;
    // Widened before negating, because the lowest int32 value has no positive counterpart in 32
    // bits.
    if (c < 0 && -static_cast<std::int64_t>(c) == filter[i]) return false;
  }
  return true;
}

// Works in two passes: the chosen items first add their own parameters while their kind-60 rows
// are counted, then those rows are tested against the finished set of slots. Only the gains are
// returned, without the base; holder 0 gives zeros.
param_block_t equipment_params(const param_block_t& base, std::int32_t holder, item_list_t& items,
                               const item_t* preview, bool replace) {
  param_block_t block = {0, 0, 0, 0};
  if (holder == 0) return block;
  std::vector<const item_t*> chosen;
  const std::int32_t preview_kind = preview && preview->master ? preview->master->kind : 0;
  for (const item_t& item : items.items) {
    if (!item.master || !item.single() || item.holder != holder) continue;
    // The preview is recognised by its address, so to leave out a worn item the caller must pass
    // the list's own element and not a copy.
    if (&item == preview) continue;
    if (preview && replace && item.master->kind == preview_kind) continue;
    chosen.push_back(&item);
  }
  // The preview skips the tests of the loop above: it need not be held by this holder, and it may
  // lack a master, which is why the kind is checked again below.
  if (preview && replace) chosen.push_back(preview);
  std::map<const info::passiveinf_t*, std::int32_t> counted;
  equipment_filter_t filter = {0, 0, 0};
  const double factors[4] = {base[0], base[1], base[2], base[3]};
  for (const item_t* item : chosen) {
    const passive_map_t map = item->collect_passives(0, true);
    double params[4] = {block[0], block[1], block[2], block[3]};
    item->add_params_by_kind(params, factors, &map);
    for (int i = 0; i < 4; ++i) block[i] = params[i];
    any_passive_in(60, map, [&counted](const info::passiveinf_t& row) {
      ++counted[&row];
      return false;
    });
    const std::int32_t kind = item->master ? item->master->kind : 0;
    if (kind >= 7 && kind <= 9) filter[kind - 7] = item->id;
  }
  // A condition may name an item in any slot, so this has to wait until the filter is complete.
  // With value 10, factor 0.1, base[1] 200 and count 2, a row adds (10 + 20) * 2 = 60.
  for (const auto& [row, count] : counted) {
    const std::int32_t conditions[3] = {row->args[0], row->args[1], row->args[2]};
    if (signs_agree(filter, conditions)) block[1] += (row->value + row->factor * base[1]) * count;
  }
  return block;
}

// Returns the gain alone, unlike apply_parameter_bonuses(), whose result includes the base; adding
// the base is left to the caller.
param_block_t passive_param_bonus(const param_block_t& base) {
  param_block_t bonus = {0, 0, 0, 0};
  const passive_map_ptr map = passive_multimap();
  const condition_list_t* conditions = game_sections().status ? &game_sections().status->get().conditions : nullptr;
  for (const auto& [row, count] : passives_of(1, *map, conditions)) {
    if (!row) continue;
    const std::int32_t i = row->args[0];
    // The master data should never name another parameter; such a row must
    // not write past the block.
    if (i < 0 || i > 3) {
      print_log("passive_param_bonus: passive row of 0x%08x names parameter %d; skipped", row->owner_id, i);
      continue;
    }
    bonus[i] += (row->value + row->factor * base[i]) * count;
  }
  return bonus;
}

namespace {

// The parameter a kind-1 row names, or -1 (logged) for one outside the block.
int bonus_parameter(const info::passiveinf_t& row, const char* operation) {
  const std::int32_t i = row.args[0];
  if (i >= 0 && i <= 3) return i;
  print_log("%s: passive row of 0x%08x names parameter %d; skipped", operation, row.owner_id, i);
  return -1;
}

}  // namespace

// Each row is scaled from the original base, so rows add up instead of compounding: two rows of
// factor 0.1 on a base of 200 give 240, not 242.
param_block_t apply_parameter_bonuses(const param_block_t& base, const passive_map_t& map) {
  param_block_t result = base;
  const auto [first, last] = map.equal_range(1);
  for (auto it = first; it != last; ++it) {
    const info::passiveinf_t* row = it->second.first.row;
    if (!row) continue;
    const int i = bonus_parameter(*row, "apply_parameter_bonuses");
    if (i < 0) continue;
    result[i] += (row->factor * base[i] + row->value) * it->second.second;
  }
  return result;
}

// Uses the formula of apply_parameter_bonuses() for a single value. Rows of other parameters are
// passed over without a log line, since they are normal here.
double apply_first_parameter_bonus(double base, const passive_map_t& map) {
  double result = base;
  const auto [first, last] = map.equal_range(1);
  for (auto it = first; it != last; ++it) {
    const info::passiveinf_t* row = it->second.first.row;
    if (!row || row->args[0] != 0) continue;
    result += (row->factor * base + row->value) * it->second.second;
  }
  return result;
}

namespace {

// Null means that the unit has no row; both callers treat it like an empty map and return the base
// unchanged.
passive_map_ptr own_passives(std::int32_t unit_id, const std::set<std::int32_t>& listed_ids, bool flag) {
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(unit_id);
  if (!row) return nullptr;
  passive_map_ptr holder;
  return unit_passives(holder, *row, listed_ids, flag);
}

}  // namespace

param_block_t unit_parameters_with_passives(const param_block_t& base, std::int32_t unit_id,
                                            const std::set<std::int32_t>& listed_ids, bool flag) {
  const passive_map_ptr map = own_passives(unit_id, listed_ids, flag);
  return map && !map->empty() ? apply_parameter_bonuses(base, *map) : base;
}

double unit_parameters_with_passives(double base, std::int32_t unit_id, const std::set<std::int32_t>& listed_ids,
                                     bool flag) {
  const passive_map_ptr map = own_passives(unit_id, listed_ids, flag);
  return map && !map->empty() ? apply_first_parameter_bonus(base, *map) : base;
}

// The skill ids go through a set, so a skill offered by several slots is listed once.
double valet_value_with_passives(double base, std::int32_t valet_id, std::int32_t level, std::int32_t rank) {
  if (valet_id == 0) return base;
  std::set<std::int32_t> skills;
  for (const info::slot_ref_t& ref : valet_master_skills(valet_id, level, rank)) skills.insert(ref.slot->skill_id);
  // Outside a battle a valet has only its own rows: the party-wide row that a
  // battle unit may add is not the valet's.
  return unit_parameters_with_passives(base, valet_id, skills, false);
}

// Each pair takes two neighbouring config ids, the weight first and the value after it: 118 to 133
// for the first table, 136 to 143 for the second. The result is 0 when no pair has a value.
std::int32_t config_weighted_pick(Xorshift::xorshift_t<64>& generator, bool second_table) {
  config_t& config = config_t::instance();
  std::vector<Xorshift::weighted_entry_t<std::int32_t>> list;
  double total = 0.0;
  const std::uint32_t first = second_table ? 136 : 118;
  const int pairs = second_table ? 4 : 8;
  for (int i = 0; i < pairs; ++i) {
    const std::uint32_t weight_id = first + 2 * i;
    const std::int32_t value = config.get_int(weight_id + 1, 0);
    // An unused pair is left out before its weight is added, which keeps the total equal to the
    // sum of the listed weights.
    if (value == 0) continue;
    const double weight = config.get_double(weight_id, 0.0);
    list.push_back({weight, value});
    total += weight;
  }
  if (list.empty()) return 0;
  const std::int32_t* picked = Xorshift::pick_weighted<std::int32_t>(generator, list, total);
  return picked ? *picked : 0;
}

namespace {

// A price: a value rounded down to a multiple of 10, saturated to int32 and
// never below 0 (a negative price would pay the player).
std::int32_t price_in_tens(double value) {
  // 1239.7 becomes 1230.
  return std::max(0, saturate_to_int32(std::trunc(value / 10.0) * 10.0));
}

std::vector<std::int32_t>& level_values() {
  static std::vector<std::int32_t> table;
  return table;
}

}  // namespace

const std::vector<std::int32_t>& level_value_table() {
  std::vector<std::int32_t>& table = level_values();
  if (!table.empty()) return table;
  config_t& config = config_t::instance();
  const std::int32_t m = config.item_level_cap();
  const std::int32_t top = config.get_int(11, 999999);
  const double ratio = config.get_double(12, 1.0);
  const std::int32_t step = config.get_int(13, 100);
  std::vector<std::int32_t> values(static_cast<std::size_t>(m) + 1, 0);
  values[m] = std::max(0, top);
  // From the top downwards: each level below adds the step, rounded down to
  // a multiple of 10.
  for (std::int32_t n = m - 1; n >= 1; --n) values[n] = price_in_tens(values[n + 1] * ratio + step);
  if (m > 0) values[0] = 0;
  table = std::move(values);
  return table;
}

void reset_level_value_table() { level_values().clear(); }

std::int32_t level_value(std::int32_t level) {
  if (level <= 0) return 0;
  const std::vector<std::int32_t>& table = level_value_table();
  // The last index is the cap, so levels at or above it share the top entry.
  if (level >= static_cast<std::int32_t>(table.size()) - 1) return table.back();
  return table[level];
}

// Modes 0 and 1 yield at least 1, so a result of 0 marks an unknown mode. In mode 1 a level value
// of 1230 with factor 0.25 gives 307.5, rounded up to 308.
std::int32_t step_value(const step_value_t& record, std::int32_t level) {
  switch (record.mode) {
    case 0:
      return std::max(1, record.fixed_value);
    case 1: {
      const float product = static_cast<float>(level_value(level)) * record.factor;
      return std::max(1, saturate_to_int32(std::trunc(std::ceil(product))));
    }
    default:
      return 0;
  }
}

namespace {

// The signed 21-bit price of a row (the low 21 bits of its sixth word) x 10.
std::int32_t row_price(const info::unitinf_t& row) {
  const std::uint32_t word = static_cast<std::uint32_t>(row.weapon_mask) & 0x1FFFFFu;
  // Bit 20 is the sign: 0x1FFFFF turns into 2097151 - 2097152 = -1, a price of -10.
  const std::int32_t price = (word & 0x100000u) ? static_cast<std::int32_t>(word) - 0x200000 : static_cast<std::int32_t>(word);
  return price * 10;
}

}  // namespace

// Counts the unbroken run of set bits from bit 12 upwards; a set bit after a gap is ignored, so
// bits 12, 13 and 15 give 2. A count past the end of the table gives -1.
std::int32_t expansion_index() {
  const std::uint32_t v = static_cast<std::uint32_t>(ivalue(17));
  std::int32_t n = 0;
  for (int bit = 12; bit <= 30 && (v & (1u << bit)); ++bit) ++n;
  return static_cast<std::size_t>(n) < fld_t<info::expansioninf_t>::instance().size() ? n : -1;
}

// Kinds 7 to 9 start from the row price, but only 7 and 8 gain from level and appends; a null item
// gives the bare row price. The result can be negative when the row price is, which
// item_sell_value() turns into 0.
std::int32_t item_base_value(const info::unitinf_t& row, const item_t* item) {
  const std::int32_t kind = row.kind;
  if (kind < 6 || kind > 11) return 0;
  if (kind >= 7 && kind <= 9) {
    std::int32_t v = row_price(row);
    if ((kind == 7 || kind == 8) && item && v > 0) {
      if (item->single() && item->level != 0) {
        v = price_in_tens(static_cast<double>(v) + level_value(item->level));
      }
      const int appends = item->append_count();
      // The factor compounds per append and the result is cut to a whole number, not to tens: 1730
      // with a factor of 1.5 and two appends gives 3892.
      if (appends != 0) v = saturate_to_int32(std::trunc(v * std::pow(config_t::instance().get_double(16, 1.0), appends)));
    }
    return v;
  }
  if (kind == 6 || kind == 10 || kind == 11) {
    // Such a row takes its price from the expansion table, at the entry expansion_index()
    // currently points to; once the run of bits passes the table's end the value is 0.
    if (row.effect_present == 7) {
      const std::int32_t index = expansion_index();
      if (index < 0) return 0;
      const info::expansioninf_t* entry = fld_t<info::expansioninf_t>::instance().at(static_cast<std::size_t>(index));
      return entry ? entry->value : 0;
    }
    return row_price(row);
  }
  return 0;
}

// An item with a positive base value sells for at least 1, even when the ratio cuts it to nothing:
// 10 at 0.05 is 0.5, truncated to 0 and raised to 1.
std::int32_t item_sell_value(const info::unitinf_t& row, const item_t* item) {
  const std::int32_t base = item_base_value(row, item);
  if (base <= 0) return 0;
  const double r = config_t::instance().get_double(row.kind == 7 || row.kind == 8 ? 14 : 15, 1.0);
  return std::max(1, saturate_to_int32(std::trunc(base * r)));
}

// Only the chosen generator is handed on, so the sequence of the other one does not move.
bool chance_pair(Xorshift::xorshift_t<32> (&pair)[2], double probability, bool second) {
  return chance_below(pair[second ? 1 : 0], probability);
}

}  // namespace ostrel::data
