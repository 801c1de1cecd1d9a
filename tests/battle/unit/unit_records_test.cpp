/*
 * Checks the round trip of battle objects through their saved records: an object writes itself
 * into a root map, the bytes are parsed, and a reader builds a new object from that map and a
 * master row. The new object takes a new serial from the shared counter, so a hold between units
 * stays unresolved until relink maps old serials to new ones. A damaged npc block or a cell off
 * the floor refuses the whole record and leaves the counter alone, while an impossible facing,
 * seed, hold or general value falls back and the unit is still made.
 */
#include "battle/unit/unit_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/master_rows.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/saved_doc.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"

namespace {

using namespace ostrel::battle::unit;
using ostrel::data::item_t;
using bytes_t = std::vector<std::uint8_t>;

using battle_test::doc_t;
using battle_test::keys_of;
using battle_test::map_of;
using battle_test::parse;

// Goes through finished bytes and a fresh parse instead of looking at the writer, so the tests see
// what a loader would see, key order included.
doc_t record_of(const object_t& object) {
  auto w = odlWriter::BeginRootMap();
  object.write(w);
  return parse(w.Finish());
}

// Holds a ten by ten room, three acting-unit rows and the two helpers that the save and load tests
// share. Units made and units read draw on the same counter, which is why a unit read back gets a
// serial different from its original.
class UnitRecords : public battle_test::FloorTest {
 protected:
  // The table goes in before the row lookups below, which search it by the id at offset 0. The int
  // at offset 12 separates the kinds used here: 12 for the three acting units, 4 for the trap and
  // 6 for the item. The float at offset 44 is the base for hit points, so race 500 starts at 50.0.
  void SetUp() override {
    FloorTest::SetUp();
    // Race 500 (an enemy), its form 501, the player 1, a trap 600, an item 700.
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {test_support::fld_record_t(76).i32(0, 1).i32(12, 12).i32(16, 1).f32(44, 30.0f),
         test_support::fld_record_t(76).i32(0, 500).i32(12, 12).i32(16, 1).f32(44, 50.0f),
         test_support::fld_record_t(76).i32(0, 501).i32(12, 12).i32(16, 1).f32(44, 60.0f),
         test_support::fld_record_t(76).i32(0, 600).i32(12, 4),
         test_support::fld_record_t(76).i32(0, 700).i32(12, 6)}));
    // The size matters to the refusal cases: x = 40 lies off this floor, while the cells used by
    // the round trips, such as {3, 4} and {6, 7}, lie on it.
    build_room(10, 10);
    enemy_row = ostrel::data::find_unit_row(500);
    form_row = ostrel::data::find_unit_row(501);
    player_row = ostrel::data::find_unit_row(1);
    // Stops the test here if a lookup failed, since the tests hand these pointers on as rows.
    ASSERT_TRUE(enemy_row && form_row && player_row);
  }
  // Builds an enemy facing 2 with type 0x0100 and registers it in the world under its own serial,
  // as a unit on the floor would be. Both the facing and the seed table differ from what a reader
  // falls back to, so a lost value shows up.
  std::shared_ptr<enemy_unit_t> make_enemy(std::int32_t level, ostrel::stratum::point_t cell) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    enemy_args_t args;
    // Only the base part of the arguments is assigned here; the enemy's own fields keep their
    // initial values until level is set below.
    static_cast<unit_args_t&>(args) = unit_args_new(world.get(), counter, enemy_row, cell, 2, 0x0100, table);
    args.level = level;
    auto e = std::make_shared<enemy_unit_t>(args);
    world->units[static_cast<std::int32_t>(e->serial)] = e;
    return e;
  }
  using info_row_t = ostrel::info::unitinf_t;
  // The row is passed separately because the reader does not look it up from the record's race
  // key. The context carries the counter, from which a serial is taken only once the record has
  // been accepted.
  std::shared_ptr<unit_t> read(const info_row_t* row, const odlNode& element) {
    return read_acting_unit(record_context_t{world.get(), counter}, row, element);
  }

  const info_row_t* enemy_row = nullptr;
  const info_row_t* form_row = nullptr;
  const info_row_t* player_row = nullptr;
};

