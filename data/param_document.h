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
// The bit that marks a record id as its effect row; the id without it is
// the number of the row's parameter set.
inline constexpr std::uint32_t effect_row_bit = 0x800000u;
// A number of a set: a number value, or the first number of an array.
double param_number(const odlNode& set, std::string_view key, double fallback);
// A number chosen by an index (asked once, for arrays only): the first number
// at or after the index, or the last element past the end.
double param_number_at(const odlNode& set, std::string_view key, const std::function<std::int32_t()>& index,
                       double fallback);
// The weighted ids of the set's "deliverable" map chosen by the index.
weighted_ids_t param_deliverables(const odlNode& set, std::int32_t index);

}  // namespace ostrel::info
