// Registration of the script API on a Lua state.
#include "script_api/ScriptAPI.h"

#include <limits>

#include <tolua++.h>

#include "script/ScriptBinding.h"

namespace {

// Opens the script API on a Lua state: it registers two object types, the script functions family
// by family and one computed global. The push overloads hand a native object to Lua and give up
// ownership, and the matching collector later deletes it. Field reads and writes on USERICONINF
// objects both go through one check of the object before touching memory. Type names have to be
// registered before the classes and pushes that use them.
constexpr const char* kUserIconType = "USERICONINF";

// Field access through an object that is not a USERICONINF is refused with
// the run time's "self" error.
USERICONINF* Self(lua_State* L, const char* error) {
  // The type test comes before the cast because a script can pass any value as the first argument.
  // The error detail is dropped, since the caller's fixed message replaces it.
  tolua_Error ignored;
  USERICONINF* self = tolua_isusertype(L, 1, kUserIconType, 0, &ignored)
                          ? static_cast<USERICONINF*>(tolua_tousertype(L, 1, nullptr))
                          : nullptr;
  // tolua_error raises a Lua error and does not return, so callers may use the result without a
  // null test. Passing no error record works only because these messages do not begin with '#'.
  if (!self) tolua_error(L, error, nullptr);
  return self;
}

// One getter is instantiated for each field: the member pointer picks the field and the string
// carries that field's own error text.
template <std::int32_t USERICONINF::*Field, script::bind::fixed_string Error>
int GetField(lua_State* L) {
  tolua_pushnumber(L, static_cast<lua_Number>(Self(L, Error.text)->*Field));
  return 1;
}

template <std::int32_t USERICONINF::*Field, script::bind::fixed_string Error>
int SetField(lua_State* L) {
  USERICONINF* self = Self(L, Error.text);
  tolua_Error error;
  // The new value is the second argument, after the object. The zero means a missing value is not
  // accepted as a default.
  if (!tolua_isnumber(L, 2, 0, &error)) {
    // The "#v" prefix makes the run time build the message from the error record, so here the
    // record must be passed.
    tolua_error(L, "#vinvalid type in variable assignment.", &error);
  }
  self->*Field = script::bind::to_int32(tolua_tonumber(L, 2, 0));
  return 0;
}

// Runs for objects whose ownership was given to Lua, so they must have been allocated with new and
// must not be deleted natively as well.
int CollectUserIcon(lua_State* L) {
  delete static_cast<USERICONINF*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}

int CollectBool(lua_State* L) {
  delete static_cast<ScriptBOOL*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}

#define USERICONINF_FIELD(L, field)                                                       \
  tolua_variable(                                                                         \
      (L), #field,                                                                        \
      &GetField<&USERICONINF::field, "invalid 'self' in accessing variable '" #field "'">, \
      &SetField<&USERICONINF::field, "invalid 'self' in accessing variable '" #field "'">)

// The fields must be declared between beginmodule and endmodule, while the class table is on top
// of the stack. BOOL gets a collector but no fields.
void RegisterUserIconClass(lua_State* L) {
  tolua_cclass(L, kUserIconType, kUserIconType, "", CollectUserIcon);
  tolua_beginmodule(L, kUserIconType);
  USERICONINF_FIELD(L, div_x);
  USERICONINF_FIELD(L, div_y);
  USERICONINF_FIELD(L, size);
  tolua_endmodule(L);
  tolua_cclass(L, "BOOL", "BOOL", "", CollectBool);
}

int GetQuietNaN(lua_State* L) {
  tolua_pushnumber(L, std::numeric_limits<double>::quiet_NaN());
  return 1;
}

}  // namespace

int push(lua_State* L, USERICONINF* info) {
  tolua_pushusertype_and_takeownership(L, info, kUserIconType);
  return 1;
}

int push(lua_State* L, ScriptBOOL* result) {
  tolua_pushusertype_and_takeownership(L, result, "BOOL");
  return 1;
}

void OpenScriptAPI(lua_State* L) {
  tolua_open(L);
  tolua_usertype(L, kUserIconType);
  tolua_usertype(L, "BOOL");
  // The globals table becomes the module, so that globals served by a getter
  // (QuietNaN) work through the run time's index handlers.
  tolua_module(L, nullptr, 1);
  // Pushes the globals table, which the registrations below write into. Each of them must leave
  // the stack as it found it, or later names would land in another table.
  tolua_beginmodule(L, nullptr);
  script_api::RegisterVariableFunctions(L);
  script_api::RegisterSystemFunctions(L);
  script_api::RegisterScenarioFunctions(L);
  script_api::RegisterLayerFunctions(L);
  script_api::RegisterLive2DFunctions(L);
  script_api::RegisterSoundFunctions(L);
  script_api::RegisterRandomFunctions(L);
  script_api::RegisterChoiceFunctions(L);
  script_api::RegisterMessageFunctions(L);
  RegisterUserIconClass(L);
  script_api::RegisterNetworkFunctions(L);
  script_api::RegisterSceneFunctions(L);
  script_api::RegisterEffectTestFunctions(L);
  // Reading this global calls the getter. Scripts can pass the value as an item id to mean "none",
  // which RowOf resolves to the target item.
  tolua_variable(L, "QuietNaN", GetQuietNaN, nullptr);
  script_api::RegisterBattleDataFunctions(L);
  script_api::RegisterGameVariableFunctions(L);
  script_api::RegisterPlayerValetFunctions(L);
  script_api::RegisterYoukonFunctions(L);
  script_api::RegisterSelectedItemFunctions(L);
  script_api::RegisterItemListFunctions(L);
  script_api::RegisterRewardFunctions(L);
  script_api::RegisterBattleFunctions(L);
  script_api::RegisterBattlePopulateFunctions(L);
  script_api::RegisterInputKeyFunctions(L);
  script_api::RegisterOperationGuideFunctions(L);
  script_api::RegisterTitleFunctions(L);
  tolua_endmodule(L);
}
