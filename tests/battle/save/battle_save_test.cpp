/*
 * Checks that a battle written to a document comes back the same: state, units, floor, random
 * generators, and what the screen is shown. Some tests build a world by hand and compare bytes;
 * others write small documents with missing or wrong keys and look at what a restore makes of
 * them. The later ones go through the whole saved game, where the battle is held as bytes until
 * restore_data takes them and makes the running world. The clock, the grid size and the game
 * sections are shared by all worlds, so tests that replace a world have to reset them.
 */
#include "battle/save/battle_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/turn/turn_sequencer.h"
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/hug.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"
#include "battle/world/floor_setup.h"
#include "battle/world/lifecycle.h"
#include "core/has_3d.h"
#include "core/process_wrapper.h"
#include "data/data_hooks.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "data/status_record.h"
#include "interface/describe.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"
#include "platform/d3d/d3d_application.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/saved_doc.h"
#include "tests/support/field_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"

namespace {

using namespace ostrel::battle;
using bytes_t = std::vector<std::uint8_t>;

constexpr std::int32_t valet_race = 0x21000050;

using battle_test::doc_t;
using battle_test::keys_of;
using battle_test::map_of;

// Writes the world as a complete document. EXPECT is used because ASSERT returns without a value,
// which a function with a result does not allow.
bytes_t save_of(system_t& world) {
  auto w = odlWriter::BeginRootMap();
  EXPECT_TRUE(write_save(world, w));
  return w.Finish();
}

// A screen whose time-stop presentation hands out a live reference.
class time_stop_double_t : public ostrel::test::facade_double_t {
 public:
  ostrel::Interface::handle_t make_the_world_callback(std::function<void(std::shared_ptr<void>)> receiver) override {
    // The reference from the base double is ignored and a live one passed on, so that the test can
    // see whether the world keeps it. An empty receiver is skipped, since calling an empty
    // std::function throws.
    return facade_double_t::make_the_world_callback([receiver](std::shared_ptr<void>) {
      if (receiver) receiver(std::make_shared<int>(1));
    });
  }
};

// The facade operations a restore presents with.
const std::set<std::string> restore_ops = {"add_actor",        "camera",
                                           "hide",             "watch",
                                           "make_begin_hug_callback", "make_the_world_callback",
                                           "fast_forward",     "show_loss",
                                           "make_dark_callback"};

// The program clock held at 0: a restore then advances no AI engine, so
// the saved bytes come back whatever time the test takes.
bool save_test_clock(std::int64_t& ns) {
  ns = 0;
  return true;
}

class BattleSave : public battle_test::FacadeFloorTest {
 protected:
  void SetUp() override {
    FacadeFloorTest::SetUp();
    SetClockSource(&save_test_clock);
    // Rows 1, 500 and valet_race are units, 600 is the trap and 700 the item; the word at offset
    // 12 tells them apart. The restore looks them up again by id, so they must stay in place for
    // the whole test.
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {test_support::fld_record_t(76).i32(0, 1).i32(12, 12).i32(16, 1).f32(44, 30.0f),
         test_support::fld_record_t(76).i32(0, 500).i32(12, 12).i32(16, 1).f32(44, 50.0f),
         test_support::fld_record_t(76).i32(0, 600).i32(12, 4),
         test_support::fld_record_t(76).i32(0, 700).i32(12, 6),
         test_support::fld_record_t(76).i32(0, valet_race).i32(12, 12).i32(16, 1).f32(44, 40.0f)}));
  }
  void TearDown() override {
    // Lets go of the running world that a launch or restore_data made, before the base fixture
    // takes down what it stands on.
    release();
    FacadeFloorTest::TearDown();
  }
  const ostrel::info::unitinf_t* row(std::int32_t id) { return ostrel::data::find_unit_row(id); }

  // A floor of 10 x 10 with the player, a valet, an enemy holding another,
  // a trap and an item, and every optional record of the battle state.
  void populate() {
    world = make_system(false, false);
    // The floor comes before the units, as their arguments and serials are made from the world's
    // stratum_cell.
    ASSERT_TRUE(load_stratum_by_size(*world, 10, 10, "", 2, false));
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    auto player = std::make_shared<unit::player_unit_t>(
        unit::unit_args_new(world.get(), world->stratum_cell, row(1), {2, 2}, 3, 0x01, table));
    add(player);
    unit::valet_args_t va;
    // Assigns only the unit_args_t part of the valet's arguments; order and tag belong to the
    // derived type and are set afterwards.
    static_cast<unit::unit_args_t&>(va) =
        unit::unit_args_new(world.get(), world->stratum_cell, row(valet_race), {3, 2}, 5, 0x02, table);
    va.order = 1;
    va.tag = 7;
    auto valet = std::make_shared<unit::valet_unit_t>(va);
    add(valet);
    world->register_in_act_order(valet);
    auto holder = make_enemy({5, 5});
    auto held = make_enemy({6, 5});
    // The held unit is the first argument and the one holding it the second.
    unit::make_hug(*held, *holder);
    world->active_player_cache = player;

    const auto object_args = [&](std::int32_t race) {
      unit::object_args_t a;
      a.system = world.get();
      a.data = row(race);
      // Each call draws a new serial, so the trap and the item can be told apart in the save.
      a.serial = unit::make_serial(world->stratum_cell);
      return a;
    };
    world->cell_index.add(std::make_shared<unit::ltrap_t>(object_args(600), ostrel::stratum::point_t{3, 3},
                                                          static_cast<std::int32_t>(0x80000001u), true, 2));
    world->cell_index.add(
        std::make_shared<unit::litem_t>(object_args(700), ostrel::stratum::point_t{7, 7}, battle_test::test_item(21, false)));

    // Everything has been on screen, as in a running battle (which leaves
    // its marks: the units' memories, the items' names).
    for (const auto& [serial, object] : world->units) present_unit(*world, static_cast<unit::unit_t&>(*object), 0);
    for (const auto& entry : world->cell_index.entries()) present_floor_object(*world, *entry.object, 0);

    // These values differ from what a restore puts in for a missing key, such as 1 for pc_turn or
    // -1 for general_value. A value that was lost on the way would therefore show.
    world->pc_turn = 12;
    world->en_turn = 11;
    world->ex_turn = 30;
    world->tw_turn = 4;
    world->first_turn_flag = false;
    world->general_value = 9;
    world->win_state = 2;
    world->floor_condition = 0x0402;
    // Only the list is filled here. The combined word is worked out by the restore: 0x10 and 0x100
    // give the 0x110 checked later.
    world->state.condition_list = {{0x24000001, 0x10}, {0x24000002, 0x100}};
    // The alert, loss, darkness and time stop are held by pointer and may be absent; each is made
    // here so that its key is written.
    world->state.alert = std::make_unique<system_t::state_t::alert_t>(system_t::state_t::alert_t{3, 0.5f, 8});
    world->state.loss = std::make_unique<std::int32_t>(4);
    world->state.darkness = std::make_unique<float>(0.25f);
    world->state.stop_the_world = std::make_unique<system_t::state_t::stop_the_world_t>();
    world->state.stop_the_world->count = 2;
    world->state.debug_flag = true;
    // The queue holds serials, with the held enemy first, and its order is part of what the save
    // must keep.
    world->hit_queue = std::make_unique<std::deque<std::int32_t>>(
        std::deque<std::int32_t>{static_cast<std::int32_t>(held->serial), static_cast<std::int32_t>(holder->serial)});
    world->lyki_ids = {5, 3};
    world->lyriki_ids = {9};
    world->capture_notes = {{0x01000101, 37}, {0x01000102, 52}};
    // Moves the generators away from their starting point, so that a restored state cannot be
    // mistaken for a fresh one.
    world->make_enemy_table().random.discard(3);
    world->locate_random.discard(5);
    world->stratum.model->touch({4, 4}, 1);
    ostrel::data::result_section().result = 2;
    ostrel::data::game_sections().result.get_for_update().value = 77;
  }
  void add(const std::shared_ptr<unit::unit_t>& u) { world->units[static_cast<std::int32_t>(u->serial)] = u; }
  // Makes an enemy of row 500 with the type word 0x0300 and adds it to the world's units. The
  // restore test expects both enemies made this way among the bosses.
  std::shared_ptr<unit::enemy_unit_t> make_enemy(ostrel::stratum::point_t cell) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    unit::enemy_args_t args;
    static_cast<unit::unit_args_t&>(args) =
        unit::unit_args_new(world.get(), world->stratum_cell, row(500), cell, 2, 0x0300, table);
    auto e = std::make_shared<unit::enemy_unit_t>(args);
    add(e);
    return e;
  }
  // A second world, which builds its floor from the saved request.
  void fresh_world() {
    world.reset();
    // The grid size is global and would still fit the old floor, which would hide a restore that
    // failed to set it.
    ostrel::stratum::set_grid_size(0, 0);
    world = make_system(false, false);
  }
};

