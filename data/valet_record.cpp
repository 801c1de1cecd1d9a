/*
 * Converts the valet map to and from its stored columns, where one position across the arrays
 * belongs to one valet. column_field() and column_value() must agree on the column order, or
 * values return in the wrong fields. Reading merges into the given map; the codec's reset() is
 * what empties it.
 */
#include "data/valet_record.h"

#include "data/master_rows.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

namespace {

constexpr std::size_t kColumns = 7;

// Column 0, the id, must not be passed: it would reach the default case and index before the
// array.
std::int32_t* column_field(valet_record_t& record, std::size_t column) {
  switch (column) {
    case 1: return &record.levels.level;
    case 2: return &record.levels.best_level;
    case 3: return &record.levels.experience;
    default: return &record.youkon[column - 3];  // columns 4 to 6: youkon words 1 to 3
  }
}

std::int32_t column_value(const valet_record_t& record, std::size_t column) {
  switch (column) {
    case 1: return record.levels.level;
    case 2: return record.levels.best_level;
    case 3: return record.levels.experience;
    default: return record.youkon[column - 3];
  }
}

}  // namespace

void read_valet_map(valet_map_t& map, const odlNode& root) {
  const odlNode* columns[kColumns] = {};
  if (root.IsArray()) {
    for (std::size_t c = 0; c < kColumns; ++c) {
      const odlNode* column = root.At(c);
      columns[c] = is_array(column) ? column : nullptr;
    }
  }
  if (!columns[0]) return;
  std::size_t position = 0;
  for (std::size_t i = 0; i < columns[0]->Size(); ++i) {
    const odlNode* id_node = columns[0]->At(i);
    if (!is_number(id_node)) continue;
    const std::int32_t id = read_int(id_node, 0);
    if (id == 0) continue;
    auto [it, made] = map.try_emplace(id);
    valet_record_t& record = it->second;
    if (made) {
      record.id = id;
      // The flag is not stored, so a new record derives it from the master row.
      record.flag = no_youriki_mark(find_unit_row(id));
    }
    for (std::size_t c = 1; c < kColumns; ++c) {
      const odlNode* value = element(columns[c], position);
      // A missing or non-numeric value leaves the field as it was.
      if (is_number(value)) *column_field(record, c) = read_int(value, 0);
    }
    ++position;
  }
  map.erase(0);
}

std::vector<std::uint8_t> write_valet_map(const valet_map_t& map) {
  auto w = odlWriter::BeginRootArray();
  for (std::size_t c = 0; c < kColumns; ++c) {
    auto column = odlWriter::BeginArray(w);
    // Every column walks the same ordered map, which keeps the positions aligned.
    for (const auto& [id, record] : map) column.PutInt(c == 0 ? id : column_value(record, c));
  }
  return w.Finish();
}

}  // namespace ostrel::data
