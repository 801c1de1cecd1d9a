/*
 * Checks a floor's main node: when it is busy or ready, when a player phase begins, how a floor is
 * won or lost, and what its debug lines print. The base fixture builds a room and a bare node over
 * the world's turn counters. A derived fixture uses a node from make_main instead, for the tests
 * that watch the node remove itself. The facade maker returns one shared recording screen, so a
 * test sets fields on the world and the input state, calls a step of the node, and reads the
 * effects from the screen's journal. Waits and message boxes move on when the test advances that
 * screen.
 */
#include "battle/world/main_node.h"

#include <gtest/gtest.h>

#include <deque>

#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "battle/world/lifecycle.h"
#include "core/core.h"
#include "core/frame_input.h"
#include "core/has_3d.h"
#include "core/input_layer.h"
#include "core/nodes.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "interface/facade_types.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"

namespace {

using ostrel::battle::main_t;

// The node here belongs to the fixture alone, so a test that needs it on the world has to move it
// into a shared pointer first.
class MainNode : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    build_room(8, 6);
    // Slot 0 records the pc counter and slot 1 the en counter. Starting them equal to the world's
    // values leaves the node no turns to catch up, so it can be ready at once.
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    node = std::make_unique<main_t>(*world, world->main_values);
    // A player phase needs an active window; tests clear window_active to end the phase and set it
    // again to begin a new one.
    state.window_active = state.input_enabled = true;
  }
  void TearDown() override {
    // The node was built on the world, so it goes before the base fixture takes the world down.
    node.reset();
    FloorTest::TearDown();
  }
  // Registers the unit under its own serial. A test that places no player leaves the floor without
  // one, which check_floor_end takes as a defeat.
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player() {
    auto p = world->make_player_unit(world_unit_args(&player_row, {3, 3}, 0x01));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    return p;
  }
  // The unit's serial is also its key in the world's map, so a test removes the enemy from the
  // floor by erasing that key.
  std::shared_ptr<ostrel::battle::unit::unit_t> enemy() {
    auto e = std::make_shared<battle_test::test_unit_t>(world_unit_args(&enemy_row, {6, 5}, 0x0100));
    world->units[static_cast<std::int32_t>(e->serial)] = e;
    return e;
  }

  // Starts from an empty string on each call, so the result holds nothing but what the chosen
  // supplier wrote.
  std::string line(void (main_t::*supplier)(std::string&) const) {
    std::string out;
    (node.get()->*supplier)(out);
    return out;
  }

  // The rows are handed to the units by address, so they are members of the fixture and not locals
  // of the helpers that build the units.
  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x21000001);
  // Shared with the facade maker, so the screen the world draws on and the journal the test reads
  // are one object.
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  std::unique_ptr<main_t> node;
  ostrel::inputter::state_t state;
};

using lines_t = std::vector<std::string>;

// A node that lives in the world's core, as the run makes it.
class FloorEnd : public MainNode {
 protected:
  void SetUp() override {
    MainNode::SetUp();
    // The bare node goes first, so the one from make_main is the sole main node when the test
    // starts.
    node.reset();
    live = ostrel::battle::make_main(*world, world, world->main_values);
    world->main_node = live;
  }
  void TearDown() override {
    // Dropped before the base teardown, for the same reason as the bare node.
    live.reset();
    MainNode::TearDown();
  }
  std::weak_ptr<main_t> live_ref() const { return live; }

  std::shared_ptr<main_t> live;
};

// With a player and no hostile unit on the floor, one call takes win_state from 2 to 0. With an
// enemy left it would stop at 1.
TEST_F(FloorEnd, AWinRaisesTheWinEventOnceNoHostileUnitIsLeft) {
  auto p = player();
  world->win_state = 2;
  live->check_floor_end(state);
  EXPECT_EQ(world->win_state, 0);
  // The event waits for the next step: a wait of 0 ends on its first one.
  EXPECT_EQ(screen->journal, (lines_t{"wait(0)"}));
  screen->advance(1.0 / 60.0);
  EXPECT_EQ(screen->journal, (lines_t{"wait(0)", "call_script(\"win_event\",none,none)"}));
}

// Here win_state starts at 1, and the event is journaled with fn as its first argument where the
// ordinary win shows none.
TEST_F(FloorEnd, FinishingAsSoonAsPossibleWaitsTwoSecondsBeforeTheWinEvent) {
  auto p = player();
  world->finish_asap = true;
  world->win_state = 1;
  live->check_floor_end(state);
  EXPECT_EQ(screen->journal, (lines_t{"wait(2)"}));
  screen->advance(2.0);
  EXPECT_EQ(screen->journal, (lines_t{"wait(2)", "call_script(\"win_event\",fn,none)"}));
}