TEST_F(BattleSave, APopulatedFloorRestoresAndSavesToTheSameBytes) {
  populate();
  const bytes_t first = save_of(*world);
  const doc_t saved = battle_test::parse(first);
  // The keys are compared in the order they were written, so a key that is added, dropped or moved
  // shows up here.
  EXPECT_EQ(keys_of(saved.root),
            (std::vector<std::string>{"turn", "general", "gacnd", "alert", "loss", "hi", "radar", "result", "lyki",
                                      "lyriki", "capture", "dkfh", "stw", "seeds", "reloc", "rlocate", "ritem", "rtrap", "racq",
                                      "rbomb", "renemy", "stratum", "marker", "units", "lowers"}));
  // Read now, because fresh_world destroys this world.
  const std::uint64_t locate = world->locate_random.state();

  // Set before fresh_world, so that the new world is the one to get the double with the live
  // time-stop reference.
  ostrel::battle::set_facade_maker([this](system_t&) {
    facade = std::make_shared<time_stop_double_t>();
    return facade;
  });
  fresh_world();
  // The result lives in the game sections and not in the world, so a new world alone would not
  // clear it. The 77 found later then has to come from the document.
  ostrel::data::game_sections().result.get_for_update() = {};

  ASSERT_TRUE(restore(*world, saved.root));
  // Saved again before the screen takes a step, so nothing but the restore itself has touched the
  // world.
  EXPECT_EQ(save_of(*world), first);
  EXPECT_EQ(world->capture_notes,
            (std::vector<std::pair<std::int32_t, std::uint32_t>>{{0x01000101, 37}, {0x01000102, 52}}));
  facade->advance(1.0 / 60.0);

  // The actors come first, the player's with the camera on it, the floor
  // objects, the time stop and the overlays of the battle state; the hold
  // once the watch sees both actors of the pair there, on the first step.
  // The time stop's follow-up waits for the field's first picture.
  std::vector<std::string> shown;
  // The list is cut down to the operations of restore_ops. That set also names hide and
  // fast_forward, so their absence from the expected list is checked too.
  for (const std::string& op : ops())
    if (restore_ops.count(op) != 0) shown.push_back(op);
  EXPECT_EQ(shown, (std::vector<std::string>{"add_actor", "camera", "add_actor", "add_actor", "add_actor", "watch",
                                             "add_actor", "add_actor", "make_the_world_callback", "show_loss",
                                             "make_dark_callback", "make_begin_hug_callback"}));
  const auto player = world->active_player();
  ASSERT_TRUE(player);
  const auto has = [&](const std::string& line) {
    return std::find(facade->journal.begin(), facade->journal.end(), line) != facade->journal.end();
  };
  const auto width = static_cast<std::int32_t>(ostrel::stratum::grid_width);
  const auto height = static_cast<std::int32_t>(ostrel::stratum::grid_height);
  // The expected line is built by describe from the player's cell (2, 2) turned into world
  // coordinates, so the numbers are formatted by the same code.
  EXPECT_TRUE(has(ostrel::Interface::describe("camera", ostrel::stratum::axis_to_world(2.0f, width, false), 0.0,
                                              ostrel::stratum::axis_to_world(2.0f, height, true), player->serial, 0.0)));
  // The field camera looks at the player at once, not only once the screen
  // has played the camera command.
  ASSERT_TRUE(world->holder_3d() && world->holder_3d()->impl->scene);
  const ostrel::core::scene_t& scene = *world->holder_3d()->impl->scene;
  const float player_x = ostrel::stratum::axis_to_world(2.0f, width, false);
  const float player_z = ostrel::stratum::axis_to_world(2.0f, height, true);
  for (const ostrel::graphic::raw_camera_t* camera :
       {&scene.camera, &scene.target_camera, static_cast<const ostrel::graphic::raw_camera_t*>(scene.shared_camera.get())}) {
    EXPECT_FLOAT_EQ(camera->target.x, player_x);
    EXPECT_FLOAT_EQ(camera->target.y, 0.0f);
    EXPECT_FLOAT_EQ(camera->target.z, player_z);
  }
  std::vector<std::uint32_t> enemies;
  for (const auto& [serial, object] : world->units)
    if (std::dynamic_pointer_cast<unit::enemy_unit_t>(object)) enemies.push_back(object->serial);
  ASSERT_EQ(enemies.size(), 2u);
  EXPECT_TRUE(has(ostrel::Interface::describe("make_begin_hug_callback", enemies[0], enemies[1], false)));
  EXPECT_TRUE(has("show_loss(true,1)"));
  EXPECT_TRUE(has("make_dark_callback(0.25,1)"));
  EXPECT_EQ(world->locate_random.state(), locate);
  EXPECT_TRUE(world->active_player());
  EXPECT_EQ(world->bosses.size(), 2u);
  // Holds only because the double passes on a live reference.
  EXPECT_TRUE(world->state.stop_the_world->handle) << "the time stop's presentation is kept";
  EXPECT_EQ(world->unit_order_map.size(), 1u);
  EXPECT_EQ(ostrel::data::result_section().value, 77);
  // Both conditions of the list, 0x10 and 0x100, joined in one word.
  EXPECT_EQ(world->state.combined, 0x110u);
  EXPECT_FALSE(world->setup_pending);
}

