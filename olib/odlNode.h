// The parsed tree of a document: arrays and maps are built when parsing,
// scalars stay raw bytes in the parsed buffer until a reader decodes them
// (see odlValue). The buffer must outlive every node parsed from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "olib/odlText.h"

// The texts of a stream's string table, shared by every node of its tree.
using odlStringTablePtr = std::shared_ptr<const std::vector<odlText>>;

class odlNode {
 public:
  enum Kind { kEmpty = 0, kArray = 1, kMap = 2, kRaw = 3 };
  using Array = std::vector<odlNode>;
  class Map;

  odlNode() = default;
  odlNode(const odlNode& other);
  odlNode& operator=(const odlNode& other);
  odlNode(odlNode&& other) noexcept;
  odlNode& operator=(odlNode&& other) noexcept;
  ~odlNode();

  static odlNode MakeArray(odlStringTablePtr strings = nullptr);
  static odlNode MakeMap(odlStringTablePtr strings = nullptr);
  // A scalar whose tag byte is at `tag`, in a buffer that ends at `end`.
  static odlNode MakeRaw(const std::uint8_t* tag, const std::uint8_t* end, odlStringTablePtr strings);

  Kind GetKind() const { return m_kind; }
  bool IsEmpty() const { return m_kind == kEmpty; }
  bool IsArray() const { return m_kind == kArray; }
  bool IsMap() const { return m_kind == kMap; }
  bool IsRaw() const { return m_kind == kRaw; }

  // Null unless the node is of that kind.
  const Array* GetArray() const { return m_kind == kArray ? m_array : nullptr; }
  Array* GetArray() { return m_kind == kArray ? m_array : nullptr; }
  const Map* GetMap() const { return m_kind == kMap ? m_map : nullptr; }
  Map* GetMap() { return m_kind == kMap ? m_map : nullptr; }

  // Raw nodes: the tag byte and the end of the parsed buffer.
  const std::uint8_t* RawBegin() const { return m_kind == kRaw ? m_raw : nullptr; }
  const std::uint8_t* RawEnd() const { return m_kind == kRaw ? m_end : nullptr; }
  const odlStringTablePtr& Strings() const { return m_strings; }

  // Elements of an array or entries of a map; 0 for other nodes.
  std::size_t Size() const;
  // The array element at the index, or null.
  const odlNode* At(std::size_t index) const;
  // The value under the key of a map, or null.
  const odlNode* Find(std::string_view key) const;

 private:
  void Release();
  void CopyFrom(const odlNode& other);
  void TakeFrom(odlNode& other) noexcept;

  Kind m_kind = kEmpty;
  Array* m_array = nullptr;
  Map* m_map = nullptr;
  const std::uint8_t* m_raw = nullptr;
  const std::uint8_t* m_end = nullptr;
  odlStringTablePtr m_strings;
};

// Entries in document order, looked up by the key's exact bytes.
class odlNode::Map {
 public:
  using Entry = std::pair<odlText, odlNode>;

  Map() = default;
  Map(const Map& other);
  Map& operator=(const Map& other);

  // Adds the entry unless the key is present; either way returns the node
  // stored under the key and whether it was added.
  std::pair<odlNode*, bool> Insert(odlText key, odlNode value);
  const odlNode* Find(std::string_view key) const;
  odlNode* Find(std::string_view key);

  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

 private:
  void Reindex();

  std::vector<Entry> m_entries;
  // Views into the keys' shared text blocks, which never move or change.
  std::unordered_map<std::string_view, std::size_t> m_index;
};

// Parses one document from [position, end) and moves the position past it.
// The root is an array or a map; a stream whose first value is not a
// container gives an empty node. A damaged stream (a value running past the
// end, a missing close, a bad tag, a key that is no text, nesting deeper than
// odlMaxDepth) is refused: an empty node, one log line, and the position at
// the end. With lower_case_keys, ASCII letters of map keys are lower-cased
// (double-byte characters stay whole).
odlNode odlParse(const std::uint8_t*& position, const std::uint8_t* end, bool lower_case_keys = false);

constexpr int odlMaxDepth = 512;
