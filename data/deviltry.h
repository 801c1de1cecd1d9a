// The deviltry table: the skill slots of btDeviltry available up to a count,
// joined with the skill table, with the largest skill group among them and a
// ratio per skill group.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/master_tables.h"

namespace ostrel::info {

struct deviltry_table_t {
  std::vector<slot_ref_t> entries;  // slots inside btDeviltry rows
  std::int32_t max_group = 0;
  std::map<std::int32_t, float> ratios;
};

// Builds the table for a count. The slots refer into btDeviltry and become
// invalid when that table is unloaded.
std::unique_ptr<deviltry_table_t> deviltry_table(std::uint32_t count);

class deviltry_table_holder {
 public:
  // Installs a table; the previous one goes.
  void reset(std::unique_ptr<deviltry_table_t> table = nullptr) { table_ = std::move(table); }
  const deviltry_table_t* get() const { return table_.get(); }

 private:
  std::unique_ptr<deviltry_table_t> table_;
};

}  // namespace ostrel::info
