// Shared ownership that exists before the constructor runs: objects made by
// make_pre_shared can hand out shared pointers to themselves while they are
// still being built (the scene core registers its own nodes that way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace ostrel::pre_shared {

namespace detail {

template <class T>
class _has_weak_this_t {
 public:
  virtual ~_has_weak_this_t() = default;

  // The weak self pointer; make_pre_shared fills it unless the constructor did.
  std::weak_ptr<T> weak_this_;
};

// The block is one allocation: a 32-bit constructed flag, then the object.
template <class T>
constexpr std::size_t object_offset() {
  return alignof(T) > sizeof(std::uint32_t) ? alignof(T) : sizeof(std::uint32_t);
}

template <class T>
constexpr std::size_t block_align() {
  return alignof(T) > alignof(std::uint32_t) ? alignof(T) : alignof(std::uint32_t);
}

template <class T>
struct _deleter_t {
  void operator()(T* object) const {
    auto* block = reinterpret_cast<unsigned char*>(object) - object_offset<T>();
    if (*reinterpret_cast<std::uint32_t*>(block) != 0) object->~T();
    ::operator delete(block, std::align_val_t(block_align<T>()));
  }
};

template <class T>
void store_weak_this(const std::shared_ptr<T>& self) {
  if constexpr (requires(T& t) { t.weak_this_; }) {
    using base_t = typename decltype(std::declval<T&>().weak_this_)::element_type;
    auto& weak = static_cast<_has_weak_this_t<base_t>&>(*self).weak_this_;
    if (weak.expired()) weak = std::static_pointer_cast<base_t>(self);
  }
}

}  // namespace detail

template <class T>
class enable_pre_shared_from_this : public detail::_has_weak_this_t<T> {
 public:
  // Throws std::bad_weak_ptr once the object has no shared owner.
  std::shared_ptr<T> shared_from_this() { return std::shared_ptr<T>(this->weak_this_); }
  std::shared_ptr<const T> shared_from_this() const {
    return std::shared_ptr<const T>(this->weak_this_);
  }
  std::weak_ptr<T> weak_from_this() const { return this->weak_this_; }
};

// Allocates T with its control block first; a constructor that takes a
// std::shared_ptr<T> as its first argument receives the object's own pointer.
// A constructor that throws leaves the block unconstructed: it is freed
// without a destructor call.
template <class T, class... Args>
std::shared_ptr<T> make_pre_shared(Args&&... args) {
  constexpr std::size_t offset = detail::object_offset<T>();
  auto* block = static_cast<unsigned char*>(
      ::operator new(offset + sizeof(T), std::align_val_t(detail::block_align<T>())));
  *reinterpret_cast<std::uint32_t*>(block) = 0;
  T* object = reinterpret_cast<T*>(block + offset);
  // Should the control block fail, shared_ptr runs the deleter, which frees
  // the block (its flag is still 0).
  std::shared_ptr<T> self(object, detail::_deleter_t<T>());
  if constexpr (std::is_constructible_v<T, const std::shared_ptr<T>&, Args...>) {
    ::new (static_cast<void*>(object)) T(self, std::forward<Args>(args)...);
  } else {
    ::new (static_cast<void*>(object)) T(std::forward<Args>(args)...);
  }
  *reinterpret_cast<std::uint32_t*>(block) = 1;
  detail::store_weak_this(self);
  return self;
}

}  // namespace ostrel::pre_shared