// Each case writes a small document, restores it into a new world and checks what that world
// holds. The restore must return true every time: a key that is missing or of the wrong type costs
// only its own value.
TEST_F(BattleSave, MissingAndMistypedKeysTakeTheirDefaults) {
  world = make_system(false, false);
  world->pc_turn = 9;
  // Cleared first, so that the 1 expected in the second case must come from a restore.
  ostrel::data::set_ivalue(25, 0);
  struct case_t {
    const char* name;
    std::function<void(odlWriter&)> fill;
    std::function<void(system_t&)> check;
  };
  const case_t cases[] = {
      {"only units and lowers",
       [](odlWriter& w) {
         // The inner block ends the array's writer, which closes the array before the next key
         // goes into the map.
         w.PutString("units");
         { auto a = odlWriter::BeginArray(w); }
         w.PutString("lowers");
         { auto a = odlWriter::BeginArray(w); }
       },
       [](system_t& s) {
         EXPECT_EQ(s.pc_turn, 1u);
         EXPECT_EQ(s.ex_turn, 0u);
         EXPECT_EQ(s.en_turn, 1u);
         EXPECT_EQ(s.tw_turn, 0u);
         EXPECT_TRUE(s.first_turn_flag && s.second_turn_flag && s.en_is_one);
         EXPECT_EQ(s.general_value, -1);
         EXPECT_FALSE(s.hit_queue);
         EXPECT_TRUE(s.units.empty());
       }},
      {"turn is a map, general element 7 a boolean",
       [](odlWriter& w) {
         w.PutString("turn");
         { auto m = odlWriter::BeginMap(w); }
         w.PutString("general");
         auto a = odlWriter::BeginArray(w);
         // Seven integers fill elements 0 to 6, which makes the boolean element 7. It is read as
         // the number 1.
         for (int i = 0; i < 7; ++i) a.PutInt(0);
         a.PutBool(true);
       },
       [](system_t& s) {
         EXPECT_EQ(s.pc_turn, 1u);
         EXPECT_EQ(s.state.turn_stop, 1);
         EXPECT_EQ(ostrel::data::ivalue(25), 1);
       }},
      {"hit queue of zeros, seeds of 15 bytes",
       [](odlWriter& w) {
         w.PutString("hi");
         {
           auto a = odlWriter::BeginArray(w);
           a.PutInt(0);
           a.PutInt(0);
         }
         // One byte short of four 32-bit words. Were the bytes taken anyway, the first word would
         // come out as 1, so the check below demands anything else.
         const std::uint8_t seeds[15] = {1};
         w.PutString("seeds");
         w.PutBinary(seeds, seeds + 15);
       },
       [](system_t& s) {
         // A queue with nothing but zeros is dropped altogether, unlike the queue in the next
         // case.
         EXPECT_FALSE(s.hit_queue);
         EXPECT_NE(s.floor_seed[0], 1u);
       }},
      {"a hit on a unit that was not saved, conditions of unequal lengths",
       [](odlWriter& w) {
         w.PutString("hi");
         {
           auto a = odlWriter::BeginArray(w);
           // No unit with this serial is in the world. The entry keeps its place in the queue but
           // becomes 0.
           a.PutInt(0x20000044);
         }
         w.PutString("gacnd");
         auto both = odlWriter::BeginArray(w);
         {
           // Ids and words are matched by position. The second id has no word, so only one
           // condition is left.
           auto ids = odlWriter::BeginArray(both);
           ids.PutInt(1);
           ids.PutInt(2);
         }
         auto words = odlWriter::BeginArray(both);
         words.PutUInt(0x40);
       },
       [](system_t& s) {
         ASSERT_TRUE(s.hit_queue);
         EXPECT_EQ(*s.hit_queue, std::deque<std::int32_t>{0});
         EXPECT_EQ(s.state.condition_list.size(), 1u);
         EXPECT_EQ(s.state.combined & 0x40u, 0x40u);
       }},
      {"capture notes without an actor or a cell, and an odd last element",
       [](odlWriter& w) {
         w.PutString("capture");
         auto a = odlWriter::BeginArray(w);
         // The elements are read in pairs of actor and cell. The second pair has actor 0, the
         // third has the cell 0xFFFFFFFF and the last element has no partner, so only the first
         // pair stays.
         a.PutInt(0x01000101);
         a.PutUInt(37);
         a.PutInt(0);
         a.PutUInt(38);
         a.PutInt(0x01000102);
         a.PutUInt(0xFFFFFFFFu);
         a.PutInt(0x01000103);
       },
       [](system_t& s) {
         EXPECT_EQ(s.capture_notes, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{0x01000101, 37}}));
       }},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for every case, so that nothing from the case before can pass for a default.
    world = make_system(false, false);
    const doc_t d = map_of(c.fill);
    ASSERT_TRUE(restore(*world, d.root));
    c.check(*world);
  }
}

