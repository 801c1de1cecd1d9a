// Ownership of objects that count their own references (device interfaces,
// textures, fonts, effects): deleters for the standard smart pointers, and
// com_ptr for locals and members, so an early return needs no release line.
#pragma once

#include <cstddef>
#include <utility>

namespace smart_ptr {

// Drops the one reference a smart pointer holds; the object frees itself
// when that was its last.
struct releaser_t {
  template <typename T>
  void operator()(T* object) const {
    if (object) object->Release();
  }
};

// The same for one named type.
template <typename T>
struct t_releaser_t {
  void operator()(T* object) const {
    if (object) object->Release();
  }
};

// For smart pointers that view an object owned elsewhere.
struct no_deleter_t {
  template <typename T>
  void operator()(T*) const {}
};

}  // namespace smart_ptr

// One counted reference to T (or none). Copies take a reference of their own;
// destruction and reset give it back. Objects that cannot be shared (no
// AddRef) may still be held, moved and handed out.
template <typename T>
class com_ptr {
 public:
  com_ptr() = default;
  com_ptr(std::nullptr_t) {}
  com_ptr(const com_ptr& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  com_ptr(com_ptr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ~com_ptr() { reset(); }

  com_ptr& operator=(const com_ptr& other) {
    com_ptr(other).swap(*this);
    return *this;
  }
  com_ptr& operator=(com_ptr&& other) noexcept {
    com_ptr(std::move(other)).swap(*this);
    return *this;
  }
  com_ptr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Takes over a reference the caller already holds (no AddRef).
  static com_ptr attach(T* object) {
    com_ptr p;
    p.object_ = object;
    return p;
  }
  // A new reference to an object someone else holds.
  static com_ptr share(T* object) {
    if (object) object->AddRef();
    return attach(object);
  }

  // Gives the reference back and holds nothing.
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }
  // Hands the reference to the caller, who must release it.
  T* detach() { return std::exchange(object_, nullptr); }
  // For out-parameters that receive a reference: drops the current one first.
  T** put() {
    reset();
    return &object_;
  }
  T** operator&() { return put(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  operator T*() const { return object_; }

  void swap(com_ptr& other) noexcept { std::swap(object_, other.object_); }

 private:
  T* object_ = nullptr;
};
