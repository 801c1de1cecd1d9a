// The belongings, storage, delivery, target and floor menus through the real
// command menu: the trade tests' world with use items of every target kind,
// a strengthen and a transfer item, and the texts of these menus; a dungeon
// interface that answers from its fields and journals the actions the menus
// asked for; a recording notice box and a recording dungeon record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/dungeon_record.h"
#include "camp/message_boxes.h"
#include "tests/camp/items/trade_fixture.h"

namespace carry_test {

using namespace trade_test;

// Kind 10, so that their use is offered inside a dungeon too.
constexpr std::int32_t kLens = 0x08100011;     // sub-kind 1: appraises
// The sub-kind is the last argument of the item's priced_row in put_carry_tables, and the 3 comes
// from its skill_row there. All these values have to change together.
constexpr std::int32_t kFlint = 0x08100013;    // sub-kind 4: strengthens a weapon by 3
constexpr std::int32_t kCourier = 0x08100014;  // sub-kind 6: sends an item to the storage
constexpr std::int32_t kTrapRow = 0x01000001;  // a floor object

// Records the notices and answers with no box.
class boxes_t : public ostrel::camp::message_boxes_t {
 public:
  // The closing callback is kept and not run, so whatever a menu does after its notice waits until
  // a test calls the entry in closers. notices[i] and closers[i] belong to the same call. The text
  // is copied into a std::string and so outlives the caller's.
  std::shared_ptr<void> notice(ostrel::camp::system_t&, const ostrel::basic_string_t& text,
                               std::function<void()> on_close) override {
    notices.emplace_back(text.view());
    closers.push_back(std::move(on_close));
    return nullptr;
  }
  std::vector<std::string> notices;
  std::vector<std::function<void()>> closers;
};

class record_t : public ostrel::camp::dungeon_record_t {
 public:
  // One line for each sent item, in the order source, unit, item id, parted by single spaces. Only
  // the id of the item is kept, so its count or level cannot be checked from here.
  void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const ostrel::data::item_t& item) override {
    notes.push_back(std::to_string(source_id) + " " + std::to_string(unit_id) + " " + std::to_string(item.id));
  }
  std::vector<std::string> notes;
};

// Inside a dungeon: every action answers `result` and is journalled as
// "name index-or-id [mode]"; the checks answer `allowed`, except the ones
// listed in `refused`.
class dungeon_io_t : public camp_test::recording_io_t {
 public:
  // A name in refused wins over allowed, which lets a test forbid one check and leave the others
  // open. Names are compared whole: refusing "fits_belongings" leaves "fits_belongings_2" allowed.
  // Checks are not journalled, so a test can expect an exact list of calls however often a menu
  // asks.
  bool check(const std::string& name) {
    for (const std::string& r : refused)
      if (r == name) return false;
    return allowed;
  }
  // The line is written whatever the result is, so a refused action shows in the journal as well.
  std::int32_t act(const std::string& line) {
    calls.push_back(line);
    return result;
  }
  static std::string id_of(const ostrel::data::item_t* item) { return item ? std::to_string(item->id) : "none"; }

  // The index is ignored here and in the checks below up to place_near_player: one that is out of
  // range gets the same answer as a good one. can_drop is the exception and looks at the entry.
  bool can_use_item(std::int32_t) override { return check("can_use_item"); }
  bool can_equip(std::int32_t, bool) override { return check("can_equip"); }
  bool can_unequip(std::int32_t, bool) override { return check("can_unequip"); }
  bool can_use_equipment(std::int32_t, bool) override { return check("can_use_equipment"); }
  bool place_near_player(std::int32_t) override { return check("place_near_player"); }
  // As the battle answers: a sealed item worn by someone stays.
  bool can_drop(std::int32_t index) override {
    // Read from the saved data at each call, so a change a test makes to the belongings counts at
    // once.
    const std::vector<ostrel::data::item_t>& items = ostrel::data::game_sections().items.get().items;
    // The sign is tested before the cast, since a negative index turned into size_t would become a
    // huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
    const ostrel::data::item_t& entry = items[static_cast<std::size_t>(index)];
    // All three conditions are needed to hold an item back. A sealed sword worn by kPlayer stays;
    // the same sword with holder 0, or a sealed stack, goes on to the common check, where allowed
    // and refused decide.
    return !(entry.single() && entry.sealed() && entry.holder != 0) && check("can_drop");
  }
  bool skill_usable(const ostrel::data::item_t*) override { return check("skill_usable"); }
  bool item_flag_usable(const ostrel::data::item_t*) override { return check("item_flag_usable"); }
  bool fits_belongings(const ostrel::data::item_t*) override { return check("fits_belongings"); }
  bool fits_belongings_2(const ostrel::data::item_t*) override { return check("fits_belongings_2"); }
  bool holds_item_kind(const ostrel::data::item_t*) override { return check("holds_item_kind"); }
  bool lookup_entry(const ostrel::info::unitinf_t*) override { return check("lookup_entry"); }

