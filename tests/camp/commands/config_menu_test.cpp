// The configuration list and the battle options (the settings store written
// only where it must be, the tidy help), the key configuration lists (the
// actions of each device, an unbound action, the reset of one device), the
// key capture with keys pressed in a frame, and the command menu's
// dispatcher having a row for every command any place lists.
#include "camp/commands/config_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/registry_store.h"
#include "camp/commands/key_config_menu.h"
#include "camp/message_boxes.h"
#include "data/keycfg.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "scenario/message/SystemSwitches.h"
#include "tests/camp/items/trade_fixture.h"

namespace trade_test {
namespace {

using ostrel::data::KEYCFG::keycfg_t;

// The boxes a menu shows, noted; a question waits for the test's answer.
class boxes_double_t : public ostrel::camp::message_boxes_t {
 public:
  // Only notes the text and keeps the close callback without running it, so whatever a menu does
  // when its notice closes does not happen in these tests. The returned pointer is not null, as
  // for a box that is open.
  std::shared_ptr<void> notice(ostrel::camp::system_t&, const ostrel::basic_string_t& text,
                               std::function<void()> on_close) override {
    notices.emplace_back(text.view());
    closers.push_back(std::move(on_close));
    return std::make_shared<int>(0);
  }
  // Keeps just the latest callback: a second question would replace the first one's. Nothing is
  // answered until a test calls answer itself.
  std::shared_ptr<void> query(ostrel::camp::system_t&, const ostrel::basic_string_t& question,
                              std::function<void(bool)> on_answer) override {
    questions.emplace_back(question.view());
    answer = std::move(on_answer);
    return std::make_shared<int>(0);
  }
  std::vector<std::string> notices;
  std::vector<std::function<void()>> closers;
  std::vector<std::string> questions;
  std::function<void(bool)> answer;
};

// Expected texts are written as UTF-8 here while the help bodies are in code page 932, so they are
// converted before bytes are compared.
std::string cp(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// Drives the menus by row number and reads the list in front. The key bindings sit in one
// process-wide object and the message boxes in a shared slot, so both are put back after each test
// or they would leak into the next.
class ConfigMenuTest : public TradeTest {
 protected:
  void SetUp() override {
    TradeTest::SetUp();
    std::vector<test_support::text_entry_t> texts = item_texts();
    // An entry is a text group, a number and the texts. Group 4 names the actions and group 5 the
    // keys by key code, so refusing key 56 puts "Alt" from {5, 56} into the "%s is kept" of {0,
    // 370}.
    const std::vector<test_support::text_entry_t> more = {
        {0, 25, {"none"}},       {0, 47, {"Items"}},         {0, 50, {"Skills"}},   {0, 54, {"Load"}},
        {0, 55, {"Save"}},       {0, 82, {"Keys", "Bind"}},  {0, 83, {"Keyboard"}}, {0, 84, {"Pad"}},
        {0, 85, {"Clear"}},      {0, 86, {"Reset"}},         {0, 87, {"Options"}},  {0, 88, {"Config"}},
        {0, 89, {"Skip"}},       {0, 90, {"Texts"}},         {0, 92, {"Marks"}},    {0, 98, {"Manual"}},
        {0, 246, {"Tidy"}},      {0, 368, {"Key for %s"}},   {0, 369, {"Button for %s"}},
        {0, 370, {"%s is kept"}}, {0, 373, {"Reset the %s?"}}, {0, 374, {"The %s is reset"}},
        {4, 1, {"Attack"}},      {4, 2, {"Menu"}},           {4, 3, {"Look"}},      {5, 30, {"A"}},
        {5, 31, {"S"}},          {5, 56, {"Alt"}},           {5, 57, {"Space"}},    {5, 63, {"F5"}},
    };
    texts.insert(texts.end(), more.begin(), more.end());
    test_support::put_texts(texts);
    ostrel::fld_base_t::unload_all();
    boxes = std::make_shared<boxes_double_t>();
    ostrel::camp::message_boxes_slot().install(boxes);
    keycfg_t::instance().assign(keycfg_t());
  }
  void TearDown() override {
    ostrel::camp::message_boxes_slot().install(nullptr);
    keycfg_t::instance().assign(keycfg_t());
    ostrel::input_info::frame_input() = {};
    TradeTest::TearDown();
  }

  // The camp on the saved data, its configuration list open.
  std::shared_ptr<ostrel::camp::command_menu_t> open_config(bool by_script = false) {
    // With by_script the place is the scripts' camp, which reports through "Result" and treats the
    // manual row differently. A null return means the command menu did not open, so callers assert
    // on it before they choose rows.
    auto command = open_place(std::make_shared<ostrel::camp::camp_t>(by_script, false));
    if (command) choose(88);
    return command;
  }
  // Returns the raw bytes of the key file. Tests take them before and after a step: a difference
  // proves a write, while equal bytes show only that the content did not change.
  static std::string key_file() {
    std::string bytes;
    host::fs::read_file(host::fs::to_disk_path(std::wstring_view(DataPathW(g_PathTableW, 1, 910))),
                                bytes);
    return bytes;
  }
  // The right-hand texts of the front menu (the key texts).
  std::vector<std::string> right_texts() {
    // Needs a list with two columns in front; at(1) throws on a grid with one column.
    std::vector<std::string> out;
    for (const menu2::CMenu2Item& item : front()->grid().columns.at(1).items) out.push_back(item.text);
    return out;
  }
  // One input step of the capture node with the keys and buttons pressed.
  static ostrel::inputter::state_t capture(ostrel::camp::kc_reception_node_t& node, std::vector<int> keys,
                                           std::vector<int> buttons = {}) {
    // The keys must be set before the state is built and handed to the node, and settle() then
    // carries out what the input caused. The node may close during this call, so callers hold a
    // shared pointer to it and can still look at it afterwards.
    press_keys(std::move(keys), std::move(buttons));
    ostrel::inputter::state_t state = camp_test::ready_state();
    node.input(state);
    settle();
    return state;
  }
  // The capture node in front, for the device's action.
  // From the configuration list when a device is given, else from the
  // action list in front.
  std::shared_ptr<ostrel::camp::kc_reception_node_t> open_capture(std::int64_t device, std::int64_t action) {
    // Device 1 is the keyboard and 2 the pad. After a capture node closes, the action list is in
    // front again, so the next capture passes 0 and skips these two steps.
    if (device != 0) {
      choose(82);
      choose(device);
    }
    choose(action);
    std::shared_ptr<ostrel::camp::kc_reception_node_t> found;
    // The node is not handed out by the menu, so it is looked up among the camp's input nodes by
    // its type. The result stays null when none is open.
    camp()->input_nodes().for_each([&](ostrel::inputter::node_t& node) {
      if (auto* r = dynamic_cast<ostrel::camp::kc_reception_node_t*>(&node))
        found = std::static_pointer_cast<ostrel::camp::kc_reception_node_t>(r->weak_from_this().lock());
    });
    return found;
  }
  // The value the running game uses, as opposed to stored(), which reads the settings store.
  // Comparing the two shows whether a choice was only applied or also written. The name must be a
  // known option, since the result is dereferenced unchecked.
  static std::uint32_t option(const char* name) { return *ostrel::camp::surroundings_service().battle_option(name); }
  static bool stored(const char* name, DWORD& value) {
    DWORD size = 0;
    return RegReadDword("main", name, &value, sizeof value, &size);
  }

  std::shared_ptr<boxes_double_t> boxes;
};

TEST_F(ConfigMenuTest, TheListOpensItsMenusAndTheManualOnlyForTheScriptsCamp) {
  auto command = open_config();
  ASSERT_TRUE(command);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{82, 87, 98, 57}));
  choose(98);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{82, 87, 98, 57})) << "no manual in the camp scene";
  choose(87);
  // The tidy modes 0 to 3 are the rows -1 to -4, so mode n is row -(n + 1). Mode 2 is row -3,
  // which stands at index 6 of this list.
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{89, 90, 92, 0, -1, -2, -3, -4, 57}));
  EXPECT_NE(labels(*front())[2].find("Marks`{20}"), std::string::npos) << "marks are on by default";
  EXPECT_NE(labels(*front())[6].find("`{00}{20}"), std::string::npos) << "mode 2 is chosen";
  // The first 57 goes back from the options to the configuration list, the second from there to
  // the command menu.
  choose(57);
  choose(57);
  EXPECT_EQ(front(), command->menu.get());
  // The test gives up its own hold on the menu before the process list is released, so the second
  // camp below starts with nothing left of the first.
  command.reset();
  ostrel::process::immediate::wrapper().release();

  ASSERT_TRUE(open_config(true));
  choose(98);
  CampTest::frame();
  EXPECT_FALSE(camp()) << "the script's camp closes";
  EXPECT_EQ(Script::GetVar("Result"), 3);
}

