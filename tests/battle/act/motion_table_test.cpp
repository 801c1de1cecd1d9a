// The motion table: "btMotion" read once into records of timed parts, the
// part made for each type code, and how a part's section and time become a
// time of the presentation.
#include "battle/act/motion_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "olib/odlNode.h"
#include "tests/battle/act/motion_docs.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace act = ostrel::battle::act;
using motion_test::item_t;
using motion_test::record_t;

const double nan_value = std::numeric_limits<double>::quiet_NaN();

using check_t = std::function<void(const act::part_t&)>;

// A check of a part of class P.
template <class P, class F>
check_t is(F check) {
  return [check](const act::part_t& part) {
    const P* p = dynamic_cast<const P*>(&part);
    ASSERT_NE(p, nullptr) << typeid(part).name();
    check(*p);
  };
}

class MotionTable : public battle_test::BattleTest {
 protected:
  static act::motion_table_t read(const std::vector<record_t>& records) {
    const std::vector<std::uint8_t> bytes = motion_test::document(records);
    act::motion_table_t table;
    act::read_motions(table, bytes.data(), bytes.size());
    return table;
  }
  // The parts of one list, as "section@time:class" in the list's order.
  static std::vector<std::string> layout(const act::motion_t::list_t& list) {
    std::vector<std::string> out;
    for (const auto& [section, times] : list) {
      for (const auto& [time, parts] : times) {
        for (const auto& part : parts) {
          char text[64];
          std::snprintf(text, sizeof text, "%#x@%g:", static_cast<unsigned>(section), time);
          out.push_back(text + part_name(*part));
        }
      }
    }
    return out;
  }
  static std::string part_name(const act::part_t& part) {
    if (dynamic_cast<const act::se_t*>(&part)) return "se";
    if (dynamic_cast<const act::effect_t*>(&part)) return "effect";
    if (dynamic_cast<const act::shake_t*>(&part)) return "shake";
    if (dynamic_cast<const act::damage_t*>(&part)) return "damage";
    if (dynamic_cast<const act::step_t*>(&part)) return "step";
    return "other";
  }
};

// Every code 0 to 25, the end item and a section item with type bits: the
// class made (or none) and its fields with no arguments, and with some.
TEST_F(MotionTable, MakesOnePartClassPerTypeCode) {
  struct row_t {
    std::uint32_t code;
    // Checks the part made from no arguments; null: no part.
    check_t check;
  };
  const row_t rows[] = {
      {0, nullptr},
      {1, is<act::step_t>([](const auto& p) {
         EXPECT_EQ(p.distance, 0.0f);
         EXPECT_TRUE(std::isnan(p.lift));
         EXPECT_EQ(p.rise_time, 0.1);
         EXPECT_TRUE(std::isnan(p.fall_time));
         EXPECT_EQ(p.hold, 0.25);
         EXPECT_EQ(p.until, 1);
         EXPECT_EQ(p.lean, 0.45f);
         EXPECT_TRUE(p.selection.on_user);
         EXPECT_FALSE(p.selection.on_targets || p.selection.on_hit_targets || p.toward_user);
         EXPECT_TRUE(p.needs_prepare());
       })},
      {2, is<act::damage_t>([](const auto& p) {
         EXPECT_EQ(p.group, 3);
         EXPECT_TRUE(p.shows_damage());
       })},
      {3, is<act::se_t>([](const auto& p) {
         EXPECT_TRUE(p.sound.empty());
         EXPECT_EQ(p.volume, 1.0f);
         EXPECT_FALSE(p.guarded);
       })},
      {4, is<act::hitmark_t>([](const auto& p) { EXPECT_EQ(p.mark, 0); })},
      {5, is<act::effect_t>([](const auto& p) {
         EXPECT_EQ(p.effect, 0);
         EXPECT_EQ(p.aim, 0x220000F1);
         EXPECT_TRUE(p.timed && p.needs_prepare());
       })},
      {6, nullptr},
      {7, nullptr},
      {8, nullptr},
      {9, is<act::shake_t>([](const auto& p) {
         EXPECT_EQ(p.strength, 0.5f);
         EXPECT_EQ(p.duration, 0.5);
       })},
      {10, nullptr},
      {11, nullptr},
      {12, is<act::warp_t>([](const auto& p) { EXPECT_EQ(p.mode, 0); })},
      {13, nullptr},
      {14, is<act::user_move_t>([](const auto& p) {
         EXPECT_EQ(p.until, 1);
         EXPECT_EQ(p.delay, 0.0);
         EXPECT_FALSE(p.move_flag);
         EXPECT_TRUE(p.needs_prepare());
       })},
      {15, is<act::voice_t>([](const auto& p) { EXPECT_EQ(p.voice, 0); EXPECT_EQ(p.speaker, 0); })},
      {16, is<act::blow_t>([](const auto& p) {
         EXPECT_EQ(p.per_cell, 0.0);
         EXPECT_FALSE(p.keep_facing || p.cube_root || p.needs_prepare());
         EXPECT_EQ(p.bounce_scale, 0.9f);
         EXPECT_EQ(p.pause, 0.15);
       })},
      {17, is<act::singly_t>([](const auto& p) { EXPECT_EQ(p.effect, 0); })},
      {18, is<act::alpha_t>([](const auto& p) {
         EXPECT_EQ(p.alpha + p.duration + p.fade_in + p.fade_out, 0.0);
         EXPECT_TRUE(p.selection.on_user && p.selection.on_targets && p.selection.on_hit_targets);
       })},
      {19, is<act::valets_flash_t>([](const auto& p) { EXPECT_TRUE(p.flashes_valets()); })},
      {20, is<act::recipro_t>([](const auto& p) {
         EXPECT_EQ(p.target, 0);
         EXPECT_EQ(p.out_time + p.stay_time + p.back_time, 0.0);
         EXPECT_EQ(p.offset_x + p.offset_y, 0.0f);
       })},
      {21, is<act::scale_t>([](const auto& p) {
         EXPECT_EQ(p.scale, 0.0f);
         EXPECT_EQ(p.duration + p.grow_time + p.shrink_time, 0.0);
       })},
      {22, is<act::end_regard_t>([](const auto&) {})},
      {23, is<act::resume_music_t>([](const auto& p) { EXPECT_EQ(p.mode, 0); })},
      {24, is<act::dark_t>([](const auto& p) {
         EXPECT_EQ(p.level, 0.5);
         EXPECT_EQ(p.duration, 0.0);
       })},
      {25, nullptr},
      {0x80, nullptr},
  };
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.code);
    act::field_cursor_t none(nullptr, nullptr, 0);
    std::shared_ptr<act::part_t> part = act::make_part(row.code, none, 0);
    if (!row.check) {
      EXPECT_EQ(part, nullptr);
      continue;
    }
    ASSERT_NE(part, nullptr);
    row.check(*part);
  }
}

