/*
 * Drives the key configuration record from outside: its default codes, the links between bindings
 * that share a key, conflict listing, per-frame polling, and saving and loading. The polling tests
 * feed one input frame at a time through the fixture and then poll, since a press or a release
 * shows only as the difference between two frames. The storage tests write bytes to the path the
 * record loads from, or save and read that path back. Several end with the same two checks,
 * default codes and link count, because links depend on the codes and have to match them again
 * after a load.
 */
#include "data/keycfg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_input.h"
#include "core/input_state.h"
#include "data/btText.h"
#include "host/fs/fs.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "tests/support/build_paths.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::data::KEYCFG;
using ids_t = std::vector<std::int32_t>;

// The low byte of a binding's code is its key, and this one is the default key of both id 3 and id
// 6.
constexpr std::uint8_t kSpace = 0x39;

// Resets the shared text table around each test and supplies the helpers that write the stored
// file and step the input.
class KeyCfg : public ::testing::Test {
 protected:
  // The text table is a single shared instance, so it is reset on both sides of a test; otherwise
  // key names put by one test could still answer in another.
  void SetUp() override {
    ostrel::data::text_t::instance().reset();
  }
  void TearDown() override {
    ostrel::data::text_t::instance().reset();
  }

  static std::wstring path() { return DataPathW(g_PathTableW, 1, 910); }
  // Returns void because ASSERT_TRUE needs that. A failure here leaves this helper only, and the
  // calling test runs on with whatever file is there.
  static void write_file(const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileSafely(path().c_str(), bytes.data(), static_cast<DWORD>(bytes.size()), false));
  }
  // Values alternate between a key and its code: {1, 0x0211} gives id 1 key 0x11 and pad byte 2.
  // Nothing here checks that the count is even, which lets a test write a dangling last element.
  static void write_pairs(const std::vector<std::int32_t>& values) {
    auto w = odlWriter::BeginRootArray();
    for (const std::int32_t v : values) w.PutInt(v);
    write_file(w.Finish());
  }

  // The input state of one frame: what is down now; the previous frame is
  // what was down before.
  static void frame(std::initializer_list<int> keys, std::initializer_list<int> buttons = {}) {
    // A fresh reading has nothing down, so a key missing from the lists counts as released in this
    // frame. The codes are used directly as indexes and have to lie within the reading's arrays.
    ostrel::input_info::reading_t now;
    for (const int k : keys) now.keys[static_cast<std::size_t>(k)] = true;
    for (const int b : buttons) now.pad[static_cast<std::size_t>(b)] = true;
    ostrel::input_info::frame_input().step(now);
  }

  // Adds up the links seen from each binding, so one link counts twice, once at either end. The
  // defaults give 4: ids 3 and 6 share one key link and one pad link.
  static std::size_t overlap_count(const keycfg_t& r) {
    std::size_t n = 0;
    for (const std::int32_t id : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 100, 101, 102, 103, 104, 105, 106, 107,
                                  108, 109}) {
      n += r.binding(id)->keyboard_overlaps.size() + r.binding(id)->pad_overlaps.size();
    }
    // Id 5 has two bindings, and the plain lookup answers only the first, so both are counted here
    // by hand.
    return n + r.binding(5)->keyboard_overlaps.size() + r.binding(5)->pad_overlaps.size() +
           r.binding(5, true)->keyboard_overlaps.size() + r.binding(5, true)->pad_overlaps.size();
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it spans everything a
  // test writes or saves.
  test_support::temp_roots_t roots_;
  enables_t on_{1, 1};
};

