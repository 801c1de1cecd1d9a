// The bodies of the data script functions: the script functions check their
// arguments and call these, which act on the saved game data. Also the two
// native functions the battle world registers, the shared item selection
// rules and the store-all walk.
#pragma once

#include <cstdint>
#include <string>

#include "data/game_sections.h"

struct lua_State;
class odlNode;

namespace ostrel::data {

// Player and valets.
bool reset_status(bool to_first_level);
// The run's seed words drawn afresh and the dungeon records dropped; false
// (logged, nothing changed) while the game data is in use.
bool reset_game_data();
// Seeds the engine of the run's seed words now rather than at its first use,
// so the words reset_game_data draws later do not depend on the ids other
// code draws in between.
void seed_run_words_engine();
bool player_exists(std::int32_t id);
void reset_active_valets();

// Native functions of the battle world. BTL_AddValet (integer id) answers
// (id or 0, made now); the other two empty the stack and answer nothing.
int BTL_AddValet(lua_State* L);
int BTL_ResetDisableZako(lua_State* L);
int BTL_GetCannotImportItems(lua_State* L);

// The item selection.
void unselect_item();
std::int32_t selected_item_group();
bool select_item(item_list_section& list, std::int32_t position);
bool find_item(item_list_section& list);

// Whether the target item can go into the list (a list code, 2 without one),
// and putting it there (one item of a selected stack); the receiving entry
// becomes the selection.
std::int32_t can_add_item(item_list_section& list);
bool add_item(item_list_section& list);

// Removes n items of an id from the belongings, unequipped entries first.
// True when an entry left the list (not when only a stack got smaller).
bool erase_items(std::int32_t id, std::int32_t count);
// The flags a master row gives every item of it: single, the two flag bits
// of byte 68, and for weapons and shields which of the passives that append
// texts name the row holds (0 without a row).
std::int32_t selected_item_static_flags(const info::unitinf_t* row);
// Sets the target item's appends and changeable flags from a script flags
// word; false without a target.
bool set_selected_item_flags(std::int32_t flags);
std::int32_t selected_item_stack_init(const info::unitinf_t* row);
std::int32_t selected_item_stack_limit(const info::unitinf_t* row);

// Storing the belongings: 0 or the first refusing list code (-1 when the
// belongings would not empty) without changing anything; and the walk itself.
std::int32_t can_store_all(std::int32_t mode);
bool store_all(std::int32_t mode);

// The name of the first single item of a kind that the unit wears (empty
// when none); with `with_level`, its level and its passive texts follow.
std::string equip_name(std::int32_t unit, std::int32_t kind, bool short_form, bool with_level);
// The texts of an item's passives for a unit, joined with ",".
std::string item_passive_texts(const item_t& item, std::int32_t unit);

// Test statuses of the scripts: levels and points of the player and the
// valets as given. The second form sets the hit points of the first three
// valets (ascending id) from their own ratios and leaves their levels.
void test_status(std::int32_t player_level, double player_ratio, std::int32_t magic_points, float real_value,
                 std::int32_t second_value, std::int32_t valet_level, double valet_ratio);
void test_status2(std::int32_t player_level, double player_ratio, std::int32_t magic_points,
                  std::int32_t second_value, float real_value, const double (&valet_ratios)[3]);

// The 16 bytes of the "seeds" key of a document map; false leaves the
// destination as it was.
bool read_seeds(const odlNode& map, std::uint8_t (&destination)[16]);

}  // namespace ostrel::data
