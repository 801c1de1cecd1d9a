/*
 * Looks into the script manager's stack of frames, whose last element is the top, and hands out
 * pointers to text the frames hold.
 */
#include "scenario/state/ScriptFrames.h"

#include "base/inside_name.h"
#include "script/LuaScript.h"

namespace Script {

const char* ScriptFrameScript(unsigned n) {
  if (!g_ScriptManager || n >= g_ScriptManager->frames.size()) return nullptr;
  // With 3 frames, n = 0 reads index 2.
  return g_ScriptManager->frames[g_ScriptManager->frames.size() - 1 - n].script.c_str();
}

const char* ScriptFrameLabel() {
  if (!g_ScriptManager || g_ScriptManager->frames.empty()) return nullptr;
  return g_ScriptManager->frames.back().label.c_str();
}

bool IsSafeScriptName(std::string_view name) { return ostrel::stays_inside_folder(name); }

}  // namespace Script