// Fields take the arguments in order; bad ones keep their defaults, and the
// flag bits choose whom a part treats.
TEST_F(MotionTable, ReadsFieldsInOrderAndFlagsFromTheCode) {
  const act::motion_table_t table = read({{"1", "0", "N",
                                           {{3LL, std::string("se001"), 0.5, 1LL},
                                            {5LL | 0x1040000LL, 77LL, nullptr, false},
                                            {1LL | 0xC00000LL, 2.0, 0.5, 0.2, 0.3, 0.4, 3LL, -0.45},
                                            {18LL | 0x410000LL, 0.5, 1LL, std::string("0.25"), 0.125},
                                            {21LL | 0x200000LL, 2.0},
                                            {20LL, 1LL, 0.1, 0.2, 0.3, 1.5, std::string("no")}}}});
  const act::motion_t& m = table.at(1);
  const auto& parts = m.parts_always.at(0x100).at(0.0);
  ASSERT_EQ(parts.size(), 5u);
  const auto& se = dynamic_cast<const act::se_t&>(*parts[0]);
  EXPECT_EQ(std::string(se.sound.view()), "se001");
  EXPECT_EQ(se.volume, 0.5f);
  EXPECT_TRUE(se.guarded);
  const auto& effect = dynamic_cast<const act::effect_t&>(*parts[1]);
  EXPECT_EQ(effect.effect, 77);
  EXPECT_EQ(effect.aim, 0x220000F1);  // an unreadable value keeps the default
  EXPECT_FALSE(effect.timed);
  EXPECT_TRUE(effect.from_origin && effect.on_user_actor);
  const auto& step = dynamic_cast<const act::step_t&>(*parts[2]);
  EXPECT_EQ(step.distance, 2.0f);
  EXPECT_EQ(step.fall_time, 0.3);
  EXPECT_EQ(step.hold, 0.4);
  EXPECT_EQ(step.until, 3);
  EXPECT_EQ(step.lean, -0.45f);
  EXPECT_TRUE(step.selection.on_targets && step.toward_user);
  EXPECT_FALSE(step.selection.on_user || step.selection.on_hit_targets);
  // Bits 16 and 22: both groups of targets, not the user; numeric text
  // reads. Bit 16 also puts the part in the list for strong hits.
  const auto& alpha = dynamic_cast<const act::alpha_t&>(*m.parts_if_level2.at(0x100).at(0.0).at(0));
  EXPECT_FALSE(alpha.selection.on_user);
  EXPECT_TRUE(alpha.selection.on_targets && alpha.selection.on_hit_targets);
  EXPECT_EQ(alpha.duration, 1.0);
  EXPECT_EQ(alpha.fade_in, 0.25);
  const auto& scale = dynamic_cast<const act::scale_t&>(*parts[3]);
  EXPECT_TRUE(scale.selection.on_user);
  EXPECT_FALSE(scale.selection.on_targets || scale.selection.on_hit_targets);
  EXPECT_EQ(scale.scale, 2.0f);
  EXPECT_EQ(scale.duration, 0.0);  // a record that ends early leaves 0
  const auto& recipro = dynamic_cast<const act::recipro_t&>(*parts[4]);
  EXPECT_EQ(recipro.target, 1);
  EXPECT_EQ(recipro.back_time, 0.3);
  EXPECT_EQ(recipro.offset_x, 1.5f);
  EXPECT_EQ(recipro.offset_y, 0.0f);
  EXPECT_TRUE(m.has_prepare && !m.has_damage && !m.has_valets_flash);
}

