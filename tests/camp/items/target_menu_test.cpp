// The target lists of an appraisal, a strengthen and a transfer, opened from
// the belongings popup.
#include <gtest/gtest.h>

#include "camp/items/target_menu.h"
#include "core/any.h"
#include "tests/camp/items/carry_fixture.h"

namespace carry_test {
namespace {

// Checks which items an appraisal, a strengthen or a transfer accepts as its target and what
// happens once one is chosen. A test fills the belongings, opens a camp and lets open_targets walk
// from the command menu to the target list. It then compares enabled_rows with the belongings'
// order, or chooses a target and looks at the recorded calls and the changed lists. The last test
// calls the colour tag function without a menu.
class TargetTest : public CarryTest {
 protected:
  // From the command menu: the belongings, the source, its use.
  void open_targets(std::int32_t source) {
    choose(47);
    choose(source);
    choose(99);
  }
  // Whether each item row of the front list can be chosen.
  std::vector<bool> enabled_rows() {
    std::vector<bool> out;
    ostrel::widget::menu::menu_t* list = front();
    // With no menu in front the result is empty, so the caller's comparison fails instead of
    // reading a null pointer.
    if (!list) return out;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(list->item_count()); ++r)
      if (const any::CAny* v = list->value_at(r))
        if (const auto* row = v->boxed<ostrel::camp::row_value_t>()) out.push_back(row->second);
    return out;
  }
};

TEST_F(TargetTest, AnAppraisalOffersUnidentifiedItemsAndIdentifiesTheChosenOne) {
  belongings() = {single(kSword), unknown(single(kAxe)), stack(kLens, 1)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  open_targets(kLens);
  // The sword is already identified and the lens is the source itself, so only the axe can be
  // chosen.
  EXPECT_EQ(enabled_rows(), (std::vector<bool>{false, true, false}));
  choose(kAxe);
  // The 2 is the lens's place in the belongings, not its id.
  EXPECT_EQ(io->calls, (std::vector<std::string>{"use_item 2 none " + std::to_string(kAxe)}));
  EXPECT_TRUE(belongings()[1].identified());
}

TEST_F(TargetTest, ARefusedUseLeavesTheTargetAsItWas) {
  belongings() = {unknown(single(kAxe)), stack(kLens, 1)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  // The refusal must be set before the target is chosen, as the use is answered during that
  // choice. The axe staying unidentified shows that a target changes only when its use is
  // accepted.
  io->result = -1;
  open_targets(kLens);
  choose(kAxe);
  EXPECT_FALSE(belongings()[0].identified());
}

TEST_F(TargetTest, AStrengthenPreviewsTheLevelItReachesUpToTheCap) {
  belongings() = {single(kSword, 0, 97), single(kRod, 0, 99), stack(kFlint, 1)};
  auto command = open_place(std::make_shared<ostrel::camp::camp_t>(true, false));
  ASSERT_TRUE(command);
  open_targets(kFlint);
  EXPECT_EQ(enabled_rows(), (std::vector<bool>{true, false, false}));
  // The 2 is the flint's place in the belongings set up above.
  const ostrel::camp::item_source_t source{kFlint, 2, nullptr};
  struct case_t {
    std::uint32_t index;
    std::int32_t mode;
  };
  // The sword at 97 has two levels left below 99, where the rod is already refused, and its mode
  // turns from 1 to -2. The rod's mode stays at 1.
  for (const case_t c : {case_t{0, -2}, case_t{1, 1}}) {
    SCOPED_TRACE(c.index);
    const ostrel::camp::extra_menu_t::data_t row(camp(), belongings()[c.index], c.index, source);
    std::int32_t mode = 1;
    row.adjust_describe_mode(mode);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(TargetTest, TheLastTransferItemCannotSendItselfButOneOfTwoCan) {
  for (const std::int32_t couriers : {1, 2}) {
    SCOPED_TRACE(couriers);
    belongings() = {stack(kCourier, couriers), single(kSword)};
    auto command = open_dungeon_camp();
    ASSERT_TRUE(command);
    open_targets(kCourier);
    // A lone courier would be both the item spent and the item sent, so its row is grey; with two,
    // one is left to go. The sword can be chosen either way.
    EXPECT_EQ(enabled_rows(), (std::vector<bool>{couriers == 2, true}));
    // No choice closes the menus in this loop, so the pass releases the wrapper before the next
    // one opens a camp.
    ostrel::process::immediate::wrapper().release();
  }
}

TEST_F(TargetTest, ATransferIntoAFullStorageSaysSoAndClosesEveryMenu) {
  ostrel::data::game_sections().strage.get_for_update().limit = 1;
  storage() = {single(kAxe)};
  belongings() = {single(kSword), stack(kCourier, 1)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  open_targets(kCourier);
  choose(kSword);
  // The notice is the only call: no use is recorded, and both entries stay in the belongings.
  EXPECT_EQ(io->calls, (std::vector<std::string>{"notice Storage full"}));
  EXPECT_EQ(belongings().size(), 2u);
  command.reset();
  settle();
  EXPECT_FALSE(camp());
}

TEST_F(TargetTest, ATransferOfAnEntryBeforeTheSourceUsesTheSourceOneHigherAndIsRecordedOnce) {
  belongings() = {single(kSword), stack(kCourier, 1)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  open_targets(kCourier);
  choose(kSword);
  // The sword leaves entry 0 first, which moves the courier from 1 to 0, and the use must name
  // that new place.
  EXPECT_EQ(io->calls, (std::vector<std::string>{"use_item 0 none " + std::to_string(kSword)}));
  ASSERT_EQ(storage().size(), 1u);
  EXPECT_EQ(storage()[0].id, kSword);
  // The note holds the courier, the player and the item sent; comparing the whole list proves
  // there is just one.
  EXPECT_EQ(record->notes, (std::vector<std::string>{std::to_string(kCourier) + " " + std::to_string(kPlayer) +
                                                     " " + std::to_string(kSword)}));
}

TEST_F(TargetTest, AGreyTransferRowDarkensItsColourTags) {
  // Each hex digit is about halved: f becomes 8, 8 becomes 4 and 0 stays. The brackets [] and [1]
  // hold no six-digit colour and come back unchanged.
  EXPECT_EQ(ostrel::camp::darken_colour_tags(ostrel::basic_string_t("[ff8000]Axe[]+[1]")).view(), "[884000]Axe[]+[1]");
  // A double-byte character whose second byte is '[' opens no tag.
  EXPECT_EQ(ostrel::camp::darken_colour_tags(ostrel::basic_string_t("\x81[ff]")).view(), "\x81[ff]");
}

}  // namespace
}  // namespace carry_test
