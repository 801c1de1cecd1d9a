// The program's typed value: a kind word and an 8-byte payload holding
// nothing, a truth value, a 64-bit integer, a float, or an owned text, array,
// map or boxed value of any other type. A value owns everything reachable
// from it; copies are deep.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace any {

class CAny;

namespace detail {

// A boxed value of some type; whether it holds a given type is asked with a
// dynamic cast to typed_body_t<T>, never through the kind word.
struct any_body_t {
  virtual ~any_body_t() = default;
  virtual any_body_t* clone() const = 0;
  virtual const char* type_name() const = 0;
};

template <class T>
struct typed_body_t final : any_body_t {
  explicit typed_body_t(T v) : value(std::move(v)) {}
  any_body_t* clone() const override { return new typed_body_t(value); }
  const char* type_name() const override { return typeid(T).name(); }
  T value;
};

}  // namespace detail

class CAny {
 public:
  enum kind_t : std::uint32_t {
    kind_empty = 0,
    kind_bool = 1,
    kind_int64 = 2,
    kind_uint64 = 3,
    kind_float = 4,
    kind_text = 5,
    kind_array = 6,
    kind_map = 7,
    kind_boxed = 8,
  };
  using array_t = std::vector<CAny>;
  using map_t = std::unordered_map<std::string, CAny>;

  CAny() noexcept { std::memset(payload_, 0, sizeof payload_); }
  // A value of the kind with a zero payload: false, 0, 0.0f, or a null
  // pointer for texts, arrays, maps and boxes (which copies and destroys as
  // nothing).
  explicit CAny(kind_t kind) noexcept : CAny() { kind_ = kind <= kind_boxed ? kind : kind_empty; }

  CAny(bool value) noexcept : CAny() {
    kind_ = kind_bool;
    payload_[0] = value ? 1 : 0;
  }
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  CAny(T value) noexcept : CAny() {
    if constexpr (std::is_signed_v<T>) set_scalar(kind_int64, static_cast<std::int64_t>(value));
    else set_scalar(kind_uint64, static_cast<std::uint64_t>(value));
  }
  CAny(float value) noexcept : CAny() { set_scalar(kind_float, value); }
  // There is no kind for doubles: they are boxed.
  CAny(double value) : CAny() { set_pointer(kind_boxed, new detail::typed_body_t<double>(value)); }
  CAny(std::string text) : CAny() { set_pointer(kind_text, new std::string(std::move(text))); }
  CAny(const char* text) : CAny(std::string(text ? text : "")) {}
  CAny(array_t values) : CAny() { set_pointer(kind_array, new array_t(std::move(values))); }
  CAny(map_t values) : CAny() { set_pointer(kind_map, new map_t(std::move(values))); }

  template <class T>
  static CAny box(T value) {
    CAny result;
    result.set_pointer(kind_boxed, new detail::typed_body_t<T>(std::move(value)));
    return result;
  }

  CAny(const CAny& other);
  CAny(CAny&& other) noexcept : kind_(other.kind_) {
    std::memcpy(payload_, other.payload_, sizeof payload_);
    other.kind_ = kind_empty;
    std::memset(other.payload_, 0, sizeof other.payload_);
  }
  CAny& operator=(const CAny& other);
  CAny& operator=(CAny&& other) noexcept;
  ~CAny() { destroy(); }

  kind_t kind() const noexcept { return kind_; }
  bool empty() const noexcept { return kind_ == kind_empty; }

  // The scalar payloads; meaningful only for their kind.
  bool get_bool() const noexcept { return payload_[0] != 0; }
  std::int64_t get_int64() const noexcept { return scalar<std::int64_t>(); }
  std::uint64_t get_uint64() const noexcept { return scalar<std::uint64_t>(); }
  float get_float() const noexcept { return scalar<float>(); }

  // The owned objects, or null when the kind differs (or the pointer is null).
  std::string* text() noexcept { return kind_ == kind_text ? pointer<std::string>() : nullptr; }
  const std::string* text() const noexcept { return kind_ == kind_text ? pointer<std::string>() : nullptr; }
  array_t* array() noexcept { return kind_ == kind_array ? pointer<array_t>() : nullptr; }
  const array_t* array() const noexcept { return kind_ == kind_array ? pointer<array_t>() : nullptr; }
  map_t* map() noexcept { return kind_ == kind_map ? pointer<map_t>() : nullptr; }
  const map_t* map() const noexcept { return kind_ == kind_map ? pointer<map_t>() : nullptr; }
  const detail::any_body_t* body() const noexcept {
    return kind_ == kind_boxed ? pointer<detail::any_body_t>() : nullptr;
  }
  // The boxed value when it is a T, else null.
  template <class T>
  const T* boxed() const noexcept {
    auto* typed = dynamic_cast<const detail::typed_body_t<T>*>(body());
    return typed ? &typed->value : nullptr;
  }
  template <class T>
  T* boxed() noexcept {
    auto* typed = dynamic_cast<detail::typed_body_t<T>*>(const_cast<detail::any_body_t*>(body()));
    return typed ? &typed->value : nullptr;
  }

  // New values converted to one kind; a kind that does not convert gives an
  // unchanged copy.
  CAny to_bool() const;    // kind 1: numbers non-zero (ints) or >= 0.5 (floats, text)
  CAny to_int64() const;   // kind 2: floats truncated toward zero, text as decimal
  CAny to_float() const;   // kind 4
  CAny to_double() const;  // kind 8 holding a double

  // The text form of a value for log lines: numbers as the stream writes
  // them, arrays "[a,b]", maps "{key:value}" in ascending key order, other
  // boxed types "(type name)".
  static std::ostream& print(std::ostream& os, const CAny& value);
  // For a map, the value under the key; otherwise, or when the key is absent,
  // a shared empty value.
  const CAny& find_key(const std::string& key) const;

 private:
  template <class T>
  void set_scalar(kind_t kind, T value) noexcept {
    kind_ = kind;
    std::memcpy(payload_, &value, sizeof value);
  }
  template <class T>
  T scalar() const noexcept {
    T value;
    std::memcpy(&value, payload_, sizeof value);
    return value;
  }
  template <class T>
  void set_pointer(kind_t kind, T* p) noexcept {
    kind_ = kind;
    void* raw = p;
    std::memcpy(payload_, &raw, sizeof raw);
  }
  template <class T>
  T* pointer() const noexcept {
    void* raw;
    std::memcpy(&raw, payload_, sizeof raw);
    return static_cast<T*>(raw);
  }
  void destroy() noexcept;

  kind_t kind_ = kind_empty;
  alignas(8) unsigned char payload_[8];
};

}  // namespace any
