// Small operations of the scenario behind script functions and the shell:
// the builder of layer timeline commands behind `_effect`, the body of
// `_playmovie`, the debug line of `_DispDebugMsg` and the state dump the
// window's dump command writes to the log.
#pragma once

#include <cstdint>
#include <string>

namespace Script {

// One `_effect` call: code 0 hands the built commands to a layer (named by
// the text, else the current layer), codes 1 to 17 append one command.
void AddEffectCommand(std::int32_t code, double x, double y, std::int32_t colour1, std::int32_t colour2,
                      std::int32_t colour3, std::int32_t colour4, const char* text, double duration,
                      std::int32_t ease);
// Clears the face and the layers; no movie is played, so always false.
bool PlayMovie(const char* name);
// The text and CR LF into the log while logging is on (at most 32767 bytes,
// cut at a character boundary).
void DebugMessage(const char* text);
// The line DebugMessage writes.
std::string DebugMessageLine(const char* text);
// The save header, the process and script stacks, the backlog's screen text
// and the active menu's items, into the log.
void DumpScriptState();

// `_wait` with a layer name: 2 while its timeline runs, 1 once it is empty,
// 0 when there is no such layer.
std::int32_t LayerTimelineState(const char* name);

}  // namespace Script
