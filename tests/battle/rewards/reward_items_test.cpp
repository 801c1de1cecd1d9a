/*
 * Checks the items a reward lays on the floor: where they go, which ones the party gets, how many
 * extras come, and what the screen is told. The fixture builds one room and small unit and drop
 * tables, calls add_reward_items through reward(), and reads the result back from the world's cell
 * index. Items of earlier calls stay on their cells unless a test erases them, so forget() only
 * hides them from the later readings. The order in which items are compared is tested without a
 * world.
 */
#include "battle/rewards/reward_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

#include "battle/rewards/defeat_rolls.h"
#include "battle/rewards/kotodama.h"
#include "battle/stratum/implement.h"
#include "battle/unit/object.h"
#include "data/game_sections.h"
#include "tests/battle/rewards/rewards_fixture.h"

namespace {

using lines_t = std::vector<std::string>;
using test_support::fld_record_t;
using ostrel::stratum::none;

constexpr std::int32_t kSword = 0x02000001;   // weapon of type 1 (the first character)
constexpr std::int32_t kBow = 0x02000002;     // weapon of type 2 (the second character)
constexpr std::int32_t kMail = 0x03000001;    // kind 8
constexpr std::int32_t kRing = 0x04000001;    // kind 9
constexpr std::int32_t kTonic = 0x06000001;   // kind 10, sub-kind 0x21000060
constexpr std::int32_t kSpecial = 0x06300000;  // the extra list runs from 1 to 8

// A drop row for one item, with the same chance written to both chance fields.
fld_record_t drop(std::int32_t key, std::int16_t chance) {
  fld_record_t r(36);
  r.i32(0, key).i16(4, 0).i16(6, -1).i32(8, 1);
  r.i16(16, 1).i16(18, 99).i16(20, chance).i16(22, chance);
  return r;
}

// What can be compared between two rewards. The serial is left out, since each item made gets its
// own.
struct placed_t {
  std::int32_t id;
  std::int32_t x, y;
  std::uint32_t flags;
  friend bool operator==(const placed_t&, const placed_t&) = default;
};

class RewardItems : public rewards_test::RewardsTest {
 protected:
  void SetUp() override {
    RewardsTest::SetUp();
    auto character = [](std::int32_t id, std::int32_t weapon_type) {
      return std::move(items_test::unit_row(id, 1).i32(20, weapon_type));
    };
    auto item = [](std::int32_t id, std::int32_t kind) {
      return std::move(items_test::unit_row(id, kind).i32(16, 1).i32(28, 4));
    };
    // The characters have weapon types 1, 2 and 4 but the weapons only 1 and 2, so the third
    // character finds no weapon of its own.
    std::vector<fld_record_t> rows = {character(10, 1), character(20, 2), character(30, 4),
                                      std::move(item(kSword, 7).i32(24, 1)), std::move(item(kBow, 7).i32(24, 2)),
                                      item(kMail, 8), item(kRing, 9), std::move(item(kTonic, 10).i32(8, 0x21000060))};
    for (std::int32_t k = 1; k <= 8; ++k) rows.push_back(item(kSpecial + k, 6));
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
    ASSERT_TRUE(test_support::put_fld_table(
        "btDropped", 36, {drop(kSword, 100), drop(kBow, 50), drop(kMail, 60), drop(kRing, 100), drop(kTonic, 100)}));
    items_test::put_texts({{1, static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(70, 1)), {"Sora"}}});
    // The default reward point and the placing of items need a floor with a room, which the bare
    // world from the base fixture does not have.
    ASSERT_TRUE(ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr, [](ROGUE::CRogueMap& m) {
      ostrel::stratum::single_room_layout(m, 9, 10);
    }));
    floor_row.level = 5;
    floor_row.serial = 0x25000001;
    // The world keeps the addresses of floor_row and difficulty. They are members of the fixture
    // so that they last until TearDown has let go of the world.
    set_item_row(&floor_row);
    world->floor_record.row = &floor_row;
    difficulty = ostrel::info::difficultyinf_t::default_record();
    world->difficulty = &difficulty;
  }
  void TearDown() override {
    // The grid size is global and would otherwise carry over into the next test.
    ostrel::stratum::set_grid_size(0, 0);
    RewardsTest::TearDown();
  }
  // Writes the rate into the record's bytes at offset 92; the pointer the world holds sees the
  // change at once.
  void set_extra_rate(float rate) { std::memcpy(reinterpret_cast<unsigned char*>(&difficulty) + 92, &rate, 4); }
  // The items on the floor that came after the last forget(), in the order
  // they were made.
  std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> objects() const {
    std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> out;
    for (const auto& entry : world->cell_index.entries())
      if (auto item = std::dynamic_pointer_cast<ostrel::battle::unit::litem_t>(entry.object))
        if (!forgotten.contains(item->serial)) out.push_back(item);
    // The cell index is not read in the order of making, but a later item has a higher serial.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->serial < b->serial; });
    return out;
  }
  std::vector<placed_t> placed() const {
    std::vector<placed_t> out;
    for (const auto& object : objects()) out.push_back({object->item.id, object->x, object->y, object->item.flags});
    return out;
  }
  // The hidden items still occupy their cells, so the next reward has to place its own around
  // them.
  void forget() {
    for (const auto& object : objects()) forgotten.insert(object->serial);
  }
  std::vector<std::int32_t> ids() const {
    std::vector<std::int32_t> out;
    for (const placed_t& p : placed()) out.push_back(p.id);
    return out;
  }
  // By default there are no extra items and no kotodama check, which leaves only the party's
  // slots.
  std::int32_t reward(std::int32_t dir = 2, float extra = 0.0f, std::int32_t kotodama = 0) {
    return ostrel::battle::add_reward_items(*world, {5, 5}, dir, extra, kotodama);
  }

  ostrel::info::floorinf_t floor_row{};
  ostrel::info::difficultyinf_t difficulty{};
  std::set<std::uint32_t> forgotten;
};