TEST_F(ConfigMenuTest, TheDefaultTidyModeIsWrittenOnlyOverAStoredValue) {
  ASSERT_TRUE(open_config());
  choose(87);
  // Row -3 is mode 2, the default. The option is set at once, but with no stored value yet there
  // is nothing to correct, so the store is left alone.
  choose(-3);
  EXPECT_EQ(option("BtlSortMode"), 2u);
  EXPECT_FALSE(RegValueExists("main", "BtlSortMode")) << "the default is not added";
  choose(-4);
  EXPECT_EQ(option("BtlSortMode"), 3u);
  DWORD value = 0;
  ASSERT_TRUE(stored("BtlSortMode", value));
  EXPECT_EQ(value, 3u);
  // Now a 3 is stored. Leaving it there would bring back the old choice at the next reading, so
  // this time the default 2 must be written over it.
  choose(-3);
  ASSERT_TRUE(stored("BtlSortMode", value));
  EXPECT_EQ(value, 2u) << "a stored value is overwritten with the default";
}

TEST_F(ConfigMenuTest, SkipIsWrittenOnThenOffAndTheRowsFollow) {
  ASSERT_TRUE(open_config());
  choose(87);
  EXPECT_FALSE(RegValueExists("main", "BtlSkipEnable"));
  choose(89);
  DWORD value = 0;
  EXPECT_EQ(option("BtlSkipEnable"), 1u);
  ASSERT_TRUE(stored("BtlSkipEnable", value));
  EXPECT_EQ(value, 1u);
  // A switched-on row carries the mark `{20} after its text; switched off, the label has no
  // backquote at all, which is what the last check of this test looks for.
  EXPECT_NE(labels(*front())[0].find("`{20}"), std::string::npos) << "the row shows it on";
  choose(89);
  EXPECT_EQ(option("BtlSkipEnable"), 0u);
  ASSERT_TRUE(stored("BtlSkipEnable", value));
  EXPECT_EQ(value, 0u) << "the value now exists, so the default is written";
  EXPECT_EQ(labels(*front())[0].find('`'), std::string::npos);
}

