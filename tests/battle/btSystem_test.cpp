/*
 * Checks the battle world from its construction to its end: the random engines seeded from game
 * variables, the questions it answers about bosses, amounts and companions, and its ties to the
 * process wrapper, the script state and the screen. Tests that depend on global data set it before
 * make_system, because the world reads the seed variables, the script state and the last save
 * point while it is being built. Where scripts are involved, the world ends first, then the
 * backed-up resource is released, and only then is the script state closed.
 */
#include "battle/btSystem.h"
#include "battle/save/battle_save.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "battle/options.h"
#include "battle/unit/player_unit.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "interface/effect_tables.h"
#include "core/process_wrapper.h"
#include "data/data_hooks.h"
#include "data/game_sections.h"
#include "battle/world/lifecycle.h"
#include "data/backuped_resource.h"
#include "interface/actor.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/script_tables.h"
#include "tests/support/presentation_rig.h"

namespace {

using battle_test::BattleTest;
using ostrel::battle::system_t;

// Variable 6 holds the floor word, 7 the serial and 8 to 11 the four seed words. A world made
// earlier is not affected by a later call.
void set_vars(std::int32_t floor_word, std::int32_t serial, std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
              std::uint32_t w3) {
  ostrel::data::set_ivalue(6, floor_word);
  ostrel::data::set_ivalue(7, serial);
  ostrel::data::set_ivalue(8, static_cast<std::int32_t>(w0));
  ostrel::data::set_ivalue(9, static_cast<std::int32_t>(w1));
  ostrel::data::set_ivalue(10, static_cast<std::int32_t>(w2));
  ostrel::data::set_ivalue(11, static_cast<std::int32_t>(w3));
}

// The seed rule written out independently of the world.
struct seed_model {
  std::uint32_t w[4];
  // The order matters: t needs the old w[0] before the words move down, and the last line still
  // reads the old w[3], which by then is also in w[2].
  void step() {
    const std::uint32_t t = w[0] ^ (w[0] << 11);
    w[0] = w[1];
    w[1] = w[2];
    w[2] = w[3];
    w[3] = (w[3] ^ (w[3] >> 19)) ^ (t ^ (t >> 8));
  }
};

TEST_F(BattleTest, TheSeedAndTheSixEnginesFollowTheGameVariables) {
  set_vars(0x00030005, 1001, 11, 22, 33, 44);
  auto a = ostrel::battle::make_system(false, false);
  auto b = ostrel::battle::make_system(false, false);
  EXPECT_TRUE(std::equal(a->floor_seed, a->floor_seed + 4, b->floor_seed));
  EXPECT_EQ(a->locate_random.state(), b->locate_random.state());
  EXPECT_EQ(a->bomb_random.state(), b->bomb_random.state());
  // Kept before the next line draws from both engines; the comparison at the end needs the state
  // from before any draw.
  const std::uint64_t locate_start = b->locate_random.state();
  EXPECT_EQ(a->locate_random(), b->locate_random());

  // (((3) ^ 1001) & 31) + 3 steps, swap by 1001 mod 7 = 0 (none), the same again.
  seed_model m{{11, 22, 33, 44}};
  // The 3 is the upper half of the floor word 0x00030005. The low five bits of 3 ^ 1001 are 10, so
  // n is 13 and the model takes 26 steps in one go, as no swap comes between the two halves.
  const std::uint32_t n = ((3u ^ 1001u) & 31u) + 3u;
  for (std::uint32_t i = 0; i < 2 * n; ++i) m.step();
  EXPECT_EQ(a->floor_seed[0], m.w[0]);
  EXPECT_EQ(a->floor_seed[3], m.w[3]);

  ostrel::Xorshift::xorshift_t<64> trap;
  trap.lo = 0xCBBF7A44u;
  // 30 & 3 is 2, so this engine starts from the third seed word, rotated left by 30 bits, and
  // throws away 13 draws. The locate engine below takes the first word unrotated and throws away
  // 3.
  trap.hi = std::rotl(a->floor_seed[30 & 3], 30);
  trap.discard(13);
  EXPECT_EQ(b->trap_random.state(), trap.state());
  ostrel::Xorshift::xorshift_t<64> locate;
  locate.lo = 0xCBBF7A44u;
  locate.hi = a->floor_seed[0];
  locate.discard(3);
  EXPECT_EQ(locate_start, locate.state());
}

TEST_F(BattleTest, TheSerialsRemainderChoosesTheSwap) {
  struct {
    // The remainder by 7 keeps the sign in C++: -3 gives -3 and 7 gives 0, both without a swap,
    // while 8 gives 1 and swaps the first two words, and 13 gives 6 and swaps the last two.
    std::int32_t serial;
    int i, j;  // -1: no swap
  } cases[] = {{-3, -1, -1}, {7, -1, -1}, {8, 0, 1}, {13, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    set_vars(0, c.serial, 1, 2, 3, 4);
    auto world = ostrel::battle::make_system(false, false);
    seed_model m{{1, 2, 3, 4}};
    // The floor word is 0 here, so only the serial counts. For -3 the unsigned value has 29 in its
    // low five bits, which makes 32 steps before the swap point and 32 after it.
    const std::uint32_t n = ((0u ^ static_cast<std::uint32_t>(c.serial)) & 31u) + 3u;
    for (std::uint32_t i = 0; i < n; ++i) m.step();
    if (c.i >= 0) std::swap(m.w[c.i], m.w[c.j]);
    for (std::uint32_t i = 0; i < n; ++i) m.step();
    EXPECT_TRUE(std::equal(m.w, m.w + 4, world->floor_seed));
  }
}

TEST_F(BattleTest, AnAllZeroSeedIsReplacedByAFreshId) {
  auto world = ostrel::battle::make_system(false, false);
  // Steps and swaps turn four zero words into four zero words again, so a zero seed could never
  // recover by itself. The combined OR shows that at least one word is set.
  EXPECT_NE(world->floor_seed[0] | world->floor_seed[1] | world->floor_seed[2] | world->floor_seed[3], 0u);
  EXPECT_EQ(ostrel::data::ivalue(21), 4);
  EXPECT_EQ(world->pc_turn, 1u);
  // NaN compares unequal even to itself, so this starting value can only be tested with isnan.
  EXPECT_TRUE(std::isnan(world->stop_chance));
}

TEST_F(BattleTest, BossesAreDroppedLazilyFromTheBack) {
  auto world = ostrel::battle::make_system(false, false);
  auto row = battle_test::unit_row(1);
  auto dead = make_unit(&row, {0, 0});
  auto alive = make_unit(&row, {1, 0});
  dead->hp_value = 0.0;
  // The trimming works from the back and stops at the first living boss. Here the last one lives,
  // so the dead one before it stays and the size is still 2.
  world->bosses = {dead, alive};
  EXPECT_TRUE(world->any_alive());
  EXPECT_EQ(world->bosses.size(), 2u);
  // With the dead boss last it is removed, and the living one behind it ends the trimming at size
  // 1.
  world->bosses = {alive, dead};
  EXPECT_TRUE(world->any_alive());
  EXPECT_EQ(world->bosses.size(), 1u);
  world->bosses = {dead, dead};
  EXPECT_FALSE(world->any_alive());
  EXPECT_TRUE(world->bosses.empty());
}

TEST_F(BattleTest, ScaledAmountsUseTheDifficultyRate) {
  ASSERT_TRUE(test_support::put_fld_table("btDifficulty", 180, {test_support::fld_record_t(180).i32(0, 1).f32(24, 1.5f)}));
  auto world = ostrel::battle::make_system(false, false);
  auto row = battle_test::unit_row(1);
  auto boss = make_unit(&row, {0, 0});
  // A boss is present so that a boss factor would show if it were applied. The results come from
  // the rate alone: 1.5 * 1 + 0.5 = 2 for the base of 1.
  world->bosses = {boss};
  EXPECT_EQ(world->scaled_amount(3, false), 5) << "1.5 * 3 + 0.5 truncated";
  EXPECT_EQ(world->scaled_config_amount(49), 2) << "btConfig 49 absent: base 1, never the boss factor";
  EXPECT_EQ(world->scaled_unit_amount(), 2);
}

TEST_F(BattleTest, StepRateIsFullWhileSkipIsEnabled) {
  auto world = ostrel::battle::make_system(false, false);
  EXPECT_DOUBLE_EQ(world->step_rate(), 5.0);
  ostrel::battle::options::skip_enable = 1;
  EXPECT_DOUBLE_EQ(world->step_rate(), 5.0);
  // The option is global, so it is switched back for the tests that follow.
  ostrel::battle::options::skip_enable = 0;
}

TEST_F(BattleTest, StageRankIsAskedOnceAndAtLeastOne) {
  auto world = ostrel::battle::make_system(false, false);
  EXPECT_EQ(world->stage_rank(), 1) << "no script host";
  // Without a script host a fresh question would give 1 again, so reading 3 proves that the stored
  // answer is used.
  world->stage_rank_cache = 3;
  EXPECT_EQ(world->stage_rank(), 3);
}

TEST_F(BattleTest, TheEnemyTableStartsWithTwoEqualEngines) {
  auto world = ostrel::battle::make_system(false, false);
  auto& table = world->make_enemy_table();
  // The two engines start in the same state but are separate objects, so draws from one do not
  // move the other.
  EXPECT_EQ(table.random.state(), table.check_random.state());
  EXPECT_EQ(table.random.state(), world->seeded_engine(1, 0).state());
  EXPECT_DOUBLE_EQ(table.check_chance, 0.5);
}

TEST_F(BattleTest, RestFloorsHaveNoWeather) {
  auto world = ostrel::battle::make_system(false, false);
  ostrel::battle::floor_record_t rest;
  rest.floor_word = 0x00020001;
  world->roll_floor_condition(rest);
  EXPECT_EQ(world->floor_condition, 0u);
  EXPECT_EQ(ostrel::data::ivalue(36), 0);
}

}  // namespace

namespace {

using battle_test::BattleTest;

TEST_F(BattleTest, TheProcessBuildsTheWorldAndTheDataSeeIt) {
  // A leftover result; launching a battle must replace it with -1.
  ostrel::data::result_section().result = 5;
  auto& wrapper = ostrel::process::stepping::wrapper();
  ASSERT_EQ(ostrel::battle::running_system(), nullptr);
  EXPECT_FALSE(ostrel::data::DataHooks().battle_system());
  // launch builds the world before it returns, so running_system can be read straight away. The
  // factory's first argument reappears as `resumed`.
  ASSERT_EQ(wrapper.launch(ostrel::battle::system_factory(true, false)), 1);
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(world->resumed);
  EXPECT_FALSE(world->setup_pending);
  EXPECT_EQ(ostrel::data::result_section().result, -1);
  EXPECT_TRUE(ostrel::data::DataHooks().battle_system());
  wrapper.stop();
  // The test deletes the body itself after stopping; the world is gone, and both answers fall
  // back, once that is done.
  delete wrapper.body;
  EXPECT_EQ(ostrel::battle::running_system(), nullptr);
  EXPECT_FALSE(ostrel::data::DataHooks().battle_system());

  // This world is built outside the wrapper and ends while the launched one is running, so its end
  // must not clear an answer that now belongs to the newer world.
  auto older = ostrel::battle::make_system(false, false);
  ASSERT_EQ(wrapper.launch(ostrel::battle::system_factory(false, false)), 1);
  older.reset();
  EXPECT_TRUE(ostrel::data::DataHooks().battle_system()) << "an older world's end leaves the newer one's answer";
  wrapper.stop();
  delete wrapper.body;
  EXPECT_FALSE(ostrel::data::DataHooks().battle_system());
}

}  // namespace

namespace {

// A figure part that shares one resource.
class sharing_part_t : public ostrel::puppet::empty_part_t {
 public:
  explicit sharing_part_t(std::shared_ptr<int> resource) : resource_(std::move(resource)) {}
  // The list receives a shared pointer, not a bare one, so whoever keeps the list keeps the
  // resource alive, and the use count tells how many holders there are.
  void share_drawables(drawables_t& list) override { list.push_back(resource_); }

