/*
 * Stores a condition list as three parallel arrays and rebuilds it from them, where position i of
 * each array belongs to one entry. Table rows are not stored: loading looks them up again, and the
 * map key comes from the row found.
 */
#include "data/conditions.h"

#include "data/section_io.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

void write_conditions(odlWriter& parent, const condition_list_t& list) {
  {
    auto ids = odlWriter::BeginArray(parent);
    for (const auto& [kind, entry] : list) ids.PutInt(entry.id);
  }
  {
    auto variants = odlWriter::BeginArray(parent);
    for (const auto& [kind, entry] : list) variants.PutInt(entry.variant);
  }
  auto remaining = odlWriter::BeginArray(parent);
  for (const auto& [kind, entry] : list) remaining.PutDouble(entry.remaining);
}

void read_conditions(condition_list_t& list, const odlNode* ids, const odlNode* variants, const odlNode* remaining) {
  if (!is_array(ids)) return;
  for (std::size_t i = 0; i < ids->Size(); ++i) {
    // A position whose id reads as 0 is dropped; the index still advances, so later variants and
    // turns stay aligned.
    const std::int32_t id = read_int(ids->At(i), 0);
    if (id == 0) continue;
    condition_entry_t entry;
    entry.id = id;
    entry.variant = read_int(element(is_array(variants) ? variants : nullptr, i), 0);
    entry.remaining = read_double(element(is_array(remaining) ? remaining : nullptr, i), 0.0);
    entry.row = find_passive_row(id, entry.variant);
    entry.condition = find_condition_row(id);
    list.emplace(passive_kind_of(entry.row), entry);
  }
}

}  // namespace ostrel::data
