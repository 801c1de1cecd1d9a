// The game-state access interface through which the camp menus read and
// change the game data, and its implementation on the saved game data, used
// outside a dungeon (the battle derives its own from it). The data
// implementation keeps no state: every answer is read at the time of the call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "data/data_fwd.h"
#include "data/game_sections.h"
#include "data/master_tables.h"
#include "data/unit_params.h"

namespace ostrel::inputter {
struct state_t;
}  // namespace ostrel::inputter

namespace ostrel::camp {

// Result codes the menus read: -1 refused, 1 done with one piece used,
// 2 done, 4 the entry was consumed and removed, 6 the action went to the
// battle, which runs it.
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

// What lies under the player: copies of the items and the rows of the other
// floor objects there.
struct underfoot_t {
  std::vector<data::item_t> items;
  std::vector<const info::unitinf_t*> records;
};

// The player's four parameters now and their change under a previewed item,
// with the names of the worn weapon, shield and accessory.
struct status_sheet_t {
  enum slot_t { weapon = 0, shield = 1, accessory = 2 };
  std::int32_t now[4] = {0, 0, 0, 0};
  std::int32_t change[4] = {0, 0, 0, 0};
  basic_string_t names[3];
};

// One stored companion and whether it is on the floor.
struct companion_t {
  std::int32_t id = 0;
  data::valet_record_t* entry = nullptr;
  std::int32_t reserved[3] = {0, 0, 0};
  std::int32_t unit_id = 0;
  bool present = false;
};

// A preview of where a use would act: the handle keeps its floor marks
// alive; the flag says the marks reach below the player.
struct use_area_t {
  std::shared_ptr<void> handle;
  bool low_side = false;
};

using skill_list_t = std::vector<info::slot_ref_t>;

class io_t {
 public:
  virtual ~io_t() = default;
  virtual bool in_dungeon() = 0;
  virtual underfoot_t object_underfoot() = 0;
  virtual bool is_ready() = 0;
  virtual bool player_has_kind_37() { return false; }
  virtual bool dungeon_context_flag() { return false; }
  virtual bool battle_flag_clear() { return true; }
  virtual std::int32_t player_id() = 0;
  virtual std::pair<double, double> player_hit_points() = 0;
  virtual std::pair<std::int32_t, std::int32_t> player_magic_points() = 0;
  virtual level_info_t player_level_info() = 0;
  virtual data::param_block_t player_base_params() = 0;
  // `colour` (0xRRGGBB) marks the previewed item's level in its slot's name.
  virtual status_sheet_t status_sheet(const data::item_t* preview, bool replace, std::uint32_t colour) = 0;
  status_sheet_t status_sheet() { return status_sheet(nullptr, true, 0); }
  // The two shorter forms the menus use: the sheet with a candidate written
  // into `out` (the arguments passed on unchanged), and the sheet as it is.
  status_sheet_t& player_status_with(status_sheet_t& out, const data::item_t* candidate, bool replace,
                                     std::uint32_t colour) {
    out = status_sheet(candidate, replace, colour);
    return out;
  }
  status_sheet_t& player_status_now(status_sheet_t& out) { return player_status_with(out, nullptr, true, 0); }
  virtual std::vector<std::int32_t> valet_ids_present() = 0;
  virtual std::int32_t valet_count_present() = 0;
  virtual std::vector<companion_t> companion_list() = 0;
  virtual bool unit_present(std::int32_t unit_id) = 0;
  virtual void player_hook() {}
  virtual skill_list_t player_skill_list() = 0;
  virtual skill_list_t hit_table_entries() = 0;
  virtual std::shared_ptr<void> player_cells() = 0;
  virtual use_area_t area_info(const info::skillinf_t* skill) = 0;
  virtual use_area_t area_info_at(const info::skillinf_t* skill, const data::item_t* item) = 0;
  virtual basic_string_t name_text(std::int32_t id, const info::skillinf_t* skill) = 0;
  virtual bool hit_table_check(const info::skillinf_t* skill) = 0;
  virtual std::int32_t run_use(const info::skillinf_t* skill, inputter::state_t& input) = 0;
  virtual basic_string_t id_text(const std::int32_t* id) = 0;
  virtual bool dungeon_set_check(const info::skillinf_t* skill) = 0;
  virtual std::int32_t use_turn(const info::skillinf_t* skill, std::int32_t value, inputter::state_t& input) = 0;
  virtual std::int32_t use_item_turn(const info::skillinf_t* skill, std::int32_t index,
                                     inputter::state_t& input) = 0;
  virtual std::int32_t run_use_2(const info::skillinf_t* skill, inputter::state_t& input) = 0;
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
  virtual bool valet_can_join(std::int32_t valet_id) = 0;
  virtual bool item_use_area(std::int32_t index, std::int32_t mode) = 0;
  virtual bool item_use_range(std::int32_t index, std::int32_t mode) = 0;
  virtual bool can_use_item(std::int32_t index) = 0;
  virtual std::int32_t item_use_state(std::int32_t index) { return can_use_item(index) ? 1 : 0; }
  virtual bool can_use_equipment(std::int32_t index, bool flag) = 0;
  virtual bool can_equip(std::int32_t index, bool flag) = 0;
  virtual bool can_unequip(std::int32_t index, bool flag) = 0;
  virtual bool place_near_player(std::int32_t index) = 0;
  virtual std::int32_t use_item(std::int32_t index, inputter::state_t& input, const data::item_t* second,
                                const data::item_t* third) = 0;
  virtual std::int32_t item_use(std::int32_t index, inputter::state_t& input, std::int32_t mode) = 0;
  virtual std::int32_t use_item_turn_2(std::int32_t index, std::int32_t value, inputter::state_t& input) = 0;
  virtual std::int32_t equip(std::int32_t index, inputter::state_t& input) = 0;
  virtual std::int32_t unequip(std::int32_t index) = 0;
  virtual std::int32_t drop_item(std::int32_t index, std::uint8_t* out) = 0;
  virtual bool skill_usable(const data::item_t* item) = 0;
  virtual bool item_flag_usable(const data::item_t* item) = 0;
  virtual bool fits_belongings(const data::item_t* floor_item) = 0;
  virtual bool fits_belongings_2(const data::item_t* floor_item) = 0;
  virtual bool can_drop(std::int32_t index) = 0;
  virtual bool holds_item_kind(const data::item_t* item) = 0;
  virtual bool lookup_entry(const info::unitinf_t* record) = 0;
  virtual std::int32_t use_skill(const data::item_t* floor_item, inputter::state_t& input,
                                 const data::item_t* second, const data::item_t* third) = 0;
  virtual std::int32_t cell_query(const data::item_t* floor_item, std::int32_t unused, inputter::state_t& input,
                                  std::int32_t mode) = 0;
  virtual std::int32_t use_skill_turn(const data::item_t* floor_item, std::int32_t value,
                                      inputter::state_t& input) = 0;
  virtual std::int32_t log_use(const data::item_t* floor_item, std::int32_t unused, inputter::state_t& input) = 0;
  virtual std::int32_t log_use_2(const data::item_t* floor_item, std::uint8_t* out) = 0;
  virtual std::int32_t place_item(const data::item_t* floor_item, std::uint8_t* out, std::int32_t index) = 0;
  virtual std::int32_t command_flow(const info::unitinf_t* record) = 0;
  virtual void notice(const basic_string_t& text, std::function<void()> on_close) = 0;
  virtual void log_line(const basic_string_t& text) = 0;
  virtual std::int32_t facade_call(inputter::state_t& input, std::int32_t unused) = 0;
  virtual data::param_block_t passive_param_bonus(const data::param_block_t& base) = 0;
  virtual bool player_has_kind_107() = 0;
};

}  // namespace ostrel::camp

