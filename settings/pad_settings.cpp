/*
 * Reads and writes the game pad choice in the registry. LoadPadIdentity depends on the result of
 * LoadPadSettings: the identity is looked up only when "PadState" is non-zero, so storing an
 * identity alone does not make it count.
 */
#include "settings/pad_settings.h"

#include <cstring>

#include "base/registry_store.h"

namespace ostrel::settings {

pad_settings_t LoadPadSettings() {
  pad_settings_t s;
  s.enabled = RegReadMainDword("PadEnable", 1) != 0;
  s.chosen = RegReadMainDword("PadState", 0) != 0;
  return s;
}

pad_identity_t LoadPadIdentity(const pad_settings_t& settings) {
  pad_identity_t id;
  if (!settings.chosen) return id;
  // Set before the read, so a failed read or an unexpected size returns nothing_stored.
  id.kind = pad_identity_t::nothing_stored;
  std::uint8_t bytes[16] = {};
  DWORD size = 0;
  if (!RegReadDword("main", "PadIdentity", bytes, sizeof bytes, &size)) return id;
  if (size == 4) {
    std::memcpy(&id.port_number, bytes, 4);
    id.kind = pad_identity_t::port;
  } else if (size == 16) {
    std::memcpy(id.instance, bytes, 16);
    id.kind = pad_identity_t::guid;
  }
  return id;
}

int SetPadState(int state) {
  return RegWriteDwordIfChanged("main", "PadState", static_cast<DWORD>(state), 0);
}

bool SetPadIdentity(const pad_identity_t& identity) {
  switch (identity.kind) {
    case pad_identity_t::port:
      return RegWriteDword("main", "PadIdentity", identity.port_number);
    case pad_identity_t::guid:
      return RegWriteValue(HKEY_CURRENT_USER, "main", "PadIdentity", REG_BINARY, identity.instance,
                           sizeof identity.instance);
    // The kinds without an identity write nothing and leave the stored value as it was.
    default: return false;
  }
}

}  // namespace ostrel::settings
