// The balloon's row descriptions: lines cut at slashes and line ends, the
// effect phrase of a skill, the item balloon with its attribute line, stack
// limit, modifiers and shortcut marker, the extra parts of the item
// commands, and the skill balloon.
#include "camp/viewers/balloon_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/camp/items/items_fixture.h"
#include "tests/support/log_capture.h"

namespace items_test {
namespace {

using ostrel::basic_string_t;
using ostrel::camp::balloon_viewer_t;

// A plain copy of a text part's place, alignment and text, so that a whole balloon can be compared
// as one vector. Align -1 is a left-aligned text and 1 a right-aligned one.
struct part_view_t {
  std::int32_t row;
  double x;
  std::int32_t align;
  std::string text;
  bool operator==(const part_view_t&) const = default;
};

// Lets a failed comparison print the parts in readable form.
std::ostream& operator<<(std::ostream& os, const part_view_t& p) {
  return os << "(" << p.row << ", " << p.x << ", " << p.align << ", \"" << p.text << "\")";
}

class BalloonTextTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    // The item tables and the player are in place before the launch, which opens the storage and
    // makes the viewer the tests use.
    put_item_tables();
    ostrel::data::set_ivalue(0, kPlayer);
    ASSERT_EQ(ostrel::camp::launch(std::make_shared<ostrel::data::io_t>(), std::make_shared<ostrel::camp::storage_t>()),
              1);
    viewer = camp()->balloon_viewer;
    ASSERT_TRUE(viewer);
  }
  void put_texts(std::vector<test_support::text_entry_t> more) {
    // The extra texts go behind the shared item texts, so a test lists just the ones it adds.
    std::vector<test_support::text_entry_t> all = item_texts();
    all.insert(all.end(), more.begin(), more.end());
    test_support::put_texts(all);
  }
  // The parts of the newest entry.
  std::vector<part_view_t> parts() const {
    std::vector<part_view_t> out;
    if (viewer->entries.empty()) return out;
    // The last entry of the ordered container is the newest one. Parts of another kind, such as
    // lines, fail the cast and are left out, so the result counts texts and not all parts.
    for (const auto& part : viewer->entries.rbegin()->second.parts) {
      const auto* t = dynamic_cast<const balloon_viewer_t::text_part_t*>(part.get());
      if (t) out.push_back({t->row, t->x, t->align, std::string(t->text.view())});
    }
    return out;
  }
  std::shared_ptr<balloon_viewer_t> viewer;
};