TEST_F(ConfigMenuTest, TheTidyHelpEndsWithTheShiftNoteExceptForMode2) {
  const std::string note = cp("Shiftキーを押しながら道具一覧を開いたときは この設定を無視し、整頓コマンドを表示します。");
  for (std::int32_t mode = 0; mode < 4; ++mode) {
    const std::string body = ostrel::camp::tidy_help_body(mode);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(body.rfind("{00}", 0), 0u) << mode;
    // The size check has to come first: the sizes are unsigned, and for a body shorter than the
    // note the subtraction would wrap and compare would throw. The text of mode 2 is such a short
    // body.
    const bool has_note = body.size() >= note.size() && body.compare(body.size() - note.size(), note.size(), note) == 0;
    // The note says that holding Shift shows the tidy command whatever the setting. Mode 2 shows
    // that command anyway, so the note would add nothing there.
    EXPECT_EQ(has_note, mode != 2) << mode << ": " << body;
    if (mode != 2) {
      EXPECT_NE(body.find("/{00}" + note), std::string::npos) << mode;
    }
  }
  EXPECT_EQ(ostrel::camp::tidy_help_body(2), "{00}" + cp("整頓コマンドが表示されます。"));
}

TEST_F(ConfigMenuTest, TheKeyListsShowEachDevicesActionsAndNoneForAnUnboundOne) {
  ASSERT_TRUE(open_config());
  choose(82);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{1, 2, -1}));
  choose(2);
  EXPECT_EQ(values(*front()).size(), 13u + 2u) << "the pad's actions, reset and back";
  choose(0);
  // Key 0 means unbound. It is set while no action list is open, so the keyboard list built by the
  // next choice already shows it.
  keycfg_t::instance().set_keyboard_key(2, 0);
  choose(1);
  const std::vector<std::int64_t> rows = values(*front());
  ASSERT_EQ(rows.size(), 31u + 2u);
  // The rows follow the list's own order, not the action numbers: action 2 comes first. After the
  // 31 actions, index 31 is the reset row and index 32 the way back.
  EXPECT_EQ(rows[0], 2);
  EXPECT_EQ(rows[31], ostrel::camp::kc_targets_menu_t::kResetRow);
  EXPECT_EQ(rows[32], 0);
  EXPECT_NE(right_texts()[0].find("none"), std::string::npos) << "action 2 has no key";
}

