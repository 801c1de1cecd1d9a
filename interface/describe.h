// The text `op(args)` that names a facade operation with its arguments, in
// fixed forms so recorded journals compare stably: signed and 64-bit integers
// in decimal, 32-bit unsigned values (serials, flag words) as 0x%08X, reals in
// their shortest round-trip form ("nan", "inf"), texts quoted, references as
// ref/null, live/none, functions as fn/none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "interface/facade_types.h"

namespace ostrel::Interface {

namespace describe_detail {

void put_real(std::string& out, double value);
void put_u32(std::string& out, std::uint32_t value);
void put_text(std::string& out, std::string_view text);
// These overloads must be declared before the templates below. Argument-dependent lookup does not
// search describe_detail for the record types or standard types, so a template sees only the put
// functions declared ahead of it.
void put(std::string& out, const cell_t& cell);
void put(std::string& out, const look_record_t& look);
void put(std::string& out, const unit_actor_init_t& init);
void put(std::string& out, const unit_view_t& unit);
void put(std::string& out, const visibility_t& request);
void put(std::string& out, const rect_t& area);
void put(std::string& out, const hit_target_t& target);
void put(std::string& out, const voice_request_t& voice);
void put(std::string& out, const effect_options_t& options);

template <class A, class B>
void put(std::string& out, const std::pair<A, B>& value);
// Declared early because the pair overload calls it before its definition.
template <class... A>
void put_list(std::string& out, char open, char close, const A&... values);

template <class T>
void put(std::string& out, const T& value) {
  // The order of the tests matters: bool and std::uint32_t are integral too and would otherwise
  // print as plain decimals. A 7 prints as 0x00000007 when it is a std::uint32_t and as 7 when it
  // is a std::int32_t.
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    put_u32(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    // A float is widened first, so 0.1f prints as 0.10000000149011612.
    put_real(out, static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    put_text(out, std::string_view(value));
  } else {
    // The condition depends on T, so it fails only when an unsupported type is actually described.
    static_assert(sizeof(T) == 0, "no description for this argument");
  }
}

template <class T>
void put(std::string& out, const std::shared_ptr<T>& value) {
  out += value ? "ref" : "null";
}

template <class T>
void put(std::string& out, const std::weak_ptr<T>& value) {
  // Tells whether the object lives at the moment of describing, not when a command later runs.
  out += value.expired() ? "none" : "live";
}

template <class R, class... A>
void put(std::string& out, const std::function<R(A...)>& value) {
  out += value ? "fn" : "none";
}

template <class A, class B>
void put(std::string& out, const std::pair<A, B>& value) {
  put_list(out, '(', ')', value.first, value.second);
}

// An empty vector gives []; two aura requests give [(1,0.5),(2,1)].
template <class T>
void put(std::string& out, const std::vector<T>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    put(out, values[i]);
  }
  out += ']';
}

template <class T>
void put(std::string& out, const std::set<T>& values) {
  out += '{';
  bool first = true;
  // Elements come in the set's own order, so the order of insertion does not show in the text.
  for (const T& value : values) {
    if (!first) out += ',';
    first = false;
    put(out, value);
  }
  out += '}';
}

template <class... A>
void put_list(std::string& out, char open, char close, const A&... values) {
  out += open;
  // The fold over the comma operator runs left to right, and first is cleared after the first
  // value, so commas stand only between values. With no values the result is just the two
  // brackets.
  bool first = true;
  ((out += first ? "" : ",", first = false, put(out, values)), ...);
  out += close;
}

}  // namespace describe_detail

// For example, describe("footer_hp", 7u, 1, 100.0, 40.0) gives footer_hp(0x00000007,1,100,40).
template <class... A>
std::string describe(std::string_view op, const A&... args) {
  std::string out(op);
  describe_detail::put_list(out, '(', ')', args...);
  return out;
}

}  // namespace ostrel::Interface
