/*
 * Implements a value that carries one of several kinds of content, with kind_ saying how its
 * payload is to be read. Numbers and booleans lie in the payload itself, while text, arrays, maps
 * and boxed objects are reached through a pointer the value owns. Copying therefore duplicates
 * what the pointer leads to, moving takes the pointer over and empties the source, and destroy()
 * deletes it by kind. The conversions leave the value alone and return a new one, or a plain copy
 * when its kind does not convert.
 */
#include "core/any.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <regex>
#include <string>

namespace any {
namespace {

// Truncates toward zero; NaN gives 0 and values beyond the range the nearest
// end, since the plain conversion is undefined there.
std::int64_t truncate_to_int64(long double value) {
  // NaN needs its own test, as it fails both comparisons below and would reach the cast.
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0L) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0L) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The number a value stands for, when it is one of the kinds that convert
// through a floating-point number.
bool floating_value(const CAny& v, long double& out) {
  // Booleans and integers give false here, so the conversions handle those kinds themselves first.
  // On false, out is left unset and must not be read.
  switch (v.kind()) {
    case CAny::kind_float:
      out = v.get_float();
      return true;
    case CAny::kind_text:
      if (!v.text()) return false;
      // atof reads as far as the text looks like a number: "12abc" gives 12 and "abc" gives 0,
      // which still counts as converted.
      out = std::atof(v.text()->c_str());
      return true;
    case CAny::kind_boxed:
      if (const double* d = v.boxed<double>()) {
        out = *d;
        return true;
      }
      if (const long double* ld = v.boxed<long double>()) {
        out = *ld;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The readable name of a boxed type: demangled, then "class "/"struct "
// dropped, the box's own template taken off and stray blanks removed. The
// patterns are compiled once.
std::string clean_type_name(const char* raw) {
  int status = 0;
  // The demangler returns memory from malloc, so it is released with free. If demangling fails,
  // the raw name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : raw;
  static const std::regex keyword("(^|[^\\w])(class|struct)\\s+");
  static const std::regex box("^\\s*any\\s*\\:\\:\\s*detail\\s*\\:\\:\\s*(?:any|typed)_body_t\\s*\\<\\s*(.+)\\s*\\>\\s*$");
  static const std::regex close_blank("\\s+\\>");
  static const std::regex trailing("\\s+$");
  // Keywords go first, since the box pattern expects the name to begin with "any::". The box
  // pattern can leave a blank at the end of the inner name, which the last step removes.
  // "vector<vector<int> >" becomes "vector<vector<int>>".
  name = std::regex_replace(name, keyword, "$1");
  name = std::regex_replace(name, box, "$1");
  name = std::regex_replace(name, close_blank, ">");
  return std::regex_replace(name, trailing, "");
}

}  // namespace

// Writes nested values by calling itself, giving forms such as [1,2] and {a:1,b:2}. Text is
// written without quotes or escapes, so the output cannot be read back reliably. Boxed objects
// other than double and long double appear as their type name in parentheses.
std::ostream& CAny::print(std::ostream& os, const CAny& value) {
  switch (value.kind()) {
    case kind_empty:
      return os << "unknown";
    case kind_bool:
      return os << (value.get_bool() ? "true" : "false");
    case kind_int64:
      return os << value.get_int64();
    case kind_uint64:
      return os << value.get_uint64();
    case kind_float:
      return os << value.get_float();
    case kind_text:
      return os << (value.text() ? *value.text() : std::string());
    case kind_array: {
      os << '[';
      if (const array_t* a = value.array()) {
        for (std::size_t i = 0; i < a->size(); ++i) {
          if (i) os << ',';
          print(os, (*a)[i]);
        }
      }
      return os << ']';
    }
    case kind_map: {
      os << '{';
      if (const map_t* m = value.map()) {
        // Sorted by key through pointers, so the output does not depend on the map's own order and
        // no element is copied.
        std::vector<const map_t::value_type*> entries;
        for (const auto& e : *m) entries.push_back(&e);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (i) os << ',';
          os << entries[i]->first << ':';
          print(os, entries[i]->second);
        }
      }
      return os << '}';
    }
    case kind_boxed:
      if (const double* d = value.boxed<double>()) return os << *d;
      if (const long double* ld = value.boxed<long double>()) return os << *ld;
      if (const detail::any_body_t* body = value.body()) return os << '(' << clean_type_name(body->type_name()) << ')';
      return os << "()";
    default:
      return os << "(UNKNOWN)";
  }
}

const CAny& CAny::find_key(const std::string& key) const {
  // One shared empty value stands for both a missing key and a value that is not a map, so the
  // caller gets a valid reference in either case.
  static const CAny none;
  if (const map_t* m = map()) {
    const auto it = m->find(key);
    if (it != m->end()) return it->second;
  }
  return none;
}

// Starts as an empty value, so if an allocation below throws, there is no half-copied pointer to
// clean up. Arrays and maps are copied in depth, as their elements are copied as values in turn.
CAny::CAny(const CAny& other) : CAny() {
  switch (other.kind_) {
    case kind_text:
      if (auto* p = other.pointer<std::string>()) set_pointer(kind_text, std::make_unique<std::string>(*p).release());
      break;
    case kind_array:
      if (auto* p = other.pointer<array_t>()) {
        auto copy = std::make_unique<array_t>();
        copy->reserve(p->size());
        for (const CAny& element : *p) copy->push_back(element);
        set_pointer(kind_array, copy.release());
      }
      break;
    case kind_map:
      if (auto* p = other.pointer<map_t>()) set_pointer(kind_map, std::make_unique<map_t>(*p).release());
      break;
    case kind_boxed:
      if (auto* p = other.pointer<detail::any_body_t>()) set_pointer(kind_boxed, p->clone());
      break;
    default:
      std::memcpy(payload_, other.payload_, sizeof payload_);
      break;
  }
  // Also set when the source held no pointer, so a text value without a string stays a text value.
  // That is why readers such as print() test the pointer as well as the kind.
  kind_ = other.kind_;
}

CAny& CAny::operator=(const CAny& other) {
  if (this != &other) {
    // The copy is finished before the old content goes. If copying throws, this value is
    // unchanged, and assigning an element of its own array works too.
    CAny copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CAny& CAny::operator=(CAny&& other) noexcept {
  if (this != &other) {
    destroy();
    kind_ = other.kind_;
    std::memcpy(payload_, other.payload_, sizeof payload_);
    // Emptying the source leaves one owner for the pointer; otherwise both values would delete it.
    other.kind_ = kind_empty;
    std::memset(other.payload_, 0, sizeof other.payload_);
  }
  return *this;
}

void CAny::destroy() noexcept {
  switch (kind_) {
    case kind_text:
      delete pointer<std::string>();
      break;
    case kind_array:
      delete pointer<array_t>();
      break;
    case kind_map:
      delete pointer<map_t>();
      break;
    case kind_boxed:
      delete pointer<detail::any_body_t>();
      break;
    default:
      break;
  }
  // Resetting to empty makes a second call harmless.
  kind_ = kind_empty;
  std::memset(payload_, 0, sizeof payload_);
}

CAny CAny::to_bool() const {
  switch (kind_) {
    case kind_int64:
      return CAny(get_int64() != 0);
    case kind_uint64:
      return CAny(get_uint64() != 0);
    default: {
      long double value;
      // Numbers from 0.5 upward are true, so a float of -3 gives false while the integer -3 gives
      // true above. The text "true" reads as 0 and gives false.
      if (floating_value(*this, value)) return CAny(value >= 0.5L);
      return *this;
    }
  }
}

CAny CAny::to_int64() const {
  switch (kind_) {
    case kind_bool:
      return CAny(static_cast<std::int64_t>(get_bool() ? 1 : 0));
    case kind_uint64:
      return CAny(static_cast<std::int64_t>(get_uint64()));
    case kind_text:
      if (!text()) return *this;
      // Reads the digits as an integer, which keeps long numbers exact where a double would round
      // them. It stops at the first other character: "12.7" gives 12, and "1e3" gives 1, though
      // to_float() makes 1000 of it.
      return CAny(static_cast<std::int64_t>(std::strtoll(text()->c_str(), nullptr, 10)));
    default: {
      long double value;
      if (floating_value(*this, value)) return CAny(truncate_to_int64(value));
      return *this;
    }
  }
}

CAny CAny::to_float() const {
  switch (kind_) {
    case kind_bool:
      return CAny(get_bool() ? 1.0f : 0.0f);
    case kind_int64:
      return CAny(static_cast<float>(static_cast<double>(get_int64())));
    case kind_uint64:
      return CAny(static_cast<float>(static_cast<double>(get_uint64())));
    case kind_float:
      return *this;
    default: {
      long double value;
      if (floating_value(*this, value)) return CAny(static_cast<float>(value));
      return *this;
    }
  }
}

CAny CAny::to_double() const {
  switch (kind_) {
    case kind_bool:
      return CAny(get_bool() ? 1.0 : 0.0);
    case kind_int64:
      return CAny(static_cast<double>(get_int64()));
    case kind_uint64:
      return CAny(static_cast<double>(get_uint64()));
    case kind_boxed:
      // A boxed long double is narrowed; a boxed double, or any other boxed type, is returned as
      // it is.
      if (const long double* ld = boxed<long double>()) return CAny(static_cast<double>(*ld));
      return *this;
    default: {
      long double value;
      if (floating_value(*this, value)) return CAny(static_cast<double>(value));
      return *this;
    }
  }
}

}  // namespace any