// Sections give the items behind them their time; the list is chosen by
// the flag bits; the end item takes the section in force.
TEST_F(MotionTable, SectionsTimesListsAndTheEnd) {
  const act::motion_table_t table = read({{"2", "0", "SWING",
                                           {{3LL},
                                            {0x100LL, 0.3},
                                            {3LL},
                                            {9LL | 0x10000LL},
                                            {0x181LL, 0.6},
                                            {5LL | 0x20000LL},
                                            {6LL, 1LL, 2LL},
                                            {0x400LL},
                                            {2LL | 0x80000LL},
                                            {1LL | 0x100000LL},
                                            {0x1200LL, 0.25},
                                            {0x80LL | 0x30000LL},
                                            {std::string("junk")},
                                            {},
                                            {0x80LL}}},
                                          {"3", "0", std::nullopt, {{3LL}}}});
  const act::motion_t& m = table.at(2);
  EXPECT_EQ(std::string(m.name.view()), "SWING");
  EXPECT_EQ(layout(m.parts_always), (std::vector<std::string>{"0x100@0:se", "0x100@0.3:se"}));
  EXPECT_EQ(layout(m.parts_if_level2), (std::vector<std::string>{"0x100@0.3:shake"}));
  EXPECT_EQ(layout(m.parts_if_below2), (std::vector<std::string>{"0x100@0.6:effect"}));
  EXPECT_EQ(layout(m.parts_if_moved), (std::vector<std::string>{"0x400@0:damage"}));
  EXPECT_EQ(layout(m.parts_if_unmoved), (std::vector<std::string>{"0x400@0:step"}));
  // The last end item wins; "junk" reads as code 0 and makes nothing.
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.end_section, 0x1200);
  EXPECT_EQ(m.end_time, 0.25);
  EXPECT_TRUE(m.has_prepare && m.has_damage);
  const act::motion_t& bare = table.at(3);
  EXPECT_TRUE(bare.name.empty());
  EXPECT_EQ(bare.end_section, 0);
  EXPECT_EQ(bare.end_time, 0.0);
}

// Keys read as a 32-bit strtoul would; keys that read alike feed one record.
TEST_F(MotionTable, KeysReadAsLeadingDigitsAndMerge) {
  const act::motion_table_t table = read({{"587202561", "12abc", "A", {{3LL}}},
                                          {"0x10", "abc", "B", {}},
                                          {"7", "0", "FIRST", {{3LL}, {0x80LL | 0x10000LL}}},
                                          {"07", "0", "LATER", {{9LL}, {0x80LL}}},
                                          {"99999999999", "0", "BIG", {}}});
  EXPECT_EQ(table.count(act::motion_id(0x23000001u, 12)), 1u);
  EXPECT_EQ(std::string(table.at(0).name.view()), "B");
  EXPECT_EQ(std::string(table.at(0xFFFFFFFFu).name.view()), "BIG");
  const act::motion_t& merged = table.at(7);
  EXPECT_EQ(std::string(merged.name.view()), "LATER");
  EXPECT_EQ(merged.parts_always.at(0x100).at(0.0).size(), 2u);
  EXPECT_EQ(merged.flags, 0u);
}

