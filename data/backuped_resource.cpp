/*
 * Parks shared resources in a Lua global and later frees that hold by clearing the global and
 * collecting.
 */
#include "data/backuped_resource.h"

#include <lua.hpp>

namespace ostrel::data {

std::shared_ptr<btl_backuped_resource_t> make_backuped_resource(std::vector<std::shared_ptr<void>> resources) {
  return std::make_shared<btl_backuped_resource_t>(std::move(resources));
}

bool keep_backuped_resource(lua_State* L, const std::shared_ptr<btl_backuped_resource_t>& resource) {
  if (!L || !resource) return false;
  resource->push(L);
  lua_setglobal(L, kBackupedResourceGlobal);
  return true;
}

void release_backuped_resource(lua_State* L) {
  if (!L) return;
  lua_pushnil(L);
  lua_setglobal(L, kBackupedResourceGlobal);
  // Runs the userdata's collector now; otherwise its reference would last until Lua's next
  // collection cycle got to it.
  lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace ostrel::data
