// The "Script" process: one per script frame, on the program-wide process
// list. Once a frame it steps the scenario (waits, read modes, input, timed
// text, the script driver that calls the current script's loop function,
// timelines, voices) and the scene under it, and draws the message windows
// over the picture layers.
#pragma once

#include <cstdint>
#include <string>

#include "core/process.h"

struct ScriptManager;

namespace Script {

class CScriptProcess : public CProcess {
 public:
  CScriptProcess();

  int Update(double dt) override;
  int Draw() override;
  // The window's messages while the story is on top: the mouse, the keys
  // and the wheel. 0 when consumed; 1 lets the window procedure go on.
  int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // A non-empty label switches the cancel input on; the cancel input sets
  // cancelInput, which `_SetCancelLabel` with an empty label clears.
  std::string cancelLabel;
  std::int32_t cancelInput = 0;

 private:
  void Step(double dt);
};

// The script host's process callback: 3 answers whether the top process is
// "Script"; 4 makes a "Script" process for a pushed frame; 5 releases the
// topmost "Script" process for a popped one. The answer is 1 for every
// command but 3.
std::int32_t ScriptProcessCallback(ScriptManager* manager, std::int32_t command, std::int32_t result,
                                   std::uint32_t user);

// The process of a popped script frame: the "Script" process nearest the top
// (even under another scene) leaves the list and drops its reference.
void ReleasePoppedScriptProcess();

// The "Script" process nearest the top of the list, or null.
CScriptProcess* TopScriptProcess();

// Milliseconds of a frame of dt seconds on the scenario's frame clock:
// whole milliseconds between the clock before and after the step, so that
// frames of 1/60 s add up to 1000 ms a second; at least 1 for a positive dt.
std::uint32_t FrameMilliseconds(double& clock, double dt);

}  // namespace Script
