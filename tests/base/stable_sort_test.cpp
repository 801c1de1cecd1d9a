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

TEST(BoundedStableSort, RunsByInsertionGiveTheSameOrder) {
  // Runs of 32 by insertion, then merges: the order of a plain merge for
  // every length around the run boundaries, ties kept in order.
  for (const std::size_t n : {1u, 2u, 31u, 32u, 33u, 64u, 65u, 100u}) {
    SCOPED_TRACE(n);
    std::vector<std::pair<int, std::size_t>> v;
    for (std::size_t i = 0; i < n; ++i) v.emplace_back(static_cast<int>((i * 37) % 11), i);
    auto by_runs = v;
    auto plain = v;
    const auto less = [](const auto& x, const auto& y) { return x.first < y.first; };
    bounded_stable_sort(by_runs, less, 32);
    bounded_stable_sort(plain, less);
    EXPECT_EQ(by_runs, plain);
    EXPECT_TRUE(std::is_sorted(by_runs.begin(), by_runs.end()));
  }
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
    for (const std::size_t run : {1u, 32u}) {
      std::vector<int> v;
      for (int i = 0; i < 77; ++i) v.push_back((i * 7) % 5);
      auto sorted = v;
      bounded_stable_sort(sorted, less, run);
      auto a = v, b = sorted;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << name << " runs of " << run;
    }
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