TEST_F(BattleSave, AStoppedWorldFollowsUpOnceTheFieldHasRendered) {
  const doc_t d = map_of([](odlWriter& w) {
    w.PutString("stw");
    auto a = odlWriter::BeginArray(w);
    a.PutInt(3);
  });
  // Counts over the whole journal of operations, so a repeated follow-up would raise the number to
  // 2.
  const auto follow_ups = [this] {
    const std::vector<std::string> all = ops();
    return std::count(all.begin(), all.end(), "fast_forward");
  };
  world = make_system(false, false);
  ASSERT_TRUE(restore(*world, d.root));
  ASSERT_TRUE(world->state.stop_the_world);
  EXPECT_EQ(world->state.stop_the_world->count, 3);
  EXPECT_EQ(follow_ups(), 0) << "nothing follows before the field has rendered";
  D3DApplication app{};
  // The global points at a local object, so it is set back to null before the test ends.
  g_D3DApplication = &app;
  // Stands for the field's first picture. The follow-up runs here and is then used up, so the
  // second render adds none.
  world->has_3d_t::impl->render(nullptr, nullptr);
  EXPECT_EQ(follow_ups(), 1);
  world->has_3d_t::impl->render(nullptr, nullptr);
  EXPECT_EQ(follow_ups(), 1) << "once";

  // A function that outlives its battle world does nothing.
  world = make_system(false, false);
  ASSERT_TRUE(restore(*world, d.root));
  // Keeps the drawing part alive after its world has gone, together with the function that the
  // restore left in it.
  std::shared_ptr<ostrel::core::has_3d_t::implement_t> holder = world->has_3d_t::impl;
  release();
  world.reset();
  holder->render(nullptr, nullptr);
  g_D3DApplication = nullptr;
}

