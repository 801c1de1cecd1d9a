// The passive phrases of a single item's balloon: each kind's phrase from
// its record, equal phrases counted together, the three passes over the
// targeted phrases (the second in red), and how the balloon joins them.
#include "camp/viewers/passive_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/camp/items/items_fixture.h"

namespace items_test {
namespace {

using lines_t = std::vector<std::pair<std::string, std::int32_t>>;

// A passive row of the ring: kind, target, mode, option, value, rate.
fld_record_t passive(std::int32_t kind, std::int32_t target = 0, float value = 0, float rate = 0, std::int32_t mode = 0,
                     std::int32_t option = 0) {
  // Offsets are in bytes of a 48-byte row. The parameters run value, rate, mode, option, while the
  // row holds mode and option before the two floats, so a caller that wants a mode has to spell
  // out value and rate first.
  return fld_record_t(48).i32(0, kRing).i32(12, kind).i32(16, target).i32(20, mode).i32(24, option).f32(32, value).f32(
      36, rate);
}

// A text with variants 7 and 12.
test_support::text_entry_t phrases(std::int32_t id, std::string seventh, std::string twelfth) {
  // Thirteen entries make 12 a valid index; variants other than 0, 7 and 12 stay empty.
  std::vector<std::string> variants(13);
  variants[0] = "phrase";
  variants[7] = std::move(seventh);
  variants[12] = std::move(twelfth);
  return {0, id, variants};
}

class PassiveLinesTest : public CampTest {
 protected:
  // The shared item texts come first and this test's phrases are appended, so put_texts receives
  // one combined list.
  void SetUp() override {
    CampTest::SetUp();
    put_item_tables();
    std::vector<test_support::text_entry_t> texts = item_texts();
    // Texts 287 and 309 read the same on purpose: two kinds with different text ids must still
    // fall together into one counted phrase.
    const std::vector<test_support::text_entry_t> more = {
        {0, 290, {"Double"}},        {0, 287, {"Tough"}},        {0, 309, {"Tough"}},
        {0, 301, {"Up %s"}},         {0, 302, {"Down %s"}},      {0, 279, {"all"}},
        {0, 305, {"Strong vs %s"}},  {0, 306, {"Weak vs %s"}},   {0, 288, {"Resists %s"}},
        {0, 297, {"P12"}},           {0, 295, {"P16"}},          {0, 294, {"P65"}},
        {0, 296, {"P14"}},           {0, 293, {"P107"}},         {0, 286, {"Cursed"}},
        {0, 292, {"Sealed"}},        {0, 284, {"<"}},            {0, 285, {", "}},
        {1, 0x24000002, {"Sleep"}},  phrases(332, "[00ff00]Poison[] guard", "Poison ward"),
        phrases(331, "Mark", "Marked")};
    texts.insert(texts.end(), more.begin(), more.end());
    test_support::put_texts(texts);
  }
  // Replaces the whole passive table with the given rows and returns the phrases with their
  // counts, in the order passive_lines gives them.
  static lines_t lines_of(const std::vector<fld_record_t>& rows, ostrel::data::item_t item = single(kRing)) {
    // An EXPECT, because gtest's ASSERT macros return without a value and this function has to
    // return its lines.
    EXPECT_TRUE(test_support::put_fld_table("btPassive", 48, rows));
    // Drops the loaded passive table so that the next lookup reads the rows just put; other tables
    // stay loaded.
    ostrel::fld_t<ostrel::info::passiveinf_t>::instance().unload();
    lines_t out;
    for (const auto& [line, count] : ostrel::camp::passive_lines(item)) out.emplace_back(std::string(line.view()), count);
    return out;
  }
};

TEST_F(PassiveLinesTest, ThePhraseOfEachRecord) {
  struct case_t {
    const char* name;
    std::vector<fld_record_t> rows;
    lines_t lines;
  };
  // Worked values: a rate of 0.2 prints as 20%, and 0.125 is 12.5%, which rounds to 13%. For kind
  // 57 the amounts 1.0 and -0.5 on one target sum to 0.5 and still give the phrase, while a sum of
  // -1.0 gives none. In the last case the rows are out of order and kind 12 comes twice, yet each
  // phrase appears once and in the fixed order.
  const std::vector<case_t> cases = {
      {"the same passive twice", {passive(21), passive(21)}, {{"Double", 2}}},
      {"two passives with one phrase", {passive(19), passive(13, 0, -1.0f)}, {{"Tough", 2}}},
      {"kind 8: rate and amount that grow", {passive(8, 1, 5.0f, 0.2f)}, {{"Up 20%5", 1}}},
      {"kind 8: rate and amount that shrink", {passive(8, 1, -5.0f, -0.2f)}, {{"Down 20%5", 1}}},
      {"kind 8: an amount alone", {passive(8, 1, 5.0f, 0.0f), passive(8, 1, -5.0f, 0.0f)}, {{"Up 5%", 1}, {"Down 5%", 1}}},
      {"kind 8: a rate alone, halves away from zero", {passive(8, 1, 0.0f, 0.125f)}, {{"Up 13%", 1}}},
      {"kind 8: another target or nothing", {passive(8, 2, 5.0f, 0.2f), passive(8, 1, 0.0f, 0.0f)}, {}},
      {"kind 63 without a target",
       {passive(63, static_cast<std::int32_t>(0x80000000u), 0, 0.5f), passive(63, 0x24000002, 0, -0.3f),
        passive(63, 0x24000009, 0, 0.5f), passive(63, 0x24000002, 0, 0.0f)},
       {{"Strong vs all", 1}, {"Weak vs Sleep", 1}}},
      {"the targeted passes, the second in red",
       {passive(3, 0x24000001), passive(62, 0x24000001), passive(2, 0x24000001), passive(2, 0x24000099),
        passive(2, 0x24000014)},
       {{"Mark", 1}, {"[00ff00]Poison[] guard", 1}, {"[ff0000]Poison[] guard", 1}, {"Poison ward", 1}}},
      {"kind 57 summed by target",
       {passive(57, 0x24000002, 1.0f), passive(57, 0x24000002, -0.5f), passive(57, 0x24000003, -1.0f)},
       {{"Resists Sleep", 1}}},
      {"kinds by their presence, in their order",
       {passive(107), passive(14), passive(65), passive(16), passive(12), passive(12)},
       {{"P12", 1}, {"P16", 1}, {"P65", 1}, {"P14", 1}, {"P107", 1}}},
  };
  for (const case_t& c : cases) {
    // Adds the case's name to a failure, since the cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines_of(c.rows), c.lines);
  }
}

TEST_F(PassiveLinesTest, ASealedItemAndACursedOne) {
  ostrel::data::item_t sealed = single(kRing);
  sealed.flags |= ostrel::data::item_t::kSealed;
  // With no passive rows at all, the phrase can only come from the item's flag.
  EXPECT_EQ(lines_of({}, sealed), (lines_t{{"Sealed", 1}}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_row(kRing, 9, 3, 0, 10, 0x05)}));
  // lines_of unloads just the passive table, so the changed unit table has to be unloaded here.
  ostrel::fld_base_t::unload_all();
  EXPECT_EQ(lines_of({passive(21)}, single(kRing)), (lines_t{{"Double", 1}, {"Cursed", 1}}));
}

TEST_F(PassiveLinesTest, TheBalloonJoinsThePhrasesEachAsOftenAsItCame) {
  ASSERT_EQ(ostrel::camp::launch(std::make_shared<ostrel::data::io_t>(), std::make_shared<ostrel::camp::storage_t>()),
            1);
  // Called for its side effect, the table it leaves behind; the result is not needed.
  lines_of({passive(21), passive(19), passive(21)});
  // Held to the end of the test, because the viewer's entries refer to their token only weakly.
  const auto token = camp()->balloon_viewer->describe_item(single(kRing), 0);
  const auto& parts = camp()->balloon_viewer->entries.rbegin()->second.parts;
  ASSERT_FALSE(parts.empty());
  const auto* last = dynamic_cast<const ostrel::camp::balloon_viewer_t::text_part_t*>(parts.back().get());
  ASSERT_NE(last, nullptr);
  // Text 284 opens the line and text 285 separates the phrases. Double counts 2 and is written
  // twice, ahead of Tough, although the Tough row stands between the two Double rows.
  EXPECT_EQ(std::string(last->text.view()), "<Double, Double, Tough");
  EXPECT_EQ(last->row, 17) << "below the attribute line";
}

}  // namespace
}  // namespace items_test
