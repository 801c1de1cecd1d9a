// A large per-thread scratch buffer for the log writers.
#pragma once

#include <cstddef>
#include <memory>

// Size characters of scratch space for one call. Per thread rather than on
// the stack (worker threads may have small stacks), made on a thread's first
// use so idle threads carry none. A call made while the thread ends, after
// its buffer is gone, gets one of its own for the call. Every user of the
// same Char and Size on a thread shares the buffer, so a holder must not call
// another user while it writes into it.
template <typename Char, std::size_t Size>
class thread_buffer_t {
 public:
  thread_buffer_t() {
    if (gone) {
      own_.reset(new Char[Size]);
      data_ = own_.get();
      return;
    }
    if (!holder.buffer) holder.buffer.reset(new Char[Size]);
    data_ = holder.buffer.get();
  }
  thread_buffer_t(const thread_buffer_t&) = delete;
  thread_buffer_t& operator=(const thread_buffer_t&) = delete;

  Char* get() const { return data_; }

 private:
  struct holder_t {
    std::unique_ptr<Char[]> buffer;
    ~holder_t() { gone = true; }
  };
  static inline thread_local bool gone = false;
  static inline thread_local holder_t holder;

  std::unique_ptr<Char[]> own_;
  Char* data_ = nullptr;
};
