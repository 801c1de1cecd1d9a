/*
 * Loads the parameter document into a tree, indexes its numbered sets and reads numbers or
 * weighted ids from them. find_param_set fills one shared slot on first use and returns a
 * reference into its tree, which the param_ functions then take. set_param_document destroys the
 * previous tree, so a reference to one of its sets must not be kept across that call. Missing or
 * unsuitable data ends in the caller's fallback or an empty list.
 */
#include "data/param_document.h"

#include <cstdlib>
#include <string>

#include "base/c_number.h"
#include "olib/odlDeserialize.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"

namespace ostrel::info {

namespace {

std::unique_ptr<param_document>& current_document() {
  static std::unique_ptr<param_document> document;
  return document;
}

bool is_number(const odlNode& node) {
  const int type = odlValue(node).Type();
  return type >= 4 && type <= 6;
}

double number_of(const odlNode& node) { return odlValue(node).ToDouble().value_or(0.0); }

const odlNode* key_of_set(const odlNode& set, std::string_view key) {
  const odlNode::Map* map = set.GetMap();
  return map ? map->Find(key) : nullptr;
}

// The first element at or after the index that passes, or the last element
// (when it passes) for an index past the end.
template <class Pass>
const odlNode* element_from(const odlNode::Array& array, std::int32_t index, Pass pass) {
  if (array.empty()) return nullptr;
  // A negative index reads from the start.
  const std::size_t from = index < 0 ? 0 : static_cast<std::size_t>(index);
  // Past the end only the last element is tested, with no search backwards: index 5 into a number
  // followed by a map finds no number.
  if (from >= array.size()) return pass(array.back()) ? &array.back() : nullptr;
  for (std::size_t i = from; i < array.size(); ++i) {
    if (pass(array[i])) return &array[i];
  }
  return nullptr;
}

std::int32_t id_of(const odlNode& node) {
  return is_number(node) ? odlValue(node).ToInt().value_or(0) : 0;
}

}  // namespace

std::unique_ptr<param_document> load_param_document() {
  auto document = std::make_unique<param_document>();
  odlDocument doc = odlDeserialize({"btParam", false, false});
  // The block has to move along with the root, or the tree's raw values would point into memory
  // released with doc.
  document->buffer = std::move(doc.block);
  document->root = std::move(doc.root);
  if (const odlNode::Map* root = document->root.GetMap()) {
    for (const auto& [key, value] : *root) {
      if (!value.IsMap()) continue;
      // Copied because a view does not promise the terminator that C number parsing needs.
      const std::string text(key.view());
      const std::int32_t number = strtol32(text.c_str(), nullptr, 10);
      // Keys that parse to 0 are left out. Two keys with the same number, such as 7 and 07, share
      // one entry, and the one visited last wins.
      if (number != 0) document->sets[number] = &value;
    }
  }
  return document;
}

void set_param_document(std::unique_ptr<param_document> document) { current_document() = std::move(document); }

const odlNode& find_param_set(std::int32_t set) {
  // Static, so the reference handed out for a missing set stays valid, even after the document is
  // replaced.
  static const odlNode empty_set = odlNode::MakeMap();
  std::unique_ptr<param_document>& document = current_document();
  // A load that finds no file still yields a document, so the slot is filled and later look-ups do
  // not try the file again.
  if (!document) document = load_param_document();
  const auto it = document->sets.find(set);
  return it != document->sets.end() ? *it->second : empty_set;
}

double param_number(const odlNode& set, std::string_view key, double fallback) {
  const odlNode* value = key_of_set(set, key);
  if (!value) return fallback;
  if (is_number(*value)) return number_of(*value);
  if (const odlNode::Array* array = value->GetArray()) {
    for (const odlNode& element : *array) {
      if (is_number(element)) return number_of(element);
    }
  }
  return fallback;
}

double param_number_at(const odlNode& set, std::string_view key, const std::function<std::int32_t()>& index,
                       double fallback) {
  const odlNode* value = key_of_set(set, key);
  if (!value) return fallback;
  if (is_number(*value)) return number_of(*value);
  const odlNode::Array* array = value->GetArray();
  if (!array) return fallback;
  const std::int32_t i = index();  // an empty function throws, as calling one does
  // The index is a starting point, not an exact position: index 0 into a map followed by 7 and 9
  // yields 7.
  const odlNode* chosen = element_from(*array, i, is_number);
  return chosen ? number_of(*chosen) : fallback;
}

weighted_ids_t param_deliverables(const odlNode& set, std::int32_t index) {
  weighted_ids_t list;
  const odlNode* value = key_of_set(set, "deliverable");
  const odlNode::Array* array = value ? value->GetArray() : nullptr;
  if (!array) return list;
  const odlNode* chosen = element_from(*array, index, [](const odlNode& n) { return n.IsMap(); });
  if (!chosen) return list;
  for (const auto& [key, entry] : *chosen->GetMap()) {
    const std::string text(key.view());
    const double weight = std::strtod(text.c_str(), nullptr);
    // Written as a negation so that NaN is dropped too. A key that is no number parses to 0 and
    // also ends here.
    if (!(weight > 0.0)) continue;
    if (const odlNode::Array* ids = entry.GetArray()) {
      if (ids->empty()) continue;
      // Each element has its share; a dropped element's share goes to no one.
      const double share = weight / static_cast<double>(ids->size());
      for (const odlNode& element : *ids) {
        const std::int32_t id = id_of(element);
        // The total grows only by the shares that are kept: weight 30 over the ids 101, 0 and 102
        // adds 10 twice, so 20 in all.
        if (id == 0) continue;
        list.entries.push_back({share, id});
        list.total += share;
      }
    } else if (const std::int32_t id = id_of(entry); id != 0) {
      list.entries.push_back({weight, id});
      list.total += weight;
    }
  }
  return list;
}

}  // namespace ostrel::info
