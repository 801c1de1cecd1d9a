// What the scenario reads of the script host's frames (the script and label
// the story stands at), and which script names may be trusted.
#pragma once

#include <string_view>

namespace Script {

// The script path of the n-th frame from the top and the label of the top
// frame; null without a host or such a frame.
const char* ScriptFrameScript(unsigned n);
const char* ScriptFrameLabel();

// True for a script name that may come from outside the program's own data (a
// save, a setting): a relative name without "..", so that it stays inside the
// scripts folder.
bool IsSafeScriptName(std::string_view name);

}  // namespace Script
