// The script function that names the player's keys: the key bound to an
// action, or an operation-guide text built from the current bindings.
#include <cstdint>
#include <utility>

#include "base/basic_string.h"
#include "base/float_cast.h"
#include "data/keycfg.h"
#include "interface/guide_text.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

// The scripts' device numbers: 2 the keyboard, 3 the pad; any other names no
// device.
std::int32_t input_key_device(std::int32_t script_device) {
  if (script_device == 2) return ostrel::data::KEYCFG::keyboard;
  if (script_device == 3) return ostrel::data::KEYCFG::pad;
  return -1;
}

// Below 1000 an action id; from 1000 an operation-guide row (action - 624,
// the script's device as the column); from 2000 a row (action - 1624) with
// the row's keys combined. Numbers become 32-bit by saturation before the
// range tests, so no script number wraps into another range.
const char* GetInputKeyText(double action_number, double device_number, script::bind::optional<bool> first,
                            script::bind::optional<bool> second) {
  const std::int32_t action = ostrel::saturate_to_int32(action_number);
  const std::int32_t device = ostrel::saturate_to_int32(device_number);
  ostrel::basic_string_t text;
  if (action < 1000) {
    text = ostrel::data::KEYCFG::keycfg_t::instance().key_text(input_key_device(device), action);
  } else if (action < 2000) {
    text = ostrel::Interface::guide_text(action - 624, device, first.value_or(false) ? 0 : 2, second.value_or(false));
  } else {
    text = ostrel::Interface::guide_text(action - 1624, device, 2, false);
  }
  // Held until the binding has pushed it (main thread only).
  static ostrel::basic_string_t result;
  result = std::move(text);
  return result.empty() ? nullptr : result.c_str();
}

}  // namespace

void script_api::RegisterInputKeyFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_BTL_GetInputKeyText", GetInputKeyText);
}
