// What the battle world asks of its screen, carried out by the battle screen
// the world makes itself: the turn warning's line in the log, the floor's
// detection after its set-up and after a load, a concealed enemy after a
// load, the boss look's light and the raised MP's flash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/save/battle_save.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/world/appearance.h"
#include "battle/world/camera_looks.h"
#include "battle/world/floor_setup.h"
#include "battle/world/turn_warnings.h"
#include "core/has_3d.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "interface/battle_screen.h"
#include "interface/cockpit.h"
#include "interface/hud_status.h"
#include "battle/logic/roster/spawn.h"
#include "battle/unit/npc_unit.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/saved_doc.h"
#include "tests/support/bt_config.h"
#include "tests/support/bt_texts.h"
#include "tests/support/draw_inspector.h"
#include "tests/support/fld_tables.h"
#include "tests/support/presentation_rig.h"

namespace screen_presentation_test {
namespace {

namespace I = ostrel::Interface;
namespace unit = ostrel::battle::unit;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kEnemyRace = 500;

class OnTheScreen : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    ASSERT_TRUE(test_support::write_stand_in_figures());
    test_support::forget_actor_table();
    // The enemy wears the stand-in's figure and hides from the player
    // (passive 91).
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {test_support::fld_record_t(76).i32(0, 1).i32(8, test_support::stand_in_id).i32(12, 12).i32(16, 1).f32(44, 30.0f),
         test_support::fld_record_t(76)
             .i32(0, kEnemyRace)
             .i32(8, test_support::stand_in_id)
             .i32(12, 12)
             .i32(16, 1)
             .f32(44, 20.0f)}));
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {test_support::fld_record_t(48).i32(0, kEnemyRace).i32(12, 91)}));
    build_room(10, 8);
  }
  void TearDown() override {
    test_support::forget_actor_table();
    FloorTest::TearDown();
  }
  I::battle_screen_t& screen() { return *dynamic_cast<I::battle_screen_t*>(world->interface); }
  void step(double dt = 1.0 / 60.0) {
    ostrel::inputter::state_t state;
    state.dt = state.input_dt = dt;
    state.process_enabled = state.on_top = true;
    world->advance_nodes().advance_all(state);
  }
  // Steps until both of the screen's containers are idle.
  void run() {
    for (int i = 0; i < 600 && !(screen().actor_container()->is_idle() && screen().container()->is_idle()); ++i) step();
    ASSERT_TRUE(screen().actor_container()->is_idle() && screen().container()->is_idle());
  }
  std::shared_ptr<unit::player_unit_t> player(ostrel::stratum::point_t cell) {
    auto p = world->make_player_unit(world_unit_args(ostrel::data::find_unit_row(1), cell, 0x01));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    world->active_player_cache = p;
    return p;
  }
  std::shared_ptr<unit::enemy_unit_t> enemy(ostrel::stratum::point_t cell) {
    unit::enemy_args_t args;
    static_cast<unit::unit_args_t&>(args) = world_unit_args(ostrel::data::find_unit_row(kEnemyRace), cell, 0x0100);
    auto e = std::make_shared<unit::enemy_unit_t>(args);
    world->units[static_cast<std::int32_t>(e->serial)] = e;
    return e;
  }
  bool revealed(ostrel::stratum::point_t cell) const {
    return (world->stratum.model->cell_at(cell).flags & ROGUE::CRogueMap::flag_revealed) != 0;
  }
  // Saves the world and restores the save into a new one, on its own screen.
  void save_and_load() {
    auto w = odlWriter::BeginRootMap();
    ASSERT_TRUE(ostrel::battle::write_save(*world, w));
    const auto bytes = w.Finish();
    world.reset();
    ostrel::stratum::set_grid_size(0, 0);
    world = ostrel::battle::make_system(false, false);
    const battle_test::doc_t saved = battle_test::parse(bytes);
    ASSERT_TRUE(ostrel::battle::restore(*world, saved.root));
  }
};

TEST_F(OnTheScreen, TheTurnWarningsLineJoinsTheLogAndItsHistoryAfterTheLineBeforeIt) {
  test_support::put_config({{53, 2}, {54, 10}, {57, 20}});
  test_support::put_texts({{2, 234, {"Level zero"}}, {2, 235, {"The floor shakes."}}});
  world->current_floor.floor_word = ostrel::battle::make_floor_word(3, ostrel::battle::kFloorNormal, 0);
  screen().container()->push(screen().log(4, "You strike."));
  screen().container()->push(screen().log(7, "It falls."));
  world->ex_turn = world->tw_turn + 25;
  ostrel::battle::check_turn_warnings(*world, false);
  run();
  screen().container()->push(screen().log(7, "It crumbles."));
  screen().container()->push(screen().log(9, "Your turn."));
  run();
  std::vector<std::string> texts;
  for (const I::cockpit_t::log_entry_t& entry : screen().cockpit().sorted_log_history()) texts.push_back(*entry.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"You strike.", "It falls.", "The floor shakes.", "It crumbles.", "Your turn."}))
      << "the warning keeps its place after the line logged before it";
  EXPECT_TRUE(screen().cockpit().scrolling_log()) << "and shows in the scrolling log";
}

