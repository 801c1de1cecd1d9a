/*
 * Gives AI-driven units their lazily made AI memory, their table of complete resistances and their
 * entry in the watch list. get_ai builds the memory on first use, and get_log and stir_all_engines
 * go through it, while is_hidden and ai_list only look and treat a missing memory as not hidden
 * and empty. Resistance tables are shared by id group through a static map of weak pointers, and a
 * table's entries are filled from the passive rows when first asked for.
 */
#include "battle/unit/npc_unit.h"

#include <stdexcept>
#include <unordered_map>

#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"

namespace ostrel::battle::unit {

namespace {

// The entry of an id: 310 to 399 give 0 to 9, 110 to 199 give 10 to 19.
int resist_entry(std::int32_t id) {
  if (id >= 310 && id <= 399) return id % 10;
  if (id >= 110 && id <= 199) return 10 + id % 10;
  return -1;
}

// The hundreds digit is dropped, so 325 and 125 both give group 2 and share one table, where
// resist_entry keeps them apart as entries 5 and 15.
std::int32_t resist_group(std::int32_t id) { return (id % 100) / 10; }

std::unordered_map<std::int32_t, std::weak_ptr<npc_unit_t::complete_resist_passives_t>>& resist_tables() {
  static std::unordered_map<std::int32_t, std::weak_ptr<npc_unit_t::complete_resist_passives_t>> tables;
  return tables;
}

}  // namespace

std::list<std::weak_ptr<npc_unit_t>>& watch_list() {
  static std::list<std::weak_ptr<npc_unit_t>> list;
  return list;
}

npc_unit_t::npc_unit_t(const unit_args_t& args) : unit_t(args) {}

npc_unit_t::~npc_unit_t() = default;

bool npc_unit_t::is_hidden() const { return hidable && ai && ai->hidden; }

std::vector<std::int32_t> npc_unit_t::ai_list() const {
  if (!ai) return {};
  return {ai->use_queue.begin(), ai->use_queue.end()};
}

logic::log_t& npc_unit_t::get_log() { return get_ai(); }

logic::ai_t& npc_unit_t::get_ai() {
  if (!ai) {
    // A party unit has answered every party call made before it joined.
    std::int32_t first = 0, second = 0;
    if ((type & 0x02u) != 0) {
      const data::dung2_record& calls = data::dung2_section();
      first = calls.fourth_value - 1;
      second = calls.fifth_value - 1;
    }
    ai = std::make_shared<logic::ai_t>(seeds, first, second);
  }
  return *ai;
}

void npc_unit_t::stir_all_engines() {
  // The seed engine is stirred before get_ai, so a memory made by this very call is built from the
  // stirred seeds.
  seeds.stir();
  logic::ai_t& memory = get_ai();
  memory.move_rng.stir();
  memory.think_rng.stir();
  memory.action_rng.stir();
  memory.spare_rng.stir();
  if (memory.attack_rng) memory.attack_rng->stir();
}

const npc_unit_t::resist_set_t* npc_unit_t::complete_resist_passives_t::get(std::int32_t id) {
  const int i = resist_entry(id);
  if (i < 0 || resist_group(id) != key) return nullptr;
  entry_t& entry = entries[static_cast<std::size_t>(i)];
  if (!entry.computed) {
    // Marked before the scan, so an id whose rows resist nothing is remembered as null and not
    // scanned again.
    entry.computed = true;
    auto set = std::make_unique<resist_set_t>();
    bool any = false;
    const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(id);
    for (const info::passiveinf_t* row = first; row != last; ++row) {
      if (row->kind != 3 && row->kind != 5) continue;
      auto& sets = row->kind == 3 ? set->kind3 : set->kind5;
      const float values[3] = {row->value, row->factor, row_field<float>(row, 40)};
      for (int k = 0; k < 3; ++k) {
        // Only a value of at least 1.0 counts as complete: values 1.0, 0.5 and 1.2 put args[0]
        // into sets 0 and 2.
        if (values[k] >= 1.0f) {
          sets[static_cast<std::size_t>(k)].insert(row->args[0]);
          any = true;
        }
      }
    }
    if (any) entry.result = std::move(set);
  }
  return entry.result.get();
}

npc_unit_t::complete_resist_passives_t* npc_unit_t::complete_resists() {
  const std::int32_t d = data_id();
  if (resist_entry(d) < 0) return nullptr;
  const std::int32_t key = resist_group(d);
  // The key is compared on each call because the data id can move to another group. resist owns
  // the table and resist_cache is only a raw pointer to it, so the two must change together.
  if (!resist_cache || resist_cache->key != key) {
    auto& slot = resist_tables()[key];
    std::shared_ptr<complete_resist_passives_t> table = slot.lock();
    if (!table) {
      table = std::make_shared<complete_resist_passives_t>(key);
      slot = table;
    }
    resist = table;
    resist_key = key;
    resist_cache = table.get();
  }
  return resist_cache;
}

void npc_unit_t::watch() {
  // Only a requested watch (-1) goes on; the state then becomes 1, so a second call cannot list
  // the unit twice.
  if (watch_state >= 0) return;
  watch_state = 1;
  auto& list = watch_list();
  if (list.size() >= 0x0FFFFFFFu) throw std::length_error("list too long");
  list.push_back(std::static_pointer_cast<npc_unit_t>(shared_from_this()));
}

}  // namespace ostrel::battle::unit