 private:
  std::shared_ptr<int> resource_;
};

// A screen with one registered actor whose figure holds one resource.
class puppet_facade_t : public ostrel::test::facade_double_t {
 public:
  explicit puppet_facade_t(std::shared_ptr<int> resource) : actor_(test_support::stand_in_actor(5)) {
    if (actor_ && actor_->puppet) (*actor_->puppet)->holder = std::make_unique<sharing_part_t>(std::move(resource));
  }
  void for_each_actor(const std::function<void(ostrel::Interface::actor_t&)>& visit) override {
    if (actor_) visit(*actor_);
  }

 private:
  std::shared_ptr<ostrel::Interface::actor_t> actor_;
};

TEST_F(BattleTest, TheWorldsEndLeavesItsResourcesWithTheScriptsAndDropsTheHeldDocument) {
  // The script manager and its state must exist before make_system, or the world would have no
  // scripts to leave its resources with.
  g_ScriptManager = new ScriptManager;
  test_support::fill_script_tables();
  LuaScript::CreateState();
  lua_State* L = g_ScriptManager->state;
  auto resource = std::make_shared<int>(7);
  ostrel::battle::set_facade_maker(
      [&resource](ostrel::battle::system_t&) { return std::make_shared<puppet_facade_t>(resource); });
  ostrel::data::game_sections().battle = {1, 2, 3};
  auto world = ostrel::battle::make_system(false, false);
  EXPECT_TRUE(ostrel::data::game_sections().battle.empty()) << "a new world drops the held document";
  // The construction has just emptied the document, so it is filled again to show that the world's
  // end drops it as well.
  ostrel::data::game_sections().battle = {4};
  world.reset();
  EXPECT_TRUE(ostrel::data::game_sections().battle.empty());
  lua_getglobal(L, ostrel::data::kBackupedResourceGlobal);
  EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
  lua_pop(L, 1);
  // One count is the local pointer and the other the script global; the copy in the screen's
  // figure went away with the world.
  EXPECT_EQ(resource.use_count(), 2) << "the global keeps the resource alive";
  // Released while the state is still open. The count falling to 1 shows that the global was the
  // only other holder.
  ostrel::data::release_backuped_resource(L);
  EXPECT_EQ(resource.use_count(), 1);
  LuaScript::CloseState();
  delete g_ScriptManager;
  g_ScriptManager = nullptr;
}

}  // namespace

namespace {

TEST_F(BattleTest, TheWorldIsBuiltOnTheSceneHoldersWithPlaceholderViewRecords) {
  auto world = ostrel::battle::make_system(false, false);
  // Converting to the base first compares addresses of the has_3d_t part, which need not lie at
  // the start of the world object.
  ostrel::core::has_3d_t* holder = world.get();
  EXPECT_EQ(world->holder_3d(), holder);
  EXPECT_EQ(world->lua_state(), nullptr) << "no script host: no hold and no collection";
  const auto& scene = *world->has_3d_t::impl->scene;
  const auto& camera = *scene.shared_camera;
  for (float v : {camera.target.x, camera.target.y, camera.target.z, camera.yaw, camera.pitch, camera.distance})
    EXPECT_EQ(v, 11.0f);
  const auto& perspective = *scene.shared_perspective;
  for (float v : {perspective.fov, perspective.aspect, perspective.znear, perspective.zfar}) EXPECT_EQ(v, 11.0f);
  EXPECT_EQ(world->has_3d_t::impl->core, world.get()) << "the holder is attached when the world is built";
  // Counted after construction, when the holder is already attached, so any growth could only come
  // from start().
  const auto nodes = world->advance_nodes().size();
  world->start();
  EXPECT_EQ(world->advance_nodes().size(), nodes) << "starting attaches nothing twice";
}

TEST_F(BattleTest, TheWorldHoldsTheScriptStateCollectsItAndBacksUpTheLoadedModels) {
  g_ScriptManager = new ScriptManager;
  test_support::fill_script_tables();
  LuaScript::CreateState();
  lua_State* L = g_ScriptManager->state;
  {
    lua_newtable(L);
    lua_pop(L, 1);
    // Lua reports whole kilobytes and the remaining bytes separately; the sum is the exact size in
    // bytes.
    const int before = lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * lua_gc(L, LUA_GCCOUNT, 0);
    for (int i = 0; i < 200; ++i) {
      lua_newtable(L);
      lua_pop(L, 1);
    }
    // Makes sure the 200 dropped tables are still uncollected. If an automatic collection had
    // already run, the check after make_system would prove nothing.
    ASSERT_GT(lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * lua_gc(L, LUA_GCCOUNT, 0), before);
    auto world = ostrel::battle::make_system(false, false);
    EXPECT_EQ(world->lua_state(), L);
    EXPECT_LE(lua_gc(L, LUA_GCCOUNTB, 0) + 1024 * lua_gc(L, LUA_GCCOUNT, 0), before) << "a full collection ran";
    // An int stands in for the model, so the pointer may be held and counted but never used as a
    // D3DObject. The deleter casts back so that the int is deleted under its real type.
    auto model = std::shared_ptr<D3DObject>(reinterpret_cast<D3DObject*>(new int(5)), [](D3DObject* p) {
      delete reinterpret_cast<int*>(p);
    });
    world->has_3d_t::impl->models.push_back(model);
    world.reset();
    // The world's own list is gone, which leaves the local pointer and the script global. The
    // inner block ends the local one before the script state closes.
    EXPECT_EQ(model.use_count(), 2) << "the loaded model stays with the scripts";
    ostrel::data::release_backuped_resource(L);
    EXPECT_EQ(model.use_count(), 1);
  }
  LuaScript::CloseState();
  delete g_ScriptManager;
  g_ScriptManager = nullptr;
}

}  // namespace

namespace {

// The effect case below is a plain function pointer that cannot capture anything, so the values go
// into a static list. It outlives a test and must be cleared before use.
std::vector<float>& noted_first_parameters() {
  static std::vector<float> seen;
  return seen;
}

// Returning null means that no effect is created; only the parameter is noted.
CEffect* note_first_parameter(const EffectRequest& request) {
  noted_first_parameters().push_back(request.param1.f);
  return nullptr;
}

// A table effect whose row names the player hands its effect the active
// player's data id: the world's own screen knows who that is.
TEST_F(BattleTest, ATableEffectThatNamesThePlayerTakesItsDataId) {
  ostrel::Interface::effectinf_t row{};
  row.id = 5;
  row.effect = 40;
  row.flags1 = ostrel::Interface::effectinf_t::param1_player;
  ASSERT_TRUE(test_support::write_btEffect({row}));
  // The row is found by its id 5, and its effect number 40 then picks this function. The table is
  // global, hence the Clear once both shows are done.
  EffectCaseTable::SetCase(40, &note_first_parameter);
  noted_first_parameters().clear();
  auto world = ostrel::battle::make_system(false, false);
  auto player_row = battle_test::unit_row(0x00000007);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  const auto show = [&] {
    ostrel::Interface::interface_t& screen = *world->interface;
    screen.container()->push(screen.effect(5, {2, 2, 3, 3}, 2, {{5.0f, 2.0f}}, {}, {}, {}));
    // Pushing the command alone is not enough; one frame of a sixtieth of a second is advanced so
    // that the effect is requested.
    ostrel::inputter::state_t state;
    state.dt = 1.0 / 60.0;
    state.process_enabled = state.on_top = true;
    world->advance_nodes().advance_all(state);
  };
  show();
  const auto player = world->make_player_unit(
      ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &player_row, {2, 2}, 4, 0x01, table));
  // The player enters the unit map between the two shows, so the same row gives 0 first and then
  // the id 0x00000007 as 7.0.
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  show();
  EffectCaseTable::Clear();
  EXPECT_EQ(noted_first_parameters(), (std::vector<float>{0.0f, 7.0f})) << "0 without a player, then its id";
}

TEST_F(BattleTest, TheWorldTakesTheScenariosLastSavePointAsItsAutosavePoint) {
  auto& point = ostrel::battle::autosave_point;
  // A stale point must not survive: without a save point in the scenario the new world sets it to
  // null instead of leaving it alone.
  point = std::make_shared<const std::string>("stale");
  auto world = ostrel::battle::make_system(false, false);
  EXPECT_EQ(point, nullptr) << "no save point to copy";

  // This call makes "gate" the scenario's last save point. The next world copies it while being
  // built, so the later call with "later" changes the scenario's record only.
  Script::GetData("story", "gate", false, true, false, 0);
  world = ostrel::battle::make_system(false, false);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(*point, "gate");
  Script::GetData("story", "later", false, true, false, 0);
  EXPECT_EQ(*point, "gate") << "a copy, not a view of the scenario's record";
  // The point is global and would otherwise carry over into other tests.
  point = nullptr;
}

class Companions : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    build_room(8, 6);
  }
  // A valet in the act order; `party` sets its race flag, `tag` the skill it
  // carries.
  std::shared_ptr<ostrel::battle::unit::valet_unit_t> valet(bool party, std::uint32_t tag) {
    rows.push_back(battle_test::unit_row(0x21000300 + static_cast<std::int32_t>(rows.size())));
    if (party) rows.back().flags72 |= 0x0400;
    ostrel::battle::unit::valet_args_t a;
    // The arguments take the address of the row just added, and the growing row count moves each
    // valet one cell on: (3, 3), then (4, 3).
    static_cast<ostrel::battle::unit::unit_args_t&>(a) =
        world_unit_args(&rows.back(), {2 + static_cast<std::int32_t>(rows.size()), 3}, 0x02);
    a.order = static_cast<std::uint32_t>(rows.size());
    a.tag = tag;
    auto v = world->make_valet_unit(a);
    world->units[static_cast<std::int32_t>(v->serial)] = v;
    world->add_to_act_order(v);
    return v;
  }
  // A deque, because push_back leaves its existing elements where they are. In a vector, growth
  // could move the rows that earlier valets point to.
  std::deque<ostrel::info::unitinf_t> rows;
};

