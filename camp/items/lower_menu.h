// The small menu about what lies at the player's own cell inside a dungeon:
// the first floor item there (or, without one, the first other floor object
// such as a trap) with the actions the game-state interface allows on it:
// use, pick up and equip, the three item actions, pick up, swap with a
// carried item, the trap action and a back row. The battle's interface
// carries every action out; the menu decides which rows exist and are
// greyed, what is described and what a choice does.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/menu_node.h"
#include "data/camp_io.h"

namespace ostrel::camp {

class lower_menu_t : public menu_node_t {
 public:
  static constexpr std::int32_t kUse = 99;
  static constexpr std::int32_t kEquip = 100;
  static constexpr std::int32_t kPickUp = 106;
  static constexpr std::int32_t kSwap = 107;
  static constexpr std::int32_t kTrap = 139;
  static constexpr std::int32_t kBack = 57;

  // `floor`: what lies under the player (null when nothing does).
  lower_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener, const underfoot_t* floor);

  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool extra) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;
  // A single floor item is asked again for the new player; otherwise the
  // description follows.
  void on_switch_player(std::int32_t player) override;

  point_t position;
  std::shared_ptr<data::item_t> item;
  const info::unitinf_t* other = nullptr;
  std::shared_ptr<void> balloon_token;
  std::shared_ptr<void> item_balloon;
  bool refresh_only = true;

 private:
  void fill(widget::menu::menu_t& made);
  // Opens the target list of an item used from the floor; false when the
  // item's use needs none.
  bool open_target_list(inputter::state_t& state);
};

}  // namespace ostrel::camp