// Gives every saved field a value that differs from its default before saving, so that a field the
// reader skipped cannot pass by chance.
TEST_F(UnitRecords, AnEnemyComesBackAsItWasSaved) {
  auto e = make_enemy(6, {3, 4});
  e->set_hp(17.5, false);
  // Carried items go to the front of the list: after 21, 22 and 23 the order is 23, 22, 21, which
  // is the order expected of the unit read back. Only 21 is made with true, and it is the one
  // checked for level 3.
  e->carry(battle_test::test_item(21, true));
  e->carry(battle_test::test_item(22, false));
  e->carry(battle_test::test_item(23, false));
  e->add_stock(4);
  // Changes the current form but not the race. The reader below is handed the race row 500, so
  // form 501 can only come out of the record.
  e->change_data(form_row, false, 0);
  e->general = 9;
  e->ai = std::make_shared<ostrel::battle::logic::ai_t>(e->seeds, 1, 2);
  e->ai->goal_cell = 77;
  const doc_t saved = record_of(*e);
  // Pins both the set of keys and their order. No hold key appears, because this enemy holds
  // nobody.
  EXPECT_EQ(keys_of(saved.root), (std::vector<std::string>{"unit", "race", "x", "z", "dir", "seeds", "type", "ai",
                                                            "general", "npc"}));

  // The cast doubles as a check that type 0x0100 produced the enemy class and not just some unit.
  auto back = std::dynamic_pointer_cast<enemy_unit_t>(read(enemy_row, saved.root));
  ASSERT_TRUE(back);
  EXPECT_NE(back->serial, e->serial);
  EXPECT_EQ(back->cell(), e->cell());
  EXPECT_EQ(back->dir, 2);
  // The generator's state is compared, not its starting seed, so random draws go on from where the
  // saved unit stopped.
  EXPECT_EQ(back->seeds.state(), e->seeds.state());
  EXPECT_EQ(back->type, e->type);
  EXPECT_EQ(back->general, 9);
  ASSERT_TRUE(back->ai);
  EXPECT_EQ(back->ai->goal_cell, 77);
  EXPECT_EQ(back->level(), 6);
  EXPECT_EQ(back->race_data().recorded_level, 6);
  EXPECT_DOUBLE_EQ(back->hp(), 17.5);
  EXPECT_EQ(back->data, form_row) << "the form is restored";
  EXPECT_EQ(back->stock_of(nullptr), 4);
  ASSERT_EQ(back->race_data().carried.size(), 3u);
  EXPECT_EQ(back->race_data().carried[0].id, 23);
  EXPECT_EQ(back->race_data().carried[2].id, 21);
  EXPECT_EQ(back->race_data().carried[2].level, 3);
  EXPECT_EQ(back->race_data().carried[1].count, 4);
  // Saved again, the block is the same bytes.
  const doc_t again = record_of(*back);
  const auto a = ostrel::odl_read_binary_range(*again.root.Find("npc"));
  const auto b = ostrel::odl_read_binary_range(*saved.root.Find("npc"));
  // Two empty ranges would also compare equal, so the block must be shown to have content first.
  EXPECT_FALSE(b.empty());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

// Covers the shapes the carried list can take in the npc block. The list is element 6; element 1
// is the level, element 2 the highest level and element 3 the hit points, as the refusal cases
// further down also show.
TEST_F(UnitRecords, CarriedItemsUseTheOneAndTheSeveralItemForms) {
  race_data_t one;
  one.hp = 5.0;
  one.carried.push_back(battle_test::test_item(31, false));
  const doc_t d1 = parse(encode_race_data(one));
  const odlNode* list1 = d1.root.At(6);
  ASSERT_TRUE(list1 && list1->IsArray());
  // A single item is stored as a list of one, with the item record as its only element and the id
  // first within that record.
  ASSERT_EQ(list1->Size(), 1u);
  EXPECT_EQ(ostrel::odl_read_int_or(*list1->At(0)->At(0), 0), 31) << "the record directly";

  race_data_t three = one;
  three.carried.push_back(battle_test::test_item(32, false));
  three.carried.push_back(battle_test::test_item(33, true));
  const doc_t d3 = parse(encode_race_data(three));
  const odlNode* list3 = d3.root.At(6);
  ASSERT_TRUE(list3 && list3->IsArray());
  // Several items put one string element in front of the records: 1 + 3 = 4 elements, so the third
  // item, 33, is found at index 3 and not 2.
  ASSERT_EQ(list3->Size(), 4u);
  EXPECT_EQ(ostrel::odl_read_string_or(*list3->At(0), "x").size(), 0u);
  EXPECT_EQ(ostrel::odl_read_int_or(*list3->At(3)->At(0)->At(0), 0), 33);

  race_data_t none;
  none.hp = 5.0;
  const doc_t d0 = parse(encode_race_data(none));
  race_data_t read_back;
  ASSERT_TRUE(decode_race_data(d0.bytes, read_back));
  EXPECT_TRUE(read_back.carried.empty());
  // No stock was set, and the reader keeps that apart from a stock of some amount by leaving the
  // flag off.
  EXPECT_FALSE(read_back.has_stock);

  // An old block ends after the fifth element, which names one carried item.
  auto w = odlWriter::BeginRootArray();
  { auto t = odlWriter::BeginArray(w); }
  w.PutInt(2);
  w.PutInt(2);
  w.PutDouble(9.0);
  // Element 4 is a bare item id here, not a record. The reader turns 44 into a carried list of one
  // item although elements 5 and 6 are absent.
  w.PutInt(44);
  race_data_t old_block;
  ASSERT_TRUE(decode_race_data(w.Finish(), old_block));
  ASSERT_EQ(old_block.carried.size(), 1u);
  EXPECT_EQ(old_block.carried[0].id, 44);
  EXPECT_EQ(old_block.recorded_level, 2);
}

// The facing 7 and the exit cell 42 are both unlike the defaults, so they show that the facing and
// the player's memory come from the record.
TEST_F(UnitRecords, APlayerComesBackWithItsMemoryAndFacing) {
  static const std::uint32_t table[4] = {5, 6, 7, 8};
  auto p = std::make_shared<player_unit_t>(unit_args_new(world.get(), counter, player_row, {5, 6}, 7, 0x01, table));
  p->pc = std::make_shared<ostrel::battle::logic::pc_t>();
  p->pc->last_exit_cell = 42;
  const doc_t saved = record_of(*p);
  auto back = std::dynamic_pointer_cast<player_unit_t>(read(player_row, saved.root));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cell(), p->cell());
  EXPECT_EQ(back->dir, 7);
  EXPECT_EQ(back->seeds.state(), p->seeds.state());
  ASSERT_TRUE(back->pc);
  EXPECT_EQ(back->pc->last_exit_cell, 42);
  // The player's memory and the enemy's ai are separate; a player read back must not be given the
  // second.
  EXPECT_FALSE(back->ai);
}