// Compares codes only. Links are not looked at, which is why callers that care about them also
// check overlap_count.
void expect_defaults(const keycfg_t& r) {
  struct row_t {
    std::int32_t id;
    bool second;
    std::uint32_t code;
  };
  // The pad byte is the button index plus 1.
  const row_t rows[] = {{1, false, 0x021D}, {2, false, 0x011C}, {3, false, 0x0339}, {4, false, 0x052A},
                        {5, false, 0x040F}, {5, true, 0x040F},  {6, false, 0x0339}, {7, false, 0x00C7},
                        {8, false, 0x06CF}, {9, false, 0x07C9}, {10, false, 0x00D1}, {11, false, 0x00D2},
                        {12, false, 0x00D3}, {13, false, 0x0000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(r.binding(row.id, row.second)->code, row.code);
  }
  // Ids 100 to 109 hold the consecutive keys 0x02 to 0x0B and have no pad button.
  for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(r.binding(100 + i)->code, static_cast<std::uint32_t>(0x02 + i));
  // Four direction keys are packed into a word, lowest byte first: id 50 is 0xCB, 51 is 0xC8, 52
  // is 0xCD and 53 is 0xD0. The second word holds ids 54 to 57 in the same way.
  EXPECT_EQ(r.direction_word(0), 0xD0CDC8CBu);
  EXPECT_EQ(r.direction_word(1), 0u);
}

TEST_F(KeyCfg, DefaultsLinkOnlySpaceAndItsPadButton) {
  keycfg_t r;
  expect_defaults(r);
  EXPECT_EQ(overlap_count(r), 4u);
  ASSERT_EQ(r.binding(3)->keyboard_overlaps.size(), 1u);
  ASSERT_EQ(r.binding(3)->pad_overlaps.size(), 1u);
  // Compares pointers, not contents: both bindings must hold the same link object, because its
  // state is how one binding tells the other that the press was used.
  EXPECT_EQ(r.binding(3)->keyboard_overlaps[0], r.binding(6)->keyboard_overlaps[0]);
  EXPECT_EQ(r.binding(3)->pad_overlaps[0], r.binding(6)->pad_overlaps[0]);
  EXPECT_EQ(r.binding(3)->keyboard_overlaps[0]->code, kSpace);
  EXPECT_EQ(r.binding(3)->pad_overlaps[0]->code, 3);  // button 2

  // With no stored file the program-wide record holds the defaults.
  expect_defaults(keycfg_t::instance());
  EXPECT_EQ(overlap_count(keycfg_t::instance()), 4u);
}

TEST_F(KeyCfg, NormalizeAndReservedKeys) {
  EXPECT_EQ(normalize_key(0x36), 0x2A);
  EXPECT_EQ(normalize_key(0x9D), 0x1D);
  EXPECT_EQ(normalize_key(0xB8), 0x38);
  EXPECT_EQ(normalize_key(0xDC), 0xDB);
  EXPECT_EQ(normalize_key(30), 30);
  const auto reserved = reserved_keys();
  ASSERT_EQ(reserved.size(), 45u);
  // The list is expected in ascending order, so a new reserved code belongs at its sorted place
  // and the count above changes with it.
  EXPECT_TRUE(std::is_sorted(reserved.begin(), reserved.end()));
  keycfg_t r;
  for (const std::uint8_t code : reserved) {
    // One action of each sort: a single binding, the double id 5, a direction key and a numbered
    // key. A reserved code is refused for all four, and no conflicting ids come with the refusal.
    for (const std::int32_t action : {1, 5, 50, 100}) {
      const auto [allowed, ids] = r.keyboard_conflicts(action, code);
      EXPECT_FALSE(allowed) << int(code);
      EXPECT_TRUE(ids.empty());
    }
  }
}

TEST_F(KeyCfg, RebindingLinksAcrossGroupsAndListsConflicts) {
  keycfg_t r;
  ASSERT_TRUE(r.set_keyboard_key(7, kSpace));  // id 7 (group B) now shares Space with id 3 (group A)
  ASSERT_EQ(r.binding(3)->keyboard_overlaps.size(), 2u);  // ids 6 and 7
  // Id 7 links with id 3 but not with id 6, although all three now hold Space, because 6 and 7
  // belong to the same group.
  ASSERT_EQ(r.binding(7)->keyboard_overlaps.size(), 1u);
  EXPECT_EQ(r.binding(3)->keyboard_overlaps[1], r.binding(7)->keyboard_overlaps[0]);

  ASSERT_TRUE(r.set_keyboard_key(2, 0x1E));
  ASSERT_TRUE(r.set_keyboard_key(1, 0x1E));  // same group: no link
  EXPECT_TRUE(r.binding(1)->keyboard_overlaps.empty());
  ids_t ids;
  // Id 1 holds 0x1E as well but is not listed: an action does not conflict with itself.
  r.conflicts(ids, keyboard, 1, 0x1E);
  EXPECT_EQ(ids, ids_t{2});

  // Right-hand modifiers are stored as their left twins; id 5 changes both bindings.
  ASSERT_TRUE(r.set_keyboard_key(5, 0x36));
  EXPECT_EQ(r.binding(5)->keyboard_code(), 0x2A);
  EXPECT_EQ(r.binding(5, true)->keyboard_code(), 0x2A);
  ASSERT_TRUE(r.set_pad_button(5, 9));
  // Button 9 is stored as 10, so the word becomes 0x0A2A: pad byte 0x0A above key 0x2A.
  EXPECT_EQ(r.binding(5, true)->code, 0x0A2Au);
  // Button -1 clears the pad side, since -1 plus 1 gives the zero byte that stands for no button.
  ASSERT_TRUE(r.set_pad_button(8, -1));
  EXPECT_EQ(r.binding(8)->pad_code(), 0);
  // Button 127 is the highest accepted, stored as 0x80. Id 50 is a direction key and takes no pad
  // button, and id 14 does not exist.
  EXPECT_FALSE(r.set_pad_button(8, 128));
  EXPECT_FALSE(r.set_pad_button(50, 1));
  EXPECT_FALSE(r.set_keyboard_key(14, 0x10));
  ASSERT_TRUE(r.set_keyboard_key(56, 0x10));
  std::int32_t code = 0;
  ASSERT_TRUE(r.key_of(56, code));
  EXPECT_EQ(code, 0x10);
}

// For the pad, the code handed in is the stored byte, not the button index: 6 finds id 8, whose
// default word is 0x06CF. Id 5 is listed once even though both of its bindings match.
TEST_F(KeyCfg, ConflictsByGroup) {
  keycfg_t r;
  struct case_t {
    const char* name;
    std::int32_t device;
    std::int32_t action;
    std::uint16_t code;
    ids_t expected;
  };
  const case_t cases[] = {
      {"action 5 adds nothing", keyboard, 5, 0x0F, {}},
      {"group B looks at group B", keyboard, 6, kSpace, {}},
      {"group A looks at group A", keyboard, 4, kSpace, {3}},
      {"other actions look at both", keyboard, 50, kSpace, {3, 6}},
      {"numbered keys", keyboard, 100, 0x03, {101}},
      {"pad", pad, 9, 6, {8}},
      {"pad group A", pad, 1, 4, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ids_t ids;
    r.conflicts(ids, c.device, c.action, c.code);
    EXPECT_EQ(ids, c.expected);
  }
  // The keyboard variant still adds the direction keys for action 5.
  const auto [allowed, ids] = r.keyboard_conflicts(5, 0xC8);
  EXPECT_TRUE(allowed);
  EXPECT_EQ(ids, ids_t{51});
  // Id 7 itself owns 0xC7, so asking on its behalf lists nothing, while direction key 51 looks at
  // both groups and finds it.
  EXPECT_EQ(r.keyboard_conflicts(7, 0xC7).second, ids_t{});
  EXPECT_EQ(r.keyboard_conflicts(3, 0xC7).second, ids_t{});  // id 7 is of the other group
  EXPECT_EQ(r.keyboard_conflicts(51, 0xC7).second, ids_t{7});
}

// A binding that shares its key cannot fire on the press, because the other binding may still use
// the key while it is held. The link goes from idle to armed on the press; the release then either
// fires and returns it to idle, or finds it consumed and only returns it to idle.
TEST_F(KeyCfg, OverlappingKeyFiresOnReleaseUnlessUsedWhileHeld) {
  keycfg_t r;
  binding_t& tap = *r.binding(6);   // Space, overlapping id 3
  binding_t& held = *r.binding(3);  // Space too
  frame({kSpace});
  // The first value says whether the binding fired, the second whether it did so through a
  // release.
  EXPECT_EQ(tap.poll(on_, false), (fire_t{0, 0}));  // pressed: arms only
  frame({kSpace});
  EXPECT_EQ(tap.poll(on_, false), (fire_t{0, 0}));
  frame({});
  EXPECT_EQ(tap.poll(on_, false), (fire_t{1, 1}));  // released: fires via release
  frame({});
  EXPECT_EQ(tap.poll(on_, false), (fire_t{0, 0}));

  // Used while held: the other binding's test consumes the press.
  frame({kSpace});
  EXPECT_TRUE(held.pressed_or_consume(on_));
  tap.poll(on_, false);
  frame({kSpace});
  // The key is held and no longer newly pressed, so the answer is false, yet the shared link is
  // consumed and the coming release will not fire id 6.
  EXPECT_FALSE(held.pressed_or_consume(on_));
  EXPECT_EQ(tap.binding_t::keyboard_overlaps[0]->state, overlapable_t::overlap_t::consumed);
  tap.poll(on_, false);
  frame({});
  EXPECT_EQ(tap.poll(on_, false), (fire_t{0, 0}));
  EXPECT_EQ(tap.keyboard_overlaps[0]->state, overlapable_t::overlap_t::idle);  // the key was seen up

  // The pad side of the same pair.
  frame({}, {2});
  // Key and pad have separate links. The key link is idle again by now, so only the pad link arms
  // here.
  EXPECT_EQ(tap.poll(on_, false), (fire_t{0, 0}));
  frame({}, {});
  EXPECT_EQ(tap.poll(on_, false), (fire_t{1, 1}));
}

TEST_F(KeyCfg, PlainBindingsFireOnPressAndForcedPollsReset) {
  keycfg_t r;
  binding_t& ctrl = *r.binding(1);
  frame({0x9D});  // the right-hand twin counts
  // Id 1 has no links, so it fires in the frame of the press and not through a release. Holding
  // the key in the next frame fires nothing more.
  EXPECT_EQ(ctrl.poll(on_, false), (fire_t{1, 0}));
  frame({0x9D});
  EXPECT_EQ(ctrl.poll(on_, false), (fire_t{0, 0}));
  frame({}, {1});
  EXPECT_EQ(ctrl.poll(on_, false), (fire_t{1, 0}));
  frame({}, {});
  EXPECT_EQ(ctrl.poll(enables_t{1, 0}, false), (fire_t{0, 0}));

  binding_t& tap = *r.binding(6);
  frame({kSpace});
  tap.poll(on_, false);
  EXPECT_EQ(tap.keyboard_overlaps[0]->state, overlapable_t::overlap_t::armed);
  // Forcing the poll skips the wait for the release: the press fires at once, and the links return
  // to idle so that the later release cannot fire a second time.
  EXPECT_EQ(tap.poll(on_, true), (fire_t{1, 0}));
  EXPECT_EQ(tap.keyboard_overlaps[0]->state, overlapable_t::overlap_t::idle);
  EXPECT_EQ(tap.pad_overlaps[0]->state, overlapable_t::overlap_t::idle);
}

// Key 0 and button 0 are down on purpose: a zero byte means unbound and must not be read as index
// 0 or -1. Pad bytes 1 to 0x80 stand for buttons 0 to 127, so 0x81 lies past the end, and a device
// other than keyboard or pad answers false.
TEST_F(KeyCfg, CodesOutsideTheirRangeNeverMatch) {
  binding_t none(0, 0);
  binding_t high(0, 0x81);
  frame({0}, {0, 127});
  EXPECT_FALSE(none.keyboard_pressed());
  EXPECT_FALSE(none.pad_pressed());
  EXPECT_FALSE(high.pad_pressed());
  EXPECT_FALSE(key_down(pad, 0x81));
  EXPECT_TRUE(key_down(pad, 0x80));  // button 127
  EXPECT_FALSE(key_down(keyboard, 0));
  EXPECT_FALSE(key_down(3, 1));
  EXPECT_EQ(none.poll(on_, false), (fire_t{0, 0}));
}

TEST_F(KeyCfg, MarkAllHeldKeepsHeldKeysFromFiringAndTheMouseBlocksThePad) {
  keycfg_t r;
  frame({kSpace}, {2});
  // This poll arms both links first, so the checks below show armed links being turned into
  // consumed ones.
  r.binding(6)->poll(on_, false);
  EXPECT_FALSE(r.mark_all_held(true));
  EXPECT_EQ(r.binding(6)->keyboard_overlaps[0]->state, overlapable_t::overlap_t::consumed);
  EXPECT_EQ(r.binding(6)->pad_overlaps[0]->state, overlapable_t::overlap_t::consumed);
  frame({}, {});
  // The release fires nothing and also puts both links back to idle, the state from which the
  // second half starts.
  EXPECT_EQ(r.binding(6)->poll(on_, false), (fire_t{0, 0}));

  // A mouse button holds the input: the pad is left out.
  struct held_t : ostrel::input_info::input_state_t {
    std::int32_t mouse_button_state() override { return 1; }
  };
  ostrel::input_info::input_state_slot().install(std::make_shared<held_t>());
  EXPECT_EQ(enables_from(true).keyboard, 1);
  EXPECT_EQ(enables_from(true).pad, 0);
  frame({kSpace}, {2});
  r.mark_all_held(true);
  EXPECT_EQ(r.binding(6)->keyboard_overlaps[0]->state, overlapable_t::overlap_t::consumed);
  // The pad link stays idle although button 2 is down, because the held mouse button switched the
  // pad off.
  EXPECT_EQ(r.binding(6)->pad_overlaps[0]->state, overlapable_t::overlap_t::idle);
}

TEST_F(KeyCfg, StoredFileRoundTripsAndKeepsItsLayout) {
  keycfg_t r;
  ASSERT_TRUE(r.set_keyboard_key(7, kSpace));
  ASSERT_TRUE(r.set_pad_button(13, 11));
  ASSERT_TRUE(r.set_keyboard_key(57, 0x10));
  ASSERT_TRUE(r.save());

  keycfg_t loaded;
  ASSERT_TRUE(loaded.load());
  for (const std::int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100, 109})
    EXPECT_EQ(loaded.binding(id)->code, r.binding(id)->code) << id;
  // Id 57 is the top byte of the second direction word, so key 0x10 appears there as 0x10000000.
  EXPECT_EQ(loaded.direction_word(1), 0x10000000u);
  EXPECT_EQ(loaded.binding(7)->keyboard_overlaps.size(), 1u);  // rebuilt on load

  // 26 pairs; the second key 5 stands for the second id-5 binding.
  const std::string disk = host::fs::to_disk_path(std::wstring_view(path()));
  std::string bytes;
  ASSERT_TRUE(host::fs::read_file(disk, bytes));
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const odlNode root = odlParse(p, p + bytes.size());
  ASSERT_TRUE(root.IsArray());
  // Two direction words, fourteen bindings for ids 1 to 13 with id 5 twice, and ten numbered keys
  // make 26 pairs, or 52 elements.
  ASSERT_EQ(root.Size(), 52u);
  EXPECT_EQ(ostrel::odl_read_int_or(*root.At(0), 0), -1);
  EXPECT_EQ(ostrel::odl_read_int_or(*root.At(12), 0), 5);
  EXPECT_EQ(ostrel::odl_read_int_or(*root.At(14), 0), 5);
  // Element 31 is the value of id 13: button 11 stored as 12 in the pad byte, with no key below
  // it.
  EXPECT_EQ(ostrel::odl_read_int_or(*root.At(31), 0), 0x0C00);
  EXPECT_EQ(ostrel::odl_read_int_or(*root.At(50), 0), 109);
}

TEST_F(KeyCfg, StoredValuesApplyByKeyAndTheFirstPairWins) {
  write_pairs({1, 0x0211});
  keycfg_t r;
  ASSERT_TRUE(r.load());
  EXPECT_EQ(r.binding(1)->keyboard_code(), 0x11);
  EXPECT_EQ(r.binding(1)->pad_code(), 2);
  // Putting the one changed code back must give the complete default set, which shows that ids
  // absent from the file kept their defaults.
  r.binding(1)->code = 0x021D;
  expect_defaults(r);

  write_pairs({5, 0x0410, 5, 0x0520, 1, 0x11, 7});  // a last odd element is ignored
  ASSERT_TRUE(r.load());
  EXPECT_EQ(r.binding(5)->code, 0x0410u);
  // Both id-5 bindings take the value of the first pair with key 5. The second pair, 0x0520, is
  // passed over even for the second binding.
  EXPECT_EQ(r.binding(5, true)->code, 0x0410u);
  EXPECT_EQ(r.binding(1)->code, 0x11u);
}

TEST_F(KeyCfg, DamagedFilesFallBackToTheDefaultsWithALogLine) {
  // One element does not make a pair, so the whole file is refused, unlike a dangling element that
  // follows complete pairs.
  const auto single = [] {
    auto w = odlWriter::BeginRootArray();
    w.PutInt(1);
    return w.Finish();
  }();
  const auto map = [] {
    auto w = odlWriter::BeginRootMap();
    w.PutString("1");
    w.PutInt(0x11);
    return w.Finish();
  }();
  auto cut = [] {
    auto w = odlWriter::BeginRootArray();
    w.PutInt(1);
    w.PutInt(0x0211);
    return w.Finish();
  }();
  // Dropping the last two bytes ends the document inside its data, so it fails although it began
  // as a valid pair.
  cut.resize(cut.size() - 2);
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"one element", single}, {"a map", map}, {"cut short", cut}, {"not a document", {0xFF, 0x00, 0x13}}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    write_file(bytes);
    keycfg_t r;
    // A change made beforehand separates the two outcomes: a refused load has to bring back the
    // defaults, not leave the record as it was.
    r.set_keyboard_key(1, 0x11);
    test_support::log_capture_t log;
    EXPECT_FALSE(r.load());
    expect_defaults(r);
    EXPECT_EQ(overlap_count(r), 4u);
    EXPECT_NE(log.text().find("the defaults stand"), std::string::npos);
  }
}

