#include "battle/board/unit_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/unit/object.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using ostrel::battle::unit_map_t;
using ostrel::battle::logic::collect_moved_units;
using ostrel::battle::logic::moved_units_t;
using ostrel::battle::logic::position_snapshot_t;

class UnitMap : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n"
          "#1abcd#\n"
          "#######\n");
  }

  // A floor object that is not a unit, under a serial of its own.
  std::shared_ptr<ostrel::battle::unit::object_t> object_at(std::uint32_t serial) {
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = serial;
    return ostrel::battle::system_t::make_lower(args, {1, 1});
  }

  // The list must be what a fresh walk of the map reads: every entry in
  // serial order, its object and its cast.
  void expect_listed_as_scanned(const std::string& after) {
    SCOPED_TRACE(after);
    const auto& list = world->units.list();
    ASSERT_EQ(list.size(), world->units.size());
    std::size_t i = 0;
    for (const auto& [serial, object] : world->units) {
      EXPECT_EQ(list[i].serial, serial);
      EXPECT_EQ(list[i].object, &object);
      EXPECT_EQ(list[i].unit, dynamic_cast<ostrel::battle::unit::unit_t*>(object.get()));
      ++i;
    }
  }
};

TEST_F(UnitMap, EveryWriteLeavesTheListAsAFreshWalkReadsIt) {
  auto a = unit('a');
  auto b = unit('b');
  expect_listed_as_scanned("units entered by serial");
  const auto start = world->units.changes();
  const auto key = [](const auto& u) { return static_cast<std::int32_t>(u->serial); };
  const auto other = object_at(0x3F000001u);
  const auto third = object_at(0x3F000002u);
  auto c = unit('c');
  auto d = unit('d');
  world->units.erase(key(c));
  world->units.erase(key(d));

  struct step_t {
    std::string name;
    std::function<void()> write;
  };
  const std::vector<step_t> steps{
      {"operator[] enters a new serial", [&] { world->units[key(c)] = c; }},
      {"operator[] replaces an entry's object", [&] { world->units[key(a)] = d; }},
      {"operator[] empties an entry", [&] { world->units[key(a)] = nullptr; }},
      {"operator[] reads a missing serial (an empty entry)", [&] { (void)world->units[0x3F000009].get(); }},
      {"emplace", [&] { world->units.emplace(static_cast<std::int32_t>(other->serial), other); }},
      {"insert", [&] { world->units.insert({static_cast<std::int32_t>(third->serial), third}); }},
      {"insert_or_assign", [&] { world->units.insert_or_assign(key(a), a); }},
      {"erase by serial", [&] { world->units.erase(0x3F000009); }},
      {"erase by place", [&] { world->units.erase(world->units.find(key(b))); }},
      {"erase_if", [&] {
         ASSERT_TRUE(world->units.contains(static_cast<std::int32_t>(third->serial)));
         world->units.erase_if([&](const auto& e) { return e.second == third; });
       }},
      {"operator[] enters a player", [&] { player_unit('b'); }},
      {"drop_other_players", [&] { world->drop_other_players(*a, nullptr); }},
      {"clear", [&] { world->units.clear(); }},
  };
  for (const auto& step : steps) {
    const auto before = world->units.changes();
    (void)world->units.list();
    step.write();
    EXPECT_GT(world->units.changes(), before) << step.name;
    expect_listed_as_scanned(step.name);
  }
  EXPECT_GT(world->units.changes(), start);

  // A move is no change of the map: the list stays as it was.
  world->units[key(a)] = a;
  const auto before = world->units.changes();
  a->area = {a->area.x0 + 1, a->area.y0, a->area.x1 + 1, a->area.y1};
  EXPECT_EQ(world->units.changes(), before);
  expect_listed_as_scanned("a unit moved");
}

TEST_F(UnitMap, TheSnapshotFollowsAddedRemovedAndReplacedUnits) {
  auto a = unit('a');
  auto b = unit('b');
  auto c = unit('c');
  position_snapshot_t kept;
  kept.take(*world);
  // A step up or back down: the unit stays on the floor's rows.
  const auto step = [](auto& u) {
    const std::int32_t dy = u->area.y0 == 1 ? -1 : 1;
    u->area = {u->area.x0, u->area.y0 + dy, u->area.x1, u->area.y1 + dy};
  };
  // Each round writes the map or moves units, then the kept snapshot (taken
  // again, as every AI turn does) must hold what a fresh one holds, and both
  // must see the same moves.
  const std::vector<std::pair<std::string, std::function<void()>>> rounds{
      {"nothing changed", [] {}},
      {"a unit moved", [&] { step(b); }},
      {"a unit added", [&] { unit('d'); }},
      {"a unit removed", [&] { world->units.erase(static_cast<std::int32_t>(a->serial)); }},
      {"an entry's unit replaced", [&] { world->units[static_cast<std::int32_t>(c->serial)] = unit('d'); }},
  };
  for (const auto& [name, change] : rounds) {
    SCOPED_TRACE(name);
    change();
    kept.take(*world);
    position_snapshot_t fresh;
    fresh.take(*world);
    ASSERT_EQ(kept.cells.size(), fresh.cells.size());
    for (std::size_t i = 0; i < fresh.cells.size(); ++i) {
      EXPECT_EQ(kept.cells[i].raw, fresh.cells[i].raw);
      EXPECT_EQ(kept.cells[i].top_left, fresh.cells[i].top_left);
      EXPECT_EQ(kept.cells[i].cell(), fresh.cells[i].cell());
      EXPECT_FALSE(kept.cells[i].unit.owner_before(fresh.cells[i].unit) ||
                   fresh.cells[i].unit.owner_before(kept.cells[i].unit));
    }
    step(b);
    const moved_units_t from_kept = collect_moved_units(kept);
    const moved_units_t from_fresh = collect_moved_units(fresh);
    ASSERT_EQ(from_kept.size(), 1u);
    ASSERT_EQ(from_fresh.size(), 1u);
    EXPECT_EQ(from_kept.begin()->second.unit, b);
    EXPECT_EQ(from_kept.begin()->second.previous, from_fresh.begin()->second.previous);
  }
  // A unit removed while the snapshot stands is skipped by the collection.
  kept.take(*world);
  step(b);
  world->units.erase(static_cast<std::int32_t>(b->serial));
  b.reset();
  EXPECT_TRUE(collect_moved_units(kept).empty());
}

}  // namespace
