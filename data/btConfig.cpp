/*
 * Loads the battle configuration into a list of typed values and serves them by index. The first
 * access through entries() or find() loads the list and then checks its marker entries; the typed
 * getters go through find() and return the caller's fallback when an id is missing or its value
 * does not convert. Problems in loading or checking are logged rather than thrown to the reader.
 */
#include "data/btConfig.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "olib/odlDeserialize.h"
#include "olib/odlLog.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"

namespace ostrel::data {

namespace {

// The reader's name in its problem lines.
constexpr const char* kConfigSource = "battle\\btConfig";

// Turns one node into a value by its stored type. A listed type whose conversion yields nothing
// breaks out of the switch and ends in the same log line as an unknown type; the empty value
// returned then still fills the element's place, so later ids do not shift.
any::CAny convert_element(const odlNode& node, unsigned index) {
  const odlValue value(node);
  switch (value.Type()) {
    case 2:
    case 3:
      if (auto b = value.ToBool()) return any::CAny(*b);
      break;
    case 4:
      if (auto i = value.ToInt()) return any::CAny(static_cast<std::int64_t>(*i));
      break;
    case 5:
      // Only the low 32 bits count, also of an 8-byte stored value.
      return any::CAny(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value.ToUInt64().value_or(0))));
    case 6:
      if (auto d = value.ToDouble()) {
        const float f = static_cast<float>(*d);
        // A value that a float holds exactly is kept as one; the others
        // (NaN included) keep their double.
        if (!std::isnan(*d) && static_cast<double>(f) == *d) return any::CAny(f);
        return any::CAny(*d);
      }
      break;
    default:
      break;
  }
  std::ostream& os = odlBeginLogLine(kConfigSource, 72, odlError) << "unknown config type. " << index << ':';
  odlValue::Dump(node, os);
  odlEndLogLine(os, "");
  return any::CAny();
}

}  // namespace

config_t& config_t::instance() {
  static config_t table;
  return table;
}

void config_t::ensure_loaded() {
  if (entries_) return;
  // Must run before check(), which calls find() and so comes back here: entries_ has to be set by
  // then or the calls would recurse.
  load();
  check();
}

void config_t::load() {
  auto entries = std::make_unique<std::vector<any::CAny>>();
  try {
    const odlDocument doc = odlDeserialize({"btConfig", false, false});
    const odlNode::Array* root = doc.root.GetArray();
    if (!root) throw std::runtime_error("not array");
    entries->reserve(root->size());
    for (std::size_t i = 0; i < root->size(); ++i) {
      try {
        entries->push_back(convert_element((*root)[i], static_cast<unsigned>(i)));
      } catch (const std::exception& e) {
        // Adds the element's index to the error on its way to the outer handler, which gives up
        // the whole list.
        odlRethrowIndexed(static_cast<unsigned>(i), e);
      }
    }
  } catch (const std::exception& e) {
    odlReportDeserializeError("btConfig", *e.what() ? e.what() : "unknown.");
    // Drops the elements read so far. The empty list is still stored below, so a failed load is
    // not tried again and each lookup falls back.
    entries->clear();
  }
  entries_ = std::move(entries);
}

void config_t::check() {
  for (unsigned number = 0; number < 16; ++number) {
    const std::uint32_t id = checker_ids[number];
    const any::CAny* entry = find(id);
    if (!entry) {
      odlEndLogLine(odlBeginLogLine(kConfigSource, 91, odlError)
                        << "mismatch config id. #" << id << " checker" << number,
                    "");
      continue;
    }
    const bool integer = entry->kind() == any::CAny::kind_int64 || entry->kind() == any::CAny::kind_uint64;
    // Compares only the low 32 bits, so a marker stored as a signed or an unsigned integer can
    // match. A mismatch is only logged; the entries stay in use.
    if (!integer || static_cast<std::uint32_t>(entry->get_uint64()) != checker_marker) {
      std::ostream& os = odlBeginLogLine(kConfigSource, 89, odlError)
                         << "mismatch config id. #" << id << " checker" << number << " is ";
      any::CAny::print(os, *entry);
      odlEndLogLine(os, "");
    }
  }
}

const std::vector<any::CAny>& config_t::entries() {
  ensure_loaded();
  return *entries_;
}

const any::CAny* config_t::find(std::uint32_t id) {
  ensure_loaded();
  // An id is simply the element's position in the root array; the pointer refers into entries_ and
  // lasts only as long as that list.
  return id < entries_->size() ? &(*entries_)[id] : nullptr;
}

std::int32_t config_t::get_int(std::uint32_t id, std::int32_t fallback) {
  const any::CAny* entry = find(id);
  if (!entry) return fallback;
  const any::CAny v = entry->to_int64();
  // An entry that does not convert (no value, or a container) keeps the
  // reader's default, like a missing id.
  if (v.kind() != any::CAny::kind_int64) return fallback;
  // Keeps the low 32 bits and reads them as signed, so 4294967295 comes back as -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get_int64()));
}

float config_t::get_float(std::uint32_t id, float fallback) {
  const any::CAny* entry = find(id);
  if (!entry) return fallback;
  const any::CAny v = entry->to_float();
  return v.kind() == any::CAny::kind_float ? v.get_float() : fallback;
}

double config_t::get_double(std::uint32_t id, double fallback) {
  const any::CAny* entry = find(id);
  if (!entry) return fallback;
  const any::CAny v = entry->to_double();
  const double* d = v.boxed<double>();
  return d ? *d : fallback;
}

// Reads entry 10, with 99 when it is missing or does not convert; a negative setting becomes 0.
std::int32_t config_t::item_level_cap() { return std::max(get_int(10, 99), 0); }

}  // namespace ostrel::data
