#include "system/system_voice.h"

#include <lua.hpp>

#include "base/log_print.h"
#include "core/sound/sound.h"
#include "script/LuaScript.h"

namespace ostrel::system {

bool CallSystemVoiceHook(const char* name, const char* default_sound) {
  bool handled = false;
  lua_State* L = g_ScriptManager ? g_ScriptManager->state : nullptr;
  if (L) {
    const int height = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "system_voice");
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, name);
      if (lua_isfunction(L, -1)) {
        int handler = 0;
        if (g_ScriptManager->handler) {
          lua_pushcfunction(L, g_ScriptManager->handler);
          lua_insert(L, -2);
          handler = lua_gettop(L) - 1;
        }
        const int status = lua_pcall(L, 0, LUA_MULTRET, handler);
        if (handler) lua_remove(L, handler);
        if (status == 0) {
          // The last value left above the table: the hook's last result, or
          // the table itself (true) when it returned nothing.
          const int top = lua_gettop(L);
          handled = top > height + 1 ? lua_toboolean(L, top) != 0 : true;
        } else {
          // Logged only: a failed sound hook must not stop the story.
          const char* text = lua_tostring(L, -1);
          print_log("CallSystemVoiceHook: system_voice.%s: %s", name, text ? text : "error");
        }
      }
    }
    lua_settop(L, height);
  }
  if (!handled && default_sound) ostrel::sound::play_se(default_sound);
  return handled;
}

}  // namespace ostrel::system
