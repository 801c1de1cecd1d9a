// The bodies of the data script functions: the script functions check their
// arguments and call these, which act on the saved game data. Also the two
// native functions the battle world registers, the shared item selection
// rules and the store-all walk.
#pragma once

#include <cstdint>

#include "data/game_sections.h"

struct lua_State;
class odlNode;

namespace ostrel::data {

// Player and valets.
bool reset_status(bool to_first_level);
bool reset_game_data();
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
std::int32_t selected_item_stack_init(const info::unitinf_t* row);
std::int32_t selected_item_stack_limit(const info::unitinf_t* row);

// Storing the belongings: 0 or the first refusing list code (-1 when the
// belongings would not empty) without changing anything; and the walk itself.
std::int32_t can_store_all(std::int32_t mode);
bool store_all(std::int32_t mode);

// The 16 bytes of the "seeds" key of a document map; false leaves the
// destination as it was.
bool read_seeds(const odlNode& map, std::uint8_t (&destination)[16]);

}  // namespace ostrel::data