// Reads maps that hold only an old serial and perhaps a type, to pin what each missing key
// becomes: facing 4, cell {0, 0}, general 0, no hold and, for units other than the player, level
// 1.
TEST_F(UnitRecords, MissingKeysTakeTheirDefaultsAndTheTypePicksTheClass) {
  struct case_t {
    const char* name;
    bool with_type;
    std::uint32_t type;
    bool player;
    bool made;
  };
  const case_t cases[] = {
      {"no type: an enemy", false, 0, false, true},
      {"type 1: the player", true, 0x01, true, true},
      {"type 0x0100: an enemy", true, 0x0100, false, true},
      {"type 0x02: a valet", true, 0x02, false, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const doc_t d = map_of([&](odlWriter& w) {
      // This is the serial from the time of saving. It does not become the serial of the new unit.
      w.PutString("unit");
      w.PutInt(0x20000005);
      if (c.with_type) {
        w.PutString("type");
        w.PutUInt(c.type);
      }
    });
    test_support::log_capture_t log;
    const auto u = read(c.player ? player_row : enemy_row, d.root);
    ASSERT_EQ(u != nullptr, c.made);
    if (!u) {
      EXPECT_FALSE(log.text().empty());
      continue;
    }
    EXPECT_EQ(dynamic_cast<player_unit_t*>(u.get()) != nullptr, c.player);
    EXPECT_EQ(u->dir, 4);
    EXPECT_EQ(u->cell(), (ostrel::stratum::point_t{0, 0}));
    EXPECT_NE(u->seeds.state(), 0u) << "a fresh seed";
    EXPECT_EQ(u->general, 0);
    EXPECT_FALSE(u->hug.hug);
    if (!c.player) {
      EXPECT_EQ(u->level(), 1);
    }
    // The factory gives a player its memory even when the record held none.
    EXPECT_EQ(u->pc != nullptr, c.player);
  }
}

// Feeds one fault at a time to the reader and expects three things for each: no unit, an unchanged
// counter and a log line saying "refused". A counter that moved would mean a serial was used up by
// a unit that does not exist.
TEST_F(UnitRecords, DamagedRecordsAreRefusedWithoutUsingASerial) {
  const auto block = [](const std::function<void(odlWriter&)>& fill) {
    auto w = odlWriter::BeginRootArray();
    fill(w);
    return w.Finish();
  };
  // The smallest block with a level: element 0 is an empty array, element 1 is level 3, and
  // nothing follows. The cell cases reuse it so that the cell is their only fault.
  const bytes_t good = block([](odlWriter& w) {
    { auto t = odlWriter::BeginArray(w); }
    w.PutInt(3);
  });
  // Dropping the last byte leaves a block that still begins like a good one but ends too early.
  bytes_t cut = good;
  cut.pop_back();
  struct case_t {
    const char* name;
    bytes_t npc;
    std::function<void(odlWriter&)> extra;
  };
  const case_t cases[] = {
      {"block cut short", cut, nullptr},
      {"block of one stray byte", {0x47}, nullptr},
      {"level 0", block([](odlWriter& w) { w.PutNull(); w.PutInt(0); }), nullptr},
      {"level above the cap", block([](odlWriter& w) { w.PutNull(); w.PutInt(0x8000); }), nullptr},
      {"highest level negative", block([](odlWriter& w) { w.PutNull(); w.PutInt(2); w.PutInt(-3); }), nullptr},
      {"hit points NaN",
       block([](odlWriter& w) {
         // NaN compares false with everything, so a plain test for "below zero" would let it
         // through; it needs to be caught apart from the negative case.
         w.PutNull(); w.PutInt(2); w.PutInt(2); w.PutDouble(std::numeric_limits<double>::quiet_NaN());
       }),
       nullptr},
      {"hit points negative",
       block([](odlWriter& w) { w.PutNull(); w.PutInt(2); w.PutInt(2); w.PutDouble(-1.0); }), nullptr},
      {"carried item no record",
       block([](odlWriter& w) {
         // Elements 4 and 5 are filled with zeros only to bring the carried list to index 6, where
         // the number 5 stands in place of an item record.
         w.PutNull(); w.PutInt(2); w.PutInt(2); w.PutDouble(1.0); w.PutInt(0); w.PutInt(0);
         auto list = odlWriter::BeginArray(w);
         list.PutInt(5);
       }),
       nullptr},
      {"several items, one no record",
       block([](odlWriter& w) {
         w.PutNull(); w.PutInt(2); w.PutInt(2); w.PutDouble(1.0); w.PutInt(0); w.PutInt(0);
         auto list = odlWriter::BeginArray(w);
         // The leading string selects the form for several items, so this reaches the other path
         // through the list reader than the case before.
         list.PutString("");
         list.PutInt(5);
       }),
       nullptr},
      {"cell outside the floor", good, [](odlWriter& w) { w.PutString("x"); w.PutInt(40); }},
      {"negative cell", good, [](odlWriter& w) { w.PutString("z"); w.PutInt(-1); }},
      {"huge cell", good, [](odlWriter& w) { w.PutString("x"); w.PutInt(0x7FFFFFFF); }},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const doc_t d = map_of([&](odlWriter& w) {
      w.PutString("npc");
      w.PutBinary(c.npc.data(), c.npc.data() + c.npc.size());
      if (c.extra) c.extra(w);
    });
    const std::int32_t before = counter;
    test_support::log_capture_t log;
    EXPECT_EQ(read(enemy_row, d.root), nullptr);
    // The serial may be taken only after every check has passed, because nothing gives it back on
    // a refusal.
    EXPECT_EQ(counter, before);
    EXPECT_NE(log.text().find("refused"), std::string::npos) << log.text();
  }
  {
    // A valet's form bit alone would save as an enemy on its way back.
    const doc_t form_only = map_of([](odlWriter& w) {
      w.PutString("type");
      w.PutUInt(0x08);
    });
    const std::int32_t before = counter;
    test_support::log_capture_t log;
    EXPECT_EQ(read(enemy_row, form_only.root), nullptr);
    EXPECT_EQ(counter, before);
    EXPECT_NE(log.text().find("refused"), std::string::npos) << log.text();
  }
  test_support::log_capture_t log;
  // The root here is an array, so there are no keys to look up; the reader must answer with null
  // instead of treating it as a map without keys.
  EXPECT_EQ(read(enemy_row, parse(block([](odlWriter& w) { w.PutInt(1); })).root), nullptr) << "no map";
  EXPECT_EQ(read(nullptr, map_of([](odlWriter&) {}).root), nullptr) << "no row";
  const doc_t fine = map_of([&](odlWriter& w) {
    w.PutString("npc");
    w.PutBinary(good.data(), good.data() + good.size());
  });
  // The counterpart to the refusals: the same good block without a bad cell is accepted, which
  // shows that the cell cases fail because of their cells.
  const auto u = read(enemy_row, fine.root);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->level(), 3);
  EXPECT_DOUBLE_EQ(u->hp(), 50.0) << "a block without hit points starts at full health";
}

