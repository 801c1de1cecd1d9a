// A stable sort that stays inside its range whatever the comparator answers.
// The game's data decides some orders through comparators that are not
// strict weak orders (a "less" that can say yes both ways, or never the same
// twice); the standard sorts may then read past the range. This one is a
// bottom-up merge over indices: every read is bounds-checked by its loop, so a
// bad comparator only gives some permutation of the input, never a fault.
// Equal elements (neither less) keep their order.
//
// With `run` above 1 the sort first orders runs of that many elements by
// insertion and merges from there, as the usual library stable sort does
// (runs of 32): for a comparator that is a strict weak order the result is
// the same, for one that is not it follows that shape.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace ostrel {

template <class It, class Less>
void bounded_stable_sort(It first, It last, Less less, std::size_t run = 1) {
  using value_t = typename std::iterator_traits<It>::value_type;
  const auto n = static_cast<std::size_t>(std::distance(first, last));
  if (n < 2) return;
  if (run < 1) run = 1;
  std::vector<value_t> a;
  a.reserve(n);
  for (It it = first; it != last; ++it) a.push_back(std::move(*it));
  // Each run by insertion: an element moves left past those it is strictly
  // less than, never past the run's start.
  for (std::size_t lo = 0; run > 1 && lo < n; lo += run) {
    const std::size_t hi = lo + run < n ? lo + run : n;
    for (std::size_t i = lo + 1; i < hi; ++i) {
      value_t x = std::move(a[i]);
      std::size_t j = i;
      for (; j > lo && less(x, a[j - 1]); --j) a[j] = std::move(a[j - 1]);
      a[j] = std::move(x);
    }
  }
  std::vector<value_t> b(a.size());
  for (std::size_t width = run; width < n; width *= 2) {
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
void bounded_stable_sort(Range& range, Less less, std::size_t run = 1) {
  bounded_stable_sort(std::begin(range), std::end(range), less, run);
}

}  // namespace ostrel
