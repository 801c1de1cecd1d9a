// Runs a piece of a test on a thread of a small stack, so that a check that
// some walk over a long chain does not recurse once a link needs a chain
// only as long as that stack, not one as long as the main thread's.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <type_traits>

namespace test_support {

// Every call, however small, takes at least this much of the stack: the
// return address and the frame's alignment.
inline constexpr std::size_t kLeastFrame = 16;

// Runs body on a new thread of stack_bytes of stack and waits for it; the
// thread's guard page ends the program if body outgrows the stack.
template <class Body>
void run_on_small_stack(std::size_t stack_bytes, Body&& body) {
  using body_t = std::remove_reference_t<Body>;
  pthread_attr_t attr;
  ASSERT_EQ(0, pthread_attr_init(&attr));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attr, stack_bytes));
  pthread_t thread;
  const int made = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        (*static_cast<body_t*>(arg))();
        return nullptr;
      },
      const_cast<void*>(static_cast<const void*>(&body)));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(0, made);
  ASSERT_EQ(0, pthread_join(thread, nullptr));
}

}  // namespace test_support
