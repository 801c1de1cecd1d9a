/*
 * Lays traps on small floors drawn as text and reads them back from the world's cell index. Most
 * cases build a skill row, run one effect through run() and count the traps; the usage check is
 * called directly, with traps placed by hand. run() replaces the order and the status, so an order
 * must be read before the next run. Traps stay in the cell index between runs, so a case that
 * measures one run clears it first.
 */
#include "battle/logic/effects/floor/trap_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/use_context.h"
#include "battle/unit/object.h"
#include "battle/unit/unit_memory.h"
#include "data/fld.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using ostrel::stratum::point_t;

// Ids of the two trap rows that SetUp writes. The rows differ only in the id and in bit 0x04 of
// byte 71, which kCounted has set.
constexpr std::int32_t kTrap = 0x04000020;
constexpr std::int32_t kCounted = 0x04000021;

class TrapActions : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    std::vector<test_support::fld_record_t> rows;
    for (const std::int32_t id : {kTrap, kCounted}) {
      // Fields are written by byte offset into a record of 76 bytes, the same size that
      // put_fld_table is given below.
      test_support::fld_record_t r(76);
      r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, 4).i32(16, 1).u8(71, id == kCounted ? 0x04 : 0x00);
      rows.push_back(r);
    }
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
    texts({{2, 600, {"<unit> lays traps"}}});
    config({{195, static_cast<double>(kTrap)}, {196, 1.0}});
  }
  // Runs only the before-compute step of Effect, with an empty target list, and returns its
  // result. user must be set first, because it is dereferenced. The effect works on order and
  // status, which are members so that a test can still read the sub-orders after the effect is
  // gone.
  template <class Effect>
  bool run(const ostrel::info::skillinf_t& r) {
    order = std::make_unique<act::action_t>(*world, *user, r, nullptr, 0, false);
    status = std::make_unique<unit_status_t>(user);
    Effect effect(order.get(), *status, context, r);
    status_list_t none;
    return effect.global_before_compute(none);
  }
  // The cells that hold a trap, sorted.
  std::vector<point_t> trap_cells() {
    std::vector<point_t> out;
    for (const auto& e : world->cell_index.entries())
      if (dynamic_cast<const ostrel::battle::unit::ltrap_t*>(e.object.get())) out.push_back(e.object->cell());
    // Sorted by row, then by column, so that two runs compare equal whatever order the index holds
    // the traps in.
    std::sort(out.begin(), out.end(), [](point_t a, point_t b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    return out;
  }
  // A trap counts as ignited when its ext is not set; entries that are not traps fail the cast and
  // are skipped.
  std::size_t ignited_traps() {
    std::size_t n = 0;
    for (const auto& e : world->cell_index.entries())
      if (auto* t = dynamic_cast<const ostrel::battle::unit::ltrap_t*>(e.object.get())) n += !t->ext;
    return n;
  }
  // Packs four signed ring counts into one param, a in the lowest byte and d in the highest. The
  // casts to uint8_t keep a negative count from spreading its sign over the other rings: (-1, 0,
  // 0, 0) gives 0x000000FF and (0, 3, 0, 0) gives 0x00000300. d is widened to unsigned before the
  // shift by 24, which could overflow an int.
  static std::int32_t ring_counts(std::int8_t a, std::int8_t b, std::int8_t c, std::int8_t d) {
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b) << 8 |
                                     static_cast<std::uint8_t>(c) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
  }

  std::shared_ptr<ostrel::battle::unit::unit_t> user;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> status;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
};

