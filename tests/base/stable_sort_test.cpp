#include "base/stable_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using ostrel::bounded_stable_sort;

TEST(BoundedStableSort, SortsAndKeepsTiesInOrder) {
  std::vector<std::pair<int, char>> v{{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}, {3, 'f'}, {0, 'g'}};
  bounded_stable_sort(v, [](const auto& x, const auto& y) { return x.first < y.first; });
  const std::vector<std::pair<int, char>> want{{0, 'g'}, {1, 'b'}, {1, 'e'}, {2, 'd'},
                                               {3, 'a'}, {3, 'c'}, {3, 'f'}};
  EXPECT_EQ(v, want);
}

TEST(BoundedStableSort, AComparatorThatIsNoOrderStillGivesAPermutation) {
  // "Less" answers yes both ways, or flips on every call: the input must come
  // back as a permutation of itself, with every read inside the range (the
  // sanitizers watch the reads).
  std::uint32_t state = 12345;
  const std::vector<std::pair<const char*, bool (*)(int, int)>> comparators{
      {"always", [](int, int) { return true; }},
      {"never", [](int, int) { return false; }},
      {"less-or-equal", [](int a, int b) { return a <= b; }},
  };
  for (const auto& [name, less] : comparators) {
    std::vector<int> v;
    for (int i = 0; i < 37; ++i) v.push_back((i * 7) % 5);
    auto sorted = v;
    bounded_stable_sort(sorted, less);
    auto a = v, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << name;
  }
  std::vector<int> v(100);
  for (int i = 0; i < 100; ++i) v[i] = i;
  bounded_stable_sort(v, [&state](int, int) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return (state & 1) != 0;
  });
  std::sort(v.begin(), v.end());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(v[i], i);
}

}  // namespace