TEST_F(KeyCfg, AFailedSaveReportsItAndLeavesTheRecord) {
  keycfg_t r;
  r.set_keyboard_key(1, 0x11);
  // A folder where the file should be: the replace cannot happen.
  const std::string disk = host::fs::to_disk_path(std::wstring_view(path()));
  // Creates a folder under the file's own name.
  ASSERT_TRUE(host::fs::create_folders(disk));
  test_support::log_capture_t log;
  EXPECT_FALSE(r.save());
  EXPECT_NE(log.text().find("KEYCFG::keycfg_t::save: the key configuration was not written"), std::string::npos);
  EXPECT_EQ(r.binding(1)->keyboard_code(), 0x11);
}

// Group 5 of the texts is keyed by key code in decimal and group 6 by button index. Default id 9
// has pad byte 7, which is button 6 and so "Button 7".
TEST_F(KeyCfg, KeyNamesComeFromTheBattleTexts) {
  auto w = odlWriter::BeginRootMap();
  w.PutString("5");
  {
    auto g = odlWriter::BeginMap(w);
    for (const auto& [id, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"0", "none"}, {"205", "Right"}, {"15", "Tab"}, {"57", "Space"}, {"2", "1"}}) {
      g.PutString(id);
      g.PutString(text);
    }
  }
  w.PutString("6");
  {
    auto g = odlWriter::BeginMap(w);
    g.PutString("6");
    g.PutString("Button 7");
    g.PutString("2");
    g.PutString("Button 3");
  }
  const auto bytes = w.Finish();
  ASSERT_TRUE(test_support::put_data_file("btText.dat",
                                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  keycfg_t r;
  r.set_pad_button(5, 6);
  struct case_t {
    std::int32_t device;
    std::int32_t action;
    const char* expected;
  };
  const case_t cases[] = {
      {keyboard, 0, ""},        {pad, 0, ""},          {keyboard, 52, "Right"}, {pad, 52, ""},
      {keyboard, 13, "none"},   {pad, 13, ""},         {pad, 9, "Button 7"},    {pad, 10, ""},
      {keyboard, 5, "Tab"},     {keyboard, 6, "Space"}, {keyboard, 100, "1"},   {3, 1, ""},
      {keyboard, 14, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.device << "/" << c.action);
    EXPECT_EQ(r.key_text(c.device, c.action).view(), c.expected);
  }
  // The first id-5 binding answers key_text, the second key_text_rest.
  r.binding(5, true)->code = 0x0339;
  EXPECT_EQ(r.key_text(pad, 5).view(), "Button 7");
  EXPECT_EQ(r.key_text_rest(pad, 5).view(), "Button 3");
}

TEST_F(KeyCfg, KeyPressedNowAsksOnlyTheLowHalfOfTheKeyboard) {
  // An empty frame comes first so that the keys of the next one count as newly pressed.
  frame({});
  frame({127, 128});
  EXPECT_TRUE(key_pressed_now(127));
  EXPECT_FALSE(key_pressed_now(128));  // down now, up before, but out of range
  EXPECT_FALSE(key_pressed_now(-1));   // never read before the state
  EXPECT_FALSE(key_pressed_now(0x7FFFFFFF));
  frame({127, 128});
  EXPECT_FALSE(key_pressed_now(127));  // held, not pressed
}

TEST_F(KeyCfg, CopyResetKeysTakesTheDirectionKeysAndNothingElse) {
  keycfg_t source;
  source.set_direction_word(0, 0x04030201u);
  source.set_direction_word(1, 0x08070605u);
  ASSERT_TRUE(source.set_keyboard_key(1, 0x11));
  ASSERT_TRUE(source.set_pad_button(9, 20));
  keycfg_t r;
  r.copy_reset_keys(source);
  EXPECT_EQ(r.direction_word(0), 0x04030201u);
  EXPECT_EQ(r.direction_word(1), 0x08070605u);
  for (std::int32_t id = 50; id <= 57; ++id) {
    std::int32_t code = -1;
    ASSERT_TRUE(r.key_of(id, code));
    // Word 0x04030201 puts 1 into id 50 and 4 into id 53, and the second word continues with 5 to
    // 8, so the code is the id minus 49.
    EXPECT_EQ(code, id - 49);
  }
  // With the direction words put back, any binding copied along from the source, such as id 1 or
  // id 9, would break the default check.
  r.set_direction_word(0, 0xD0CDC8CBu);
  r.set_direction_word(1, 0);
  expect_defaults(r);
  EXPECT_EQ(overlap_count(r), 4u);
}

TEST_F(KeyCfg, TheParseStepTakesBytesAndSaysWhyItRefusedThem) {
  auto w = odlWriter::BeginRootArray();
  for (const std::int32_t v : {1, 0x0211}) w.PutInt(v);
  const auto pair = w.Finish();
  keycfg_t r;
  std::string reason;
  ASSERT_TRUE(r.load_bytes(pair, reason));
  EXPECT_EQ(r.binding(1)->code, 0x0211u);
  EXPECT_TRUE(reason.empty());

  const std::uint8_t junk[] = {0xFF, 0x00, 0x13};
  // Id 7 is rebound so that the refused load has both a code and a link to undo.
  r.set_keyboard_key(7, kSpace);
  EXPECT_FALSE(r.load_bytes(junk, reason));
  EXPECT_FALSE(reason.empty());
  expect_defaults(r);
  EXPECT_EQ(overlap_count(r), 4u);
}

// The seed must match a fresh save byte for byte, so a change to the default codes or to the
// stored layout needs a new seed file as well.
TEST_F(KeyCfg, TheFuzzSeedIsASavedDefaultFile) {
  ASSERT_TRUE(keycfg_t{}.save());
  std::string saved, seed;
  ASSERT_TRUE(host::fs::read_file(host::fs::to_disk_path(std::wstring_view(path())), saved));
  ASSERT_TRUE(host::fs::read_file(std::string(test_support::source_dir) + "/fuzz/corpus/keycfg_file/default.dat", seed));
  EXPECT_EQ(seed, saved);
}

}  // namespace
