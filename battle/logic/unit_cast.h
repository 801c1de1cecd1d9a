// Casts down the object and unit classes without a dynamic_cast per call:
// whether a dynamic type derives from the wanted class is asked once per type
// (and thread) and remembered, and the pointer is then cast statically. The
// walks over the world's unit map make such a cast for every unit in every
// unit's think, where the name comparisons of dynamic_cast cost most of a
// turn with many enemies.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace ostrel::battle::logic {

namespace detail {

// The answers live in plain per-thread arrays: a thread_local of a class
// type would be reached through its initialisation guard on every call.
// Should more dynamic types come than the arrays hold, the rest are asked
// each time.
template <class To, class From>
bool derives_from_dynamic_type(From& object) {
  constexpr std::size_t capacity = 16;
  thread_local const std::type_info* seen[capacity];
  thread_local bool answers[capacity];
  thread_local std::size_t count = 0;
  // A walk meets mostly one type (a floor's enemies) in a row: the last
  // type asked is tried first.
  thread_local const std::type_info* last = nullptr;
  thread_local bool last_answer = false;
  const std::type_info* type = &typeid(object);
  if (type == last) return last_answer;
  for (std::size_t i = 0; i < count; ++i)
    if (seen[i] == type) {
      last = type;
      last_answer = answers[i];
      return answers[i];
    }
  const bool answer = dynamic_cast<const To*>(&object) != nullptr;
  last = type;
  last_answer = answer;
  if (count < capacity) {
    seen[count] = type;
    answers[count] = answer;
    ++count;
  }
  return answer;
}

}  // namespace detail

// The object as a To, or null. To must derive from From without a virtual
// base, so that the static cast is the dynamic one.
template <class To, class From>
std::conditional_t<std::is_const_v<From>, const To, To>* unit_cast(From* object) {
  static_assert(std::is_base_of_v<std::remove_cv_t<From>, std::remove_cv_t<To>>);
  using target_t = std::conditional_t<std::is_const_v<From>, const To, To>;
  if (!object) return nullptr;
  return detail::derives_from_dynamic_type<std::remove_cv_t<To>>(*object) ? static_cast<target_t*>(object) : nullptr;
}

// The same for a shared pointer: one that shares the object's ownership.
template <class To, class From>
std::shared_ptr<To> unit_cast(const std::shared_ptr<From>& object) {
  To* cast = unit_cast<To>(object.get());
  return cast ? std::shared_ptr<To>(object, cast) : nullptr;
}

}  // namespace ostrel::battle::logic