TEST(BalloonLines, CutAtSlashesAndLineEnds) {
  using lines_t = std::vector<std::pair<std::string, std::int32_t>>;
  struct case_t {
    const char* name;
    std::string text;
    lines_t lines;
  };
  // Each expected line carries the rows to advance after it: 4 for a full line, 1 after a lone LF.
  // CR LF counts as one break. In double-byte text a lead byte takes the next byte with it, so in
  // \x82/ the slash belongs to the character and does not cut; a lead byte at the very end stands
  // alone.
  const case_t cases[] = {
      {"slash", "one/two", {{"one", 4}, {"two", 4}}},
      {"lone LF: a quarter line", "one\ntwo", {{"one", 1}, {"two", 4}}},
      {"CR LF", "one\r\ntwo", {{"one", 4}, {"two", 4}}},
      {"lone CR", "one\rtwo", {{"one", 4}, {"two", 4}}},
      {"no break", "one", {{"one", 4}}},
      {"a break at the end adds no line", "one/", {{"one", 4}}},
      {"breaks in a row", "a//b\n\nc", {{"a", 4}, {"", 4}, {"b", 1}, {"", 1}, {"c", 4}}},
      {"nothing", "", {}},
      {"a double-byte character", "\x83\x5c/\x82\xa0", {{"\x83\x5c", 4}, {"\x82\xa0", 4}}},
      {"a lead byte before a break byte is one character", "a\x82/b", {{"a\x82/b", 4}}},
      {"a lone lead byte at the end", "ab\x82", {{"ab\x82", 4}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    lines_t got;
    for (const auto& [line, advance] : balloon_viewer_t::split_lines(basic_string_t(std::string_view(c.text))))
      got.emplace_back(std::string(line.view()), advance);
    EXPECT_EQ(got, c.lines);
  }
}

// The title takes row 1 and keeps its slash; the body starts 4 rows below. The slash after "one"
// moves on 4 rows to 9, the lone LF after "two" just 1 to 10, then CR LF and CR 4 each to 14 and
// 18. The token stays in a variable because the entry lives no longer than it.
TEST_F(BalloonTextTest, ABodyRunsDownTheRowsLineByLine) {
  const auto token = viewer->describe_texts(basic_string_t("Title/kept"), basic_string_t("one/two\nthree\r\nfour\rfive"),
                                            false, true);
  EXPECT_EQ(parts(), (std::vector<part_view_t>{{1, 0, -1, "Title/kept"},
                                               {5, 0, -1, "one"},
                                               {9, 0, -1, "two"},
                                               {10, 0, -1, "three"},
                                               {14, 0, -1, "four"},
                                               {18, 0, -1, "five"}}));
  // Part 0 is the title, so part 1 is the first line of the body.
  const auto* body = dynamic_cast<const balloon_viewer_t::text_part_t*>(viewer->entries.rbegin()->second.parts[1].get());
  EXPECT_TRUE(body->tags);
  // A right-aligned text is never cut.
  const balloon_viewer_t::entry_handle_t entry = viewer->begin_entry();
  // The result is the next free row, 1 + 4 = 5, the same advance as for a full line on the left.
  EXPECT_EQ(viewer->add_text_right(entry, 1, basic_string_t("a/b"), 89.0), 5);
  EXPECT_EQ(parts(), (std::vector<part_view_t>{{1, 89, 1, "a/b"}}));
}

TEST_F(BalloonTextTest, TheEffectPhraseOfASkill) {
  put_texts({{0, 9, {"+"}}, {0, 10, {"-"}}, {0, 11, {" "}}, {0, 13, {"%"}}, {0, 359, {"Fixed"}},
             {0, 360, {"Base"}}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One skill row and the phrase it must give; a null phrase means that no part is added at all.
  struct case_t {
    const char* name;
    std::int32_t type;
    std::int32_t stat;
    float rate, amount, chance;
    std::uint8_t flags0, flags1, flags2;
    bool brief;
    const char* phrase;
  };
  // Type 3 takes its name from the stat, type 2 from the flag bytes. In the chance case rate 0.5
  // gives 50%, the amount gives -5, and because the chance 1.2 is not 1 the phrase is put in
  // parentheses with 120% behind it. A rate of 1 is dropped when an amount follows, except for
  // stat 4, while a rate of 0 drops the name as well.
  const case_t cases[] = {
      {"rate 1 with an amount: no rate", 3, 2, 1.0f, 10.0f, 1.0f, 0, 0, 0, false, "[ff4020]ATK[]+10"},
      {"the fourth stat always shows its rate", 3, 4, 1.0f, 10.0f, 1.0f, 0, 0, 0, false, "[4020ff]MAG[] 100%+10"},
      {"a rate", 3, 1, 0.5f, 0.0f, 1.0f, 0, 0, 0, false, "[3f7f3f]HP[] 50%"},
      {"a chance", 3, 2, 0.5f, -5.0f, 1.2f, 0, 0, 0, false, "([ff4020]ATK[] 50%-5) 120%"},
      {"a raw rate", 3, 1, 1.5f, 0.0f, 1.0f, 0, 0, 0x80, false, "[3f7f3f]HP[] 1.5"},
      {"the first row's fixed mark", 3, 3, 2.0f, 0.0f, 1.0f, 0, 0, 0x04, false, "[037251]Fixed[] [3f7f3f]DEF[] 200%"},
      {"no rate: the amount alone", 3, 2, 0.0f, 5.0f, 1.0f, 0, 0, 0, false, "+5"},
      {"a rate without a value counts as 1", 3, 1, nan, 0.0f, 1.0f, 0, 0, 0, false, "[3f7f3f]HP[] 100%"},
      {"brief: no amount", 3, 2, 0.5f, 10.0f, 1.2f, 0, 0, 0, true, "[ff4020]ATK[] 100%"},
      {"an attack by level", 2, 0, 1.0f, 0.0f, 1.0f, 0, 0x10, 0, false, "[3f7f3f]Lv[] 100%"},
      {"an attack by its base", 2, 0, 1.5f, 0.0f, 1.0f, 0x04, 0, 0, false, "[3f7f3f]Base[] 150%"},
      {"an attack by magic", 2, 0, 1.0f, 20.0f, 1.0f, 0x02, 0, 0, false, "[4020ff]MAG[] 100%+20"},
      {"a plain attack", 2, 0, 1.0f, 20.0f, 1.0f, 0, 0, 0, false, "[ff4020]ATK[]+20"},
      {"a fixed attack tells nothing", 2, 0, 1.0f, 20.0f, 1.0f, 0x10, 0, 0, false, nullptr},
      {"a repair of no stat tells nothing", 3, 5, 1.0f, 20.0f, 1.0f, 0, 0, 0, false, nullptr},
      {"another effect tells nothing", 4, 1, 1.0f, 20.0f, 1.0f, 0, 0, 0, false, nullptr},
  };
  std::vector<fld_record_t> skills;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const case_t& c = cases[i];
    // The id is built from the case's index, so the second loop finds the row of the same case
    // again. Bytes 32 to 34 hold the three flag bytes.
    skills.push_back(skill_row(0x10000100 + static_cast<std::int32_t>(i), c.type, 0, 0, c.stat, c.rate, c.amount,
                               c.chance)
                         .u8(32, c.flags0)
                         .u8(33, c.flags1)
                         .u8(34, c.flags2));
  }
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, skills));
  // Drops rows loaded earlier, so that the lookups below read the table just put.
  ostrel::fld_t<ostrel::info::skillinf_t>::instance().unload();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const case_t& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto* row = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(0x10000100 + static_cast<std::int32_t>(i));
    ASSERT_NE(row, nullptr);
    // A fresh entry for each case: parts() reads the newest one, and a case without a phrase must
    // not see the text of the case before.
    const balloon_viewer_t::entry_handle_t entry = viewer->begin_entry();
    viewer->effect_summary(entry, *row, c.brief);
    if (c.phrase)
      EXPECT_EQ(parts(), (std::vector<part_view_t>{{1, 89, 1, c.phrase}}));
    else
      EXPECT_TRUE(parts().empty());
  }
}

