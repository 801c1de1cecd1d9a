// The game-state interface of the camp menus inside a dungeon: it answers
// from the running battle (the active player, its HP and MP, the units and
// objects on the floor) and hands a chosen use to the battle, at once or as
// the player's turn. Where the battle has nothing to add it keeps the data
// body, so the saved item lists behave the same in camp and in battle.
//
// Every battle body takes the active player for the length of the call;
// without one it answers empty lists, zeros, false or -1 (the data body for
// the parameter queries), and a use is refused before anything changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/camp_io.h"
#include "data/item.h"

namespace ostrel::driver {
class has_push_t;
}
namespace ostrel::battle::logic {
struct use_context_t;
struct effect_cells_t;
}

namespace ostrel::battle {

class system_t;
class main_t;

// The marks of a use-area preview, kept while the menu keeps the handle:
// the floor's grid lines, the area (orange), the reach with the nearest
// target (yellow) and the boxes of the bodies a use would hit.
struct use_area_marks_t {
  std::shared_ptr<void> parts[4];
};

class io_t : public data::io_t {
 public:
  // Takes the world's main node (not owned) and counts the show-log serial
  // on, so that the lines of one menu action share one key.
  explicit io_t(system_t& world);
  ~io_t() override;

  // ---- the queries ----
  bool in_dungeon() override { return true; }
  camp::underfoot_t object_underfoot() override;
  // No loss is recorded in the battle state.
  bool is_ready() override;
  bool player_has_kind_37() override;
  bool dungeon_context_flag() override;
  // Saving is allowed by system flag 1 or while the battle did not disable it.
  bool battle_flag_clear() override;
  std::pair<double, double> player_hit_points() override;
  std::pair<std::int32_t, std::int32_t> player_magic_points() override;
  data::param_block_t player_base_params() override;
  std::vector<std::int32_t> valet_ids_present() override;
  std::int32_t valet_count_present() override;
  std::vector<camp::companion_t> companion_list() override;
  bool unit_present(std::int32_t unit_id) override;
  // Identifies the belongings when the player has passive 143.
  void player_hook() override;
  camp::skill_list_t player_skill_list() override;
  camp::skill_list_t hit_table_entries() override;
  std::shared_ptr<void> player_cells() override;
  basic_string_t name_text(std::int32_t id, const info::skillinf_t* skill) override;
  basic_string_t id_text(const std::int32_t* id) override;
  bool has_active_player() override;
  bool valet_can_join(std::int32_t valet_id) override;
  data::param_block_t passive_param_bonus(const data::param_block_t& base) override;
  bool player_has_kind_107() override;

  // ---- usability ----
  bool hit_table_check(const info::skillinf_t* skill) override;
  bool dungeon_set_check(const info::skillinf_t* skill) override;
  bool can_use_item(std::int32_t index) override;
  // An index outside the belongings answers 0 (logged).
  std::int32_t item_use_state(std::int32_t index) override;
  bool skill_usable(const data::item_t* item) override;

  // ---- uses: 6 handed to the battle, -1 refused ----
  std::int32_t run_use(const info::skillinf_t* skill, inputter::state_t& input) override;
  std::int32_t use_turn(const info::skillinf_t* skill, std::int32_t value, inputter::state_t& input) override;
  std::int32_t use_item_turn(const info::skillinf_t* skill, std::int32_t index, inputter::state_t& input) override;
  std::int32_t run_use_2(const info::skillinf_t* skill, inputter::state_t& input) override;
  // An index outside the belongings refuses (logged).
  std::int32_t use_item(std::int32_t index, inputter::state_t& input, const data::item_t* second,
                        const data::item_t* third) override;
  std::int32_t use_item_turn_2(std::int32_t index, std::int32_t value, inputter::state_t& input) override;
  std::int32_t use_skill(const data::item_t* floor_item, inputter::state_t& input, const data::item_t* second,
                         const data::item_t* third) override;
  std::int32_t use_skill_turn(const data::item_t* floor_item, std::int32_t value,
                              inputter::state_t& input) override;

  // ---- the use-area preview ----
  // The cells a use of the row would act on, drawn on the floor while the
  // caller keeps the handle: the reach (B), the nearest target and the
  // bodies (C) without the preview; with it the area (A) in orange, the
  // nearest target in yellow, and for a row of effect type 1 the throwing
  // arrow.
  camp::use_area_t area_info(const info::skillinf_t* skill) override;
  camp::use_area_t area_info_at(const info::skillinf_t* skill, const data::item_t* item) override;
  camp::use_area_t build_use_area(const info::skillinf_t* row, const data::item_t* item, bool preview);

