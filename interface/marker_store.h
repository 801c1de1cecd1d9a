// The set of units whose marker stays fixed on, and its saved form: one
// document array of the unit ids in ascending order, encoded again only
// after the set changed.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace ostrel::Interface {

class marker_store_t {
 public:
  const std::set<std::uint32_t>& serials() const { return serials_; }
  void insert(std::uint32_t serial);
  void erase(std::uint32_t serial);
  void clear();

  // The encoded form, made when missing.
  const std::vector<std::uint8_t>& encoded();
  // Takes the bytes as the encoded form and decodes them into the set; then
  // moves the set out and leaves the store empty. Bytes that do not hold an
  // array of ids are logged and give an empty set.
  std::set<std::uint32_t> take_decoded(std::span<const std::uint8_t> bytes);

 private:
  std::set<std::uint32_t> serials_;
  std::optional<std::vector<std::uint8_t>> encoded_;
};

}  // namespace ostrel::Interface
