#include "battle/input/battle_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/main_node.h"
#include "battle/act/order.h"
#include "battle/world/lifecycle.h"
#include "battle/unit/player_unit.h"
#include "camp/camp_service.h"
#include "core/devices.h"
#include "core/input_layer.h"
#include "core/input_state.h"
#include "core/nodes.h"
#include "core/sound/sound.h"
#include "data/game_sections.h"
#include "data/keycfg.h"
#include "host/fs/fs.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "interface/facade_types.h"
#include "core/frame_input.h"
#include "platform/sound/DirectSound.h"
#include "scenario/save/SaveContainer.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/rules_double.h"

namespace {

using ostrel::battle::command_t;
namespace kc = ostrel::data::KEYCFG;

constexpr int kEnter = 0x1C;   // action 2: decide
constexpr int kTab = 0x0F;     // action 5: turn-only (held)
constexpr int kShift = 0x2A;   // action 4: diagonal-only
constexpr int kSpace = 0x39;   // action 7: menu (shared with action 3, fires on release)
constexpr int kHome = 0xC7;      // action 8: radar backward
constexpr int kEnd = 0xCF;       // action 9: radar forward
constexpr int kPageDown = 0xD1;  // action 11: log history forward
constexpr int kMouseRight = 1;
constexpr int kMouseMiddle = 2;

std::int64_t g_now_ns = 0;
bool input_test_clock(std::int64_t& ns) {
  ns = g_now_ns;
  return true;
}

// The camp menu opens (the test's world stands for its camp scene).
class input_rules_t : public ostrel::test::rules_double_t {
 public:
  std::function<void(const std::string&)> opened;
  std::function<std::shared_ptr<ostrel::core::core_t>()> scene;
};

// The screen keeps every window it opens until the test closes it, as the
// battle screen keeps its boxes.
class window_screen_t : public ostrel::test::facade_double_t {
 public:
  std::vector<std::shared_ptr<ostrel::Interface::window_t>> windows;

