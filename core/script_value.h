// The tagged value in which arguments go to script functions and results come
// back: nil, boolean, number or text (Shift-JIS bytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct ScriptValue {
  // Lua's own type codes; any other value counts as nil.
  static constexpr std::int32_t kNil = 0;
  static constexpr std::int32_t kBoolean = 1;
  static constexpr std::int32_t kNumber = 3;
  static constexpr std::int32_t kString = 4;

  std::int32_t type = kNil;
  // A double for numbers; for booleans the first byte is 0 or 1; else 0.
  std::uint64_t payload = 0;
  std::string str;

  static ScriptValue nil() { return {}; }
  static ScriptValue boolean_value(bool b) {
    ScriptValue v;
    v.type = kBoolean;
    v.payload = b ? 1 : 0;
    return v;
  }
  static ScriptValue number(double d) {
    ScriptValue v;
    v.type = kNumber;
    std::memcpy(&v.payload, &d, sizeof d);
    return v;
  }
  static ScriptValue text(std::string s) {
    ScriptValue v;
    v.type = kString;
    v.str = std::move(s);
    return v;
  }

  bool boolean() const { return type == kBoolean && (payload & 0xFF) != 0; }
  double number() const {
    if (type != kNumber) return 0.0;
    double d;
    std::memcpy(&d, &payload, sizeof d);
    return d;
  }
};