  // The two items are the target before and after the use. They are journalled by id, so a change
  // of level between them does not show; a use without a target reads "use_item 1 none none".
  std::int32_t use_item(std::int32_t index, ostrel::inputter::state_t&, const ostrel::data::item_t* before,
                        const ostrel::data::item_t* after) override {
    return act("use_item " + std::to_string(index) + " " + id_of(before) + " " + id_of(after));
  }
  std::int32_t equip(std::int32_t index, ostrel::inputter::state_t&) override {
    return act("equip " + std::to_string(index));
  }
  std::int32_t unequip(std::int32_t index) override { return act("unequip " + std::to_string(index)); }
  std::int32_t item_use(std::int32_t index, ostrel::inputter::state_t&, std::int32_t mode) override {
    return act("item_use " + std::to_string(index) + " " + std::to_string(mode));
  }
  std::int32_t drop_item(std::int32_t index, std::uint8_t*) override {
    return act("drop_item " + std::to_string(index));
  }
  std::int32_t use_skill(const ostrel::data::item_t* source, ostrel::inputter::state_t&,
                         const ostrel::data::item_t* before, const ostrel::data::item_t* after) override {
    return act("use_skill " + id_of(source) + " " + id_of(before) + " " + id_of(after));
  }
  // The unnamed number is left out of the journal, so a test cannot tell two calls apart by it.
  std::int32_t cell_query(const ostrel::data::item_t* item, std::int32_t, ostrel::inputter::state_t&,
                          std::int32_t mode) override {
    return act("cell_query " + id_of(item) + " " + std::to_string(mode));
  }
  std::int32_t log_use(const ostrel::data::item_t* item, std::int32_t, ostrel::inputter::state_t&) override {
    return act("log_use " + id_of(item));
  }
  std::int32_t log_use_2(const ostrel::data::item_t* item, std::uint8_t*) override {
    return act("log_use_2 " + id_of(item));
  }
  // The item's id comes first and the index last, unlike the index-first lines of equip or
  // drop_item.
  std::int32_t place_item(const ostrel::data::item_t* item, std::uint8_t*, std::int32_t index) override {
    return act("place_item " + id_of(item) + " " + std::to_string(index));
  }
  // A null record is journalled as 0.
  std::int32_t command_flow(const ostrel::info::unitinf_t* record) override {
    return act("command_flow " + std::to_string(record ? record->id : 0));
  }
  // Notices share the journal with the actions, which keeps their order relative to each other.
  // The callback is dropped, so nothing that waits for the notice to close will run.
  void notice(const ostrel::basic_string_t& text, std::function<void()>) override {
    calls.push_back("notice " + std::string(text.view()));
  }

  std::vector<std::string> calls;
  std::vector<std::string> refused;
  bool allowed = true;
  // 6 is the result that closes every camp menu. A test that wants the menus to stay after an
  // action has to set another one before it chooses.
  std::int32_t result = 6;
};

