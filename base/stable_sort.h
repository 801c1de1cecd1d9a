// A stable sort that stays inside its range whatever the comparator answers.
// The game's data decides some orders through comparators that are not
// strict weak orders (a "less" that can say yes both ways, or never the same
// twice); the standard sorts may then read past the range. This one is a
// bottom-up merge over indices: every read is bounds-checked by its loop, so a
// bad comparator only gives some permutation of the input, never a fault.
// Equal elements (neither less) keep their order.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace ostrel {

template <class It, class Less>
void bounded_stable_sort(It first, It last, Less less) {
  using value_t = typename std::iterator_traits<It>::value_type;
  const auto n = static_cast<std::size_t>(std::distance(first, last));
  if (n < 2) return;
  std::vector<value_t> a;
  a.reserve(n);
  for (It it = first; it != last; ++it) a.push_back(std::move(*it));
  std::vector<value_t> b(a.size());
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = lo + width < n ? lo + width : n;
      const std::size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      std::size_t i = lo, j = mid, k = lo;
      // The right element goes first only when it is strictly less, so ties
      // keep the left (earlier) one first.
      while (i < mid && j < hi) b[k++] = less(a[j], a[i]) ? std::move(a[j++]) : std::move(a[i++]);
      while (i < mid) b[k++] = std::move(a[i++]);
      while (j < hi) b[k++] = std::move(a[j++]);
    }
    a.swap(b);
  }
  for (std::size_t i = 0; i < n; ++i, ++first) *first = std::move(a[i]);
}

template <class Range, class Less>
void bounded_stable_sort(Range& range, Less less) {
  bounded_stable_sort(std::begin(range), std::end(range), less);
}

}  // namespace ostrel