  // ---- belongings and floor items ----
  // Every operation that takes a belongings index refuses one outside the
  // list (-1, 0 or false) with a logged error.
  bool item_use_area(std::int32_t index, std::int32_t mode) override;
  bool item_use_range(std::int32_t index, std::int32_t mode) override;
  bool can_use_equipment(std::int32_t index, bool friendly_only) override;
  bool place_near_player(std::int32_t index) override;
  std::int32_t item_use(std::int32_t index, inputter::state_t& input, std::int32_t mode) override;
  // A refused equip still costs the turn (6).
  std::int32_t equip(std::int32_t index, inputter::state_t& input) override;
  std::int32_t unequip(std::int32_t index) override;
  // Drops the whole entry (a stack whole) on a free cell beside the player.
  std::int32_t drop_item(std::int32_t index, std::uint8_t* out) override;
  bool item_flag_usable(const data::item_t* item) override;
  bool fits_belongings(const data::item_t* floor_item) override;
  bool fits_belongings_2(const data::item_t* floor_item) override;
  bool can_drop(std::int32_t index) override;
  bool holds_item_kind(const data::item_t* item) override;
  bool lookup_entry(const info::unitinf_t* record) override;
  std::int32_t cell_query(const data::item_t* floor_item, std::int32_t unused, inputter::state_t& input,
                          std::int32_t mode) override;
  std::int32_t log_use(const data::item_t* floor_item, std::int32_t unused, inputter::state_t& input) override;
  std::int32_t log_use_2(const data::item_t* floor_item, std::uint8_t* out) override;
  // An exchange with the floor item: 5; the belongings are restored when
  // the floor item cannot be taken.
  std::int32_t place_item(const data::item_t* floor_item, std::uint8_t* out, std::int32_t index) override;
  std::int32_t command_flow(const info::unitinf_t* record) override;
  void notice(const basic_string_t& text, std::function<void()> on_close) override;
  void log_line(const basic_string_t& text) override;
  std::int32_t facade_call(inputter::state_t& input, std::int32_t unused) override;

  // What a release of a belongings item for a use fills in.
  struct release_record_t {
    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<unit::litem_t> object;
    const info::skillinf_t* mode_row = nullptr;
    const info::skillinf_t* kind_row = nullptr;
    // Kept by the use; the command that hides the released object's actor
    // holds it weakly.
    std::shared_ptr<void> hold;
  };
  // The fixed skill of a use mode (-1 to 2); null for any other mode.
  static const info::skillinf_t* mode_skill(std::int32_t mode);
  // The skill an item acts through, by its master kind (passive 128 takes
  // the row 0x30 above when there is one).
  const info::skillinf_t* kind_skill(std::int32_t item_id);
  // One piece of entry n lies hidden on the player's cell for the use.
  bool release_item(std::int32_t index, release_record_t& record, std::int32_t mode);
  // Picks the floor item up into the belongings (2), or -1.
  std::int32_t take_floor_item(const data::item_t& record, std::int32_t* equip_result, bool quiet,
                               stratum::point_t* cell, std::int32_t* index);

  // ---- the battle's side of a use ----
  // At once, outside the turn order, for an instant row without a second
  // row; otherwise as the player's turn.
  void enter_use(unit::player_unit_t& player, inputter::state_t& input, logic::use_context_t& use);
  // The item step (identification, log callbacks), then enter_use.
  void enter_item_use(unit::player_unit_t& player, const data::item_t& item, logic::use_context_t& use,
                      inputter::state_t& input, const data::item_t* second, const data::item_t* third);
  // Identifies one item and records a copy of it under its id.
  using identified_t = std::multimap<std::int32_t, data::item_t>;
  static void identify_item(identified_t& map, data::item_t& item);
  // The item object under the player that holds exactly this item, else the
  // first interchangeable one; empty when none.
  std::shared_ptr<unit::litem_t> find_floor_item(const data::item_t& item);
  // The trap object under the player with this data record; empty when none.
  std::shared_ptr<unit::ltrap_t> find_floor_trap(const info::unitinf_t* record);

  // ---- equipment changes ----
  // After an equip step (result 1 done, 2 refused, 0 or less nothing): the
  // HP gauge, the identification by passive 143, the refusal's line, flash
  // and motion, then the player's still turn. Always 6.
  std::int32_t finish_equip(driver::has_push_t& container, std::int32_t result, inputter::state_t& input,
                            std::int32_t item_id);
  void refresh_player_hp();
  // The battle message an equip shows (passives 58 and 59), 0 for none.
  std::int32_t equip_message();

  system_t* system;
  main_t* main;
};

// The game-state interface of the running battle; empty when no battle runs
// or its main node is gone.
std::shared_ptr<io_t> make_io();


// Identifies every unidentified belongings item when the unit has passive
// 143.
void identify_belongings_by_passive(const unit::unit_t& unit);

}  // namespace ostrel::battle
