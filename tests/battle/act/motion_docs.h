// "btMotion" documents for the motion tests, written with odlWriter: records
// under their motion and unit keys, each a name and items of plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "olib/odlWriter.h"

namespace motion_test {

// An integer, a real, a text, a boolean, or null.
using arg_t = std::variant<long long, double, std::string, bool, std::nullptr_t>;
using item_t = std::vector<arg_t>;

struct record_t {
  std::string motion_key;
  std::string unit_key;
  // Null when absent.
  std::optional<std::string> name;
  std::vector<item_t> items;
};

inline void put(odlWriter& w, const arg_t& a) {
  if (const long long* i = std::get_if<long long>(&a)) {
    if (*i >= INT32_MIN && *i <= INT32_MAX) {
      w.PutInt(static_cast<std::int32_t>(*i));
    } else {
      w.PutInt64(*i);
    }
  } else if (const double* d = std::get_if<double>(&a)) {
    w.PutDouble(*d);
  } else if (const std::string* s = std::get_if<std::string>(&a)) {
    w.PutString(*s);
  } else if (const bool* b = std::get_if<bool>(&a)) {
    w.PutBool(*b);
  } else {
    w.PutNull();
  }
}

// Records with the same motion key share one map (in first-seen order).
inline std::vector<std::uint8_t> document(const std::vector<record_t>& records) {
  auto root = odlWriter::BeginRootMap();
  std::vector<std::string> done;
  for (const record_t& first : records) {
    bool seen = false;
    for (const std::string& key : done) seen = seen || key == first.motion_key;
    if (seen) continue;
    done.push_back(first.motion_key);
    root.PutString(first.motion_key);
    auto units = odlWriter::BeginMap(root);
    for (const record_t& r : records) {
      if (r.motion_key != first.motion_key) continue;
      units.PutString(r.unit_key);
      auto record = odlWriter::BeginArray(units);
      if (r.name) {
        record.PutString(*r.name);
      } else {
        record.PutNull();
      }
      for (const item_t& item : r.items) {
        auto values = odlWriter::BeginArray(record);
        for (const arg_t& a : item) put(values, a);
      }
    }
  }
  return root.Finish();
}

}  // namespace motion_test
