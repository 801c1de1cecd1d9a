// The item tidy: every key over one list of forty items (a reviewed golden),
// the cases every key must keep (filled stacks, singles before stacks,
// unidentified items last, colour tags that do not count, keys that only
// fill stacks), and three properties over random lists: equal items keep
// their order, no item is won or lost, and filling stacks twice changes
// nothing. A comparator that is no order must not take the sort out of the
// list.
#include "camp/items/tidy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "data/xorshift.h"
#include "tests/camp/items/items_fixture.h"
#include "tests/support/golden.h"

namespace items_test {
namespace {

using ostrel::data::item_t;
using ostrel::data::item_list_t;

const ostrel::data::param_block_t kStats = {100, 20, 10, 30};

// Each item carries its first position in its float value, which no order
// reads.
std::vector<item_t> tagged(std::vector<item_t> items) {
  for (std::size_t i = 0; i < items.size(); ++i) items[i].float_value = static_cast<float>(i);
  return items;
}

std::vector<item_t> tidied(std::vector<item_t> items, std::int32_t key) {
  item_list_t list;
  list.items = std::move(items);
  ostrel::camp::tidy(list, key, kPlayer, kStats);
  return list.items;
}

std::vector<int> tags(const std::vector<item_t>& items) {
  std::vector<int> out;
  for (const item_t& i : items) out.push_back(static_cast<int>(i.float_value));
  return out;
}

std::vector<int> counts(const std::vector<item_t>& items) {
  std::vector<int> out;
  for (const item_t& i : items) out.push_back(i.single() ? 1 : i.count);
  return out;
}

// A random list: singles with holders and levels, stacks of every size,
// some of them unidentified.
std::vector<item_t> random_list(std::uint32_t seed, int n) {
  ostrel::Xorshift::xorshift_t<32> g{seed};
  const std::int32_t singles[] = {kSword, kRod, kAxe, kShield, kRing};
  const std::int32_t stacks[] = {kPotion, kBomb, kHerb, kSeed, kScroll, kOrb, kWhetstone};
  const std::int32_t holders[] = {0, 0, kPlayer, kCompanion};
  std::vector<item_t> items;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t pick = ostrel::Xorshift::uniform_index32(g, 12);
    const std::uint32_t hidden = ostrel::Xorshift::uniform_index32(g, 5);
    item_t item;
    if (pick < 5) {
      const std::uint32_t holder = ostrel::Xorshift::uniform_index32(g, 4);
      const auto level = static_cast<std::int32_t>(ostrel::Xorshift::uniform_index32(g, 8)) - 2;
      item = single(singles[pick], holders[holder], level);
    } else {
      const auto count = static_cast<std::int32_t>(ostrel::Xorshift::uniform_index32(g, 4)) + 1;
      item = stack(stacks[pick - 5], count);
    }
    items.push_back(hidden == 0 ? unknown(item) : item);
  }
  return tagged(items);
}

class TidyTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    put_item_tables();
  }
};

TEST_F(TidyTest, EveryKeyOverFortyItems) {
  const std::vector<item_t> forty = random_list(0x2468ACE1u, 40);
  std::string text;
  for (std::int32_t key = 114; key <= 138; ++key) {
    text += std::to_string(key) + ":";
    for (const item_t& item : tidied(forty, key)) {
      text += ' ';
      text += std::to_string(static_cast<int>(item.float_value));
      if (!item.single()) {
        text += 'x';
        text += std::to_string(item.count);
      }
    }
    text += "\n";
  }
  test_support::expect_golden("tests/camp/items/golden/tidy_keys.txt", text);

  // The shuffle keeps the filled list, in some order.
  std::vector<item_t> shuffled = tidied(forty, 113);
  std::vector<item_t> filled = tidied(forty, 0);
  const auto by_tag = [](const item_t& a, const item_t& b) { return a.float_value < b.float_value; };
  std::sort(shuffled.begin(), shuffled.end(), by_tag);
  EXPECT_EQ(tags(shuffled), tags(filled));
  EXPECT_EQ(counts(shuffled), counts(filled));
}

TEST_F(TidyTest, TwoPartStacksFillTheFirstWhateverTheKey) {
  for (std::int32_t key = 112; key <= 139; ++key) {
    SCOPED_TRACE(key);
    const std::vector<item_t> after = tidied(tagged({stack(kPotion, 3), stack(kPotion, 2)}), key);
    ASSERT_EQ(after.size(), 2u);
    if (key == 113) {
      EXPECT_EQ(after[0].count + after[1].count, 5);
      EXPECT_EQ(std::max(after[0].count, after[1].count), 4);
    } else {
      EXPECT_EQ(counts(after), (std::vector<int>{4, 1}));
      EXPECT_EQ(tags(after), (std::vector<int>{0, 1}));
    }
  }
}

