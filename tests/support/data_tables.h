// The game data's tables to the battle, filled for tests that run the game
// data without the battle. Start-up fills them with the battle's own
// functions; the test main empties them after every test.
#pragma once

#include "data/data_hooks.h"

namespace test_support {

inline void fill_data_tables() { ostrel::data::fill_standalone_hooks(); }

}  // namespace test_support
