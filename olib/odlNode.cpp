/*
 * Parses a tagged byte stream into a tree of arrays, maps and raw scalars, and manages the
 * ownership of that tree. A node owns its array or map on the heap but only points at scalar bytes
 * in the caller's buffer. odlParse relies on this: moving a node hands over the heap pointer, so
 * its stack of open containers stays valid while nodes are moved into their parents.
 */
#include "olib/odlNode.h"

#include <string>
#include <utility>

#include "base/log_print.h"
#include "host/text/text.h"
#include "olib/odlTag.h"
#include "olib/odlValue.h"

odlNode::odlNode(const odlNode& other) { CopyFrom(other); }

odlNode& odlNode::operator=(const odlNode& other) {
  if (this != &other) {
    // Copying first leaves this node untouched if an allocation throws, and permits assignment
    // from one of its own descendants.
    odlNode copy(other);
    *this = std::move(copy);
  }
  return *this;
}

odlNode::odlNode(odlNode&& other) noexcept { TakeFrom(other); }

odlNode& odlNode::operator=(odlNode&& other) noexcept {
  if (this != &other) {
    Release();
    TakeFrom(other);
  }
  return *this;
}

odlNode::~odlNode() { Release(); }

// Leaves a valid empty node, so the same object can be filled again by TakeFrom.
void odlNode::Release() {
  delete m_array;
  delete m_map;
  m_array = nullptr;
  m_map = nullptr;
  m_raw = m_end = nullptr;
  m_kind = kEmpty;
  m_strings.reset();
}

void odlNode::TakeFrom(odlNode& other) noexcept {
  m_kind = std::exchange(other.m_kind, kEmpty);
  m_array = std::exchange(other.m_array, nullptr);
  m_map = std::exchange(other.m_map, nullptr);
  m_raw = std::exchange(other.m_raw, nullptr);
  m_end = std::exchange(other.m_end, nullptr);
  m_strings = std::move(other.m_strings);
}

// Expects a node that owns nothing, since old pointers are overwritten without a delete. Arrays
// and maps are copied in depth; raw nodes go on sharing the same buffer.
void odlNode::CopyFrom(const odlNode& other) {
  m_kind = other.m_kind;
  m_raw = other.m_raw;
  m_end = other.m_end;
  m_strings = other.m_strings;
  if (other.m_array) m_array = new Array(*other.m_array);
  if (other.m_map) m_map = new Map(*other.m_map);
}

odlNode odlNode::MakeArray(odlStringTablePtr strings) {
  odlNode node;
  node.m_array = new Array();
  node.m_kind = kArray;
  node.m_strings = std::move(strings);
  return node;
}

odlNode odlNode::MakeMap(odlStringTablePtr strings) {
  odlNode node;
  node.m_map = new Map();
  node.m_kind = kMap;
  node.m_strings = std::move(strings);
  return node;
}

odlNode odlNode::MakeRaw(const std::uint8_t* tag, const std::uint8_t* end, odlStringTablePtr strings) {
  odlNode node;
  if (!tag || tag >= end) return node;
  node.m_kind = kRaw;
  node.m_raw = tag;
  node.m_end = end;
  node.m_strings = std::move(strings);
  return node;
}

std::size_t odlNode::Size() const {
  if (m_kind == kArray) return m_array->size();
  if (m_kind == kMap) return m_map->size();
  return 0;
}

const odlNode* odlNode::At(std::size_t index) const {
  return m_kind == kArray && index < m_array->size() ? &(*m_array)[index] : nullptr;
}

const odlNode* odlNode::Find(std::string_view key) const { return m_kind == kMap ? m_map->Find(key) : nullptr; }

odlNode::Map::Map(const Map& other) : m_entries(other.m_entries) { Reindex(); }

odlNode::Map& odlNode::Map::operator=(const Map& other) {
  if (this != &other) {
    m_entries = other.m_entries;
    Reindex();
  }
  return *this;
}