TEST_F(ConfigMenuTest, ResettingOneDeviceLeavesTheOtherAndKeepsItsDescription) {
  keycfg_t& keys = keycfg_t::instance();
  const keycfg_t defaults;
  std::int32_t default_key = 0;
  ASSERT_TRUE(defaults.key_of(1, default_key));
  // Both devices are changed for the same action, so a reset that reached too far would show on
  // the pad's side.
  keys.set_keyboard_key(1, 30);
  keys.set_pad_button(1, 7);
  ASSERT_TRUE(open_config());
  choose(82);
  choose(1);
  choose(ostrel::camp::kc_targets_menu_t::kResetRow);
  ASSERT_EQ(boxes->questions, (std::vector<std::string>{"Reset the Keyboard?"}));
  // The history holds weak references to balloon tokens. The last one is still alive while the
  // question is open, so the description has not been taken down.
  const auto& history = camp()->balloon_viewer->token_history;
  ASSERT_FALSE(history.empty());
  EXPECT_FALSE(history.back().expired()) << "the reset's description stays";
  const std::string before = key_file();
  // The reset, its notice and the write of the file all wait for this answer, which is why the
  // file is read just before it.
  boxes->answer(true);
  std::int32_t key = 0;
  keys.key_of(1, key);
  EXPECT_EQ(key, default_key);
  // Pad buttons are stored one higher than their index: button 7 is code 8.
  EXPECT_EQ(keys.binding(1)->code_on(ostrel::data::KEYCFG::pad), 8) << "the pad keeps its button";
  EXPECT_NE(key_file(), before) << "the key file was written";
  EXPECT_EQ(boxes->notices, (std::vector<std::string>{"The Keyboard is reset"}));
}

TEST_F(ConfigMenuTest, TheCaptureBindsMovesRefusesAndLeaves) {
  keycfg_t& keys = keycfg_t::instance();
  ASSERT_TRUE(open_config());
  std::int32_t own = 0;
  ASSERT_TRUE(keys.key_of(2, own));
  auto node = open_capture(1, 2);
  ASSERT_TRUE(node);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{85, 57}));

  // The action's own key: cleared and set again, saved, the node closes.
  std::string before = key_file();
  // The key pressed already belongs to this very action. Taking it away from its owner must not
  // leave the action without a key.
  capture(*node, {own});
  EXPECT_FALSE(node->attached && node->menu) << "the node closed";
  std::int32_t key = 0;
  keys.key_of(2, key);
  EXPECT_EQ(key, own);
  EXPECT_NE(key_file(), before);

  // Another action's key moves: that action shows none.
  std::int32_t attack = 0;
  ASSERT_TRUE(keys.key_of(1, attack));
  node = open_capture(0, 2);
  ASSERT_TRUE(node);
  before = key_file();
  // A key serves one action at a time. Action 2 takes the key of action 1, whose own key then
  // reads 0.
  capture(*node, {attack});
  keys.key_of(2, key);
  EXPECT_EQ(key, attack);
  keys.key_of(1, key);
  EXPECT_EQ(key, 0);
  // Action 1 stands at index 10 of the list, although action 2 is at index 0.
  EXPECT_NE(right_texts()[10].find("none"), std::string::npos) << "action 1 lost its key";
  EXPECT_NE(key_file(), before);

  // Two keys in one frame: the lower (left Alt) refused, Space taken.
  node = open_capture(0, 2);
  ASSERT_TRUE(node);
  // A refused key does not end the search: 56 brings up the notice, then 57 is tried and bound in
  // the same step.
  capture(*node, {56, 57});
  EXPECT_EQ(boxes->notices, (std::vector<std::string>{"Alt is kept"}));
  keys.key_of(2, key);
  EXPECT_EQ(key, 57);

  // F5 is refused and the node waits; Escape leaves without a binding.
  node = open_capture(0, 2);
  ASSERT_TRUE(node);
  capture(*node, {63});
  EXPECT_EQ(boxes->notices.back(), "F5 is kept");
  EXPECT_TRUE(node->menu) << "still waiting";
  // Code 1 is Escape. It is handled as leaving and not as a key to bind, so the Space taken
  // earlier stays.
  capture(*node, {1});
  EXPECT_FALSE(node->menu) << "Escape left";
  keys.key_of(2, key);
  EXPECT_EQ(key, 57);

  // Cleared: the clear row of an unbound action is grey and refused.
  node = open_capture(0, 2);
  ASSERT_TRUE(node);
  before = key_file();
  choose(85);
  keys.key_of(2, key);
  EXPECT_EQ(key, 0);
  EXPECT_NE(key_file(), before);
  node = open_capture(0, 2);
  ASSERT_TRUE(node);
  // A row that cannot be chosen has its number negated: 85 becomes -85 once there is no key left
  // to clear.
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{-85, 57}));
  before = key_file();
  choose(-85);
  EXPECT_TRUE(node->menu) << "refused";
  EXPECT_EQ(key_file(), before);
}