namespace ostrel::data {

class io_t : public camp::io_t {
 public:
  using camp::io_t::status_sheet;

  bool in_dungeon() override { return false; }
  camp::underfoot_t object_underfoot() override { return {}; }
  bool is_ready() override { return true; }
  std::int32_t player_id() override;
  std::pair<double, double> player_hit_points() override;
  std::pair<std::int32_t, std::int32_t> player_magic_points() override;
  camp::level_info_t player_level_info() override;
  param_block_t player_base_params() override;
  camp::status_sheet_t status_sheet(const item_t* preview, bool replace, std::uint32_t colour) override;
  std::vector<std::int32_t> valet_ids_present() override { return {}; }
  std::int32_t valet_count_present() override { return 0; }
  std::vector<camp::companion_t> companion_list() override { return {}; }
  bool unit_present(std::int32_t) override { return false; }
  camp::skill_list_t player_skill_list() override;
  camp::skill_list_t hit_table_entries() override { return {}; }
  std::shared_ptr<void> player_cells() override { return {}; }
  camp::use_area_t area_info(const info::skillinf_t*) override { return {}; }
  camp::use_area_t area_info_at(const info::skillinf_t*, const item_t*) override { return {}; }
  basic_string_t name_text(std::int32_t id, const info::skillinf_t* skill) override;
  bool hit_table_check(const info::skillinf_t*) override { return false; }
  std::int32_t run_use(const info::skillinf_t*, inputter::state_t&) override { return -1; }
  basic_string_t id_text(const std::int32_t*) override { return {}; }
  bool dungeon_set_check(const info::skillinf_t*) override { return false; }
  std::int32_t use_turn(const info::skillinf_t*, std::int32_t, inputter::state_t&) override { return -1; }
  std::int32_t use_item_turn(const info::skillinf_t*, std::int32_t, inputter::state_t&) override { return -1; }
  std::int32_t run_use_2(const info::skillinf_t*, inputter::state_t&) override { return -1; }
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
  bool valet_can_join(std::int32_t) override { return false; }
  bool item_use_area(std::int32_t, std::int32_t) override { return false; }
  bool item_use_range(std::int32_t, std::int32_t) override { return false; }
  // Outside a dungeon only items that act on the game data can be used.
  bool can_use_item(std::int32_t index) override;
  bool can_use_equipment(std::int32_t, bool) override { return false; }
  bool can_equip(std::int32_t index, bool flag) override;
  bool can_unequip(std::int32_t index, bool flag) override;
  bool place_near_player(std::int32_t) override { return false; }
  // Uses one piece of a usable stack: 1, or 4 when the last piece went.
  std::int32_t use_item(std::int32_t index, inputter::state_t& input, const item_t* second,
                        const item_t* third) override;
  std::int32_t item_use(std::int32_t, inputter::state_t&, std::int32_t) override { return -1; }
  std::int32_t use_item_turn_2(std::int32_t, std::int32_t, inputter::state_t&) override { return -1; }
  // Both answer -1 and change nothing for an index outside the belongings.
  std::int32_t equip(std::int32_t index, inputter::state_t& input) override;
  std::int32_t unequip(std::int32_t index) override;
  std::int32_t drop_item(std::int32_t, std::uint8_t*) override { return -1; }
  bool skill_usable(const item_t*) override { return false; }
  bool item_flag_usable(const item_t*) override { return false; }
  bool fits_belongings(const item_t*) override { return false; }
  bool fits_belongings_2(const item_t*) override { return false; }
  bool can_drop(std::int32_t) override { return false; }
  bool holds_item_kind(const item_t*) override { return false; }
  bool lookup_entry(const info::unitinf_t*) override { return false; }
  std::int32_t use_skill(const item_t*, inputter::state_t&, const item_t*, const item_t*) override { return -1; }
  std::int32_t cell_query(const item_t*, std::int32_t, inputter::state_t&, std::int32_t) override { return -1; }
  std::int32_t use_skill_turn(const item_t*, std::int32_t, inputter::state_t&) override { return -1; }
  std::int32_t log_use(const item_t*, std::int32_t, inputter::state_t&) override { return -1; }
  std::int32_t log_use_2(const item_t*, std::uint8_t*) override { return -1; }
  std::int32_t place_item(const item_t*, std::uint8_t*, std::int32_t) override { return -1; }
  std::int32_t command_flow(const info::unitinf_t*) override { return -1; }
  void notice(const basic_string_t&, std::function<void()>) override {}
  void log_line(const basic_string_t&) override {}
  std::int32_t facade_call(inputter::state_t&, std::int32_t) override { return -1; }
  param_block_t passive_param_bonus(const param_block_t& base) override;
  bool player_has_kind_107() override { return true; }
};

}  // namespace ostrel::data