// The index holds views and positions, so it is rebuilt from this map's own entries instead of
// being copied.
void odlNode::Map::Reindex() {
  m_index.clear();
  m_index.reserve(m_entries.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(odlTextView(m_entries[i].first), i);
}

std::pair<odlNode*, bool> odlNode::Map::Insert(odlText key, odlNode value) {
  if (auto it = m_index.find(odlTextView(key)); it != m_index.end()) return {&m_entries[it->second].second, false};
  m_entries.emplace_back(std::move(key), std::move(value));
  // The view is taken from the stored key because the parameter has been moved from. Positions,
  // unlike pointers, survive growth of the vector; a node pointer returned here may not outlast
  // the next insertion.
  m_index.emplace(odlTextView(m_entries.back().first), m_entries.size() - 1);
  return {&m_entries.back().second, true};
}

const odlNode* odlNode::Map::Find(std::string_view key) const {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

odlNode* odlNode::Map::Find(std::string_view key) {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

namespace {

// ASCII letters only: a double-byte character's trail byte may look like one.
odlText lower_case(const odlText& text) {
  std::string out(odlTextView(text));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (host::text::is_lead_byte(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return odlMakeText(out.data(), out.size());
}

bool is_value_type(int type) { return type >= 1 && type <= 11; }

// One open container: exactly one of the two is set. They point at the heap
// objects of the nodes, which stay put while the tree around them grows.
struct open_t {
  odlNode::Array* array;
  odlNode::Map* map;
};

}  // namespace

// Uses its own stack instead of recursion. An empty stack means that the root has not been opened
// yet, as the root's close returns at once.
odlNode odlParse(const std::uint8_t*& position, const std::uint8_t* end, bool lower_case_keys) {
  if (!position || position >= end) return {};
  const std::uint8_t* const start = position;
  const std::uint8_t* p = position;
  // p is captured by reference, so the log line gives the byte reached when the damage was found.
  auto refuse = [&](const char* what) {
    print_log("odlParse: damaged document: %s (byte %zu of %zu)", what, static_cast<std::size_t>(p - start),
              static_cast<std::size_t>(end - start));
    position = end;
    return odlNode();
  };

  odlStringTablePtr strings;
  // A leading 0 byte opens the string table: one length byte before each text, and a length of 0
  // as its end. The bytes 00 02 61 62 00 hold the single text "ab".
  if (*p == 0x00) {
    auto table = std::make_shared<std::vector<odlText>>();
    ++p;
    for (;;) {
      if (p >= end) return refuse("string table without its end");
      const std::uint8_t n = *p;
      if (n == 0) {
        ++p;
        break;
      }
      // Comparing with the room left avoids forming a pointer beyond the buffer.
      if (static_cast<std::size_t>(end - p - 1) < n) return refuse("string table entry runs past the end");
      table->push_back(odlMakeText(reinterpret_cast<const char*>(p + 1), n));
      p += 1 + n;
    }
    strings = std::move(table);
  }

  odlNode result;
  std::vector<open_t> stack;
  // Containers under a key the map already holds are read and dropped: the
  // first value under a key wins.
  std::vector<odlNode> dropped;
  while (p < end) {
    std::uint8_t tag = *p;
    if (tag & 0x80) {
      if (stack.empty()) break;
      stack.pop_back();
      if (stack.empty()) {
        // The root's close ends the document; a value merged into it is skipped.
        const std::size_t extent = odlValueExtent(p, end);
        if (extent == 0) return refuse("value runs past the end");
        position = p + extent;
        return result;
      }
      // Plain 0x80 only closes. Another tag with bit 7 closes and also starts the next item of the
      // parent: 0x92 closes, then is read as type 2 with a one-byte field.
      if (tag == 0x80) {
        ++p;
        continue;
      }
    }
    if (stack.empty()) {
      const int type = odlTagType(tag);
      if (type != 8 && type != 9) break;  // not a document
    }
    if (!is_value_type(odlTagType(tag))) return refuse("unknown value type");

    odlNode::Map* map = stack.empty() ? nullptr : stack.back().map;
    odlText key;
    if (map) {
      const int key_type = odlTagType(tag);
      // Containers and binary blocks are turned away before decoding; for other types ToString
      // decides whether they can serve as a key.
      auto text = key_type == 8 || key_type == 9 || key_type == 10 ? std::nullopt
                                                                      : odlValue(p, end, strings.get()).ToString();
      if (!text) return refuse("map key is not a text");
      key = lower_case_keys ? lower_case(*text) : std::move(*text);
      const std::size_t extent = odlValueExtent(p, end);
      if (extent == 0) return refuse("value runs past the end");
      p += extent;
      if (p >= end) return refuse("map key without a value");
      tag = *p;
      // Bit 7 is refused here because it would close the map between a key and its value.
      if ((tag & 0x80) || !is_value_type(odlTagType(tag))) return refuse("map key without a value");
    }

    const int type = odlTagType(tag);
    if (type == 8 || type == 9) {
      // The root is opened at size 0, so 512 containers may be open at once and the next one is
      // refused.
      if (stack.size() >= static_cast<std::size_t>(odlMaxDepth)) return refuse("nesting too deep");
      odlNode child = type == 8 ? odlNode::MakeArray(strings) : odlNode::MakeMap(strings);
      // Taken before child is moved away, when it would give null; the heap objects themselves do
      // not move.
      const open_t open{child.GetArray(), child.GetMap()};
      if (stack.empty()) {
        result = std::move(child);
      } else if (map) {
        if (map->Find(odlTextView(key))) {
          // The child must stay alive here, as the stack still points into it while its contents
          // are read.
          dropped.push_back(std::move(child));
        } else {
          map->Insert(std::move(key), std::move(child));
        }
      } else {
        stack.back().array->push_back(std::move(child));
      }
      stack.push_back(open);
      ++p;
      continue;
    }

    const std::size_t extent = odlValueExtent(p, end);
    if (extent == 0) return refuse("value runs past the end");
    // Checked while parsing, so a bad index refuses the whole document instead of showing up later
    // in a reader.
    if (type == 11 && !odlValue(p, end, strings.get()).ToString()) return refuse("text index outside the table");
    odlNode raw = odlNode::MakeRaw(p, end, strings);
    if (map) {
      // Under a key already present Insert keeps the old value, and this one is discarded.
      map->Insert(std::move(key), std::move(raw));
    } else {
      stack.back().array->push_back(std::move(raw));
    }
    p += extent;
  }
  if (!stack.empty()) return refuse("document ends before its close");
  // Reached only when no root was opened: the result is empty, and the position stands after any
  // string table.
  position = p;
  return result;
}
