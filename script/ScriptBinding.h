// The binding layer of the script functions: one line registers a C++ body as a
// global Lua function. The thunk checks every declared argument with the
// binding run time's own checks, refuses surplus arguments, reports the first
// failure with the run time's error function ("error in function '<name>'."),
// converts the arguments and pushes the result.
//
//   SCRIPT_FUNCTION(L, "GetVar", Script::GetVar);
//
// Parameter types of a body and what the scripts must pass:
//   const char*      text: a string, a number (as its decimal text) or nil (null)
//   double, float    number: a number or a numeric string
//   std::int32_t     number truncated toward zero; NaN or out of range gives INT32_MIN
//   std::uint32_t    number truncated toward zero; (-1, 0) gives 0; NaN, <= -1 or
//                    >= 2^32 gives 0xFFFFFFFF
//   bool             true, false or nil (false)
//   script::bind::optional<T>   as T, and may be left out with every later argument
// Results: void (none), bool, integers, floating point (numbers), const char*
// (nil for null), std::string.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <tolua++.h>

#include "platform/files/missing_files.h"

namespace script::bind {

// The frame of the script function running now: the state that called it
// and its name, which the messages about what it was asked name
// (LuaScript::CallerPosition), and the data files its work missed, which it
// says in one line when it returns: the call as the script wrote it and every
// path tried. Frames nest as script functions call scripts that call others.
class call_scope_t {
 public:
  call_scope_t(lua_State* L, const char* error_text);
  ~call_scope_t();
  call_scope_t(const call_scope_t&) = delete;
  call_scope_t& operator=(const call_scope_t&) = delete;

  // The innermost frame on this thread, or null.
  static const call_scope_t* current();
  lua_State* state() const { return L_; }
  // The function's name, as its error text holds it.
  std::string name() const;

 private:
  lua_State* L_;
  const char* error_text_;  // "#ferror in function '<name>'."
  int arguments_;
  const call_scope_t* outer_;
  MissingFileJournal journal_;
};

// Truncation toward zero to a signed 32-bit integer.
constexpr std::int32_t to_int32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(d);
}

// Truncation toward zero to an unsigned 32-bit integer.
constexpr std::uint32_t to_uint32(double d) {
  if (!(d > -1.0 && d < 4294967296.0)) return 0xFFFFFFFFu;
  return d < 0 ? 0u : static_cast<std::uint32_t>(d);
}

// An argument that scripts may leave out (together with every later one).
template <class T>
struct optional {
  T value{};
  bool given = false;
  T value_or(T fallback) const { return given ? value : fallback; }
};

