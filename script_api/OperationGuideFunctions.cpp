// The script functions of the operation guide: the table of controls that a
// script fades in over the scene and out again, and whether one is showing.
#include <cmath>
#include <limits>

#include "interface/operation_guide.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

// The guides are the program's, not the battle's: a script may show one
// before a battle starts (the battle's start takes it away).
bool IsOperationGuide() { return ostrel::Interface::operation_guide_shown(); }

void SetOperationGuide(script::bind::optional<bool> show, double vertical, double seconds) {
  // Beyond a float's range the share is infinite (the layout keeps the
  // table near the screen); a plain conversion would be undefined there.
  const float share = std::isnan(vertical) || std::fabs(vertical) <= std::numeric_limits<float>::max()
                          ? static_cast<float>(vertical)
                          : (vertical > 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
  ostrel::Interface::set_operation_guide(show.value_or(false), share, seconds);
}

}  // namespace

void script_api::RegisterOperationGuideFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "BTL_IsOperationGuide", IsOperationGuide);
  SCRIPT_FUNCTION(L, "_BTL_SetOperationGuide", SetOperationGuide);
}