TEST_F(BattleSave, TheSavedFloorIsRebuiltWithTheModeOfTheFloorType) {
  // The floor type is in the upper 16 bits of the word and the lower ones hold another number,
  // here 3, which must not affect the mode.
  const std::pair<std::uint32_t, std::int32_t> modes[] = {{0, 0}, {1, 2}, {2, 0}, {3, 1}, {4, 2}, {5, 0}};
  for (const auto& [type, mode] : modes) EXPECT_EQ(floor_build_mode(type << 16 | 3), mode) << type;

  world = make_system(false, false);
  // The restore takes the floor type from variable 6. Type 3 gives mode 1, the single room that
  // the model check speaks of.
  ostrel::data::set_ivalue(6, static_cast<std::int32_t>(3u << 16 | 3));
  const doc_t by_room = map_of([](odlWriter& w) {
    w.PutString("stratum");
    auto m = odlWriter::BeginMap(w);
    m.PutString("type");
    // Type 1 asks for a floor by name and rank, and the rank is found again as room_key. Type 2,
    // further down, asks by size.
    m.PutInt(1);
    m.PutString("ver");
    m.PutInt(1);
    m.PutString("name");
    m.PutString("cave");
    m.PutString("rank");
    m.PutInt(14);
  });
  ASSERT_TRUE(restore(*world, by_room.root));
  ASSERT_TRUE(world->stratum.model) << "a boss floor builds one room";
  EXPECT_EQ(world->stratum_source.type, 1);
  EXPECT_EQ(world->stratum_source.room_key, 14);
  EXPECT_EQ(world->stratum_source.version, 1);
  EXPECT_EQ(world->stratum_source.name.view(), "cave");

  // A size beyond what a floor can hold builds nothing.
  for (const std::int32_t x : {70000, 0, 257}) {
    SCOPED_TRACE(x);
    world.reset();
    // The model check needs a world with no floor of its own, so the grid is emptied along with
    // the world.
    ostrel::stratum::set_grid_size(0, 0);
    world = make_system(false, false);
    const doc_t huge = map_of([x](odlWriter& w) {
      w.PutString("stratum");
      auto m = odlWriter::BeginMap(w);
      m.PutString("type");
      m.PutInt(2);
      m.PutString("x");
      m.PutInt(x);
      m.PutString("z");
      m.PutInt(8);
    });
    test_support::log_capture_t log;
    // The refused size does not fail the restore: it returns true, logs the reason and leaves the
    // world without a floor.
    ASSERT_TRUE(restore(*world, huge.root));
    EXPECT_FALSE(world->stratum.model);
    EXPECT_NE(log.text().find("out of range"), std::string::npos);
  }
}

