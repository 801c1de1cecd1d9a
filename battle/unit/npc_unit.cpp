#include "battle/unit/npc_unit.h"

#include <stdexcept>
#include <unordered_map>

#include "battle/unit/row_bytes.h"
#include "data/info_records.h"

namespace ostrel::battle::unit {

namespace {

// The entry of an id: 310 to 399 give 0 to 9, 110 to 199 give 10 to 19.
int resist_entry(std::int32_t id) {
  if (id >= 310 && id <= 399) return id % 10;
  if (id >= 110 && id <= 199) return 10 + id % 10;
  return -1;
}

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

const npc_unit_t::resist_set_t* npc_unit_t::complete_resist_passives_t::get(std::int32_t id) {
  const int i = resist_entry(id);
  if (i < 0 || resist_group(id) != key) return nullptr;
  entry_t& entry = entries[static_cast<std::size_t>(i)];
  if (!entry.computed) {
    entry.computed = true;
    auto set = std::make_unique<resist_set_t>();
    bool any = false;
    const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(id);
    for (const info::passiveinf_t* row = first; row != last; ++row) {
      if (row->kind != 3 && row->kind != 5) continue;
      auto& sets = row->kind == 3 ? set->kind3 : set->kind5;
      const float values[3] = {row->value, row->factor, row_field<float>(row, 40)};
      for (int k = 0; k < 3; ++k) {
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
  if (watch_state >= 0) return;
  watch_state = 1;
  auto& list = watch_list();
  if (list.size() >= 0x0FFFFFFFu) throw std::length_error("list too long");
  list.push_back(std::static_pointer_cast<npc_unit_t>(shared_from_this()));
}

}  // namespace ostrel::battle::unit
