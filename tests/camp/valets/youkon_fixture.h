// The youkon and youriki menus' world over the valet menus' one: a pool
// limit of 999, a part sum limit of 50, three youriki ranks (Alpha's master
// row grants skill Glow at rank 1 and Blaze at rank 3, none at rank 2) with
// their needed youriki 0, 20, 30 and prices 100, 200, 300, the youkon rank
// texts of part 2 (ranks 1 to 5) and part 1 (ranks 1 and 2), and the texts
// the menus, the grid and the popups show.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camp/valets/distribute_menu.h"
#include "camp/valets/youkon_menu.h"
#include "camp/valets/youriki_menu.h"
#include "camp/viewers/rank_popup.h"
#include "data/youkon.h"
#include "tests/camp/valets/valets_fixture.h"

namespace valets_test {

constexpr std::int32_t kGlow = 0x10000401;   // Alpha's youriki skill of rank 1
constexpr std::int32_t kBlaze = 0x10000403;  // and of rank 3

inline std::map<int, double> youkon_config(std::map<int, double> more = {}) {
  std::map<int, double> c = {{7, 5},     {10, 5},    {11, 1000}, {12, 0.5},  {13, 0},    {176, 999},
                             {177, 50},  {178, 2},   {187, 3},   {188, 0},   {189, 100}, {190, 20},
                             {191, 200}, {192, 30},  {193, 300}};
  for (const auto& [k, v] : more) c[k] = v;
  return c;
}

class YoukonTest : public ValetsTest {
 protected:
  void SetUp() override {
    ValetsTest::SetUp();
    fld_record_t master(128);
    master.i32(0, kAlpha).i32(8, kLearnt).i16(12, 3).i16(14, 99);
    master.i32(20, kGlow).i16(24, 0x7fff).i16(26, 1);
    master.i32(32, kBlaze).i16(36, 0x7fff).i16(38, 3);
    ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
    test_support::put_config(youkon_config());
    std::vector<test_support::text_entry_t> texts = valet_texts();
    const std::vector<test_support::text_entry_t> more = {
        {0, 15, {"Yes"}},           {0, 16, {"No"}},           {0, 23, {"+"}},
        {0, 24, {"-"}},             {0, 74, {"Confirm"}},      {0, 75, {"Reset"}},
        {0, 76, {"Distribute"}},    {0, 81, {"Reset ranks"}},  {0, 212, {"Give %s youkon?"}},
        {0, 213, {"Reset %s?"}},    {0, 216, {"<%s>"}},        {0, 218, {"No youkon"}},
        {0, 219, {"Pool short"}},   {0, 220, {"Limit"}},       {0, 221, {"None pending"}},
        {0, 222, {"Empty"}},        {0, 223, {"Nothing to give"}}, {0, 225, {"Rank"}},
        {0, 227, {"Reached"}},      {0, 228, {"Youriki low"}}, {0, 254, {"Reset %s's ranks?"}},
        {0, 255, {"%s is back at 0"}}, {0, 256, {"No ranks"}}, {0, 257, {"buy %s"}},
        {0, 258, {"(%s)"}},         {0, 259, {"*%s"}},         {0, 362, {"Body"}},
        {0, 363, {"Mind"}},         {0, 364, {"Soul"}},        {1, kGlow, {"Glow"}},
        {1, kBlaze, {"Blaze"}},
    };
    texts.insert(texts.end(), more.begin(), more.end());
    for (std::int32_t r = 1; r <= 5; ++r) {
      if (r == 3 || r == 4) continue;  // the valet texts hold ranks 3 and 4 of part 2
      texts.push_back({1, ostrel::camp::youkon_step_text_id(2, r), {"", "P2R" + std::to_string(r)}});
    }
    for (std::int32_t r = 1; r <= 2; ++r)
      texts.push_back({1, ostrel::camp::youkon_step_text_id(1, r), {"", "P1R" + std::to_string(r)}});
    test_support::put_texts(texts);
    ostrel::fld_base_t::unload_all();
  }

  // The barn's list of a command, then the valet's row in it.
  void open_valet(std::int64_t command, std::int32_t valet) {
    open_buildup_command(command);
    pick(valet);
  }
  void open_buildup_command(std::int64_t command) {
    this->command = open_place(std::make_shared<ostrel::camp::barn_t>());
    pick(command);
  }
  // The distribute grid of the valet, opened through its sub menu.
  ostrel::camp::distribute_menu_t* open_distribute(std::int32_t valet) {
    open_valet(73, valet);
    pick(76);
    return distribute();
  }
  ostrel::camp::distribute_menu_t* distribute() {
    ostrel::camp::distribute_menu_t* found = nullptr;
    if (!camp()) return nullptr;
    camp()->input_nodes().for_each([&](ostrel::inputter::node_t& node) {
      if (auto* d = dynamic_cast<ostrel::camp::distribute_menu_t*>(&node)) found = d;
    });
    return found;
  }
  // A key through the grid's filter, then the menu's settling.
  static menu2::Input_ID press(ostrel::camp::distribute_menu_t& d, menu2::Input_ID id, bool repeat = false) {
    const menu2::Input_ID answer = d.filter(d.menu->grid(), id, repeat, false);
    ostrel::inputter::state_t state = camp_test::ready_state();
    d.input(state);
    return answer;
  }
  static void put_cursor(ostrel::camp::distribute_menu_t& d, int column, int line) {
    d.menu->grid().SetCursorAt(column, line, false);
  }
  static ostrel::data::valet_record_t& parts(std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c) {
    ostrel::data::valet_record_t& r = add_valet(id);
    r.youkon[1] = a;
    r.youkon[2] = b;
    r.youkon[3] = c;
    return r;
  }
};

}  // namespace valets_test