// The game sections hold the battle's bytes until restore_data takes them. It takes them whether
// it succeeds or not, and checks the document before it changes anything.
TEST_F(BattleSave, TheHeldBytesAreTakenOnceAndADamagedDocumentChangesNothing) {
  EXPECT_FALSE(has_restore());
  EXPECT_FALSE(restore_data());

  const bytes_t good = map_of([](odlWriter& w) {
    w.PutString("turn");
    auto a = odlWriter::BeginArray(w);
    a.PutUInt(5);
  }).bytes;
  const bytes_t bad_result = map_of([](odlWriter& w) {
    // The outer document is well formed here and only the bytes inside its result are bad, so the
    // check has to go down into that block as well.
    const std::uint8_t stray[] = {0x47, 0x01};
    w.PutString("result");
    w.PutBinary(stray, stray + 2);
  }).bytes;
  bytes_t cut = good;
  // A document that breaks off before its end.
  cut.resize(cut.size() - 3);
  for (const bytes_t& damaged : {cut, bad_result, bytes_t{0x04, 0x01}}) {
    // The 3 here and the 6 in the result are markers: a restore that applied part of a damaged
    // document could overwrite them.
    ostrel::data::set_ivalue(40, 3);
    ostrel::data::result_section().result = 6;
    ostrel::data::game_sections().battle = damaged;
    test_support::log_capture_t log;
    EXPECT_FALSE(restore_data());
    EXPECT_FALSE(has_restore()) << "the bytes are consumed";
    EXPECT_NE(log.text().find("battle"), std::string::npos);
    EXPECT_FALSE(running_system()) << "no world is made";
    EXPECT_EQ(ostrel::data::ivalue(40), 3);
    EXPECT_EQ(ostrel::data::result_section().result, 6);
  }

  ostrel::data::game_sections().battle = good;
  EXPECT_TRUE(has_restore());
  EXPECT_TRUE(restore_data());
  ASSERT_TRUE(running_system());
  EXPECT_EQ(running_system()->pc_turn, 5u);
  // The first call took the bytes, so there is nothing left, even though that restore succeeded.
  EXPECT_FALSE(restore_data()) << "a second restore finds nothing";

}