TEST_F(FloorEnd, ADefeatAsksTheQuestionAndItsAnswerEndsTheNode) {
  live->check_floor_end(state);
  ASSERT_EQ(screen->journal.size(), 1u);
  EXPECT_EQ(screen->journal[0], "query_msgbox(\"\",\"\",\"se001\")");
  EXPECT_FALSE(live->floor_start_pending);
  EXPECT_EQ(screen->radar_hidden, 1);
  EXPECT_TRUE(live->is_busy()) << "the box is open";
  live->check_floor_end(state);
  EXPECT_EQ(screen->journal.size(), 1u) << "asked once";

  // The test's strong reference has to go before the answer is given, or the node could not expire
  // whatever the answer did.
  std::weak_ptr<main_t> weak = live;
  live.reset();
  screen->answers.push_back(true);
  // Advancing by zero seconds is enough to deliver the queued answer; no time has to pass.
  screen->advance(0.0);
  EXPECT_TRUE(weak.expired()) << "the answer removes the node";
}

TEST_F(FloorEnd, ADefeatWhileFinishingAsSoonAsPossibleEndsWithoutABox) {
  world->finish_asap = true;
  std::weak_ptr<main_t> weak = live;
  live->check_floor_end(state);
  // No step of the screen lies between the call and this reset, so an expired node shows that
  // check_floor_end itself took it out of the core.
  live.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(screen->journal.empty());
}

TEST_F(FloorEnd, AMonsterFloorOpensWithItsMessageAsLogLineAndNotice) {
  // The floor word has to be set before make_main, because the opening messages are journaled
  // while the node is being made.
  world->current_floor.floor_word = 0x00010003;
  auto second = ostrel::battle::make_main(*world, world, world->main_values);
  ASSERT_EQ(screen->journal.size(), 2u);
  // rfind with position 0 is a starts-with test, so the order of the two operations is pinned but
  // not their wording.
  EXPECT_EQ(screen->journal[0].rfind("log(", 0), 0u);
  EXPECT_EQ(screen->journal[1].rfind("notice_msgbox(", 0), 0u);
  EXPECT_TRUE(second->is_busy()) << "until the notice closes";
}

// The counters print in the order en, pc, ex, so 7, 5 and 12 give (7:5:12). The tw counter follows
// after a dash when it is not zero: 3 gives (1:1:0-3), 0 prints nothing.
TEST_F(MainNode, TheCellLineShowsTheTurnCounters) {
  struct {
    std::uint32_t en, pc, ex, tw;
    const char* tail;
  } cases[] = {{1, 1, 0, 0, " turn(1:1:0)"}, {1, 1, 0, 3, " turn(1:1:0-3)"}, {7, 5, 12, 0, " turn(7:5:12)"}};
  for (const auto& c : cases) {
    world->en_turn = c.en;
    world->pc_turn = c.pc;
    world->ex_turn = c.ex;
    world->tw_turn = c.tw;
    const std::string text = line(&main_t::cell_line);
    // Compares the end of the line alone, since the part before it depends on where the pointer
    // is.
    EXPECT_EQ(text.substr(text.size() - std::string(c.tail).size()), c.tail);
  }
}