// The btUnit table is put again as a whole, which is why the rows of the trade items stand here
// beside the new ones. The function returns void because ASSERT_TRUE leaves it with a bare return.
inline void put_carry_tables() {
  put_trade_tables();
  std::vector<fld_record_t> rows = {
      unit_row(kPlayer, 1, 0, 0, 0x1F, 0, 100, 20, 10, 30), unit_row(kCompanion, 1, 0, 0, 0x1F, 0, 80, 10, 10, 10),
      unit_row(kSword, 7, 1, 0x01, 50, 0x01, 10),          unit_row(kRod, 7, 1, 0x10, 40, 0x01, 8),
      unit_row(kAxe, 7, 1, 0x02, 30, 0x01, 12),            unit_row(kShield, 8, 2, 0, 20, 0x01, 6),
      unit_row(kRing, 9, 3, 0, 10, 0x01),                  unit_row(kPotion, 6, 4, 4, 5, 0x01),
      unit_row(kBomb, 6, 4, 9, 8, 0x01, 30),               unit_row(kHerb, 6, 4, 0, 2, 0x01),
      unit_row(kSeed, 6, 5, 5, 1, 0x00),                   unit_row(kScroll, 10, 6, 3, 12, 0x01),
      unit_row(kOrb, 11, 7, 2, 3, 0x01),                   unit_row(kWhetstone, 6, 4, 9, 6, 0x01),
      priced_row(kPebble, 6, 99, 1),                       priced_row(kLens, 10, 9, 1, 1),
      priced_row(kFlint, 10, 9, 1, 4),                     priced_row(kCourier, 10, 9, 1, 6),
      unit_row(kTrapRow, 3, 0, 0, 0, 0)};
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  // The third argument is the number of levels for the two strengthening items: 2 for the
  // whetstone, 3 for the flint.
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88,
      {skill_row(kPotion, 3, 0, 23, 2, 0.5f, 10.0f, 1.0f), skill_row(kBomb, 2, 0x10, 0, 0, 1.0f, 30.0f, 1.0f),
       skill_row(kWhetstone, 14, 2, 7, 0, 0.0f, 0.0f, 0.0f), skill_row(kFlint, 14, 3, 7, 0, 0.0f, 0.0f, 0.0f)}));
  // Refine cap 99.
  test_support::put_config({{214, camp_test::kSheerAlpha}, {215, camp_test::kSecondSheerAlpha}, {10, 99}});
  std::vector<test_support::text_entry_t> texts = item_texts();
  // Entries of group 0 go by the number of the menu row, so 99 names the row that carries the
  // action 99. Entries of group 1 go by item id. The fourth text of a row is the reason shown when
  // its action is refused, as "Cannot equip" for 100.
  const std::vector<test_support::text_entry_t> more = {
      {0, 47, {"Items"}},          {0, 48, {"Bag"}},           {0, 49, {"Floor"}},
      {0, 61, {"Entrust"}},        {0, 62, {"Withdraw"}},      {0, 63, {"Deliveries"}},
      {0, 66, {"Send all"}},       {0, 99, {"Use"}},           {0, 100, {"Equip", "", "", "Cannot equip"}},
      {0, 101, {"Take off"}},      {0, 102, {"Throw"}},        {0, 103, {"Read"}},
      {0, 104, {"Offer"}},         {0, 105, {"Put down"}},     {0, 106, {"Pick up"}},
      {0, 107, {"Swap"}},          {0, 139, {"Disarm"}},       {0, 191, {"%s %d/%d"}},
      {0, 192, {"%s %d/%d"}},      {0, 244, {"Storage full"}}, {0, 245, {"Locked"}},
      {0, 248, {"Send all?"}},     {0, 249, {"All sent"}},     {0, 250, {"Send some?"}},
      {0, 251, {"Some sent"}},     {0, 252, {"Nothing to send"}}, {0, 253, {"Storage full"}},
      {0, 15, {"Yes"}},            {0, 16, {"No"}},            {1, kLens, {"Lens"}},
      {1, kFlint, {"Flint"}},      {1, kCourier, {"Courier"}},
      {1, kPebble, {"Pebble"}},    {1, kTrapRow, {"Pit"}},
  };
  // Joined to the item texts first, so that a single put_texts call carries both sets.
  texts.insert(texts.end(), more.begin(), more.end());
  test_support::put_texts(texts);
  // Comes last, so that tables loaded earlier are dropped and the rows put above are the ones read
  // next.
  ostrel::fld_base_t::unload_all();
}

// A reference into the saved data itself: what a test writes here is what the menus see.
inline std::vector<ostrel::data::item_t>& storage() {
  return ostrel::data::game_sections().strage.get_for_update().items;
}
inline std::vector<ostrel::data::item_t>& deliveries() {
  return ostrel::data::game_sections().delivery.get_for_update().items;
}

class CarryTest : public TradeTest {
 protected:
  void SetUp() override {
    // The base comes first, because the tables, boxes and record set up below take the place of
    // what it leaves.
    TradeTest::SetUp();
    put_carry_tables();
    boxes = std::make_shared<boxes_t>();
    ostrel::camp::message_boxes_slot().install(boxes);
    record = std::make_shared<record_t>();
    ostrel::camp::dungeon_record_slot().install(record);
    ostrel::data::game_sections().strage.get_for_update().limit = 20;
    ostrel::data::game_sections().delivery.get_for_update();
  }

  // The camp inside a dungeon on the double; its command menu in front.
  std::shared_ptr<ostrel::camp::command_menu_t> open_dungeon_camp() {
    // A new double for each opening, so its journal starts empty and a loop over cases can expect
    // just the calls of its own case. Changes to allowed, refused or result have to be made after
    // this call.
    io = std::make_shared<dungeon_io_t>();
    ostrel::camp::make_facilitator(io, 1, 0);
    settle();
    // Null when no command menu came up, so callers assert on the result before they go on.
    return commands->last.lock();
  }
  // The front menu's values as magnitudes (a greyed row's sign dropped).
  std::vector<std::int64_t> actions() {
    // Empty when no menu is in front. Taking magnitudes also turns a back row carried as -57 into
    // 57, the value the tests list.
    std::vector<std::int64_t> out;
    if (ostrel::widget::menu::menu_t* m = front())
      for (std::int64_t v : values(*m)) out.push_back(v < 0 ? -v : v);
    return out;
  }
  // An empty title stands for no front menu, so a search for a name in it fails the expectation
  // and does not touch a null pointer.
  std::string front_title() {
    ostrel::widget::menu::menu_t* m = front();
    return m ? m->grid().columns.at(0).title.text : std::string();
  }

  std::shared_ptr<boxes_t> boxes;
  std::shared_ptr<record_t> record;
  // Null until open_dungeon_camp has run; tests in the plain camp must not use it.
  std::shared_ptr<dungeon_io_t> io;
};

}  // namespace carry_test