template <std::size_t N>
struct fixed_string {
  char text[N];
  constexpr fixed_string(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <class T>
struct arg;

template <>
struct arg<const char*> {
  static int check(lua_State* L, int i, int def, tolua_Error* e) { return tolua_isstring(L, i, def, e); }
  static const char* get(lua_State* L, int i) { return tolua_tostring(L, i, nullptr); }
};
template <>
struct arg<double> {
  static int check(lua_State* L, int i, int def, tolua_Error* e) { return tolua_isnumber(L, i, def, e); }
  static double get(lua_State* L, int i) { return tolua_tonumber(L, i, 0); }
};
template <>
struct arg<float> : arg<double> {
  static float get(lua_State* L, int i) { return static_cast<float>(tolua_tonumber(L, i, 0)); }
};
template <>
struct arg<std::int32_t> : arg<double> {
  static std::int32_t get(lua_State* L, int i) { return to_int32(tolua_tonumber(L, i, 0)); }
};
template <>
struct arg<std::uint32_t> : arg<double> {
  static std::uint32_t get(lua_State* L, int i) { return to_uint32(tolua_tonumber(L, i, 0)); }
};
template <>
struct arg<bool> {
  static int check(lua_State* L, int i, int def, tolua_Error* e) { return tolua_isboolean(L, i, def, e); }
  static bool get(lua_State* L, int i) { return tolua_toboolean(L, i, 0) != 0; }
};
template <class T>
struct arg<optional<T>> {
  static int check(lua_State* L, int i, int, tolua_Error* e) { return arg<T>::check(L, i, 1, e); }
  static optional<T> get(lua_State* L, int i) {
    if (lua_gettop(L) < i) return {};
    return {arg<T>::get(L, i), true};
  }
};

inline int push(lua_State* L, bool v) {
  tolua_pushboolean(L, v ? 1 : 0);
  return 1;
}
inline int push(lua_State* L, const char* v) {
  tolua_pushstring(L, v);
  return 1;
}
inline int push(lua_State* L, const std::string& v) {
  lua_pushlstring(L, v.data(), v.size());
  return 1;
}
template <class T>
  requires std::is_arithmetic_v<T>
int push(lua_State* L, T v) {
  tolua_pushnumber(L, static_cast<lua_Number>(v));
  return 1;
}

template <class F>
struct signature;
template <class R, class... A>
struct signature<R (*)(A...)> {
  using result = R;
  using args = std::tuple<std::remove_cvref_t<A>...>;
};

template <class Args, std::size_t... I>
bool check_all(lua_State* L, tolua_Error* e, std::index_sequence<I...>) {
  return (arg<std::tuple_element_t<I, Args>>::check(L, static_cast<int>(I) + 1, 0, e) && ...) &&
         tolua_isnoobj(L, static_cast<int>(sizeof...(I)) + 1, e);
}

template <auto Fn, class Args, std::size_t... I>
int invoke(lua_State* L, std::index_sequence<I...>) {
  using R = typename signature<decltype(Fn)>::result;
  if constexpr (std::is_void_v<R>) {
    Fn(arg<std::tuple_element_t<I, Args>>::get(L, static_cast<int>(I) + 1)...);
    return 0;
  } else {
    return push(L, Fn(arg<std::tuple_element_t<I, Args>>::get(L, static_cast<int>(I) + 1)...));
  }
}

// The Lua function of one script function; Error is "#ferror in function '<name>'.".
template <fixed_string Error, auto Fn>
int thunk(lua_State* L) {
  using Args = typename signature<decltype(Fn)>::args;
  constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Args>>{};
  tolua_Error error;
  if (!check_all<Args>(L, &error, indices)) {
    tolua_error(L, Error.text, &error);
    return 0;
  }
  const call_scope_t scope(L, Error.text);
  return invoke<Fn, Args>(L, indices);
}

// The kinds a function's arguments and answer take, as the reference of the
// script functions writes them: "text", "number", "integer" (truncated to
// 32 bits), "unsigned" (the same, unsigned), "boolean", "[kind]" for one
// that may be left out; the answer "nothing", or "text or nil" for a text
// that may be missing.
template <class T>
struct kind;
template <>
struct kind<const char*> {
  static std::string text() { return "text"; }
  static std::string answer() { return "text or nil"; }
};
template <>
struct kind<std::string> {
  static std::string answer() { return "text"; }
};
template <>
struct kind<double> {
  static std::string text() { return "number"; }
};
template <>
struct kind<float> : kind<double> {};
template <>
struct kind<std::int32_t> {
  static std::string text() { return "integer"; }
};
template <>
struct kind<std::uint32_t> {
  static std::string text() { return "unsigned"; }
};
template <>
struct kind<bool> {
  static std::string text() { return "boolean"; }
};
template <class T>
struct kind<optional<T>> {
  static std::string text() { return "[" + kind<T>::text() + "]"; }
};

template <class Args, std::size_t... I>
std::string arguments_text(std::index_sequence<I...>) {
  std::string text;
  ((text += (I == 0 ? "" : ", ") + kind<std::tuple_element_t<I, Args>>::text()), ...);
  return text.empty() ? "none" : text;
}

template <class R>
std::string answer_text() {
  if constexpr (std::is_void_v<R>) return "nothing";
  else if constexpr (requires { kind<R>::answer(); }) return kind<R>::answer();
  else if constexpr (requires { kind<R>::text(); }) return kind<R>::text();
  else return "number";
}

// What the registrations said, while a catalogue is asked for: each function's
// name with its arguments' and answer's kinds, in registration order (the
// reference of the script functions is checked against it).
struct described_t {
  std::string name;
  std::string arguments;
  std::string answer;
};
std::vector<described_t>*& catalogue();

template <fixed_string Error, auto Fn>
void add(lua_State* L, const char* name) {
  tolua_function(L, name, &thunk<Error, Fn>);
  if (std::vector<described_t>* c = catalogue()) {
    using Args = typename signature<decltype(Fn)>::args;
    c->push_back({name, arguments_text<Args>(std::make_index_sequence<std::tuple_size_v<Args>>{}),
                  answer_text<typename signature<decltype(Fn)>::result>()});
  }
}

}  // namespace script::bind

#define SCRIPT_FUNCTION(L, name, body) \
  ::script::bind::add<"#ferror in function '" name "'.", (body)>((L), name)