// Before a pointer position is captured, float fields print as nan, integer cells as the lowest
// 32-bit value and the cell number as -1.
TEST_F(MainNode, TheDebugLinesPrintPointsCellsAndTheirNumbers) {
  world->tw_turn = 0;
  EXPECT_EQ(line(&main_t::pointer_debug_text), "OffScreen world(nan,nan,nan) screen(nan,nan)");
  std::string replaced = "the line before";
  // A supplier overwrites the string it is given; text from an earlier call must not stay in
  // front.
  node->pointer_debug_text(replaced);
  EXPECT_EQ(replaced, "OffScreen world(nan,nan,nan) screen(nan,nan)");
  EXPECT_EQ(line(&main_t::grid_line), "grid(nan,nan) internal(nan,nan:-1) offset(0,0) dir(nan)");
  EXPECT_EQ(line(&main_t::cell_line),
            "grid(-2147483648,-2147483648) internal(-2147483648,-2147483648:-1) offset(0,0) dir(Unknown) turn(1:1:0)");

  auto& p = *node->pointing;
  p.captured = true;
  p.world[0] = 12.5f;
  p.world[1] = 0.0f;
  p.world[2] = -7.5f;
  p.screen[0] = 401.0f;
  p.screen[1] = 233.0f;
  p.grid[0] = 4.0f;
  p.grid[1] = 3.0f;
  p.offset[0] = 1.5f;
  // A quarter turn in radians. The grid line prints it as 90 degrees, while the cell line prints
  // the name of dir.
  p.angle = 1.5707964f;
  p.cell[0] = 4;
  p.cell[1] = 3;
  p.cell_offset[0] = 1;
  p.dir = 2;
  // A cell's number is x + y * grid_width, so cell (4, 3) has 4 + 3 * grid_width. The printed grid
  // position is the internal cell less 2 on both axes, here (2, 1).
  const std::int32_t n = 4 + 3 * static_cast<std::int32_t>(ostrel::stratum::grid_width);
  EXPECT_EQ(line(&main_t::pointer_debug_text), "On Screen world(12.5,0,-7.5) screen(401,233)");
  EXPECT_EQ(line(&main_t::grid_line),
            "grid(2,1) internal(4,3:" + std::to_string(n) + ") offset(1.5,0) dir(90)");
  EXPECT_EQ(line(&main_t::cell_line), "grid(2,1) internal(4,3:" + std::to_string(n) + ") offset(1,0) dir(East) turn(1:1:0)");
  // A column off the grid still prints its coordinates, 400 as 398, but its number becomes -1. A
  // direction without a name, such as 9, prints as the bare number.
  p.cell[0] = 400;
  p.dir = 9;
  EXPECT_EQ(line(&main_t::cell_line), "grid(398,1) internal(400,3:-1) offset(1,0) dir(9) turn(1:1:0)");
}

TEST_F(MainNode, ReadinessNeedsTheWorldsTurnsAndNoOpenWindow) {
  EXPECT_TRUE(node->is_ready());
  auto window = std::make_shared<ostrel::Interface::window_t>();
  // The list does not keep the window alive, so resetting the test's pointer below is what closes
  // it.
  node->open_windows.push_back({window, {}, {}});
  EXPECT_TRUE(node->is_busy());
  window.reset();
  EXPECT_FALSE(node->is_busy()) << "an expired window is dropped";
  EXPECT_TRUE(node->open_windows.empty());
  ++world->en_turn;
  EXPECT_FALSE(node->is_ready());
  // Recording the new value would make the node ready again, so the last check fails on the
  // far-off idle deadline alone.
  node->recorded_turns[1] = world->en_turn;
  node->idle_deadline = 1e300;
  EXPECT_FALSE(node->is_ready());
}

TEST_F(MainNode, APlayerPhaseNeedsAnActivePlayerAndStopsFastForward) {
  // The world's main_node takes a shared pointer, so the fixture's node changes its owner here.
  auto shared = std::shared_ptr<main_t>(std::move(node));
  world->main_node = shared;
  node.reset();
  shared->update_phase(state);
  EXPECT_TRUE(shared->ready);
  EXPECT_FALSE(shared->player_phase);
  EXPECT_DOUBLE_EQ(world->step_rate(), 1.0) << "ready counts as caught up";
  auto p = player();
  shared->update_phase(state);
  EXPECT_TRUE(shared->player_phase);
  EXPECT_DOUBLE_EQ(world->step_rate(), 1.0);
  state.window_active = false;
  shared->update_phase(state);
  EXPECT_FALSE(shared->player_phase);
  // Puts the world one turn ahead of what the node has recorded, which raises the step rate from 1
  // to 5.
  ++world->pc_turn;
  EXPECT_DOUBLE_EQ(world->step_rate(), 5.0) << "turns still to play run fast";
  EXPECT_TRUE(ostrel::battle::is_main_ready(*world) == false);
  // The fixture's teardown no longer covers this node, so the test drops both references itself
  // while the world is still there.
  world->main_node.reset();
  shared.reset();
}

TEST_F(MainNode, AReservedWinWaitsForTheLastHostileUnit) {
  auto p = player();
  auto e = enemy();
  world->win_state = 2;
  node->check_floor_end(state);
  EXPECT_EQ(world->win_state, 1) << "a hostile unit is left";
  // What counts is the entry in the world's map; the test still holds the unit itself.
  world->units.erase(static_cast<std::int32_t>(e->serial));
  node->check_floor_end(state);
  EXPECT_EQ(world->win_state, 1) << "checked again only when a new player phase begins";
  // Taking window_active away for one call and giving it back makes a new phase begin. Without
  // that, the state looks unchanged to the node and the win stays at 1.
  state.window_active = false;
  node->check_floor_end(state);
  state.window_active = true;
  node->check_floor_end(state);
  EXPECT_EQ(world->win_state, 0);
}