TEST_F(TidyTest, OnlyFillingStacksOutsideTheKeys) {
  const std::vector<item_t> list =
      tagged({stack(kBomb, 2), single(kRod), stack(kScroll, 1), stack(kBomb, 3), single(kSword), stack(kScroll, 1)});
  for (const std::int32_t key : {0, 112, 139, -114}) {
    SCOPED_TRACE(key);
    const std::vector<item_t> after = tidied(list, key);
    EXPECT_EQ(tags(after), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(counts(after), (std::vector<int>{5, 1, 2, 1}));
  }
}

TEST_F(TidyTest, Key123PutsSinglesFirstAndKeepsTheirOrder) {
  const std::vector<item_t> list = tagged({stack(kBomb, 9), single(kSword), stack(kScroll, 3), single(kRing),
                                           single(kShield), stack(kHerb, 1), single(kRod)});
  EXPECT_EQ(tags(tidied(list, 123)), (std::vector<int>{1, 3, 4, 6, 0, 2, 5}));
  // With holders: the player's equipment, the companion's, the rest, then
  // the unidentified.
  const std::vector<item_t> held = tagged({single(kSword), unknown(single(kRod)), single(kShield, kCompanion),
                                           stack(kBomb, 9), single(kRing, kPlayer)});
  EXPECT_EQ(tags(tidied(held, 123)), (std::vector<int>{4, 2, 0, 1, 3}));
}

TEST_F(TidyTest, UnidentifiedItemsGoLastInTheirOrder) {
  // One group, so the default order's identification rule applies too.
  const std::vector<item_t> weapons =
      tagged({unknown(single(kSword, 0, 3)), single(kAxe), single(kRod, 0, 1), unknown(single(kRod)),
              single(kSword, 0, 2), unknown(single(kAxe))});
  for (std::int32_t key = 114; key <= 122; ++key) {
    SCOPED_TRACE(key);
    const std::vector<int> after = tags(tidied(weapons, key));
    // The axe is unknown by default: 1, 0, 3, 5 stay unknown in this order.
    const std::vector<int> tail(after.end() - 4, after.end());
    EXPECT_EQ(tail, (std::vector<int>{0, 1, 3, 5}));
  }
}

TEST_F(TidyTest, NamesCompareWithoutTheirColourTags) {
  // The sword's long name is "[ff0000]Blade", the rod's "Blade", the ring's
  // empty: the sword and the rod tie and go by class word.
  const std::vector<item_t> list = tagged({single(kRod), single(kRing), single(kSword)});
  EXPECT_EQ(tags(tidied(list, 117)), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(tags(tidied(list, 118)), (std::vector<int>{2, 0, 1}));
}

TEST_F(TidyTest, EqualItemsKeepTheirOrder) {
  // Copies of one template are equal under every key; full stacks are not
  // merged, so every copy stays.
  const std::vector<item_t> templates = {single(kSword, 0, 1), single(kSword, kPlayer), single(kRod, kCompanion),
                                         unknown(single(kAxe)), single(kShield), stack(kPotion, 4),
                                         stack(kHerb, 1), unknown(stack(kSeed, 2)), stack(kScroll, 3),
                                         stack(kOrb, 2)};
  for (std::uint32_t seed : {7u, 99u, 12345u}) {
    ostrel::Xorshift::xorshift_t<32> g{seed};
    std::vector<item_t> list;
    std::vector<std::size_t> kinds;
    for (int i = 0; i < 45; ++i) {
      const std::uint32_t pick = ostrel::Xorshift::uniform_index32(g, static_cast<std::uint32_t>(templates.size()));
      list.push_back(templates[pick]);
      kinds.push_back(pick);
    }
    list = tagged(list);
    for (std::int32_t key = 114; key <= 138; ++key) {
      SCOPED_TRACE(std::to_string(seed) + " key " + std::to_string(key));
      std::vector<int> last(templates.size(), -1);
      for (const item_t& item : tidied(list, key)) {
        const int tag = static_cast<int>(item.float_value);
        const std::size_t kind = kinds[static_cast<std::size_t>(tag)];
        EXPECT_LT(last[kind], tag);
        last[kind] = tag;
      }
    }
  }
}

TEST_F(TidyTest, NoItemIsWonOrLostAndFillingTwiceChangesNothing) {
  for (std::uint32_t seed : {1u, 2u, 3u, 0xDEADBEEFu}) {
    SCOPED_TRACE(seed);
    const std::vector<item_t> list = random_list(seed, 37);
    const std::vector<item_t> filled = tidied(list, 0);
    const std::vector<item_t> again = tidied(filled, 0);
    EXPECT_EQ(tags(again), tags(filled));
    EXPECT_EQ(counts(again), counts(filled));
    for (std::int32_t key = 113; key <= 138; ++key) {
      SCOPED_TRACE(key);
      std::vector<item_t> after = tidied(list, key);
      std::sort(after.begin(), after.end(),
                [](const item_t& a, const item_t& b) { return a.float_value < b.float_value; });
      EXPECT_EQ(tags(after), tags(filled));
      EXPECT_EQ(counts(after), counts(filled));
    }
  }
}

TEST_F(TidyTest, ACircularDefaultOrderStaysInsideTheList) {
  // The unknown herb (group 4, number 9) goes before the scroll (group 6,
  // number 11) by number, the scroll before the whetstone (group 4, number
  // 13), and the whetstone before the herb (same group, identified first):
  // no order holds, over runs past the insertion length.
  std::vector<item_t> list;
  for (int i = 0; i < 70; ++i) {
    switch (i % 3) {
      case 0: list.push_back(unknown(stack(kHerb, 1))); break;
      case 1: list.push_back(stack(kScroll, 3)); break;
      default: list.push_back(stack(kWhetstone, 9)); break;
    }
  }
  list = tagged(list);
  std::vector<item_t> after = tidied(list, 114);
  ASSERT_EQ(after.size(), list.size());
  std::sort(after.begin(), after.end(), [](const item_t& a, const item_t& b) { return a.float_value < b.float_value; });
  EXPECT_EQ(tags(after), tags(list));
}

}  // namespace
}  // namespace items_test