// These faults cost a single value, not the unit. Each case breaks one key and expects the default
// facing, a nonzero seed state and general 0, with a hold kept only where the saved list is merely
// short.
TEST_F(UnitRecords, ImpossibleValuesOfAGoodRecordFallBack) {
  struct case_t {
    const char* name;
    std::function<void(odlWriter&)> fill;
    std::int32_t dir;
    bool hug;
  };
  const case_t cases[] = {
      {"facing 9", [](odlWriter& w) { w.PutString("dir"); w.PutInt(9); }, 4, false},
      {"facing as text", [](odlWriter& w) { w.PutString("dir"); w.PutString("south"); }, 4, false},
      {"zero seeds", [](odlWriter& w) { w.PutString("seeds"); w.PutUInt64(0); }, 4, false},
      {"hold direction 12",
       [](odlWriter& w) {
         // The third number of a hold is its direction. Since 12 is not a direction, the whole
         // hold is dropped rather than kept with a changed direction.
         w.PutString("hug2");
         auto a = odlWriter::BeginArray(w);
         a.PutInt(1); a.PutInt(2); a.PutInt(12);
       },
       4, false},
      {"hold cell far away",
       [](odlWriter& w) {
         // From the fourth number on come the start cells; a coordinate this large drops the hold
         // as well.
         w.PutString("hug2");
         auto a = odlWriter::BeginArray(w);
         a.PutInt(1); a.PutInt(2); a.PutInt(3); a.PutInt(0x40000000);
       },
       4, false},
      {"short hold", [](odlWriter& w) { w.PutString("hug2"); auto a = odlWriter::BeginArray(w); a.PutInt(1); }, 4, true},
      {"general not a list", [](odlWriter& w) { w.PutString("general"); w.PutInt(5); }, 4, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const doc_t d = map_of(c.fill);
    test_support::log_capture_t log;
    const auto u = read(enemy_row, d.root);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->dir, c.dir);
    EXPECT_NE(u->seeds.state(), 0u);
    EXPECT_EQ(u->hug.hug != nullptr, c.hug);
    EXPECT_EQ(u->general, 0);
  }
  // Reads a hold of one number directly to show its defaults. Only the held serial, 7, is given;
  // direction -1 and the negative start cells stand for "not recorded" and lie outside the values
  // a real hold would have.
  const auto h = read_saved_hug(*map_of([](odlWriter& w) {
                                   w.PutString("h");
                                   auto a = odlWriter::BeginArray(w);
                                   a.PutInt(7);
                                 }).root.Find("h"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->held.serial, 7u);
  EXPECT_EQ(h->dir, -1);
  EXPECT_EQ(h->holder_start, (ostrel::stratum::point_t{-2, -2}));
  EXPECT_EQ(h->held_start, (ostrel::stratum::point_t{-1, -1}));
}

// A hold is stored by serial, and serials change on loading, so it takes two passes: read all
// units first, then relink with maps in both directions. The second round leaves the held unit
// out, and then the hold must be dropped.
TEST_F(UnitRecords, HoldsAreRestoredThroughTheNewSerials) {
  auto holder = make_enemy(1, {3, 3});
  auto held = make_enemy(1, {4, 3});
  // The held unit comes first and the holder second. The holder owns the relation and the held
  // unit only refers to it, which is why just the holder's record has the hold key.
  make_hug(*held, *holder);
  ASSERT_TRUE(holder->hug.hug);
  const std::int32_t saved_dir = holder->hug.hug->dir;
  const doc_t a = record_of(*holder);
  const doc_t b = record_of(*held);
  ASSERT_TRUE(a.root.Find("hug2"));
  EXPECT_FALSE(b.root.Find("hug2"));

  for (const bool with_held : {true, false}) {
    SCOPED_TRACE(with_held ? "both saved" : "held unit missing");
    // Starts each round with an empty world so that relinking cannot find a unit of the round
    // before.
    world->units.clear();
    serial_map_t old_to_new, new_to_old;
    auto new_holder = read(enemy_row, a.root);
    ASSERT_TRUE(new_holder);
    world->units[static_cast<std::int32_t>(new_holder->serial)] = new_holder;
    old_to_new[holder->serial] = new_holder->serial;
    std::shared_ptr<unit_t> new_held;
    if (with_held) {
      new_held = read(enemy_row, b.root);
      world->units[static_cast<std::int32_t>(new_held->serial)] = new_held;
      old_to_new[held->serial] = new_held->serial;
    }
    // Built only after both units are read, since a map made earlier would lack the held unit.
    for (const auto& [old_serial, new_serial] : old_to_new) new_to_old[new_serial] = old_serial;
    // The return value tells whether the hold could be restored, so it matches with_held in both
    // rounds.
    EXPECT_EQ(new_holder->relink(old_to_new, new_to_old), with_held);
    if (with_held) {
      ASSERT_TRUE(new_holder->hug.hug);
      EXPECT_EQ(new_holder->hug.hug->held.lock(), new_held);
      EXPECT_EQ(new_holder->hug.hug->dir, saved_dir);
      // Both ends must refer to one shared relation; two equal copies would let one side release
      // while the other still seemed engaged.
      EXPECT_EQ(new_held->hug.lock(), new_holder->hug.hug);
    } else {
      EXPECT_FALSE(new_holder->hug.hug);
    }
  }
}

// Nothing in a plain trap's record says that it is a trap, so the row handed to the reader decides
// the class: row 600 gives a trap and row 700 a lying item.
TEST_F(UnitRecords, FloorObjectsComeBackByTheirKind) {
  const auto* trap_row = ostrel::data::find_unit_row(600);
  const auto* item_row = ostrel::data::find_unit_row(700);
  ASSERT_TRUE(trap_row && item_row);
  const record_context_t context{world.get(), counter};
  object_args_t args;
  args.system = world.get();
  args.data = trap_row;
  args.serial = make_serial(counter);
  // With number 0, the flag off and no count, the trap holds only defaults, and none of these is
  // written: the record has just the four keys checked below.
  const ltrap_t plain(args, {2, 3}, 0, false, ltrap_t::no_count);
  const doc_t d = record_of(plain);
  EXPECT_EQ(keys_of(d.root), (std::vector<std::string>{"unit", "race", "x", "z"}));
  auto t = std::dynamic_pointer_cast<ltrap_t>(read_floor_object(context, trap_row, d.root));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->lt, (ostrel::stratum::point_t{2, 3}));
  EXPECT_EQ(t->no, 0);
  EXPECT_FALSE(t->ext);
  EXPECT_EQ(t->rem, ltrap_t::no_count);

  // The opposite case, where all three optional values differ from their defaults and must be
  // written and read back.
  const ltrap_t counted(args, {4, 5}, 3, true, 2);
  auto t2 = std::dynamic_pointer_cast<ltrap_t>(read_floor_object(context, trap_row, record_of(counted).root));
  ASSERT_TRUE(t2);
  EXPECT_EQ(t2->no, 3);
  EXPECT_TRUE(t2->ext);
  EXPECT_EQ(t2->rem, 2);

  args.data = item_row;
  const litem_t lying(args, {6, 7}, battle_test::test_item(700, false));
  auto i = std::dynamic_pointer_cast<litem_t>(read_floor_object(context, item_row, record_of(lying).root));
  ASSERT_TRUE(i);
  EXPECT_EQ(i->item.id, 700);
  EXPECT_EQ(i->item.count, 4);

  // Taken after the successful reads, which moved the counter themselves.
  const std::int32_t before = counter;
  test_support::log_capture_t log;
  const doc_t outside = map_of([](odlWriter& w) {
    w.PutString("x");
    w.PutInt(-5);
  });
  EXPECT_EQ(read_floor_object(context, item_row, outside.root), nullptr);
  EXPECT_EQ(counter, before);
  EXPECT_NE(log.text().find("refused"), std::string::npos);
}

}  // namespace