// A nonzero busy word decides first and leaves top_process alone, as the case with busy 2 shows.
// With busy 0, a raised flag holds the battle until the battle's own process is on top; is_busy
// then clears the flag.
TEST_F(MainNode, TheScriptsHoldTheBattleByTheirBusyWordAndTheTopProcess) {
  ostrel::process::stepping::process_t wrapper("Battle");
  enum top_t { none, other, own };
  struct {
    std::int32_t busy;
    bool top_flag;
    top_t top;
    bool busy_result;
    bool flag_after;
  } cases[] = {
      {0, false, none, false, false}, {1, false, own, true, false},  {0, true, none, true, true},
      {0, true, other, true, true},   {0, true, own, false, false}, {2, true, own, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.busy << " " << c.top_flag << " " << c.top);
    // Constructing a process puts it on top and destroying it takes it off, so each case starts
    // with none of the earlier ones there.
    std::unique_ptr<CProcess> process;
    if (c.top == other) process = std::make_unique<CProcess>("Script");
    if (c.top == own) process = std::make_unique<ostrel::process::common::process_t::body_t>(&wrapper, world);
    world->busy = c.busy;
    world->top_process = c.top_flag;
    EXPECT_EQ(node->is_busy(), c.busy_result);
    EXPECT_EQ(world->top_process, c.flag_after);
  }
  world->busy = 0;
  world->top_process = false;
}

// The request comes from is_busy dropping the last expired window. An empty list by itself asks
// for nothing, as the first call shows.
TEST_F(MainNode, TheLastWindowToCloseAsksForARedraw) {
  auto& maker = world->state_maker();
  maker.redraw = false;
  node->is_busy();
  EXPECT_FALSE(maker.redraw) << "no window was open";
  auto window = std::make_shared<ostrel::Interface::window_t>();
  node->open_windows.push_back({window, {}, {}});
  node->is_busy();
  EXPECT_FALSE(maker.redraw);
  window.reset();
  node->is_busy();
  EXPECT_TRUE(maker.redraw);
  maker.redraw = false;
}

// With a drag held, beginning the phase takes two updates. The first cancels the drag and leaves
// the hold mode at 4; the second begins the phase and resets the mode to 0.
TEST_F(MainNode, APlayerPhaseBeginsWithoutADrag) {
  auto p = player();
  // The cursor holds a drag from before, and the debug modifier is held.
  struct dragging_input_t : ostrel::input_info::input_layer_t {
    bool debug_modifier_held() override { return true; }
    bool cursor_drag_held() override { return drag; }
    void cancel_cursor_drag() override {
      drag = false;
      ++cancels;
    }
    bool drag = true;
    int cancels = 0;
  };
  const auto input = std::make_shared<dragging_input_t>();
  ostrel::input_info::input_layer_slot().install(input);
  const int& cancels = input->cancels;
  node->mouse_hold_mode = 4;
  node->update_phase(state);
  EXPECT_TRUE(node->ready);
  EXPECT_FALSE(node->player_phase) << "the drag is dropped first";
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(node->mouse_hold_mode, 4);
  node->update_phase(state);
  EXPECT_TRUE(node->player_phase);
  EXPECT_EQ(node->mouse_hold_mode, 0) << "no application: the left button is up";
  node->update_phase(state);
  EXPECT_EQ(cancels, 1);
}

// The program's own input layer drops the cursor's drag record as the
// player phase begins.
TEST_F(MainNode, ThePlayerPhaseDropsTheCursorsDrag) {
  auto p = player();
  ostrel::input_info::input_layer_slot().install(ostrel::input_info::make_input_layer());
  auto& drag = ostrel::input_info::cursor_options().drag;
  const auto owner = std::make_shared<int>(0);
  drag.owner = owner;
  // Index 2 and value 7 differ from the cleared record's -1 and 0, so the checks below can tell
  // that it was reset.
  drag.index = 2;
  drag.value = 7;
  node->update_phase(state);
  EXPECT_FALSE(node->player_phase) << "the drag is dropped first";
  EXPECT_EQ(drag.index, -1);
  EXPECT_EQ(drag.value, 0);
  node->update_phase(state);
  EXPECT_TRUE(node->player_phase);
}

