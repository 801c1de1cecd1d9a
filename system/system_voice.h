// The scripts' hooks of the system screens: the function fields of the Lua
// table `system_voice`, called around saving, loading, restarting and
// quitting. A hook that answers true (or nothing) has played its own sound.
#pragma once

namespace ostrel::system {

// Calls system_voice[name]() when it is a function; plays `default_sound`
// (null: none) unless the hook handled it. Without a script host, or when
// the hook fails, it did not handle it.
bool CallSystemVoiceHook(const char* name, const char* default_sound);

}  // namespace ostrel::system
