// The framework's basic types under the names the model code uses. Models
// are not drawn here: the closed model core that reads the binary model file
// does not exist, so every model is a set of parameters and parts made from
// the ids its JSON files name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Live2D::Cubism::Framework {

using csmByte = std::uint8_t;
using csmChar = char;
using csmInt32 = std::int32_t;
using csmUint32 = std::uint32_t;
using csmFloat32 = float;
using csmSizeInt = std::uint32_t;
using csmSizeType = std::size_t;
using csmString = std::string;
template <typename T>
using csmVector = std::vector<T>;

// A map that keeps its keys in insertion order, as the model code walks its
// expressions in the order of the settings file.
template <typename K, typename V>
class csmMap {
 public:
  using value_type = std::pair<K, V>;

  V& operator[](const K& key) {
    if (V* found = Find(key)) return *found;
    items_.emplace_back(key, V{});
    return items_.back().second;
  }
  V* Find(const K& key) {
    for (auto& item : items_)
      if (item.first == key) return &item.second;
    return nullptr;
  }
  const V* Find(const K& key) const {
    for (const auto& item : items_)
      if (item.first == key) return &item.second;
    return nullptr;
  }
  bool IsExist(const K& key) const { return Find(key) != nullptr; }
  // The position of the key in insertion order, -1 when absent.
  csmInt32 IndexOf(const K& key) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].first == key) return static_cast<csmInt32>(i);
    return -1;
  }
  void Erase(const K& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->first != key) continue;
      items_.erase(it);
      return;
    }
  }
  csmInt32 GetSize() const { return static_cast<csmInt32>(items_.size()); }
  void Clear() { items_.clear(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<value_type> items_;
};

}  // namespace Live2D::Cubism::Framework
