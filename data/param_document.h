// The parameter document "btParam": numbered sets of named values that skills
// and traps read (plain numbers, numbers chosen by an index, and weighted id
// lists under "deliverable").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "data/dropped.h"
#include "olib/odlBlock.h"
#include "olib/odlNode.h"

namespace ostrel::info {

struct param_document {
  odlBlock buffer;  // declared first: the tree's raw values point into it
  odlNode root;
  std::map<std::int32_t, const odlNode*> sets;  // into root
};

// Reads "data\btParam.dat": no file, or a root that is no map, gives a
// document without sets.
std::unique_ptr<param_document> load_param_document();
// Installs a document (the previous one goes); null drops the current one so
// that the next look-up reads the file again.
void set_param_document(std::unique_ptr<param_document> document);

// The map of a set, or a shared empty map when the document or the set is
// missing. Loads the document on first use.
const odlNode& find_param_set(std::int32_t set);
// The map of the set a record's effect row names: a record id marks its
// effect row with bit 0x800000, and the id without it is the set's number.
inline const odlNode& find_effect_row_params(std::int32_t record_id) {
  constexpr std::uint32_t effect_row_bit = 0x800000u;
  return find_param_set(static_cast<std::int32_t>(static_cast<std::uint32_t>(record_id) & ~effect_row_bit));
}
// A number of a set: a number value, or the first number of an array.
double param_number(const odlNode& set, std::string_view key, double fallback);
// A number chosen by an index (asked once, for arrays only): the first number
// at or after the index, or the last element past the end.
double param_number_at(const odlNode& set, std::string_view key, const std::function<std::int32_t()>& index,
                       double fallback);
// The weighted ids of the set's "deliverable" map chosen by the index.
weighted_ids_t param_deliverables(const odlNode& set, std::int32_t index);

}  // namespace ostrel::info