TEST_F(MainNode, AHeldLeftButtonKeepsTheMouseHoldMode) {
  auto p = player();
  for (const bool held : {true, false}) {
    // Forced back so that the same node begins a phase on both passes; the left button is then the
    // sole difference between them.
    node->player_phase = false;
    node->mouse_hold_mode = 5;
    ostrel::input_info::frame_input().now.mouse[0] = held;
    node->update_phase(state);
    ASSERT_TRUE(node->player_phase);
    EXPECT_EQ(node->mouse_hold_mode, held ? 5 : 0);
  }
}

TEST_F(MainNode, ABossFloorVoicesItsHostileUnitsOnceAndAPendingFloorVoiceThePlayers) {
  const auto row70 = [](ostrel::info::unitinf_t& row) -> unsigned char& {
    return reinterpret_cast<unsigned char*>(&row)[70];
  };
  // A unit is voiced only if byte 70 of its row has this bit. The quiet unit lacks it, and the
  // side unit has it but carries another unit word, so the boss gives the single request.
  row70(enemy_row) = 0x20;
  row70(player_row) = 0x20;
  ostrel::info::unitinf_t quiet_row = battle_test::unit_row(0x21000002);
  ostrel::info::unitinf_t friend_row = battle_test::unit_row(0x21000003);
  row70(friend_row) = 0x20;
  auto p = player();
  auto boss = std::make_shared<battle_test::test_unit_t>(world_unit_args(&enemy_row, {6, 5}, 0x0200));
  auto quiet = std::make_shared<battle_test::test_unit_t>(world_unit_args(&quiet_row, {6, 4}, 0x0200));
  auto side = std::make_shared<battle_test::test_unit_t>(world_unit_args(&friend_row, {6, 3}, 0x0100));
  for (const auto& u : {boss, quiet, side}) world->units[static_cast<std::int32_t>(u->serial)] = u;
  auto& dungeon = ostrel::data::dungeon_section();

  world->current_floor.floor_word = 0x00030002;
  world->current_floor.serial = 77;
  using requests_t = ostrel::battle::unit::voice_requests_t;
  EXPECT_EQ(ostrel::battle::floor_intro_voices(*world), (requests_t{{0x21000001, 0, 1}}));
  // The floor's serial is stored once its units have spoken, and a second call on the same serial
  // returns nothing.
  EXPECT_EQ(dungeon.get().value_n, 77u);
  EXPECT_TRUE(ostrel::battle::floor_intro_voices(*world).empty()) << "the boss spoke on this floor";

  // This flag asks for the player's voice even though the floor's serial is already stored. The
  // call that answers it also clears it.
  dungeon.get_for_update().flag_j = 1;
  EXPECT_EQ(ostrel::battle::floor_intro_voices(*world), (requests_t{{0x00000001, 0, 1}}));
  EXPECT_EQ(dungeon.get().flag_j, 0);
  EXPECT_TRUE(ostrel::battle::floor_intro_voices(*world).empty());

  // The player phase plays them once, when the floor's intro is pending.
  world->current_floor.serial = 78;
  world->floor_intro_pending = true;
  node->update_phase(state);
  EXPECT_FALSE(world->floor_intro_pending);
  EXPECT_EQ(dungeon.get().value_n, 78u);
}

TEST_F(MainNode, FinishingTheInitialisationSnapsTheCameraToItsTarget) {
  auto& scene = *world->impl->scene;
  // Smoothing is on, so exact equality with the target after one call means that the values were
  // copied and not approached.
  scene.smoothing[0] = scene.smoothing[3] = 8.0f;
  scene.target_camera.target = {4.0f, 1.0f, -3.0f};
  scene.target_camera.yaw = 0.5f;
  scene.target_camera.pitch = 0.25f;
  scene.target_camera.distance = 30.0f;
  ostrel::battle::finish_initialization(*world);
  EXPECT_NE(scene.camera.distance, 30.0f) << "no player: nothing is presented";
  auto p = player();
  world->init_token = std::make_shared<int>(1);
  ostrel::battle::finish_initialization(*world);
  EXPECT_EQ(scene.camera.target.x, 4.0f);
  EXPECT_EQ(scene.camera.target.y, 1.0f);
  EXPECT_EQ(scene.camera.target.z, -3.0f);
  EXPECT_EQ(scene.camera.yaw, 0.5f);
  EXPECT_EQ(scene.camera.pitch, 0.25f);
  EXPECT_EQ(scene.camera.distance, 30.0f);
}

}  // namespace