TEST_F(BalloonTextTest, TheItemBalloon) {
  put_texts({{0, 271, {"Holds %d"}}, {0, 273, {"%d (%d%s%d)"}}, {0, 275, {"ATK "}},
             {0, 274, {"%s%d[] (%d+%d) %s%+d[]"}}, {0, 276, {"DEF "}}, {0, 284, {"* "}}, {0, 285, {" * "}},
             {0, 290, {"Double"}}});
  // A slot packs the item's id in the low 32 bits and its level in the high 32. This one is a
  // sword of level 3, so the +3 sword below gets the key marker and the -1 sword does not.
  ostrel::data::shortcut_block()[9] = static_cast<std::uint64_t>(3) << 32 | static_cast<std::uint32_t>(kSword);
  struct case_t {
    const char* name;
    ostrel::data::item_t item;
    std::int32_t delta;
    std::vector<part_view_t> parts;
  };
  // The name stands on row 1, the description on 5, the attribute line on 13 and the stack limit
  // on 17. A delta of 0 uses text 273, another delta the longer text 274. That one has a fixed
  // plus before the level, hence 10+-1, while %+d writes the sign of the delta itself.
  const std::vector<case_t> cases = {
      {"unidentified: the name alone", unknown(single(kAxe)), 0, {{1, 0, -1, "{00}?item"}}},
      {"a sword in shortcut slot 9",
       single(kSword, 0, 3),
       0,
       {{1, 0, -1, "{00}Sword +3 ([ff0000]Blade) [key 0]"},
        {5, 2, -1, "A plain sword"},
        {13, 2, -1, "ATK 13 (10+3)"}}},
      {"compared with the worn sword",
       single(kSword, 0, -1),
       -2,
       {{1, 0, -1, "{00}Sword -1 ([ff0000]Blade)"},
        {5, 2, -1, "A plain sword"},
        {13, 2, -1, "ATK [ff3f3f]7[] (10+-1) [ff3f3f]-2[]"}}},
      // Without a description the row of one stays empty.
      {"a stack and its limit", stack(kPotion, 2), 0, {{1, 0, -1, "{00}Potion"}, {13, 2, -1, "ATK 0"}, {17, 2, -1, "Holds 4"}}},
      {"a stack of limit 1: no limit line", stack(kHerb, 1), 0, {{1, 0, -1, "{00}Herb"}, {13, 2, -1, "ATK 0"}}},
      {"a ring: its modifiers", single(kRing), 0, {{1, 0, -1, "{00}Ring"}, {13, 2, -1, " "}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const auto token = viewer->describe_item(c.item, c.delta);
    EXPECT_EQ(parts(), c.parts);
  }
}

TEST_F(BalloonTextTest, ModifiersAndAttributeBonuses) {
  put_texts({{0, 278, {"+res"}}, {3, 0, {"Fire"}}, {3, 1, {"Ice"}}, {3, 2, {"Bolt"}}});
  // Field 0: a flat bonus to slot 1; field 1: a rate to slot 2; field 2 not
  // present.
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {unit_row(kRing, 9, 3, 0, 10, 0x01, 5.0f, 0.1f, 7.0f).u32(60, 0x0000 | 0x3 << 8 | 0xE << 4 | 0x9)}));
  // Builds a 48-byte passive row of kind 5 for the ring: the target at byte 16, the mode at 20 and
  // the rate at 36. Targets 0 to 2 are named by the texts Fire, Ice and Bolt.
  const auto kind5 = [](std::int32_t target, std::int32_t mode, float rate) {
    return fld_record_t(48).i32(0, kRing).i32(12, 5).i32(16, target).i32(20, mode).f32(36, rate);
  };
  struct case_t {
    const char* name;
    std::vector<fld_record_t> passives;
    const char* summary;
  };
  // The ring's own modifiers, ATK+5 and DEF+10%, open each summary. Three equal rates of 0.1 join
  // their names before a single +10%; with 0.2 for Fire and -0.1 for Bolt each name gets its own
  // figure.
  const std::vector<case_t> cases = {
      {"no bonus", {}, "ATK+5 DEF+10% "},
      {"three equal bonuses: written once",
       {kind5(0, 1, 0.1f), kind5(1, 1, 0.1f), kind5(2, 1, 0.1f)},
       "ATK+5 DEF+10% FireIceBolt+res+10% "},
      {"other bonuses one by one; mode 0 and target 3 add nothing",
       {kind5(0, 1, 0.2f), kind5(2, 1, -0.1f), kind5(1, 0, 0.5f), kind5(3, 1, 0.5f)},
       "ATK+5 DEF+10% Fire+res+20% Bolt+res-10% "},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, c.passives));
    // The passive table changes with each case, so the loaded tables are dropped before the
    // summary reads them.
    ostrel::fld_base_t::unload_all();
    EXPECT_EQ(std::string(balloon_viewer_t::modifier_summary(single(kRing)).view()), c.summary);
  }
}

