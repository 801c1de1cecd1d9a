/*
 * Builds, shares and frees the blocks behind the text type. Each non-empty text points at one
 * malloc block holding a header and the bytes; copies raise its count, and release() frees it when
 * the last reference goes. Bytes are written only before a block is shared, which lets copies read
 * it and cache its hash without a lock.
 */
#include "base/basic_string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace ostrel {

basic_string_t::block_t* basic_string_t::new_block(std::uint32_t length) {
  // Header, bytes and terminator share one allocation, so a single free() releases everything. The
  // bytes stay uninitialised apart from the final zero; the caller must fill them.
  void* memory = std::malloc(sizeof(block_t) + static_cast<std::size_t>(length) + 1);
  if (!memory) throw std::bad_alloc();
  block_t* block = static_cast<block_t*>(memory);
  new (&block->count) std::atomic<std::int32_t>(1);
  block->length = length;
  new (&block->hash) std::atomic<std::uint32_t>(0);
  block->text()[length] = '\0';
  return block;
}

basic_string_t::basic_string_t(const char* text, int length) {
  if (!text || length == 0) return;
  std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  if (n == 0) return;
  // The block keeps its length in 32 bits, so a longer text is refused instead of being cut.
  if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  block_ = new_block(static_cast<std::uint32_t>(n));
  std::memcpy(block_->text(), text, n);
}

basic_string_t::basic_string_t(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  block_ = new_block(static_cast<std::uint32_t>(text.size()));
  std::memcpy(block_->text(), text.data(), text.size());
}

basic_string_t::basic_string_t(const basic_string_t& other) noexcept : block_(other.block_) {
  if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
}

basic_string_t& basic_string_t::operator=(const basic_string_t& other) noexcept {
  // Counting up before releasing keeps self-assignment alive: a count of 1 goes to 2 and back to
  // 1, never reaching 0.
  if (other.block_) other.block_->count.fetch_add(1, std::memory_order_relaxed);
  release();
  block_ = other.block_;
  return *this;
}

basic_string_t& basic_string_t::operator=(basic_string_t&& other) noexcept {
  if (this != &other) {
    release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

void basic_string_t::release() noexcept {
  if (!block_) return;
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
  if (block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(block_);
  block_ = nullptr;
}

basic_string_t basic_string_t::allocate(std::uint32_t length, char** text) {
  basic_string_t result;
  if (length > 0) result.block_ = new_block(length);
  if (text) *text = result.block_ ? result.block_->text() : nullptr;
  return result;
}

void basic_string_t::format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring pass uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // The new text is built apart from the old one, so arguments may point into the text being
  // replaced.
  basic_string_t result;
  if (n > 0) {
    char* text = nullptr;
    result = allocate(static_cast<std::uint32_t>(n), &text);
    std::vsnprintf(text, static_cast<std::size_t>(n) + 1, format, again);
  }
  va_end(again);
  *this = std::move(result);
}

std::uint32_t basic_string_t::hash() const noexcept {
  constexpr std::uint32_t basis = 0x811C9DC5u;
  if (!block_) return basis;
  std::uint32_t cached = block_->hash.load(std::memory_order_relaxed);
  if (cached) return cached;
  // Samples about ten bytes spread over the text, so long names hash fast.
  std::uint32_t h = basis;
  // Length 25 gives step 3 and reads offsets 0, 3 up to 24, nine bytes; texts shorter than 10 are
  // read whole.
  const std::uint32_t step = block_->length / 10 + 1;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block_->text());
  for (std::uint32_t i = 0; i < block_->length; i += step) h = bytes[i] ^ (h * 16777619u);
  // 0 marks a hash not yet computed, so a real 0 is stored as 1.
  if (h == 0) h = 1;
  block_->hash.store(h, std::memory_order_relaxed);
  return h;
}

}  // namespace ostrel
