// Keeps the battle world's shared resources alive while it rebuilds itself:
// the object holds references to them and lives in a Lua global, so a full
// garbage collection after the global is cleared lets them go.
#pragma once

#include <memory>
#include <vector>

#include "core/util/lua_call.h"

struct lua_State;

class btl_backuped_resource_t : public ostrel::lua::full_userdata_t {
 public:
  explicit btl_backuped_resource_t(std::vector<std::shared_ptr<void>> resources)
      : resources_(std::move(resources)) {}
  ~btl_backuped_resource_t() override = default;

  // Scripts get no methods: the object only holds.
  void bind(lua_State*, int, int, int) override {}

  const std::vector<std::shared_ptr<void>>& resources() const { return resources_; }

 private:
  std::vector<std::shared_ptr<void>> resources_;
};

namespace ostrel::data {

// The name of the global that holds the object.
inline constexpr const char* kBackupedResourceGlobal = "btl_backuped_resource";

std::shared_ptr<btl_backuped_resource_t> make_backuped_resource(std::vector<std::shared_ptr<void>> resources);
// Stores the object in the global (replacing an earlier one); false without
// a state or an object.
bool keep_backuped_resource(lua_State* L, const std::shared_ptr<btl_backuped_resource_t>& resource);
// Clears the global and collects, which releases the references.
void release_backuped_resource(lua_State* L);

}  // namespace ostrel::data
