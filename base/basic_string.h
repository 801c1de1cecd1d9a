// The program's shared text: one pointer to an immutable, reference-counted
// block of CP932 bytes. Copies share the block (one atomic increment); the
// empty text is the null pointer and costs no allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ostrel {

class basic_string_t {
 public:
  basic_string_t() noexcept = default;
  // length -1: up to the first zero byte. A null text or length 0 gives the
  // empty text. Throws std::bad_alloc when the block cannot be allocated.
  basic_string_t(const char* text, int length = -1);
  explicit basic_string_t(std::string_view text);
  basic_string_t(const basic_string_t& other) noexcept;
  basic_string_t(basic_string_t&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  basic_string_t& operator=(const basic_string_t& other) noexcept;
  basic_string_t& operator=(basic_string_t&& other) noexcept;
  ~basic_string_t() { release(); }

  // A new block for `length` bytes (count 1, hash word 0, a zero after the
  // bytes); *text points at the bytes for the caller to fill before the
  // block is shared. Length 0 gives the empty text and *text null.
  static basic_string_t allocate(std::uint32_t length, char** text);

  // printf-style formatting into a new block of exactly the needed length,
  // replacing the text held; an empty result leaves the empty text.
  void format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Lets go of the block (freed with the last reference); the text becomes empty.
  void release() noexcept;

  const char* c_str() const noexcept { return block_ ? block_->text() : ""; }
  const char* data() const noexcept { return c_str(); }
  std::size_t size() const noexcept { return block_ ? block_->length : 0; }
  bool empty() const noexcept { return block_ == nullptr; }
  std::string_view view() const noexcept { return {c_str(), size()}; }

  // Hash of the text (computed once per block and kept in it); the hash of
  // the empty text is 0x811C9DC5.
  std::uint32_t hash() const noexcept;

  friend bool operator==(const basic_string_t& a, const basic_string_t& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator!=(const basic_string_t& a, const basic_string_t& b) noexcept { return !(a == b); }

 private:
  struct block_t {
    std::atomic<std::int32_t> count;
    std::uint32_t length;
    std::atomic<std::uint32_t> hash;  // 0 until first computed
    char* text() { return reinterpret_cast<char*>(this + 1); }
  };
  static block_t* new_block(std::uint32_t length);

  block_t* block_ = nullptr;
};

}  // namespace ostrel

template <>
struct std::hash<ostrel::basic_string_t> {
  std::size_t operator()(const ostrel::basic_string_t& text) const noexcept { return text.hash(); }
};