TEST_F(BattleSave, TheSavedGameCarriesTheRunningBattle) {
  bytes_t without;
  ASSERT_TRUE(ostrel::data::save_sections(without));
  // With no battle running the key is left out entirely, not written empty.
  EXPECT_FALSE(battle_test::parse(without).root.Find("battle"));
  // Launched through the process wrapper, the world becomes the one running_system answers with,
  // which is where the save gets its battle.
  ASSERT_EQ(ostrel::process::stepping::wrapper().launch(system_factory(false, false)), 1);
  running_system()->pc_turn = 8;
  bytes_t with;
  ASSERT_TRUE(ostrel::data::save_sections(with));
  const doc_t game = battle_test::parse(with);
  ASSERT_TRUE(game.root.Find("battle"));
  const auto block = ostrel::odl_read_binary_range(*game.root.Find("battle"));
  // The battle is a binary block inside the saved game and is a complete document of its own, so
  // it is parsed a second time.
  const doc_t battle = battle_test::parse(bytes_t(block.begin(), block.end()));
  EXPECT_EQ(ostrel::odl_read_int_or(*battle.root.Find("turn")->At(0), 0), 8);
}

// A game saved in the middle of a floor and loaded again plays on as if it
// had never been saved: the next turns leave the same saved game, byte for
// byte, and the units in the same places with the same hit points.
TEST_F(BattleSave, AFloorSavedAndLoadedMidwayPlaysTheSameNextTurns) {
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  ASSERT_EQ(ostrel::process::stepping::wrapper().launch(system_factory(false, false)), 1);
  system_t* first = running_system();
  // This pointer is good only until release() further down; after that the world has to be asked
  // for again.
  ASSERT_TRUE(first);
  ASSERT_TRUE(load_stratum_by_size(*first, 10, 10, "", 2, false));
  auto player = first->make_player_unit(
      unit::unit_args_new(first, first->stratum_cell, row(1), {2, 2}, 3, 0x01, table));
  first->units[static_cast<std::int32_t>(player->serial)] = player;
  first->active_player_cache = player;
  unit::valet_args_t va;
  static_cast<unit::unit_args_t&>(va) =
      unit::unit_args_new(first, first->stratum_cell, row(valet_race), {3, 2}, 5, 0x02, table);
  va.order = 1;
  auto valet = first->make_valet_unit(va);
  first->units[static_cast<std::int32_t>(valet->serial)] = valet;
  first->add_to_act_order(valet);
  for (const ostrel::stratum::point_t cell : {ostrel::stratum::point_t{7, 7}, ostrel::stratum::point_t{8, 3}}) {
    unit::enemy_args_t a;
    static_cast<unit::unit_args_t&>(a) = unit::unit_args_new(first, first->stratum_cell, row(500), cell, 2, 0x0100, table);
    auto e = system_t::make_enemy_unit(a);
    first->units[static_cast<std::int32_t>(e->serial)] = e;
  }

  // The player's part of a turn: it gives no order and sets no action, so what changes on the
  // floor comes from the other units and the turn itself.
  const logic::player_action_t wait = [](logic::orders_t&, std::shared_ptr<act::action_t>&, logic::FLICK_WEAPON&) {
    return false;
  };
  const auto turns = [&wait](int count) {
    for (int i = 0; i < count; ++i) {
      // Asked for on every turn, because the same lambda also runs after the load, when the player
      // belongs to another world.
      const auto p = running_system()->active_player();
      ASSERT_TRUE(p);
      logic::run_turn(*p, wait, false, false);
    }
  };
  // The whole saved game, and where each unit stands with its hit points.
  const auto snapshot = [] {
    bytes_t bytes;
    EXPECT_TRUE(ostrel::data::save_sections(bytes));
    std::string units;
    for (const auto& [serial, object] : running_system()->units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (u)
        units += std::to_string(serial) + "@" + std::to_string(u->area.x0) + "," + std::to_string(u->area.y0) +
                 " hp " + std::to_string(u->hp()) + "; ";
    }
    return std::make_pair(bytes, units);
  };

  turns(3);
  // Fields outside the battle, set to values that are easy to recognise, so that the load is seen
  // to bring back the other sections as well.
  auto& dungeon = ostrel::data::dungeon_section().get_for_update();
  dungeon.regrowth_turn = 40;
  dungeon.knowledge_flags = 0x02;
  ostrel::data::status_section().get_for_update().map_word = 6;
  bytes_t saved;
  ASSERT_TRUE(ostrel::data::save_sections(saved));
  const auto at_save = snapshot();
  turns(4);
  const auto unsaved = snapshot();
  // Guards the comparison at the end: if the turns changed nothing, both runs would agree without
  // proving anything.
  EXPECT_NE(unsaved.second, at_save.second) << "the turns change the floor";

  release();
  // Loading puts the battle's bytes back into the game sections, and restore_data then builds the
  // running world from them.
  ASSERT_TRUE(ostrel::data::load_sections(saved.data(), saved.size()));
  ASSERT_TRUE(restore_data());
  ASSERT_TRUE(running_system());
  EXPECT_EQ(ostrel::data::dungeon_section().get().regrowth_turn, 40);
  EXPECT_EQ(ostrel::data::dungeon_section().get().knowledge_flags, 0x02);
  EXPECT_EQ(ostrel::data::status_section().get().map_word, 6);
  EXPECT_EQ(snapshot().second, at_save.second);
  // The same number of turns as the run that was not interrupted, played from the same moment.
  turns(4);
  const auto loaded = snapshot();
  EXPECT_EQ(loaded.second, unsaved.second);
  // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes.
  EXPECT_TRUE(loaded.first == unsaved.first) << "the saved games differ";
}

