// The condition list (timed status effects of a holder) and its stored form
// inside a game-data section: three arrays, ids, variants and remaining
// turns, in list order. The rules of the conditions live with the passives.
#pragma once

#include <cstdint>
#include <map>

#include "data/master_rows.h"
#include "olib/odlNode.h"

class odlWriter;

namespace ostrel::data {

struct condition_entry_t {
  std::int32_t id = 0;       // a passive game id (kind byte 0x24)
  std::int32_t variant = 0;  // the variant key of its passive row
  const info::passiveinf_t* row = nullptr;
  const info::conditioninf_t* condition = nullptr;
  double remaining = 0.0;  // turns
};

// Keyed by the row's passive kind (0 without a row); entries of one kind keep
// insertion order.
using condition_list_t = std::multimap<std::int32_t, condition_entry_t>;

// Appends the three arrays to an open array.
void write_conditions(odlWriter& parent, const condition_list_t& list);
// Reads the three arrays (each may be missing) into the list.
void read_conditions(condition_list_t& list, const odlNode* ids, const odlNode* variants, const odlNode* remaining);

}  // namespace ostrel::data
