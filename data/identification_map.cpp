/*
 * Turns the map into a flat array of key and boolean, and back.
 */
#include "data/identification_map.h"

#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

void identification_codec::read(identification_map_t& map, const odlNode& root) {
  map.clear();
  const auto* array = root.GetArray();
  if (!array) return;
  // An odd last element has no partner and is ignored: five elements give two pairs.
  for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
    const odlNode& key_node = (*array)[i];
    if (!is_number(&key_node)) continue;
    const std::int32_t key = read_int(&key_node, 0);
    const int type = odlValue((*array)[i + 1]).Type();
    if (key == 0 || (type != 2 && type != 3)) continue;
    // A repeated key keeps its last state.
    map[key] = type == 3 ? 2 : 1;
  }
}

std::vector<std::uint8_t> identification_codec::write(const identification_map_t& map) {
  auto w = odlWriter::BeginRootArray();
  for (const auto& [key, state] : map) {
    // Stored as false, a 0 would be read back as 1.
    if (state == 0) continue;
    w.PutInt(key);
    w.PutBool(state >= 2);
  }
  return w.Finish();
}

}  // namespace ostrel::data