// Entries of the wrong shape are skipped; a document that is no map gives
// nothing.
TEST_F(MotionTable, SkipsWronglyShapedEntries) {
  auto root = odlWriter::BeginRootMap();
  root.PutString("1");
  root.PutInt(5);  // not a map
  root.PutString("2");
  {
    auto units = odlWriter::BeginMap(root);
    units.PutString("0");
    { auto empty = odlWriter::BeginArray(units); }
    units.PutString("3");
    units.PutString("not an array");
    units.PutString("4");
    auto record = odlWriter::BeginArray(units);
    { auto inner = odlWriter::BeginArray(record); }  // a name that is no value
    record.PutInt(3);                                 // an item that is no array
  }
  const std::vector<std::uint8_t> bytes = root.Finish();
  act::motion_table_t table;
  act::read_motions(table, bytes.data(), bytes.size());
  ASSERT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.at(act::motion_id(2, 4)).name.empty());

  act::motion_table_t none;
  const std::uint8_t junk[] = {0xFF, 0x00, 0x13};
  act::read_motions(none, junk, sizeof junk);
  act::read_motions(none, nullptr, 0);
  EXPECT_TRUE(none.empty());
}

// A NaN section time is one key of its own, after every number.
TEST_F(MotionTable, NanTimesShareOneGroup) {
  const act::motion_table_t table =
      read({{"1", "0", "N", {{0x100LL, nan_value}, {3LL}, {0x100LL, -nan_value}, {9LL}, {0x100LL, -0.0}, {3LL}}}});
  const auto& times = table.at(1).parts_always.at(0x100);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times.begin()->first, 0.0);
  EXPECT_TRUE(std::isnan(std::prev(times.end())->first));
  EXPECT_EQ(std::prev(times.end())->second.size(), 2u);
}

// The program's table: read from the data folder once, the unit's own
// record before the default one.
TEST_F(MotionTable, LooksUpTheUnitsOwnRecordThenTheDefault) {
  ASSERT_TRUE(test_support::write_btMotion(motion_test::document(
      {{"587202561", "0", "DEFAULT", {}}, {"587202561", "900", "OWN", {}}, {"587202563", "900", "ONLY", {}}})));
  const act::motion_t* own = act::find_motion(act::motion_id(0x23000001u, 900));
  const act::motion_t* other = act::find_motion(act::motion_id(0x23000001u, 901));
  ASSERT_TRUE(own && other);
  EXPECT_EQ(std::string(own->name.view()), "OWN");
  EXPECT_EQ(std::string(other->name.view()), "DEFAULT");
  EXPECT_EQ(act::find_motion(act::motion_id(0x23000003u, 901)), nullptr);
  EXPECT_EQ(act::find_motion(0x23000003u), nullptr);
  // Read once: a later document is not seen.
  ASSERT_TRUE(test_support::write_btMotion(motion_test::document({{"1", "0", "NEW", {}}})));
  EXPECT_EQ(act::find_motion(1), nullptr);
  EXPECT_EQ(act::motion_table().size(), 3u);
}

TEST_F(MotionTable, StaysEmptyWithoutItsDocument) {
  EXPECT_TRUE(act::motion_table().empty());
  EXPECT_EQ(act::find_motion(act::motion_id(0x23000001u, 900)), nullptr);
}

// A part's section and time resolved against the distinct timing points.
TEST(MotionTime, ResolvesSectionsAgainstTheTimingPoints) {
  act::timing_t timing;
  timing.point1 = 0.8;
  timing.point3 = 1.7;
  timing.point4 = 1.9;
  timing.point5 = 2.3;
  timing.point6 = 2.9;
  struct row_t {
    std::int32_t section;
    double t;
    double expected;
  };
  const row_t rows[] = {
      {0x100, 0.5, 0.5},
      {0x200, 0.1, 0.9},
      {0x400, -0.2, 1.5},
      {0x800, 0.0, 1.9},
      {0x1000, 0.25, 2.55},
      {0, 0.5, 3.4},
      {0x300, 7.0, 0.8},                            // the factor of 0x100 is 0
      {0x600, 2.7, 1.7 + (2.7 - 1.7) * 0.8},        // point 3, scaled by point 1
      {0x600, 1.7, 1.7},                            // t equal to the point
      {0x1100, 3.0, 2.3},                           // 0x100 first: factor 0
      {0x1800, 2.5, 2.3 + (2.5 - 2.3) * 1.9},       // 0x800 before 0x1000
  };
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.section);
    EXPECT_DOUBLE_EQ(timing.resolve(row.section, row.t), row.expected);
  }
  EXPECT_TRUE(std::isnan(timing.resolve(0x100, nan_value)));
}

}  // namespace
