/*
 * Keeps an enemy's changing state in one race data block, converts that block to and from the
 * bytes of a battle save, and answers the unit classes' questions out of it. The constructor
 * either decodes saved bytes or fills a new block; after that the methods reach it through
 * race_data(), which decodes first if that has not happened yet. Methods that change hit points,
 * level, form, items or stock clear encoded_valid, which makes write() encode again instead of
 * reusing the kept bytes. The passive table and pass limit are cached outside the block and
 * dropped by free_caches().
 */
#include "battle/unit/enemy_unit.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <set>

#include "base/log_print.h"
#include "battle/btSystem.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_records.h"
#include "data/btConfig.h"
#include "data/master_rows.h"
#include "data/passives.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odlTag.h"
#include "olib/odl_read.h"

namespace ostrel::battle::unit {

namespace {

std::uint8_t enemy_row_byte(const info::unitinf_t* row, std::size_t offset) {
  return row_field<std::uint8_t>(row, offset);
}

constexpr std::uint32_t hostile_special = 0x0200;  // bit value 0x02 of the hostile byte
constexpr std::uint32_t hostile_form = 0x0400;     // bit value 0x04 of the hostile byte

// A string value (any text encoding) in the element's first place marks the
// several-items form of the carried list.
bool is_text(const odlNode* node) {
  // Only the type in the value's first byte is tested, so the text itself plays no part.
  if (!node || !node->IsRaw()) return false;
  const int type = odlTagType(node->RawBegin()[0]);
  return type == odlWriter::kString || type == odlWriter::kStringRef;
}

// Integers count as well as floats, so saved hit points are accepted in either form.
bool is_number(const odlNode* node) {
  if (!node || !node->IsRaw()) return false;
  const int type = odlTagType(node->RawBegin()[0]);
  return type == odlWriter::kInt || type == odlWriter::kUInt || type == odlWriter::kFloat;
}

// Also false for a missing element, so a caller has to test for absence separately.
bool is_null_value(const odlNode* node) {
  return node && node->IsRaw() && odlTagType(node->RawBegin()[0]) == odlWriter::kNull;
}

}  // namespace

// ---- the encoded block ----

std::vector<std::uint8_t> encode_race_data(const race_data_t& block) {
  // The decoder finds elements by position alone: 0 conditions, 1 and 2 levels, 3 hit points, 5
  // form, 6 carried items, 7 recorded level, 8 stock, 9 and 10 reward. A new value can therefore
  // only go at the end, and a dropped one must leave a placeholder.
  auto w = odlWriter::BeginRootArray();
  {
    auto table = odlWriter::BeginArray(w);
    data::write_conditions(table, block.conditions);
  }
  w.PutInt(block.levels.level);
  w.PutInt(block.levels.best_level);
  w.PutDouble(block.hp);
  // Holds place 4, which the decoder reads only in a five-element document, as a carried item's
  // id.
  w.PutInt(0);
  w.PutInt(block.form);
  // Three shapes: null for no items, [record] for one, and [text, [record], [record]] for two or
  // more. The leading text is what lets the decoder tell the last two apart.
  if (block.carried.empty()) {
    w.PutNull();
  } else if (block.carried.size() == 1) {
    auto one = odlWriter::BeginArray(w);
    block.carried.front().write(one);
  } else {
    auto several = odlWriter::BeginArray(w);
    several.PutString("");
    for (const data::item_t& item : block.carried) {
      auto holder = odlWriter::BeginArray(several);
      item.write(holder);
    }
  }
  w.PutInt(block.recorded_level);
  // Null keeps "no stock stored" distinct from a stored stock of 0, since stock_of() falls back to
  // the effect's default only in the first case.
  if (block.has_stock)
    w.PutInt(block.stock);
  else
    w.PutNull();
  w.PutInt(block.reward);
  w.PutInt(block.reward_granted ? 1 : 0);
  return w.Finish();
}

bool decode_race_data(std::span<const std::uint8_t> bytes, race_data_t& block) {
  // No bytes means nothing to restore: this succeeds and leaves the defaults in place.
  if (bytes.empty()) return true;
  const std::uint8_t* position = bytes.data();
  const odlNode root = odlParse(position, bytes.data() + bytes.size());
  const odlNode::Array* elements = root.GetArray();
  if (!elements) {
    print_log("enemy record: the saved block (%zu bytes) is no readable list; refused", bytes.size());
    return false;
  }
  // Elements are read into a copy that replaces the block only at the end, so a refusal halfway
  // leaves nothing half restored. The copy also carries over the encoded bytes and their flag.
  race_data_t next = block;
  const auto at = [elements](std::size_t i) -> const odlNode* {
    return i < elements->size() ? &(*elements)[i] : nullptr;
  };
  const auto refuse = [&](const char* what) {
    print_log("enemy record: the saved block holds %s; refused", what);
    return false;
  };
  if (const odlNode* table = at(0); table && table->IsArray()) {
    next.conditions.clear();
    data::read_conditions(next.conditions, table->At(0), table->At(1), table->At(2));
  }
  next.levels.level = saved_int_or(at(1), next.levels.level);
  next.levels.best_level = saved_int_or(at(2), next.levels.best_level);
  if (const odlNode* n = at(3); is_number(n)) next.hp = odl_read_double_or(*n, next.hp);
  // Form and the reward fields fall back to 0 when missing, not to what the block held.
  next.form = saved_int_or(at(5), 0);
  // The carried list; a document that ends after the fifth element names one
  // carried item by id there instead.
  next.carried.clear();
  if (const odlNode* list = at(6); list && list->IsArray()) {
    // The text marker sits at index 0, so the item holders start at 1. Appending them in saved
    // order keeps the most recently carried item first.
    if (is_text(list->At(0))) {
      for (std::size_t i = 1; i < list->Size(); ++i) {
        const odlNode* holder = list->At(i);
        if (!holder->IsArray() || !holder->At(0) || !holder->At(0)->IsArray()) return refuse("a carried item that is no record");
        next.carried.push_back(data::read_item(*holder->At(0)));
      }
    } else if (list->Size() != 0) {
      if (!list->At(0)->IsArray()) return refuse("a carried item that is no record");
      next.carried.push_back(data::read_item(*list->At(0)));
    }
  } else if (elements->size() == 5) {
    const std::int32_t id = saved_int_or(at(4), 0);
    if (id != 0) {
      data::item_t item(data::find_unit_row(id), 0);
      item.id = id;
      next.carried.push_back(item);
    }
  }
  // Id 0 stands for no item, the same rule by which carry() ignores such an item.
  std::erase_if(next.carried, [](const data::item_t& item) { return item.id == 0; });
  next.recorded_level = next.levels.level;
  // Documents without this element take the level just read as the recorded level.
  next.recorded_level = saved_int_or(at(7), next.levels.level);
  if (const odlNode* n = at(8); n && !is_null_value(n)) {
    next.has_stock = true;
    next.stock = saved_int_or(n, 0);
  }
  next.reward = saved_int_or(at(9), 0);
  next.reward_granted = saved_int_or(at(10), 0) != 0;
  // The ranges are checked last, on the finished copy, so defaults that filled in for missing
  // elements are checked too. The cap is 0x7FFF, so levels 1 to 32767 pass.
  const std::int32_t cap = enemy_unit_t::enemy_level_cap;
  if (next.levels.level < 1 || next.levels.level > cap || next.levels.best_level < 1 || next.levels.best_level > cap)
    return refuse("a level outside 1 to the level cap");
  if (!std::isfinite(next.hp) && next.hp != DBL_MAX) return refuse("hit points that are no number");
  if (next.hp < 0.0) return refuse("negative hit points");
  block = std::move(next);
  return true;
}

// ---- construction ----

enemy_unit_t::enemy_unit_t(const enemy_args_t& args) : npc_unit_t(args) {
  // DBL_MAX means "no hit points known yet"; decode_race_data_now() or the new-enemy branch below
  // replaces it with the real maximum.
  race_data_.hp = DBL_MAX;
  if (!args.is_new) {
    race_data_.encoded = args.npc;
    // The flag must be set for the decode to look at the bytes at all. It is cleared right after,
    // so the next write() encodes the block afresh, including what the following steps alter.
    race_data_.encoded_valid = true;
    race_data();
    race_data_.encoded_valid = false;
    settle_exp(false);
    // The block stores only the row id of a changed form, so the row itself is looked up and put
    // in place again here. An id without a row leaves the unit's data row as it is.
    if (race_data_.form != 0) {
      if (const info::unitinf_t* row = data::find_unit_row(race_data_.form)) change_data(row, false, 0);
    }
  } else {
    stir_seeds();
    // Marked as decoded before any look-up, because race_data() would otherwise replace the block
    // with fresh defaults.
    race_data_.decoded = true;
    race_data_.recorded_level = args.level;
    info::level_record_t levels{1, 1, 0};
    info::apply_level(levels, args.level, info::level_cap(2), 0);
    race_data_.levels = levels;
    // The base class's maximum is named explicitly: this class's max_hp() can return the stored
    // hit points when they are higher, which here are still DBL_MAX.
    race_data_.hp = unit_t::max_hp();
    give_starting_item();
  }
  // Asked only after a saved form is back in place, because the passive table is built from the
  // current data row.
  hidable = has_passive(91);
  watch_state = hidable ? -1 : 1;
}

enemy_unit_t::~enemy_unit_t() = default;

// Gives a new enemy at most one item. The exclusions come before the chance roll, so an excluded
// enemy draws nothing from the shared item generator and the sequence for later users is
// unchanged. With no configured chance the default of 0.0 applies.
void enemy_unit_t::give_starting_item() {
  if ((type & (hostile_special | hostile_form)) != 0) return;
  if ((enemy_row_byte(race, 70) & 0x80) != 0) return;
  if ((enemy_row_byte(data, 70) & 0x02) != 0) return;
  if ((type & 0x0Cu) != 0) return;
  if (!system) return;
  const double p = data::config_t::instance().get_double(117, 0.0);
  if (!Xorshift::chance(system->item_random, p)) return;
  const std::int32_t id = data::config_weighted_pick(system->item_random, false);
  const info::unitinf_t* row = data::find_unit_row(id);
  if (!row) return;
  // item_t's constructor makes kinds 7 to 9 single items with no payload and
  // the others stacks of one.
  carry(data::item_t(row, 0));
}

// Const, yet it hands out a mutable block, so code that changes the block through it must clear
// encoded_valid itself or write() will save the old bytes.
race_data_t& enemy_unit_t::race_data() const {
  if (!race_data_.decoded) decode_race_data_now();
  return race_data_;
}

[[gnu::noinline]] void enemy_unit_t::decode_race_data_now() const {
  // Starting from a fresh block, with only the bytes and their flag moved over, keeps leftovers of
  // the earlier state out of the result.
  race_data_t fresh;
  fresh.hp = DBL_MAX;
  fresh.encoded = std::move(race_data_.encoded);
  fresh.encoded_valid = race_data_.encoded_valid;
  race_data_ = std::move(fresh);
  if (race_data_.encoded_valid && !decode_race_data(race_data_.encoded, race_data_)) {
    print_log("enemy record: unit %08X keeps the defaults of a new enemy", serial);
  }
  // Set before the maximum is computed below, so that a level or condition look-up made on the way
  // finds the block decoded and does not start a second decode.
  race_data_.decoded = true;
  // A block without saved hit points starts at full health.
  if (race_data_.hp == DBL_MAX) race_data_.hp = unit_t::max_hp();
}

// The base class's fields come first, then the block under its own key. The bytes are kept
// afterwards, so saving an unchanged enemy again costs no encoding.
void enemy_unit_t::write(odlWriter& map) const {
  unit_t::write(map);
  race_data_t& block = race_data();
  if (!block.encoded_valid) {
    block.encoded = encode_race_data(block);
    block.encoded_valid = true;
  }
  map.PutString("npc");
  map.PutBinary(block.encoded.data(), block.encoded.data() + block.encoded.size());
}

void enemy_unit_t::stir_seeds() {
  if ((type & hostile_special) == 0) return;
  // The AI memory is made here when missing, so its engines drift too.
  stir_all_engines();
}

// ---- levels ----

std::int32_t enemy_unit_t::level() const { return race_data().levels.level; }
std::int32_t enemy_unit_t::record_level() const { return race_data().levels.level; }
std::int32_t enemy_unit_t::highest_level() const { return race_data().levels.best_level; }
std::int32_t enemy_unit_t::level_cap() const { return enemy_level_cap; }

// Moves recorded_level by the change that really took place, not the one asked for: with recorded
// level 5 and a move from 10 to 12 it becomes 7. The sum is made in 64 bits and clamped, so it
// cannot overflow. Asking for the current level does nothing.
info::level_result_t enemy_unit_t::set_level(std::int32_t lv) {
  race_data_t& block = race_data();
  const std::int32_t old = block.levels.level;
  if (lv == old) return {};
  const info::level_result_t result = info::apply_level(block.levels, lv, info::level_cap(2), lv < old ? 1 : 0);
  const std::int64_t moved = static_cast<std::int64_t>(block.recorded_level) + block.levels.level - old;
  block.recorded_level = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
  block.encoded_valid = false;
  if (result.kind == 2) free_caches();
  return result;
}

// Enemies gain no experience; the empty result reports no change.
info::level_result_t enemy_unit_t::add_exp(std::int32_t) { return {}; }

void enemy_unit_t::settle_exp(bool reset) { info::normalise_level(race_data().levels, reset ? 1 : 0); }

// ---- hit points ----

double enemy_unit_t::hp() const { return race_data().hp; }

// Hit points above the computed maximum raise the maximum with them: computed 50 and current 80
// gives 80. Rows with bit 0x02 of byte 70 are exempt and keep the computed value, or 1 when byte
// 69 has bit 0x40.
double enemy_unit_t::max_hp() const {
  if ((enemy_row_byte(data, 70) & 0x02) != 0) {
    if ((enemy_row_byte(data, 69) & 0x40) != 0) return 1.0;
    return unit_t::max_hp();
  }
  return std::max(unit_t::max_hp(), race_data().hp);
}

// Unlike max_hp(), never raised by the current hit points.
double enemy_unit_t::nominal_max_hp() const {
  if ((enemy_row_byte(data, 69) & 0x40) != 0) return 1.0;
  return unit_t::max_hp();
}

// A value of 99999 or more means "fill up to c". A heal that raises the hit points stops at c and
// returns false; otherwise the value is stored as given and the result tells whether it exceeds c.
// From 30 with c 50, setting 80 gives 50 and false as a heal, but 80 and true without.
bool enemy_unit_t::set_hp_with(double value, bool heal, double c) {
  race_data_t& block = race_data();
  double v = value;
  if (v >= 99999.0) v = c;
  block.encoded_valid = false;
  if (heal && v > block.hp && (enemy_row_byte(data, 69) & 0x40) == 0) {
    block.hp = std::min(c, v);
    return false;
  }
  block.hp = v;
  return c < v;
}

bool enemy_unit_t::set_hp_capped(double value, bool heal, double cap) { return set_hp_with(value, heal, cap); }

bool enemy_unit_t::set_hp(double value, bool heal) { return set_hp_with(value, heal, max_hp()); }

// Compares the share of hit points left with a threshold that rises with level, by default from
// 0.1 at level 1 to 0.4 at level 100. At level 34 it is 0.1 + 33/99 * 0.3 = 0.2, so 18 of 100 is
// danger and 25 is not.
bool enemy_unit_t::in_danger() const {
  if ((type & hostile_special) != 0) return unit_t::in_danger();
  const double h = hp();
  if (h < 1.0) return true;
  // The floor of 1 keeps the division below defined when the maximum is 0.
  const double m = std::max(1.0, max_hp());
  const double r = std::min(h, m) / m;
  auto& config = data::config_t::instance();
  const double high = config.get_double(29, 0.4);
  const double low = config.get_double(28, 0.1);
  double t = low;
  if (high != low) {
    t = low + static_cast<double>(level() - 1) / 99.0 * (high - low);
    // Holds levels above 100 at the high end; min and max keep the bounds in order if the
    // configured low exceeds the high.
    t = std::clamp(t, std::min(low, high), std::max(low, high));
  }
  return t >= r;
}

// ---- rules ----

std::pair<std::int32_t, bool> enemy_unit_t::pass_limit() const {
  // The passive is tested before the cache, so gaining or losing it takes effect at once. In the
  // cache 0 means "not read yet".
  if (has_passive(29)) return {0, true};
  if (pass_limit_cache_ == 0) pass_limit_cache_ = data::config_t::instance().get_int(89, 2);
  return {pass_limit_cache_, false};
}

void enemy_unit_t::equipment_bonus(data::param_block_t& out, const data::param_block_t&) const {
  out = {0.0, 0.0, 0.0, 0.0};
}

void enemy_unit_t::apply_equipment(data::param_block_t&, const data::param_block_t&) const {}

// Returns whether the row or the form bit really changed. Either change drops the caches, since
// the passive table depends on both.
bool enemy_unit_t::change_data(const info::unitinf_t* row, bool flag, std::int32_t) {
  bool changed = false;
  if (row != data) {
    data = row;
    free_caches();
    changed = true;
  }
  if (flag != ((type & hostile_form) != 0)) {
    type = flag ? (type | hostile_form) : (type & ~hostile_form);
    free_caches();
    changed = true;
  }
  if (!changed) return false;
  race_data_t& block = race_data();
  // Back on its own race row the form is stored as 0, which tells the constructor to leave the row
  // alone.
  block.form = race_id() == data_id() ? 0 : data_id();
  block.encoded_valid = false;
  return true;
}

bool enemy_unit_t::is_meddling() const {
  return (enemy_row_byte(data, 70) & 0x02) != 0 || find_condition(condition_special);
}
bool enemy_unit_t::special_2() const { return is_meddling(); }
bool enemy_unit_t::special_condition() const { return find_condition(condition_special); }
// The row's own bit counts only if the race row lacks bit 0x40 of byte 69; the condition counts
// regardless.
bool enemy_unit_t::special_unless_race() const {
  return ((enemy_row_byte(data, 70) & 0x02) != 0 && (enemy_row_byte(race, 69) & 0x40) == 0) ||
         find_condition(condition_special);
}

// A written table takes precedence over the one built from the row, as in kept_passives().
data::passive_map_ptr enemy_unit_t::passives() const {
  if (written_passives_) return written_passives_;
  if (passive_table_) return passive_table_;
  return build_passive_table();
}

[[gnu::noinline]] data::passive_map_ptr enemy_unit_t::build_passive_table() const {
  if (!data) return passive_table_ = std::make_shared<data::passive_map_t>();
  std::set<std::int32_t> listed;
  // Building the skill list can come back into passives() and finish the table there, hence the
  // second check below.
  for (const info::slot_ref_t& entry : skill_list().entries)
    if (entry.slot) listed.insert(entry.slot->skill_id);
  // The skill list may have built the table on its nested look-up already.
  if (passive_table_) return passive_table_;
  const bool flag = (type & 0x0400u) != 0 || (type & 0x0Cu) != 0;
  data::passive_map_ptr holder;
  data::unit_passives(holder, *data, listed, flag);
  // An empty table stands in for none, so a null pointer keeps meaning "not built" and the work is
  // not repeated.
  passive_table_ = holder ? holder : std::make_shared<data::passive_map_t>();
  return passive_table_;
}

const data::condition_list_t* enemy_unit_t::conditions() const { return &race_data().conditions; }

// The flag is cleared before the caller edits, so a reference kept across a later write() would
// change the list without the save noticing. Fetch it anew for each update.
data::condition_list_t& enemy_unit_t::conditions_for_update() {
  race_data_t& block = race_data();
  block.encoded_valid = false;
  return block.conditions;
}

void enemy_unit_t::free_caches() {
  passive_table_.reset();
  pass_limit_cache_ = 0;
  unit_t::free_caches();
}

// ---- carried items ----

void enemy_unit_t::carry(const data::item_t& item) {
  if (item.id == 0) return;
  race_data_t& block = race_data();
  data::item_t copy = item;
  if (copy.single()) copy.holder = 0;
  block.carried.push_front(copy);
  block.encoded_valid = false;
}

bool enemy_unit_t::any_carried(const item_predicate_t& predicate) const {
  const race_data_t& block = race_data();
  return std::any_of(block.carried.begin(), block.carried.end(), predicate);
}

// Removes the first match, which is the most recently carried one; without a match the result is a
// default item and the block stays untouched.
data::item_t enemy_unit_t::take_carried_if(const item_predicate_t& predicate) {
  race_data_t& block = race_data();
  const auto it = std::find_if(block.carried.begin(), block.carried.end(), predicate);
  if (it == block.carried.end()) return {};
  data::item_t taken = *it;
  block.carried.erase(it);
  block.encoded_valid = false;
  return taken;
}

std::deque<data::item_t> enemy_unit_t::take_carried() {
  race_data_t& block = race_data();
  std::deque<data::item_t> all = std::move(block.carried);
  // A moved-from deque has no guaranteed content, so it is emptied explicitly.
  block.carried.clear();
  if (!all.empty()) block.encoded_valid = false;
  return all;
}

// ---- stock ----

std::int32_t enemy_unit_t::default_stock(const stock_effect_t& effect) const {
  return data::step_value(effect.step, level());
}

// A stored stock wins and is never reported below 0. Until one is stored, the default follows the
// enemy's current level.
std::int32_t enemy_unit_t::stock_of(const stock_effect_t* effect) const {
  const race_data_t& block = race_data();
  if (block.has_stock) return std::max(block.stock, 0);
  if (effect && effect->type == stock_effect_type) return default_stock(*effect);
  return 0;
}

// Returns how much was really added: 0 for zero or negative amounts, and less than asked when the
// sum stops at INT_MAX.
std::int32_t enemy_unit_t::add_stock(std::int32_t amount) {
  const std::int32_t s = stock_of(nullptr);
  std::int32_t next = s;
  if (amount >= 0) next = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(s) + amount, INT_MAX));
  if (next <= s) return 0;
  race_data_t& block = race_data();
  block.stock = next;
  block.has_stock = true;
  block.encoded_valid = false;
  return next - s;
}

// One use takes at most the effect's default stock and never more than is left. With default 3,
// stock 5 and amount 4 it takes 3, stores 2 and returns 3. The first successful use stores the
// stock, so the default no longer fills in for it.
std::int32_t enemy_unit_t::use_stock(const stock_effect_t& effect, std::int32_t amount) {
  if (effect.type != stock_effect_type) return 0;
  const std::int64_t d = default_stock(effect);
  const std::int64_t c = stock_of(&effect);
  const std::int64_t next = std::max<std::int64_t>(0, c - std::min<std::int64_t>(std::max(amount, 0), d));
  if (c - next <= 0) return 0;
  race_data_t& block = race_data();
  block.stock = static_cast<std::int32_t>(next);
  block.has_stock = true;
  block.encoded_valid = false;
  return static_cast<std::int32_t>(c - next);
}

}  // namespace ostrel::battle::unit
