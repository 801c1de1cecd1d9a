// One call into the scripts with one integer argument, read as a number.
#pragma once

#include <cstdint>

#include "core/noncopyable.h"
#include "data/game_document.h"

struct lua_State;
namespace ostrel::lua {
class call_result_t;
}

namespace ostrel::battle {

// ok when the call succeeded with at least one result, number when that
// result is a number (value). The script stack is left as it was.
struct script_number_t {
  bool ok = false;
  bool number = false;
  double value = 0.0;
};
script_number_t call_script_number(const char* global, std::int32_t argument);
// The first of a call's results read the same way.
script_number_t read_script_number(const lua::call_result_t& result);
// The script state the battle calls into; null before the scripts run.
lua_State* battle_script_state();

// Lives while the engine, inside the running world, waits on a script it
// called: the world is only borrowed there, so a script that released or
// replaced it would free it under the engine. The lifecycle refuses both
// while one lives, and the game data refuses its resets (a new game, a
// load), which would release the world and the tables it points into.
class inside_world_t : ostrel::noncopyable {
 public:
  inside_world_t();
  ~inside_world_t();

 private:
  data::game_data_in_use_t game_data_;
};
bool engine_inside_world();

}  // namespace ostrel::battle