TEST_F(BalloonTextTest, TheShortcutMarkerNamesTheKeyOfItsSlot) {
  ostrel::data::shortcut_slots_t& slots = ostrel::data::shortcut_block();
  slots[0] = static_cast<std::uint32_t>(kPotion);
  // Slots count from 0 and keys from 1, so slot 0 is key 1 and the tenth slot, 9, is key 0. The
  // level in the high half must match as well as the id.
  slots[9] = static_cast<std::uint64_t>(2) << 32 | static_cast<std::uint32_t>(kSword);
  EXPECT_EQ(std::string(balloon_viewer_t::shortcut_marker(kPotion, 0).view()), " [key 1]");
  EXPECT_EQ(std::string(balloon_viewer_t::shortcut_marker(kSword, 2).view()), " [key 0]");
  EXPECT_TRUE(balloon_viewer_t::shortcut_marker(kSword, 3).empty()) << "another level";
  // Id 0 at level 0 packs to a plain 0, the value of a slot with nothing in it, and gets no
  // marker.
  EXPECT_TRUE(balloon_viewer_t::shortcut_marker(0, 0).empty());
}

TEST_F(BalloonTextTest, ItemCommandsAddWhatTheKindTells) {
  // Text 235 is the expression for what is cut out of the extra texts. Each match becomes one
  // space, so "A ring<b>ring</b>" turns into "A ring ring " with a space at its end.
  put_texts({{0, 102, {"Equip", "Wear it"}}, {0, 141, {"A ring<b>ring</b>"}}, {0, 235, {"<[^>]*>"}},
             {0, 273, {"%d (%d%s%d)"}}, {0, 276, {"DEF "}}, {0, 140, {"Guard<i>!"}}});
  struct case_t {
    const char* name;
    ostrel::data::item_t item;
    std::int32_t id;
    std::vector<part_view_t> parts;
  };
  // The command's own texts take rows 1 and 5 and the extra parts start on 13. The shield has an
  // attribute line there, which moves its extra text to 17. An unidentified ring shows the
  // command's texts and nothing about itself.
  const std::vector<case_t> cases = {
      {"a ring", single(kRing), 102, {{1, 0, -1, "Equip"}, {5, 0, -1, "Wear it"}, {13, 2, -1, "A ring ring "}}},
      {"a shield", single(kShield, 0, 1), 102,
       {{1, 0, -1, "Equip"}, {5, 0, -1, "Wear it"}, {13, 2, -1, "DEF 7 (6+1)"}, {17, 2, -1, "Guard !"}}},
      {"a command without texts", single(kRing), 101, {}},
      {"unidentified", unknown(single(kRing)), 102, {{1, 0, -1, "Equip"}, {5, 0, -1, "Wear it"}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const auto token = viewer->describe_item_text(c.id, c.item);
    EXPECT_EQ(parts(), c.parts);
  }

  // An expression that does not compile is logged once and stands for
  // itself.
  put_texts({{0, 235, {"([a"}}});
  // The capture starts before the first call with the broken expression, so it holds the message
  // of that call.
  test_support::log_capture_t log;
  // Taken literally, "([a" is found inside "x([ay" and replaced by a space, as a match would be.
  EXPECT_EQ(std::string(balloon_viewer_t::flatten_extra_text(basic_string_t("x([ay")).view()), "x y");
  EXPECT_EQ(std::string(balloon_viewer_t::flatten_extra_text(basic_string_t("plain")).view()), "plain");
  EXPECT_NE(log.text().find("does not compile"), std::string::npos) << log.text();
}

TEST_F(BalloonTextTest, TheSkillBalloon) {
  // The three texts are the name, the description and the short name, which text 187 puts in
  // parentheses behind the name.
  put_texts({{1, 0x10000200, {"Slash", "Cuts once", "Sl"}}, {0, 187, {" (%s)"}}, {0, 11, {" "}}, {0, 13, {"%"}}});
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {skill_row(0x10000200, 3, 0, 0, 2, 0.5f, 0.0f, 1.0f)}));
  ostrel::fld_t<ostrel::info::skillinf_t>::instance().unload();
  ostrel::data::shortcut_block()[1] = static_cast<std::uint32_t>(0x10000200);
  const auto* row = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(0x10000200);
  // The effect phrase is the one effect_summary gives: stat 2 at rate 0.5, with no amount and a
  // chance of 1. It comes last among the parts but shares row 1 with the name, at the right edge.
  // Slot 1 gives key 2.
  const auto token = viewer->describe_skill(0x10000200, 0x10000200, row);
  EXPECT_EQ(parts(), (std::vector<part_view_t>{{1, 0, -1, "Slash (Sl) [key 2]"},
                                               {5, 2, -1, "Cuts once"},
                                               {1, 89, 1, "[ff4020]ATK[] 50%"}}));
}

}  // namespace
}  // namespace items_test
