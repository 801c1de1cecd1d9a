// The game pad settings the start-up settings page stores and start-up
// reads: whether pads are used, whether the player chose one, and which.
#pragma once

#include <cstdint>

namespace ostrel::settings {

// "PadEnable" (default 1) and "PadState" (default 0, 1 chosen by the player).
struct pad_settings_t {
  bool enabled = true;
  bool chosen = false;
};

// The stored "PadIdentity": an XInput port (4 bytes) or a device instance
// GUID (16 bytes). A value of any other size counts as absent.
struct pad_identity_t {
  enum kind_t { not_chosen = 0, nothing_stored = 1, port = 2, guid = 3 };
  kind_t kind = not_chosen;
  std::uint8_t instance[16] = {};
  std::uint32_t port_number = 0;
};

pad_settings_t LoadPadSettings();
// Reads the identity when the settings say the pad is chosen; kind
// not_chosen otherwise.
pad_identity_t LoadPadIdentity(const pad_settings_t& settings);

// Writes "PadState"; 0 only when a value is already stored (-1 then).
int SetPadState(int state);
// Writes the port as a DWORD or the GUID as 16 binary bytes; true on success.
bool SetPadIdentity(const pad_identity_t& identity);

}  // namespace ostrel::settings
