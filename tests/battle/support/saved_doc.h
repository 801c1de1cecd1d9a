// Parsed documents for the battle save tests: the bytes stay with the tree
// that points into them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "olib/odlNode.h"
#include "olib/odlWriter.h"

namespace battle_test {

struct doc_t {
  std::vector<std::uint8_t> bytes;
  odlNode root;
};

inline doc_t parse(std::vector<std::uint8_t> bytes) {
  doc_t d{std::move(bytes), {}};
  const std::uint8_t* p = d.bytes.data();
  d.root = odlParse(p, d.bytes.data() + d.bytes.size());
  return d;
}

// A root map filled by the function, parsed.
inline doc_t map_of(const std::function<void(odlWriter&)>& fill) {
  auto w = odlWriter::BeginRootMap();
  fill(w);
  return parse(w.Finish());
}

// The keys of a map in document order.
inline std::vector<std::string> keys_of(const odlNode& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : *map.GetMap()) keys.emplace_back(key.data(), key.size());
  return keys;
}

}  // namespace battle_test