 protected:
  std::shared_ptr<ostrel::Interface::window_t> make_window(std::string line,
                                                           std::function<void(bool)> answer) override {
    windows.push_back(facade_double_t::make_window(std::move(line), std::move(answer)));
    return windows.back();
  }
};

// The camp's place factory: the places it opens are noted.
class noted_places_t : public ostrel::camp::camp_service_t {
 public:
  std::shared_ptr<ostrel::core::core_t> make_facilitator(std::int32_t kind, std::int32_t index) override {
    opened(kind == 1 ? std::string("menu") : "place " + std::to_string(kind) + ":" + std::to_string(index));
    return scene();
  }
  std::function<void(const std::string&)> opened;
  std::function<std::shared_ptr<ostrel::core::core_t>()> scene;
};

// The pad's modifier as the test sets it.
class pad_input_t : public ostrel::input_info::input_layer_t {
 public:
  std::int32_t pad_modifier_state() override { return modifier; }
  std::int32_t modifier = 0;
};

class BattleInput : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    g_now_ns = 1'000'000'000;
    SetClockSource(&input_test_clock);
    kc::keycfg_t::instance().assign(kc::keycfg_t{});
    ostrel::battle::reset_direction_arming();
    open_sound_device();
    rules->opened = [this](const std::string& what) { note(what); };
    rules->scene = [this] { return std::shared_ptr<ostrel::core::core_t>(world); };
    ostrel::test::rules_double_t::install_for_new_worlds(rules);
    const auto places = std::make_shared<noted_places_t>();
    places->opened = rules->opened;
    places->scene = rules->scene;
    ostrel::camp::camp_service_slot().install(places);
    ostrel::input_info::input_layer_slot().install(pad);
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      screen = std::make_shared<window_screen_t>();
      return screen;
    });
    build_room(8, 6);
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    const auto args = ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &player_row, {4, 4}, 4,
                                                          0x01, table);
    player = world->make_player_unit(args);
    world->units[static_cast<std::int32_t>(player->serial)] = player;
    // The node begins in the player phase with its turns recorded.
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    main = std::make_unique<ostrel::battle::main_t>(*world, world->main_values);
    main->ready = main->player_phase = true;
    // The floor step of the node's first turn is over.
    main->step_state = 4;
    set_ready(true);
    state.window_active = true;
    state.on_top = true;
    state.input_enabled = true;
    state.input_ready = true;
    state.cursor = &cursor;
    cursor.cursor.done = cursor.cursor.wanted;
  }
  void TearDown() override {
    close_windows();
    main.reset();
    player.reset();
    close_sound_device();
    SetClockSource(nullptr);
    FloorTest::TearDown();
  }

  // The automatic save builds the regular save record (the test's world is
  // not the running one, so the scenario's permission decides): a record
  // built since the last look is noted.
  void note_autosave() {
    Script::SaveRecord& record = Script::GetSaveContainerState().currentSaveRecord;
    if (record.chunks.empty()) return;
    record = Script::SaveRecord{};
    note("autosave");
  }

  // The sounds play on a headless sound device; each one's file has its own
  // length, which names it in the journal.
  void open_sound_device() {
    host::win::shutdown();
    ASSERT_TRUE(host::win::install_backend(host::win::create_headless_backend()));
    host::win::headless::set_manual_clock(true);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "battle_input_test";
    RegisterClassA(&wc);
    g_MainWindow = CreateWindowExA(0, "battle_input_test", "main", 0, 0, 0, 640, 360, nullptr, nullptr, nullptr,
                                   nullptr);
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    ostrel::sound::clear_cache();
    const std::string data = roots_.root(host::fs::folder_t::data);
    for (std::size_t i = 0; i < sound_names.size(); ++i) {
      sound_test::WriteAll(data + "sound/" + sound_names[i] + ".wav",
                           sound_test::WavBytes(std::vector<std::int16_t>(100 * (i + 1), 1000)));
    }
  }
  void close_sound_device() {
    ostrel::sound::clear_cache();
    DirectSound::Shutdown();
    g_MainWindow = nullptr;
    host::win::shutdown();
  }
  // Notes the sounds started since the last note, in the order they started.
  void note_sounds() {
    std::vector<DSSound*> fresh;
    for (DSSound* s : g_DirectSound->m_buffers)
      if (s->m_serial > last_sound_) fresh.push_back(s);
    std::sort(fresh.begin(), fresh.end(), [](const DSSound* a, const DSSound* b) { return a->m_serial < b->m_serial; });
    for (const DSSound* s : fresh) {
      last_sound_ = s->m_serial;
      const std::size_t n = s->m_bytes / 200;
      journal.push_back(n >= 1 && n <= sound_names.size() ? sound_names[n - 1] : "unknown sound");
    }
  }
  void note(const std::string& what) {
    note_sounds();
    journal.push_back(what);
  }

  // One poll: the keys and mouse buttons down now; the previous poll keeps
  // what was down before.
  static void poll(std::initializer_list<int> keys, std::initializer_list<int> mouse = {},
                   std::initializer_list<int> pad = {}) {
    ostrel::input_info::reading_t now;
    for (const int k : keys) now.keys[static_cast<std::size_t>(k)] = true;
    for (const int b : mouse) now.mouse[static_cast<std::size_t>(b)] = true;
    for (const int b : pad) now.pad[static_cast<std::size_t>(b)] = true;
    ostrel::input_info::frame_input().step(now);
  }

  void advance(double seconds) { g_now_ns += static_cast<std::int64_t>(seconds * 1e9); }

  bool frame(std::initializer_list<int> keys, std::initializer_list<int> mouse = {},
             std::initializer_list<int> pad = {}) {
    poll(keys, mouse, pad);
    state.input_ready = true;
    main->last_action = {};
    const std::int32_t facing = player->dir;
    const std::size_t traced = screen->journal.size();
    const bool handled = ostrel::battle::run_battle_input(*main, state);
    note_sounds();
    note_autosave();
    note_commands(facing, traced);
    return handled;
  }

  // The player's command of the frame as (kind, direction): a move names
  // the way it faced, a still or strike -1 unless it turned the player; and
  // the turns on the spot the screen was asked for.
  void note_commands(std::int32_t facing, std::size_t traced) {
    const std::int32_t kind = static_cast<std::int32_t>(main->last_action.kind);
    if (kind >= 1 && kind <= 3) {
      const bool turned = player->dir != facing;
      commands.push_back({kind, kind == 1 || turned ? player->dir : -1});
      return;
    }
    for (std::size_t i = traced; i < screen->journal.size(); ++i) {
      const std::string& line = screen->journal[i];
      if (line.rfind("turn(", 0) != 0) continue;
      const std::size_t comma = line.find(',');
      facings.push_back(std::stoi(line.substr(comma + 1)));
    }
  }

  // The node's input fields.
  ostrel::battle::input_fields_t& in() { return main->input_side; }
  // The node is ready for input (and in the player phase) from the next
  // frame on, or waits for an idle deadline that never comes.
  void set_ready(bool ready) { main->idle_deadline = ready ? -DBL_MAX : DBL_MAX; }
  // A presentation runs (the node is busy) until it is set to false.
  void set_busy(bool busy) {
    if (busy) {
      presentation_ = std::make_shared<int>(0);
      screen->actor_container()->push(screen->watch(presentation_));
    } else {
      presentation_.reset();
      screen->advance(0.0);
    }
  }
  // The turns the node recorded are the world's, or behind them.
  void set_turns_recorded(bool recorded) { world->main_values[0] = world->pc_turn + (recorded ? 0 : 1); }
  // A window of the node's stays open until the windows close.
  void open_window() {
    auto window = std::make_shared<ostrel::Interface::window_t>();
    screen->windows.push_back(window);
    main->open_windows.push_back({window, {}, {}});
  }
  void close_windows() {
    if (main) main->open_windows.clear();
    if (screen) screen->windows.clear();
  }

  void primary(std::int32_t direction, std::int32_t fire = 2) {
    cursor.main.index8 = direction;
    cursor.main.fire = fire;
  }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  std::shared_ptr<window_screen_t> screen;
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  ostrel::input_info::input_inf_t cursor;
  ostrel::inputter::state_t state;
  std::unique_ptr<ostrel::battle::main_t> main;
  const std::shared_ptr<input_rules_t> rules = std::make_shared<input_rules_t>();
  const std::shared_ptr<pad_input_t> pad = std::make_shared<pad_input_t>();
  std::int32_t& pad_modifier = pad->modifier;
  std::vector<command_t> commands;
  std::vector<std::int32_t> facings;
  std::vector<std::string> journal;
  const std::vector<std::string> sound_names{"se001", "se002", "se003"};

 private:
  std::uint64_t last_sound_ = 0;
  std::shared_ptr<int> presentation_;
};