TEST_F(ConfigMenuTest, ThePadTakesAnyOfItsButtonsAndTheOpeningPressIsNoBinding) {
  keycfg_t& keys = keycfg_t::instance();
  ASSERT_TRUE(open_config());
  choose(82);
  choose(2);
  // The decide button still held when the node opens is not taken.
  press_keys({}, {0});
  choose(3);
  std::shared_ptr<ostrel::camp::kc_reception_node_t> node;
  camp()->input_nodes().for_each([&](ostrel::inputter::node_t& n) {
    if (auto* r = dynamic_cast<ostrel::camp::kc_reception_node_t*>(&n))
      node = std::static_pointer_cast<ostrel::camp::kc_reception_node_t>(r->weak_from_this().lock());
  });
  ASSERT_TRUE(node);
  // Button 0 is still set as pressed from before the node opened. The node must not treat it as
  // new, or the press that chose the action would be bound to it.
  ostrel::inputter::state_t state = camp_test::ready_state();
  node->input(state);
  EXPECT_TRUE(node->menu) << "the opening button is not a binding";
  // The highest index tried, 31, is stored as 32 by the same shift of one.
  capture(*node, {}, {31});
  EXPECT_EQ(keys.binding(3)->code_on(ostrel::data::KEYCFG::pad), 32);
}

TEST_F(ConfigMenuTest, EveryCommandOfEveryPlaceHasADispatcherRow) {
  const auto& rows = ostrel::camp::command_menu_t::dispatcher();
  std::set<std::int32_t> listed;
  // Places pass the plain number with the enabled flag apart, so a refused command lands in the
  // set under the same number as an allowed one. The set also folds commands that several places
  // share.
  const ostrel::camp::row_adder_t add = [&](std::int32_t id, bool, std::uint32_t) { listed.insert(id); };
  ostrel::data::io_t outside;
  camp_test::recording_io_t inside;
  // Switch 1 decides which rows the camp lists: inside a dungeon it offers 55 when set and 56 when
  // not. Both settings are needed to collect both.
  for (const bool saving : {false, true}) {
    Script::SetSystemFlag(1, saving);
    ostrel::camp::camp_t(false, false).add_commands(outside, false, add);
    ostrel::camp::camp_t(false, false).add_commands(inside, false, add);
  }
  // The switch outlives the test, and this fixture's TearDown does not reset it.
  Script::ResetSystemFlag(1);
  for (const std::int32_t mode : {0, 1, 2, 3}) ostrel::camp::shop_t(mode, {}).add_commands(outside, false, add);
  ostrel::camp::refinery_t().add_commands(outside, false, add);
  ostrel::camp::storage_t().add_commands(outside, false, add);
  ostrel::camp::delivery_t().add_commands(outside, false, add);
  ostrel::camp::barn_t().add_commands(outside, false, add);
  // Guards the loop below, which would pass without checking anything if the places had added no
  // rows.
  ASSERT_GE(listed.size(), 20u);
  for (const std::int32_t id : listed) EXPECT_EQ(rows.count(id), 1u) << "command " << id << " has no row";
  // These are asked for by number, so they are checked even if no place above listed them.
  for (const std::int32_t id : {64, 108, 109, 111}) EXPECT_EQ(rows.count(id), 1u) << id;
}

}  // namespace
}  // namespace trade_test
