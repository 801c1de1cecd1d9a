// A count of the live objects of a kind, kept by a member that takes no
// room: every construction (copies too) adds one, every destruction takes
// one away. Billboards carry one, so a check can tell that an effect left
// none of its pieces behind. Billboards live on one thread only.
#pragma once

#include <cstdint>

template <class Kind>
struct LiveCount {
  LiveCount() { ++count; }
  LiveCount(const LiveCount&) { ++count; }
  ~LiveCount() { --count; }
  LiveCount& operator=(const LiveCount&) { return *this; }

  static inline std::int64_t count = 0;
};