// The state's flag word holds what the floor detects: bit 0 the whole map,
// bit 1 the enemies' markers. Once the player's display is set up both
// show, with no later change of the word.
TEST_F(OnTheScreen, TheFloorsDetectionShowsAsSoonAsThePlayersDisplayIsSetUp) {
  world->state.condition_list.push_back({0x24000030, 0x03});
  world->state.merge_flags();
  const auto e = enemy({8, 6});
  screen().actor_container()->push(ostrel::battle::present_unit(*world, *e, 0));
  ostrel::battle::present_player(*world, player({3, 3}));
  run();
  EXPECT_EQ(screen().detect_flags(), 0x03);
  const auto figure = screen().actor(e->serial);
  ASSERT_TRUE(figure);
  EXPECT_TRUE(figure->marker_on) << "the enemy's marker";
  EXPECT_TRUE(revealed({9, 7}) && revealed({2, 2})) << "the whole map";

  // A word that changes takes both back at once.
  world->state.fixed4 = 0;
  world->state.condition_list.clear();
  world->state.merge_flags();
  screen().container()->push(screen().scope(world->state.combined));
  run();
  EXPECT_FALSE(figure->marker_on);
  EXPECT_FALSE(revealed({9, 7}));
}

// A detection the floor keeps and a concealed enemy are saved with the
// battle; after the load the map, the marker and the concealment show at
// once, and the enemy shows again when it is revealed.
TEST_F(OnTheScreen, ALoadShowsTheKeptDetectionAndKeepsAConcealedEnemyHidden) {
  // A floor the save asks to build again.
  world.reset();
  ostrel::stratum::set_grid_size(0, 0);
  world = ostrel::battle::make_system(false, false);
  ASSERT_TRUE(ostrel::battle::load_stratum_by_size(*world, 10, 8, "", 2, false));
  player({3, 3});
  const auto e = enemy({8, 6});
  ASSERT_TRUE(e->hidable);
  e->get_ai().hidden = true;
  enemy({5, 5});
  world->state.condition_list.push_back({0x24000030, 0x03});
  world->state.merge_flags();
  save_and_load();
  run();
  EXPECT_EQ(screen().detect_flags(), 0x03);
  EXPECT_TRUE(revealed({9, 7}));
  std::shared_ptr<unit::enemy_unit_t> concealed, shown;
  for (const auto& [serial, object] : world->units) {
    auto u = std::dynamic_pointer_cast<unit::enemy_unit_t>(object);
    if (!u) continue;
    (u->is_hidden() ? concealed : shown) = u;
  }
  ASSERT_TRUE(concealed && shown);
  EXPECT_TRUE(screen().is_hidden(concealed->serial)) << "the concealed enemy stands hidden";
  EXPECT_FALSE(screen().is_hidden(shown->serial));
  EXPECT_TRUE(screen().actor(shown->serial)->marker_on);
  ASSERT_TRUE(concealed->conceal_token) << "the shared hide counter the next reveal lets go of";
  concealed->conceal_token.reset();
  for (int i = 0; i < 60; ++i) step();
  EXPECT_FALSE(screen().is_hidden(concealed->serial));
}

// The boss look's light: a point light of the effect's strength, fading in
// over half a second; the look at the player ends it, and it fades out.
TEST_F(OnTheScreen, TheBossLookLightsAndTheLookAtThePlayerFadesItOut) {
  player({3, 3});
  ASSERT_TRUE(ostrel::battle::look_boss(*world, 0, nan, nan, nan, nan, nan, 12.0f, nan, 0.8f, nan));
  step();
  const D3DLIGHT9* lights = world->holder_3d()->impl->scene->lights;
  int slot = -1;
  for (int i = 0; i < 8; ++i)
    if (lights[i].Type == D3DLIGHT_POINT) slot = i;
  ASSERT_GE(slot, 0) << "a light was lit";
  EXPECT_LT(lights[slot].Diffuse.r, 0.8f * 0.1f) << "it starts dark";
  for (int i = 0; i < 40; ++i) step();
  EXPECT_FLOAT_EQ(lights[slot].Diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(lights[slot].Diffuse.b, 0.8f);
  EXPECT_FLOAT_EQ(lights[slot].Diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(lights[slot].Range, 144.0f) << "the distance squared";
  EXPECT_FLOAT_EQ(lights[slot].Attenuation0, 1.0f);
  EXPECT_EQ(lights[slot].Position.x, 0.0f) << "a NaN place stands at 0";

  ASSERT_TRUE(ostrel::battle::look_player(*world, 0.0f));
  for (int i = 0; i < 15; ++i) step();
  EXPECT_GT(lights[slot].Diffuse.r, 0.0f);
  EXPECT_LT(lights[slot].Diffuse.r, 0.8f) << "fading out";
  for (int i = 0; i < 30; ++i) step();
  EXPECT_EQ(lights[slot].Type, 0) << "the slot is free again";
}

// A battle that began by raising the player's MP shows the raise a quarter
// second in: the gauge takes the new MP and the pip just gained flashes.
TEST_F(OnTheScreen, TheRaisedMpFlashesThePipJustGained) {
  ostrel::data::set_ivalue(14, 6);
  ostrel::data::status_section().get_for_update().magic_points = 4;
  world->mp_raised = true;
  ostrel::battle::present_player(*world, player({3, 3}));
  I::mp_drawer_t* mp = screen().cockpit().mp_drawer();
  ASSERT_TRUE(mp);
  EXPECT_EQ(mp->value(), 3) << "the old MP first";
  const std::size_t pictures = test_support::inspect_kind(*mp, "image").size();
  for (int i = 0; i < 16; ++i) step();
  EXPECT_EQ(mp->value(), 4);
  const auto shown = test_support::inspect_kind(*mp, "image");
  ASSERT_EQ(shown.size(), pictures + 1) << "the flash";
  const D3DXVECTOR2 at = I::mp_drawer_t::pip_position(3);
  EXPECT_FLOAT_EQ(shown.back().x, 280.0f + at.x);
  EXPECT_FLOAT_EQ(shown.back().y, 10.0f + at.y);
  for (int i = 0; i < 60; ++i) step();
  EXPECT_EQ(test_support::inspect_kind(*mp, "image").size(), pictures) << "gone after 0.75 s";
}

}  // namespace
}  // namespace screen_presentation_test