TEST_F(BattleInput, ADecideMadeWhileBusyRunsWhenReadyWithinTheLatchLifetime) {
  struct case_t {
    const char* name;
    double wait;
    std::vector<command_t> expected;
  };
  const case_t cases[] = {
      {"ready after 0.2 s", 0.2, {{3, -1}}},
      {"ready after 0.4 s", 0.4, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    set_ready(false);
    frame({});
    frame({kEnter});
    EXPECT_TRUE(commands.empty());
    advance(c.wait);
    set_ready(true);
    frame({});
    EXPECT_EQ(commands, c.expected);
    frame({});  // a latch is taken once
    EXPECT_EQ(commands, c.expected);
  }
}

TEST_F(BattleInput, DecideWithStayHeldStaysInPlace) {
  frame({kEnter, 0x1D});  // action 1 (Ctrl) held
  EXPECT_EQ(commands, (std::vector<command_t>{{2, -1}}));
}

TEST_F(BattleInput, AnOpenWindowClearsTheLatches) {
  set_ready(false);
  frame({kEnter});
  open_window();
  frame({});
  close_windows();
  set_ready(true);
  frame({});
  EXPECT_TRUE(commands.empty());
}

TEST_F(BattleInput, TheReleaseOfTheKeyThatOpenedAWindowIsSwallowedOnce) {
  // The menu key shares its key with another binding, so it fires on release.
  frame({});  // a key held when the node takes its bindings never fires
  set_busy(true);
  in().swallow_next = true;
  frame({kSpace});
  frame({});
  EXPECT_FALSE(in().swallow_next);
  EXPECT_EQ(in().menu.value.value, 0);
  frame({kSpace});
  frame({});
  EXPECT_EQ(in().menu.value.value, 1);
  set_busy(false);
  frame({});
  EXPECT_EQ(journal, (std::vector<std::string>{"menu", "se001"}));
  EXPECT_TRUE(in().swallow_next);
  EXPECT_FALSE(state.input_ready);  // the window took the keys
}

TEST_F(BattleInput, AMenuReleaseWhileTurnOnlyIsHeldIsTheSwallowedPressButOpensNothing) {
  frame({});
  set_busy(true);  // keeps the swallow from ending by itself
  in().swallow_next = true;
  frame({kTab});
  frame({kTab, kSpace});
  frame({kTab});
  EXPECT_FALSE(in().swallow_next);
  set_busy(false);
  frame({});
  EXPECT_TRUE(journal.empty());
}

TEST_F(BattleInput, ARightClickOpensTheMenuOnlyWhenItStartedOnTheField) {
  struct case_t {
    const char* name;
    bool on_screen;
    std::vector<std::string> expected;
  };
  const case_t cases[] = {
      {"on the field", true, {"menu", "se001"}},
      {"off the field", false, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    close_windows();
    in().right_press_armed = false;
    state.cursor = nullptr;  // the pointing stays as set here
    in().pointing.on_screen = c.on_screen;
    frame({}, {kMouseRight});
    in().pointing.on_screen = true;  // the pointer moved onto the field meanwhile
    frame({});
    EXPECT_EQ(journal, c.expected);
  }
}

TEST_F(BattleInput, DiagonalOnlyRefusesStraightStepsAndTurns) {
  struct case_t {
    const char* name;
    std::int32_t direction;
    std::vector<command_t> expected;
  };
  const case_t cases[] = {
      {"east", 2, {}},
      {"north-east", 1, {{1, 1}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    facings.clear();
    ostrel::battle::reset_direction_arming();
    primary(c.direction);
    frame({kShift});
    advance(0.1);  // past the arming delay
    frame({kShift});
    EXPECT_EQ(commands, c.expected);
    EXPECT_TRUE(facings.empty());
    EXPECT_FALSE(in().stored_direction.has_value());
  }
}

TEST_F(BattleInput, TheFirstDirectionFrameOnlyArmsTheInput) {
  primary(4);
  frame({});
  EXPECT_TRUE(commands.empty());
  advance(0.06);
  frame({});
  EXPECT_EQ(commands, (std::vector<command_t>{{1, 4}}));
}

TEST_F(BattleInput, TurnOnlyTurnsThePlayerWithoutATurn) {
  primary(6);
  frame({kTab});
  advance(0.1);
  frame({kTab});
  EXPECT_TRUE(commands.empty());
  EXPECT_FALSE(facings.empty());
  EXPECT_EQ(facings.front(), 6);
  EXPECT_TRUE(in().turn_only_held);
  ASSERT_TRUE(in().turn_overlay.has_value());
  EXPECT_EQ(std::count(screen->journal.begin(), screen->journal.end(), "register_drawing()"), 1)
      << "the overlay's grid lines are drawn by the screen";
}

// A key shared by two bindings fires the second on release, unless the key
// was already held when the node took its bindings, or was used to turn the
// player while it held the turn-only binding.
TEST_F(BattleInput, AKeyUsedOrHeldBeforehandDoesNotFireItsPartnerOnRelease) {
  struct case_t {
    const char* name;
    int key;
    bool held_before;
    bool turn;
    std::vector<std::string> expected;
  };
  const case_t cases[] = {
      {"pressed and released", kSpace, false, false, {"menu", "se001"}},
      {"held when the bindings were taken", kSpace, true, false, {}},
      {"turn-only key released untouched", kTab, false, false, {"se001", "autosave"}},
      {"turn-only key used to turn", kTab, false, true, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    kc::keycfg_t::instance().assign(kc::keycfg_t{});
    // The radar's forward step on Tab too.
    if (c.key == kTab) {
      ASSERT_TRUE(kc::keycfg_t::instance().set_keyboard_key(8, kTab));
    }
    journal.clear();
    close_windows();
    facings.clear();
    primary(-1, 0);
    ostrel::battle::release_bindings(in());
    if (c.held_before) {
      frame({c.key});
    } else {
      frame({});
      frame({c.key});
    }
    if (c.turn) {
      primary(6);
      frame({c.key});
      EXPECT_EQ(facings, (std::vector<std::int32_t>{6}));
      primary(-1, 0);
    }
    frame({});
    EXPECT_EQ(journal, c.expected);
  }
}

TEST_F(BattleInput, APendingAutomaticSaveRunsOnlyInTheFreePlayerPhase) {
  struct case_t {
    const char* name;
    bool phase;
    std::initializer_list<int> keys;
    bool saved;
  };
  const case_t cases[] = {
      {"player phase, nothing handled", true, {}, true},
      {"a command was handled", true, {kEnter}, false},
      {"not the player phase", false, {}, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    set_ready(c.phase);
    ostrel::battle::autosave_pending = true;
    frame(c.keys);
    EXPECT_EQ(journal == std::vector<std::string>{"autosave"}, c.saved);
    ostrel::battle::autosave_pending = false;
    frame({});
    screen->run();  // the save's presentation plays out
  }
}

TEST_F(BattleInput, WithNoStepPossibleTheDirectionIsKeptForFacing) {
  const auto row = battle_test::unit_row(0x11000001);
  counter = 100;  // clear of the player's serial
  const auto other = place(&row, {5, 4});
  ASSERT_FALSE(other->is_hidden());
  primary(2);
  frame({});
  advance(0.1);
  frame({});
  // A visible unit does not count as standing there: the kept direction
  // turns the player in the same frame.
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(facings, (std::vector<std::int32_t>{2}));
  EXPECT_FALSE(in().stored_direction.has_value());
}

TEST_F(BattleInput, TheRadarModeCycles) {
  struct case_t {
    const char* name;
    std::int32_t stored;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse;
    std::int32_t expected;
  };
  const case_t cases[] = {
      {"absent, middle click", 0, {}, {kMouseMiddle}, 3},
      {"absent, backward", 0, {kHome}, {}, 1},
      {"3 forward", 3, {kEnd}, {}, 1},
      {"1 backward", 1, {kHome}, {}, 3},
      {"click and backward cancel", 2, {kHome}, {kMouseMiddle}, 2},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::set_ivalue(5, c.stored);
    journal.clear();
    in().swallow_next = false;
    frame({});
    frame(c.keys, c.mouse);
    const std::int32_t shown = ostrel::data::ivalue(5) != 0 ? ostrel::data::ivalue(5) : 2;
    EXPECT_EQ(shown, c.expected);
    const std::int32_t old = c.stored != 0 ? c.stored : 2;
    if (c.expected != old) {
      EXPECT_EQ(journal, (std::vector<std::string>{"se001", "autosave"}));
      EXPECT_EQ(screen->radar_mode(), c.expected);
      EXPECT_TRUE(in().swallow_next);
    } else {
      EXPECT_TRUE(journal.empty());
    }
  }
}

TEST_F(BattleInput, TheWheelAndTheLogBindingsStepTheLogHistory) {
  struct case_t {
    const char* name;
    std::int64_t wheel;
    std::initializer_list<int> keys;
    std::vector<std::string> expected;
  };
  const case_t cases[] = {
      {"wheel up", 1, {}, {"show_log_history(-1)"}},
      {"wheel down", -1, {}, {"show_log_history(1)"}},
      {"wheel up and forward key cancel", 1, {kPageDown}, {}},
      {"forward key", 0, {kPageDown}, {"show_log_history(1)"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    screen->journal.clear();
    close_windows();
    cursor.wheel.total = 0;
    in().wheel_base = 0;
    frame({});
    cursor.wheel.total = c.wheel;
    frame(c.keys);
    EXPECT_EQ(screen->journal, c.expected);
    EXPECT_EQ(main->open_windows.size(), c.expected.size());
  }
}

TEST_F(BattleInput, PadShortcutsFollowThePadModifier) {
  struct case_t {
    std::int32_t modifier;
    int button;
    std::string expected;
  };
  const case_t cases[] = {{1, 0, "place 10:0"}, {1, 5, "place 10:4"}, {2, 2, "place 10:7"}, {2, 4, "place 10:9"}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.expected);
    journal.clear();
    close_windows();
    pad_modifier = c.modifier;
    frame({});
    frame({}, {}, {c.button});
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), c.expected);
  }
  journal.clear();
  close_windows();
  pad_modifier = 0;
  frame({});
  frame({}, {}, {0});
  EXPECT_TRUE(journal.empty());
}

// The program's own input layer: a held trigger of an XInput pad picks the
// shortcut bank, the left one the first, the right one the second; with
// both or none a face button opens nothing.
TEST_F(BattleInput, ThePadsTriggersPickTheShortcutBank) {
  ostrel::input_info::input_state_slot().install(ostrel::input_info::make_input_state());
  ostrel::input_info::input_layer_slot().install(ostrel::input_info::make_input_layer());
  ostrel::input_info::frame_input().settings.xinput = true;
  struct case_t {
    std::uint32_t triggers;
    const char* expected;
  };
  const case_t cases[] = {{1u << 16, "place 10:1"}, {1u << 17, "place 10:6"}, {3u << 16, ""}, {0, ""}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.expected);
    journal.clear();
    close_windows();
    for (const bool pressed : {false, true}) {
      ostrel::input_info::reading_t now;
      now.xinput_buttons = c.triggers;
      now.pad[1] = pressed;
      ostrel::input_info::frame_input().step(now);
      state.input_ready = true;
      ostrel::battle::run_battle_input(*main, state);
    }
    const auto place = std::find_if(journal.begin(), journal.end(),
                                    [](const std::string& line) { return line.rfind("place", 0) == 0; });
    EXPECT_EQ(place == journal.end() ? "" : *place, std::string(c.expected)) << testing::PrintToString(journal);
  }
}

// With the program's own input layer the mouse steers (nothing turns it
// off): a foe under the pointer is previewed and the player turns to it;
// with mouse control off nothing is previewed.
TEST_F(BattleInput, TheMouseFacesAndPreviewsThePointedFoe) {
  ostrel::input_info::input_layer_slot().install(ostrel::input_info::make_input_layer());
  battle_test::range_doc_t().pattern(0x220000F1, 1, 0, {{0, -1}}).put();
  const auto row = battle_test::unit_row(2);
  counter = 100;  // clear of the player's serial
  place(&row, {4, 3});
  for (const bool control : {true, false}) {
    SCOPED_TRACE(control);
    ostrel::input_info::cursor_options().mouse_control = control;
    player->dir = 6;
    in().target.last_cell = ostrel::stratum::none_point;
    in().pointing.cell = {4, 3};
    in().pointing.screen = {100.0f, 100.0f};
    in().last_facing_position = {-1.0f, -1.0f};
    ostrel::battle::update_target_preview(*world, in());
    ostrel::battle::update_target_marks(*main);
    EXPECT_EQ(in().target.valid, control);
    EXPECT_EQ(player->dir, control ? 0 : 6);
  }
}

// After a turn the floor step runs its phases within the frame and records
// the world's turns, so the player may act again; an open window holds it.
TEST_F(BattleInput, TheFloorStepAfterATurnRecordsTheTurns) {
  set_turns_recorded(false);
  main->step_state = 0;
  open_window();
  frame({});
  EXPECT_EQ(main->step_state, 0) << "a window holds the step";
  close_windows();
  frame({});
  EXPECT_EQ(main->step_state, 4);
  EXPECT_TRUE(main->turns_recorded());
}

TEST_F(BattleInput, ConditionIconsRefreshOnceAQuarterSecondAfterATurnChange) {
  const auto refreshed = [this] {
    screen->advance(0.0);
    std::vector<std::string> lines;
    for (const auto& line : screen->journal)
      if (line.rfind("actor_condition(", 0) == 0) lines.push_back(line);
    return lines;
  };
  player->set_hp(10.0, false);
  world->ex_turn = 3;
  state.dt = 0.1;
  frame({});  // the change is noticed and the timer starts
  frame({});
  frame({});
  EXPECT_TRUE(refreshed().empty());
  frame({});  // 0.3 s of frame time
  const auto lines = refreshed();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front(), "actor_condition(0x20000001,[])");
  for (int i = 0; i < 5; ++i) frame({});
  EXPECT_EQ(refreshed().size(), 1u);
}

TEST_F(BattleInput, TheExclamationHoldsTheNodeAfterANewEncounter) {
  // The exclamation pops only over a corridor cell.
  auto& tile = world->stratum.map->tiles[static_cast<std::size_t>(4 + 4 * world->stratum.map->tile_width)];
  tile.kind = ROGUE::CRogueMap::tile_corridor;
  tile.room = -1;
  world->spotted_ids.insert(7);
  world->out_of_sight_ids.insert(8);
  auto token = std::make_shared<std::int32_t>(0);
  world->spotted_token = token;
  frame({});
  EXPECT_EQ(world->spotted_ids.size(), 1u) << "the spotting batch has not played yet";
  token.reset();
  frame({});
  screen->advance(0.0);
  EXPECT_EQ(std::count(screen->journal.begin(), screen->journal.end(), "pop_exclamation((4,4))"), 1);
  EXPECT_NEAR(main->idle_deadline, GetTime() + 0.8, 1e-9);
  EXPECT_TRUE(world->spotted_ids.empty());
  EXPECT_TRUE(world->out_of_sight_ids.empty());
}

// An order that notes in the journal that it ran.
class noted_order_t : public ostrel::battle::act::order_t {
 public:
  noted_order_t(std::vector<std::string>& journal, std::string text) : journal_(journal), text_(std::move(text)) {}
  void run(ostrel::battle::act::run_context_t&) override { journal_.push_back("ran " + text_); }

 private:
  std::vector<std::string>& journal_;
  std::string text_;
};

TEST_F(BattleInput, TheFirstEnemyTurnRefreshesTheWatchedUnitsForThePlayer) {
  // Watched units last seen long ago are concealed, and the player's scope
  // follows.
  const auto row = battle_test::unit_row(0x21000300);
  std::vector<std::shared_ptr<battle_test::test_npc_t>> units;
  for (const ostrel::stratum::point_t cell : {ostrel::stratum::point_t{2, 2}, {3, 2}, {5, 5}}) {
    units.push_back(std::make_shared<battle_test::test_npc_t>(world_unit_args(&row, cell, 0x0100)));
    units.back()->hidable = true;
    units.back()->watch_state = -1;
    units.back()->watch();
  }
  units[1].reset();  // gone: its entry is dropped by the walk
  world->turn_number = 5;

  struct case_t {
    const char* name;
    std::uint32_t en_turn;
    // The turn the units were last seen on.
    std::uint32_t seen_turn;
    bool concealed;
    // The player's scope follows the hides: it takes the room's marker mode.
    std::int32_t mark_word;
  };
  const case_t cases[] = {
      {"a later enemy turn", 2, 0, false, 0},
      {"nothing to change", 1, 5, false, 0},
      {"the first enemy turn", 1, 0, true, 2},
  };
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.name);
    for (const auto& u : {units[0], units[2]}) {
      u->conceal_token.reset();
      u->get_ai().hidden = false;
      u->get_ai().visibility_turn = k.seen_turn;
    }
    world->en_turn = k.en_turn;
    world->main_values[1] = world->en_turn;  // the node has caught up with the turn
    world->en_is_one = true;
    frame({});
    EXPECT_FALSE(world->en_is_one);
    for (const auto& u : {units[0], units[2]}) {
      EXPECT_EQ(u->conceal_token != nullptr, k.concealed);
      EXPECT_EQ(u->is_hidden(), k.concealed);
    }
    EXPECT_EQ(player->get_pc().mark_word, k.mark_word);
    const auto token = units[0]->conceal_token;
    frame({});
    EXPECT_EQ(units[0]->conceal_token, token) << "once per first enemy turn";
  }
  EXPECT_EQ(ostrel::battle::unit::watch_list().size(), 2u);
}

TEST_F(BattleInput, TheDirectionBindingsJoinTheStacksWhileOnTopAndLeaveOtherwise) {
  frame({});
  ASSERT_FALSE(ostrel::input_info::arrow_bindings().empty());
  EXPECT_EQ(ostrel::input_info::arrow_bindings().back().codes, (std::array<std::int32_t, 4>{0xCB, 0xC8, 0xCD, 0xD0}));
  const std::size_t diagonals = ostrel::input_info::diagonal_bindings().size();
  frame({});  // registered once
  EXPECT_EQ(ostrel::input_info::diagonal_bindings().size(), diagonals);
  state.on_top = false;
  frame({});
  EXPECT_TRUE(ostrel::input_info::arrow_bindings().empty());
  EXPECT_EQ(in().binding_ids[1], 0);
}

// The key configuration's fast-forward key replaces Ctrl while the battle is
// on top, and a key rebound in a menu counts once the battle is back on top.
TEST_F(BattleInput, TheFastForwardKeyIsTheKeyConfigurationsWhileTheBattleIsOnTop) {
  constexpr int kCtrl = 0x1D;
  constexpr int kF = 0x21;
  frame({});
  ASSERT_EQ(ostrel::input_info::action_bindings().size(), 1u);
  EXPECT_EQ(ostrel::input_info::action_bindings().back().codes, (std::array<std::int32_t, 4>{kCtrl, 2, 0, 0}));  // pad button 1, stored plus 1
  state.on_top = false;  // a menu over the battle
  frame({});
  EXPECT_TRUE(ostrel::input_info::action_bindings().empty());
  ASSERT_TRUE(kc::keycfg_t::instance().set_keyboard_key(1, kF));
  state.on_top = true;
  frame({});
  poll({kF});
  EXPECT_TRUE(ostrel::core::fast_forward_held());
  poll({kCtrl});
  EXPECT_FALSE(ostrel::core::fast_forward_held());
  state.on_top = false;
  frame({kCtrl});
  EXPECT_TRUE(ostrel::core::fast_forward_held()) << "off top, the default again";
  poll({});
}

}  // namespace