TEST_F(Companions, TheUseQueryCountsLivingPartyCompanionsAndFindsTheSkill) {
  ostrel::info::skillinf_t record{};
  record.id = 0x10000050;
  system_t::companion_flags_t none;
  world->companion_use_query(none, record);
  EXPECT_FALSE(none.found_any);
  // It carries the very skill that is asked for, yet without the race flag it must not count at
  // all.
  auto outsider = valet(false, 0x10000050);
  system_t::companion_flags_t flags;
  world->companion_use_query(flags, record);
  EXPECT_FALSE(flags.found_any) << "neither the race flag nor passive 134";
  // A party member with another skill, 0x10000051 instead of 0x10000050, so it sets found_any but
  // not found_named.
  auto member = valet(true, 0x10000051);
  world->companion_use_query(flags, record);
  EXPECT_TRUE(flags.found_any);
  EXPECT_FALSE(flags.found_named);
  auto carrier = valet(true, 0x10000050);
  world->companion_use_query(flags, record);
  EXPECT_TRUE(flags.found_named);
  // A fresh result, because `flags` already holds true from the queries above and could not show
  // that nothing was found.
  system_t::companion_flags_t fallen;
  member->set_hp(0.0, false);
  carrier->set_hp(0.0, false);
  world->companion_use_query(fallen, record);
  EXPECT_FALSE(fallen.found_any) << "fallen companions do not count";
}

TEST_F(Companions, AConditionOfAnyCompanionIsFoundAliveOrNot) {
  auto v = valet(true, 0);
  EXPECT_FALSE(world->companion_has_condition());
  // The condition entry keeps a pointer to this row, and the valet lives on in the world after the
  // test body ends, so the row is static.
  static ostrel::info::passiveinf_t row{};
  row.owner_id = 0x24000028;
  v->conditions_for_update().emplace(0, ostrel::data::condition_entry_t{0x24000028, 0, &row, nullptr, 3.0});
  // Unlike companion_use_query, this question must still find the condition on a companion with no
  // hit points left.
  v->set_hp(0.0, false);
  EXPECT_TRUE(world->companion_has_condition());
}

}  // namespace