// A valet also has a record in the game's status section, outside the world. The test makes sure
// that a unit refused for its position has not already left one there.
TEST_F(BattleSave, ARefusedValetLeavesNoRecordInTheGameData) {
  build_room(10, 10);
  const doc_t d = map_of([](odlWriter& w) {
    w.PutString("units");
    auto units = odlWriter::BeginArray(w);
    // Two elements with the same serial and race: x = 40 is outside the 10 by 10 room, x = 4 is
    // inside. Only the second has the valet array, whose boolean comes back as held_back and whose
    // last number as the tag.
    for (const std::int32_t x : {40, 4}) {
      auto m = odlWriter::BeginMap(units);
      m.PutString("unit");
      m.PutInt(0x20000003);
      m.PutString("race");
      m.PutInt(valet_race);
      m.PutString("x");
      m.PutInt(x);
      m.PutString("type");
      m.PutUInt(0x02);
      if (x == 4) {
        m.PutString("valet");
        auto v = odlWriter::BeginArray(m);
        v.PutUInt(3);
        v.PutBool(true);
        v.PutUInt(9);
      }
    }
  });
  const auto& valets = ostrel::data::status_section().get().valets;
  {
    // The first element stands outside the floor; the second is whole.
    test_support::log_capture_t log;
    const doc_t first_only = map_of([&](odlWriter& w) {
      w.PutString("units");
      auto units = odlWriter::BeginArray(w);
      auto m = odlWriter::BeginMap(units);
      m.PutString("race");
      m.PutInt(valet_race);
      m.PutString("x");
      m.PutInt(40);
      m.PutString("type");
      m.PutUInt(0x02);
    });
    // A refused unit is logged and skipped; the restore as a whole still succeeds.
    ASSERT_TRUE(restore(*world, first_only.root));
    EXPECT_TRUE(world->units.empty());
    // Checked with the bad element alone, as the good one has the same race and would create the
    // record anyway.
    EXPECT_EQ(valets.count(valet_race), 0u);
    EXPECT_NE(log.text().find("outside the floor"), std::string::npos);
  }
  ASSERT_TRUE(restore(*world, d.root));
  // The refused element must not stop the one after it, although both name the same serial.
  ASSERT_EQ(world->units.size(), 1u);
  const auto v = std::dynamic_pointer_cast<unit::valet_unit_t>(world->units.begin()->second);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->held_back);
  EXPECT_EQ(v->tag, 9u);
  EXPECT_EQ(world->unit_order_map.size(), 1u);
  EXPECT_EQ(valets.count(valet_race), 1u);
}

}  // namespace