TEST_F(TrapActions, RingCountsChooseTheirCells) {
  // The user stands in the middle with at least two cells on each side, so rings 1 and 2 both fit
  // in the room.
  floor("#########\n#1111111#\n#1111111#\n#111a111#\n#1111111#\n#1111111#\n#########\n");
  auto npc = enemy_unit('a');
  user = npc;
  const point_t at = cell_of('a');
  const struct {
    const char* name;
    std::int32_t counts;
    std::size_t laid;
    std::int32_t reach;
  } cases[] = {
      {"ring 2 takes three of the cells at 1 and 2", ring_counts(0, 3, 0, 0), 3, 2},
      {"a negative count lays nothing there", ring_counts(-1, 0, 0, 0), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Traps of the previous case would otherwise be counted again.
    world->cell_index.clear();
    // The upper half of param 0 holds 600, the number of the log text that SetUp registered; param
    // 1 holds the packed ring counts.
    const auto& r = skill(0x10800030).code(59).param(0, 600 << 16).param(1, c.counts).real(0, 1.0f).real(1, 1.0f).row;
    ASSERT_TRUE(run<add_trap_t>(r));
    const auto cells = trap_cells();
    EXPECT_EQ(cells.size(), c.laid);
    // The distance is the larger of the two axis distances, so a diagonal neighbour is at 1.
    for (const point_t p : cells) EXPECT_LE(std::max(std::abs(p.x - at.x), std::abs(p.y - at.y)), c.reach);
  }
}

TEST_F(TrapActions, TheSameAiStateLaysTheSameTraps) {
  floor("#########\n#1111111#\n#111a111#\n#1111111#\n#########\n");
  auto npc = enemy_unit('a');
  user = npc;
  // With real 0 at 0.5 instead of 1.0 the number laid is not fixed, so only the upper limit of 2
  // is checked; the comparison of both runs is the stricter test.
  const auto& r = skill(0x10800031).code(59).param(0, 600 << 16).param(1, ring_counts(2, 0, 0, 0)).real(0, 0.5f).row;
  ASSERT_TRUE(run<add_trap_t>(r));
  const auto first = trap_cells();
  EXPECT_LE(first.size(), 2u);
  // The log has to be searched here, because the second run replaces the order.
  bool logged = false;
  for (const auto& s : order->suborders)
    if (auto* log = dynamic_cast<const act::show_log_t<0>*>(s.get()))
      logged = std::string(log->text.c_str()).find("lays traps") != std::string::npos;
  EXPECT_TRUE(logged);
  world->cell_index.clear();
  ASSERT_TRUE(run<add_trap_t>(r));
  EXPECT_EQ(trap_cells(), first) << "the copy of the AI state is never written back";
}

// The two rows differ in param 0 and give opposite answers in each state: no counted trap, only
// dormant ones, one ignited. The traps add up, so the order of the checks matters.
TEST_F(TrapActions, TheUsageCheckFollowsTheCountedTraps) {
  floor("#######\n#1ab11#\n#######\n");
  user = enemy_unit('a');
  auto other = unit('b', rule_test::player);
  const auto& flag0 = skill(0x10800032).code(59).param(0, 0).row;
  const auto& flag1 = skill(0x10800033).code(59).param(0, 1).row;
  // Puts a kCounted trap straight into the cell index, without going through an effect.
  auto lay = [&](point_t p, bool dormant) {
    const ostrel::info::unitinf_t* row = ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(kCounted);
    ostrel::battle::unit::object_args_t args{world.get(), ostrel::battle::unit::make_serial(world->stratum_cell), row,
                                             nullptr};
    world->cell_index.add(world->make_ltrap(args, p, 0, dormant, 0));
  };
  EXPECT_EQ(add_trap_usage_check(*user, *other, flag0, 0), ai_usable) << "no counted trap";
  EXPECT_EQ(add_trap_usage_check(*user, *other, flag1, 0), ai_counted);
  lay({4, 1}, true);
  EXPECT_EQ(add_trap_usage_check(*user, *other, flag0, 0), ai_counted) << "all dormant";
  EXPECT_EQ(add_trap_usage_check(*user, *other, flag1, 0), ai_usable);
  lay({5, 1}, false);
  EXPECT_EQ(add_trap_usage_check(*user, *other, flag0, 0), ai_usable) << "one ignited";
  EXPECT_EQ(add_trap_usage_check(*user, *other, flag1, 0), ai_counted);
}

TEST_F(TrapActions, AFlaggedFloorGetsOnlyIgnitedTraps) {
  floor("############\n#a111111111#\n#1111111111#\n############\n");
  user = enemy_unit('a');
  world->floor_record.floor_word |= 0x01000000u;
  // 20 room cells: a fifth ignited, half dormant (refused by the floor).
  const auto& r = skill(0x10800034).code(63).param(0, kTrap).real(0, 0.2f).real(1, 0.5f).row;
  ASSERT_TRUE(run<add_trap_fr_t>(r));
  // A fifth of 20 cells is 4. Equal totals for all traps and for ignited ones show that no dormant
  // trap was laid.
  EXPECT_EQ(trap_cells().size(), 4u);
  EXPECT_EQ(ignited_traps(), 4u);
}

TEST_F(TrapActions, TheDeliverableTrapsCoverAShareOfTheFreeCells) {
  constexpr std::int32_t row_id = 0x10800035;
  params([](odlWriter& root) {
    // The params are keyed by the row id with bit 0x800000 cleared, as decimal text: 0x10800035
    // becomes 0x10000035, written as 268435509.
    root.PutString(std::to_string(row_id & ~0x800000));
    auto set = odlWriter::BeginMap(root);
    set.PutString("deliverable");
    auto list = odlWriter::BeginArray(set);
    auto entry = odlWriter::BeginMap(list);
    entry.PutString("1");
    entry.PutInt(kTrap);
  });
  // The rooms have 9 and 10 cells with the user's own included, and a quarter of that is 2.25 and
  // 2.5.
  const struct {
    const char* picture;
    std::size_t laid;
  } cases[] = {{"###########\n#a11111111#\n###########\n", 2}, {"############\n#a111111111#\n############\n", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laid);
    floor(c.picture);
    world->cell_index.clear();
    user = enemy_unit('a');
    ASSERT_TRUE(run<add_trap_ex_t>(skill(row_id).code(66).row));
    EXPECT_EQ(trap_cells().size(), c.laid) << "2.25 rounds to 2, 2.5 to 3";
  }
  // The row and the params are the ones that laid traps above; the user's side is what changes.
  user = unit('a', rule_test::player);
  EXPECT_FALSE(run<add_trap_ex_t>(skill(row_id).code(66).row)) << "a unit of the player's side lays none";
}

}  // namespace
