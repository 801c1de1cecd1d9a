// Which sanitizer a build runs under, for the code that manages memory of
// its own and must tell the sanitizer or step aside. Both compilers' ways of
// saying so are read: clang's __has_feature, gcc's __SANITIZE_*__.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLMARCH_ASAN 1
#endif
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SOLMARCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOLMARCH_ASAN 1
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOLMARCH_SANITIZED 1
#endif
