/*
 * Converts the build map to and from its stored form, with one position table serving both
 * directions so that reading mirrors writing.
 */
#include "data/build_map.h"

#include <cstdio>

#include "base/c_number.h"
#include "olib/odlWriter.h"

namespace ostrel::data {

namespace {

// Stored position -> value index.
constexpr int kStoredValue[6] = {1, 2, 4, 5, 6, 0};

}  // namespace

void clear_build_map(build_map_t& map) { map.clear(); }

void read_build_map(build_map_t& map, const odlNode& root) {
  const odlNode::Map* stored = root.GetMap();
  if (!stored) return;
  for (const auto& [key_text, value] : *stored) {
    const std::int32_t key = strtol32(std::string(key_text.view()).c_str(), nullptr, 10);
    if (key == 0 || !value.IsArray()) continue;
    build_entry_t entry;
    // Stored [10, 20, 30, 40, 50, 60] puts 10 in value 1, 20 in 2, 30 in 4, 40 in 5, 50 in 6 and
    // 60 in 0.
    for (std::size_t i = 0; i < 6; ++i) entry.values[kStoredValue[i]] = read_int(value.At(i), 0);
    map.emplace(key, entry);  // a key already read keeps its first entry
  }
}

std::vector<std::uint8_t> write_build_map(const build_map_t& map) {
  auto w = odlWriter::BeginRootMap();
  for (const auto& [key, entry] : map) {
    // The longest key, "-2147483648", takes 12 bytes with its null.
    char text[16];
    std::snprintf(text, sizeof text, "%d", key);
    w.PutString(text);
    auto values = odlWriter::BeginArray(w);
    for (const int index : kStoredValue) values.PutInt(entry.values[index]);
  }
  return w.Finish();
}

}  // namespace ostrel::data
