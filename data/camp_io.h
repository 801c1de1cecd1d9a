// The game-state access interface through which the camp menus read and
// change the game data, and its implementation on the saved game data, used
// outside a dungeon (the battle derives its own from it). The data
// implementation keeps no state: every answer is read at the time of the call.
#pragma once

#include <cstdint>
#include <utility>

#include "data/game_sections.h"
#include "data/master_tables.h"
#include "data/unit_params.h"

namespace ostrel::camp {

// Result codes the menus read: -1 refused, 1 and 2 done, 4 the entry was
// consumed and removed, 6 a turn was used.
struct level_info_t {
  std::int32_t player_id = 0;
  std::int32_t level = 0;
  std::int32_t best_level = 0;
  std::int32_t experience = 0;
  std::int32_t experience_to_next = 0;
  std::int32_t reserved = 0;
  bool valid = true;
};

struct count_result_t {
  std::int32_t code = -1;
  std::int32_t count = 0;
};

class io_t {
 public:
  virtual ~io_t() = default;
  virtual bool in_dungeon() = 0;
  virtual bool is_ready() = 0;
  virtual bool player_has_kind_37() { return false; }
  virtual bool dungeon_context_flag() { return false; }
  virtual bool battle_flag_clear() { return true; }
  virtual std::int32_t player_id() = 0;
  virtual std::pair<double, double> player_hit_points() = 0;
  virtual std::pair<std::int32_t, std::int32_t> player_magic_points() = 0;
  virtual level_info_t player_level_info() = 0;
  virtual data::param_block_t player_base_params() = 0;
  virtual std::int32_t valet_count_present() = 0;
  virtual bool unit_present(std::int32_t unit_id) = 0;
  virtual void player_hook() {}
  virtual bool can_add_to_belongings(const data::item_t& item) = 0;
  virtual std::int32_t add_to_belongings(const data::item_t& item) = 0;
  virtual bool can_remove(data::item_list_section& list, std::int32_t index) = 0;
  virtual count_result_t remove_count(data::item_list_section& list, std::int32_t index, std::int32_t count) = 0;
  virtual bool can_refine(data::item_list_section& list, std::int32_t index, std::int32_t sign) = 0;
  virtual count_result_t refine(data::item_list_section& list, std::int32_t index, std::int32_t delta) = 0;
  virtual bool can_move(data::item_list_section& target, data::item_list_section& source, std::int32_t index) = 0;
  virtual std::int32_t move(data::item_list_section& target, data::item_list_section& source, std::int32_t index,
                            bool all) = 0;
  virtual bool has_active_player() = 0;
  virtual bool can_equip(std::int32_t index, bool flag) = 0;
  virtual bool can_unequip(std::int32_t index, bool flag) = 0;
  virtual std::int32_t equip(std::int32_t index, std::int32_t a) = 0;
  virtual std::int32_t unequip(std::int32_t index) = 0;
  virtual bool can_drop(std::int32_t index) = 0;
  virtual data::param_block_t passive_param_bonus(const data::param_block_t& base) = 0;
  virtual bool player_has_kind_107() = 0;
};

}  // namespace ostrel::camp

namespace ostrel::data {

class io_t : public camp::io_t {
 public:
  bool in_dungeon() override { return false; }
  bool is_ready() override { return true; }
  std::int32_t player_id() override;
  std::pair<double, double> player_hit_points() override;
  std::pair<std::int32_t, std::int32_t> player_magic_points() override;
  camp::level_info_t player_level_info() override;
  param_block_t player_base_params() override;
  std::int32_t valet_count_present() override { return 0; }
  bool unit_present(std::int32_t) override { return false; }
  bool can_add_to_belongings(const item_t& item) override;
  std::int32_t add_to_belongings(const item_t& item) override;
  bool can_remove(item_list_section& list, std::int32_t index) override;
  // An index outside the list answers -1 and changes nothing.
  camp::count_result_t remove_count(item_list_section& list, std::int32_t index, std::int32_t count) override;
  bool can_refine(item_list_section& list, std::int32_t index, std::int32_t sign) override;
  // A negative delta lowers the level, down to the negative cap.
  camp::count_result_t refine(item_list_section& list, std::int32_t index, std::int32_t delta) override;
  bool can_move(item_list_section& target, item_list_section& source, std::int32_t index) override;
  std::int32_t move(item_list_section& target, item_list_section& source, std::int32_t index, bool all) override;
  bool has_active_player() override { return false; }
  bool can_equip(std::int32_t index, bool flag) override;
  bool can_unequip(std::int32_t index, bool flag) override;
  // Both answer -1 and change nothing for an index outside the belongings.
  std::int32_t equip(std::int32_t index, std::int32_t a) override;
  std::int32_t unequip(std::int32_t index) override;
  bool can_drop(std::int32_t) override { return false; }
  param_block_t passive_param_bonus(const param_block_t& base) override;
  bool player_has_kind_107() override { return true; }
};

}  // namespace ostrel::data
