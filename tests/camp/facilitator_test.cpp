// The camp places: the goods a shop offers, the command rows each place
// lists, and what each place reports in "Result" when its scene ends.
#include "camp/facilitator.h"

#include <gtest/gtest.h>

#include "scenario/message/SystemSwitches.h"
#include "tests/camp/camp_test_fixture.h"
#include "tests/support/log_capture.h"

namespace camp_test {
namespace {

using ostrel::camp::make_catalogue;

// Keeps the catalogue's order, so comparing the result checks the order of the goods as well as
// their presence.
std::vector<std::int32_t> ids(const ostrel::camp::catalogue_t& c) {
  std::vector<std::int32_t> out;
  for (const ostrel::info::unitinf_t* row : c.rows) out.push_back(row->id);
  return out;
}

TEST_F(CampTest, AShopsCatalogueListsItsLineupsItemsAndTheExpansionOffer) {
  struct case_t {
    const char* name;
    std::int32_t mode;
    std::vector<std::int32_t> goods;
    std::vector<std::int32_t> listed;
    std::uint32_t limit;
  };
  // Goods are lineups, single items or negative numbers for the expansion offer. In mode 0, -5 and
  // -2 give one offer with the limit 5, not two offers or a sum of 7; modes 2 and 3 ignore
  // negative goods. Modes 1 and 2 take a lineup's exchange item in place of its shop items, and
  // mode 3 skips lineups. A lineup named twice is listed once.
  const case_t cases[] = {
      // In file order: B, A (the lineup), the lone item, the offer.
      {"mode 0", 0, {kLineup, kLoneItem, -5, -2}, {kLineupItemB, kLineupItemA, kLoneItem, kExpansionRow}, 5},
      {"mode 2", 2, {kLineup, kLoneItem, -5, -2}, {kExchangeItem, kLoneItem}, 0},
      {"a lineup twice", 0, {kLineup, kLineup}, {kLineupItemB, kLineupItemA}, 0},
      {"mode 1 reads the exchange", 1, {kLineup}, {kExchangeItem}, 0},
      {"another mode lists items only", 3, {kLineup, kLoneItem, -4}, {kLoneItem}, 0},
      {"ids without rows", 0, {0x07000077, kLineup + 9}, {}, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const ostrel::camp::catalogue_t catalogue = make_catalogue(c.mode, c.goods);
    EXPECT_EQ(ids(catalogue), c.listed);
    EXPECT_EQ(catalogue.expansion_limit, c.limit);
    // The row and the limit go together: a limit of 0 means there is no offer and the pointer is
    // null.
    EXPECT_EQ(catalogue.expansion_row != nullptr, c.limit != 0);
  }
  // The offer is a private copy that the shop may change.
  const ostrel::camp::catalogue_t catalogue = make_catalogue(0, {-1});
  ASSERT_NE(catalogue.expansion_row, nullptr);
  // Compares addresses: were this the table's own row, a shop's change to the offer would alter
  // the table for everything that reads it.
  EXPECT_NE(catalogue.expansion_row.get(), ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(kExpansionRow));
}

// What a shop leaves out it says: a lineup's item without a btUnit row, an
// item of the goods without one, a lineup the table lacks.
TEST_F(CampTest, AShopSaysWhatItsGoodsNameAndItCannotList) {
  test_support::log_capture_t log;
  const ostrel::camp::catalogue_t catalogue = make_catalogue(0, {kLineup, 0x07000077, kLineup + 9});
  EXPECT_EQ(ids(catalogue), (std::vector<std::int32_t>{kLineupItemB, kLineupItemA}));
  // The messages come in the order of the goods. The first concerns an item inside lineup 3, which
  // the other two rows of that lineup survive; the last number, 12, is lineup 3 plus 9. The whole
  // log is compared, so an extra message fails too.
  EXPECT_EQ(log.text(),
            "shop: lineup 3 of btShop names the item 100663449 (0x06000099), which btUnit has no row of: it is left "
            "out\r\n"
            "shop: the goods name the item 117440631 (0x07000077), which btUnit has no row of: it is left out\r\n"
            "shop: btShop has no lineup 12: it adds nothing\r\n");
}

TEST_F(CampTest, EachPlaceReportsItsVisitWhenItsSceneEnds) {
  struct case_t {
    const char* name;
    std::function<std::shared_ptr<ostrel::camp::facilitator_t>()> make;
    std::function<void(ostrel::camp::facilitator_t&)> visit;
    std::int32_t result;
  };
  const auto shop = [](bool sold, bool bought) {
    // Captures by value, because the returned function runs after the outer call and its
    // parameters are gone. The cast to a reference throws if the place made is not a shop, so it
    // also checks what make_script_place returned.
    return [sold, bought](ostrel::camp::facilitator_t& f) {
      auto& s = dynamic_cast<ostrel::camp::shop_t&>(f);
      s.sold = sold;
      s.bought = bought;
    };
  };
  const auto none = [](ostrel::camp::facilitator_t&) {};
  // A shop adds 1 for bought and 2 for sold, so both give 3. An expected -7 means the place wrote
  // nothing, which differs from the refinery's 0, a real report that nothing was refined. The
  // dungeon's camp has a result of 1 set and still leaves -7, since only the scripts' camp
  // reports.
  const case_t cases[] = {
      {"shop: bought and sold", [] { return ostrel::camp::make_script_place(2, {}); }, shop(true, true), 3},
      {"shop: bought", [] { return ostrel::camp::make_script_place(6, {}); }, shop(true, false), 1},
      {"shop: sold", [] { return ostrel::camp::make_script_place(2, {}); }, shop(false, true), 2},
      {"refinery: nothing refined", [] { return ostrel::camp::make_script_place(3, {}); }, none, 0},
      {"refinery: refined",
       [] { return ostrel::camp::make_script_place(3, {}); },
       [](ostrel::camp::facilitator_t& f) { dynamic_cast<ostrel::camp::refinery_t&>(f).refined = true; }, 1},
      {"the scripts' camp", [] { return ostrel::camp::make_script_place(1, {}); },
       [](ostrel::camp::facilitator_t& f) { dynamic_cast<ostrel::camp::camp_t&>(f).result = 3; }, 3},
      {"storage", [] { return ostrel::camp::make_script_place(4, {}); }, none, -7},
      {"delivery", [] { return ostrel::camp::make_script_place(5, {}); }, none, -7},
      {"barn", [] { return ostrel::camp::make_script_place(7, {}); }, none, -7},
      {"shortcut", [] { return std::make_shared<ostrel::camp::shortcut_t>(0); }, none, -7},
      {"the camp inside a dungeon",
       [] { return std::make_shared<ostrel::camp::camp_t>(false, false); },
       [](ostrel::camp::facilitator_t& f) { dynamic_cast<ostrel::camp::camp_t&>(f).result = 1; }, -7},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, or a place that writes nothing would show the previous case's
    // result.
    Script::SetVar("Result", -7);
    ASSERT_EQ(ostrel::camp::launch(std::make_shared<recording_io_t>(), c.make()), 1);
    ASSERT_NE(camp(), nullptr);
    c.visit(*camp()->facilitator);
    // Closing the menus does not end the scene by itself. The frame that follows finds nothing
    // keeping it and ends it, and only then is the result reported, so the visit has to be set up
    // before this.
    nodes->last.lock()->close_all();
    frame();
    ASSERT_EQ(camp(), nullptr);
    EXPECT_EQ(Script::GetVar("Result"), c.result);
  }
}

// The rows a place lists, as "id" with "-" when it cannot be chosen and the
// colour's name when it is not white.
std::string rows_of(ostrel::camp::command_facilitator_t& place, ostrel::camp::io_t& io) {
  std::string out;
  place.add_commands(io, false, [&out](std::int32_t id, bool enabled, std::uint32_t colour) {
    // A row that is both refused and grey reads "51- grey, ". The separator follows the last row
    // too, which is why the expected texts end with a comma and a space.
    out += std::to_string(id) + (enabled ? "" : "-");
    if (colour == ostrel::camp::kRowGrey) out += " grey";
    if (colour == ostrel::camp::kRowYellow) out += " yellow";
    out += ", ";
  });
  return out;
}

TEST_F(CampTest, EveryPlaceListsItsCommands) {
  ostrel::data::io_t town;
  // Switch 0 allows loading (54) and switch 1 saving (55). Each is tried with the other off, so
  // mixing them up would fail; the rows stay listed and are only refused.
  Script::SetSystemFlag(0, true);
  Script::SetSystemFlag(1, false);
  ostrel::camp::camp_t camp_place(true, true);
  EXPECT_EQ(rows_of(camp_place, town), "47, 88, 55-, 54, 57, ");
  Script::SetSystemFlag(1, true);
  Script::SetSystemFlag(0, false);
  EXPECT_EQ(rows_of(camp_place, town), "47, 88, 55, 54-, 57, ");
  EXPECT_FALSE(camp_place.shows_balloon());

  const std::vector<std::int32_t> none;
  // Mode 0 sells and buys through two commands, 59 and 60, while mode 2 has the single command 67
  // and counts in money kind 2.
  ostrel::camp::shop_t shop0(0, none), shop2(2, none);
  EXPECT_EQ(rows_of(shop0, town), "59 yellow, 60 yellow, 48, 57, ");
  EXPECT_EQ(rows_of(shop2, town), "67 yellow, 48, 57, ");
  EXPECT_EQ(shop2.money_kind, 2);
  ostrel::camp::refinery_t refinery;
  EXPECT_EQ(rows_of(refinery, town), "58 yellow, 60 yellow, 48, 57, ");
  ostrel::camp::storage_t storage;
  EXPECT_EQ(rows_of(storage, town), "61 yellow, 62 yellow, 48, 57, ");
  ostrel::camp::delivery_t delivery;
  EXPECT_EQ(rows_of(delivery, town), "63 yellow, 48, 57, ");
  ostrel::camp::barn_t barn;
  EXPECT_EQ(rows_of(barn, town), "68 yellow, 73 yellow, 80 yellow, 57, ");
}

TEST_F(CampTest, TheDungeonCampOffersPickingUpOnlyWhileSomethingLiesUnderfoot) {
  recording_io_t io;
  ostrel::camp::camp_t place(false, false);
  Script::SetSystemFlag(1, true);
  // With nothing underfoot 49 is listed but refused, and switch 1 being set puts 55 in the list.
  EXPECT_EQ(rows_of(place, io), "47, 49-, 50, 51, 79, 88, 55, 57, ");
  // Nothing underfoot gives null and not an empty list, so callers have to test the pointer first.
  EXPECT_EQ(place.floor_objects(), nullptr);
  io.underfoot.records.push_back(ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(kLoneItem));
  io.context_flag = true;
  io.may_save = false;
  // With switch 1 off, 56 takes the place of 55. It is refused and grey here because may_save is
  // false.
  Script::SetSystemFlag(1, false);
  EXPECT_EQ(rows_of(place, io), "47, 49, 50, 51- grey, 79- grey, 88, 56- grey, 57, ");
  ASSERT_NE(place.floor_objects(), nullptr);
  EXPECT_EQ(place.floor_objects()->records.size(), 1u);
  // Only this changes before the next check, and only 56 changes with it: it is chosen again and
  // white, while 51 and 79 stay grey.
  io.may_save = true;
  EXPECT_EQ(rows_of(place, io), "47, 49, 50, 51- grey, 79- grey, 88, 56, 57, ");
  place.clear_floor_objects();
  EXPECT_EQ(place.floor_objects(), nullptr);
}

}  // namespace
}  // namespace camp_test
