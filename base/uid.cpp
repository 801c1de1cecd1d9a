#include "base/uid.h"

#include <mutex>
#include <random>

namespace ostrel {

namespace {

std::mutex& uid_mutex() {
  static std::mutex m;
  return m;
}

uid_source_t& uid_source() {
  static uid_source_t source;
  return source;
}

// Made on first use, inside the lock: a seed from the operating system's
// random source (which throws when it has none), then 100 outputs thrown away.
std::mt19937& uid_generator() {
  static std::mt19937 generator = [] {
    std::random_device device;
    std::mt19937 g(static_cast<std::uint32_t>(device()));
    g.discard(100);
    return g;
  }();
  return generator;
}

}  // namespace

uid128_t::uid128_t() : words{} {
  std::lock_guard<std::mutex> lock(uid_mutex());
  if (const uid_source_t& source = uid_source()) {
    source(words);
    return;
  }
  std::mt19937& g = uid_generator();
  // Filled from the last word to the first; the raw 32-bit outputs are the
  // uniform draws (no distribution, so every platform gives the same words).
  for (int i = 3; i >= 0; --i) words[i] = static_cast<std::uint32_t>(g());
  // A zero word is drawn again, at most four times, so the loop always ends.
  for (std::uint32_t& w : words) {
    for (int tries = 0; w == 0 && tries < 4; ++tries) w = static_cast<std::uint32_t>(g());
  }
}

uid_source_t set_uid_source(uid_source_t source) {
  std::lock_guard<std::mutex> lock(uid_mutex());
  uid_source_t previous = std::move(uid_source());
  uid_source() = std::move(source);
  return previous;
}

}  // namespace ostrel