TEST_F(RewardItems, TheDefaultPointIsTheMiddleOfRoomOne) {
  // The room covers (2, 2) to (10, 11).
  EXPECT_EQ(ostrel::battle::reward_point(*world, {none, none}), (ostrel::stratum::point_t{6, 6}));
  EXPECT_EQ(ostrel::battle::reward_point(*world, {none, 3}), (ostrel::stratum::point_t{6, 3}));
  EXPECT_EQ(ostrel::battle::reward_point(*world, {8, 9}), (ostrel::stratum::point_t{8, 9}));
  auto bare = ostrel::battle::make_system(false, false);
  EXPECT_EQ(ostrel::battle::reward_point(*bare, {none, none}), (ostrel::stratum::point_t{0, 0}));
}

TEST_F(RewardItems, SlotsFollowThePartySize) {
  struct case_t {
    std::int32_t variable;
    std::vector<std::int32_t> ids;
  } cases[] = {
      // One character: ring, three tonic slots (one tonic), swords, mail.
      {0, {kRing, kTonic, kSword, kMail}},
      {1, {kRing, kTonic, kSword, kMail}},
      // Two or more: no tonics; the bow goes to the second character.
      {2, {kRing, kBow, kSword, kMail}},
      {7, {kRing, kBow, kSword, kMail}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.variable);
    ostrel::data::set_ivalue(13, c.variable);
    forget();
    EXPECT_EQ(reward(), 0);
    EXPECT_EQ(ids(), c.ids);
  }
  // The variable still holds 7 from the last case.
  EXPECT_EQ(ostrel::battle::reward_party_size(), 3);
}

TEST_F(RewardItems, TheSameWorldStateGivesTheSameReward) {
  ostrel::data::set_ivalue(13, 2);
  const auto item_before = world->item_random.state();
  const auto acquire_before = world->acquire_random.state();
  reward(4);
  const std::vector<placed_t> first = placed();
  // The reward leaves both generators as they were, which is why a second call from the same state
  // can repeat it.
  EXPECT_EQ(world->item_random.state(), item_before);
  EXPECT_EQ(world->acquire_random.state(), acquire_before);
  for (std::int32_t dir : {9, -1, 4}) {
    SCOPED_TRACE(dir);
    // The items are really taken off here, not just hidden: on occupied cells the next reward
    // would land elsewhere and the positions would differ. The list from objects() is separate
    // from the index, so erasing does not upset the loop.
    for (const auto& object : objects()) world->cell_index.erase_serial(object->serial);
    forget();
    reward(dir);
    EXPECT_EQ(placed(), first) << "a direction outside 0 to 7 is 4";
  }
  EXPECT_FALSE(first.empty());
}

TEST_F(RewardItems, ExtraItemsBySureCountAndRemainingChance) {
  ostrel::data::set_ivalue(13, 3);
  struct case_t {
    float rate;
    float extra;
    // A range, because the fraction is left to chance: a rate of 2.5 with a factor of 1 gives two
    // sure items and perhaps a third, while a factor of 0 gives none.
    std::size_t low, high;
  } cases[] = {{1.0f, 1.0f, 1, 1},
               {2.5f, 1.0f, 2, 3},
               {2.5f, 0.0f, 0, 0},
               {0.0f, 1.0f, 0, 0},
               // Rates past any floor are bounded before they are counted.
               {std::numeric_limits<float>::infinity(), 1.0f, 1, 100},
               {1e30f, 1.0f, 0, 100},  // the cells near the point are taken by now
               {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0, 0}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.rate);
    set_extra_rate(c.rate);
    forget();
    reward(2, c.extra);
    const std::vector<placed_t> made = placed();
    // The extras are told by their ids, which are the only ones in these tables above kSpecial.
    const auto n = static_cast<std::size_t>(std::count_if(made.begin(), made.end(),
                                                          [](const placed_t& p) { return p.id > kSpecial; }));
    EXPECT_GE(n, c.low);
    EXPECT_LE(n, c.high);
    for (const placed_t& p : made)
      if (p.id > kSpecial) {
        EXPECT_EQ(p.flags & 0x10u, 0x10u);
      }
  }
}

TEST_F(RewardItems, KotodamaOrBossYoukonComesBack) {
  // Both chances are 0, so the -6 further down can only be the boss amount, returned as a negative
  // number.
  const auto youkon = rewards_test::chance_row(0.0f, 0.0f, 2, 6);
  set_youkon_row(&youkon);
  Run("opened = 0 function BTL_GetOpenedKotodama(b) return opened end");
  const auto stream = [] { return ostrel::data::dungeon_section().get().stream(ostrel::battle::kYoukonStream).x; };
  EXPECT_EQ(reward(2, 0.0f, 0), 0) << "no check without a kotodama base";
  // The script answers 0, not opened yet, so the kotodama comes back as 1. Once it answers 1, the
  // boss youkon takes its place.
  EXPECT_EQ(reward(2, 0.0f, 77), 1);
  Run("opened = 1");
  EXPECT_EQ(reward(2, 0.0f, 77), -6) << "the boss youkon amount";
  world->boss_youkon = false;
  const auto before = stream();
  EXPECT_EQ(reward(2, 0.0f, 77), 0);
  // With no boss youkon to give, the random stream must not move either, or later draws would
  // change.
  EXPECT_EQ(stream(), before);
}

TEST_F(RewardItems, EachItemIsNamedThenPlacedAndLaunched) {
  // Leaves a single item to drop, so every serial in the journal belongs to it.
  ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kRing, 100)}));
  reward();
  ASSERT_EQ(placed().size(), 1u);
  const lines_t journal = Journal();
  char serial[16];
  std::snprintf(serial, sizeof serial, "0x%08x", objects()[0]->serial);
  // The item's actor comes first; the name and the placing run on their own;
  // the launch waits for both watches and the wait.
  ASSERT_EQ(journal.size(), 8u);
  auto at = [&journal](const std::string& line) { return std::find(journal.begin(), journal.end(), line) - journal.begin(); };
  auto starting = [&journal](const std::string& prefix) {
    return std::find_if(journal.begin(), journal.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
           journal.begin();
  };
  EXPECT_LT(starting("add_actor("), starting(std::string("add_lower_actor(") + serial));
  EXPECT_LT(starting(std::string("add_lower_actor(") + serial), at(std::string("make_place_callback(") + serial + ",2)"));
  // A line that is missing gives the journal's length, 8, so a bound of 8 checks that the line is
  // there.
  EXPECT_LT(at(std::string("footer(") + serial + ",\"\",0,0,0)"), 8);
  EXPECT_LT(at(std::string("make_place_callback(") + serial + ",2)"), at(std::string("launch(") + serial + ",1)"));
  EXPECT_LT(at("watch(ref)"), at("watch(null)"));
  EXPECT_LT(at("watch(null)"), at("wait(0)"));
  EXPECT_LT(at("wait(0)"), at(std::string("launch(") + serial + ",1)"));
  // The item is identified once laid out.
  EXPECT_EQ(objects()[0]->item.flags & 0x18u, 0x10u);
}

TEST(RewardItemOrder, IdsThenFlagsThenContent) {
  using ostrel::data::item_t;
  auto make = [](std::int32_t id, std::uint32_t flags, std::int32_t count, float growth, std::int32_t level) {
    item_t i;
    i.id = id;
    i.flags = flags;
    i.count = count;
    i.float_value = growth;
    i.level = level;
    return i;
  };
  struct case_t {
    const char* name;
    item_t a, b;
    bool less;
  } cases[] = {
      {"id", make(1, 9, 9, 9, 0), make(2, 0, 0, 0, 0), true},
      {"flags", make(1, 0, 9, 0, 0), make(1, 1, 0, 0, 0), true},
      {"count", make(1, 0, 1, 9, 0), make(1, 0, 2, 0, 0), true},
      {"growth", make(1, 0, 1, 0.5f, 0), make(1, 0, 1, 1.0f, 0), true},
      {"equal stacks", make(1, 0, 1, 1.0f, 0), make(1, 0, 1, 1.0f, 0), false},
      {"single level", make(1, 1, 0, 0, 2), make(1, 1, 0, 0, 3), true},
      {"single ignores growth", make(1, 1, 0, 0.5f, 2), make(1, 1, 0, 0.0f, 2), false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Equal items are not less than each other, as a sort requires of its comparison.
    EXPECT_EQ(ostrel::battle::reward_item_less(c.a, c.b), c.less);
  }
}

}  // namespace
