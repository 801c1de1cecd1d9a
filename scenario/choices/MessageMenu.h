// The message menu of `_Message`: a short message of one or more lines shown
// over the scene as a list menu that holds the script until the player
// dismisses it. Its lines are recorded in the backlog at once, and from the
// message the player can open the backlog (Up or Page Up on the first line,
// the wheel turned up).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CMenu;

namespace Script {

// The colour of a line marked "*".
inline constexpr std::uint32_t kMessageMarkColour = 0xFF0090FF;

// Builds, shows and activates the menu at the vertical place y (the style
// 0x80 when `styleChoice`, else 0x2), one item per line (cut at CR, LF and
// "/"; no empty line), and records the lines in the backlog; null when the
// list menu refuses it (then nothing is recorded).
CMenu* ShowMessageMenu(std::string_view text, bool styleChoice, std::int32_t y);
// The menu's event callback (the list menu's event codes).
int MessageMenuNotify(CMenu* menu, int code, std::intptr_t item, void* user);
// `_Message`: nothing during a replay; otherwise a snapshot is asked for at
// the page end, the global words are expanded and the menu shown at the
// fraction `position` of the picture area's height.
void ShowMessage(const char* text, bool styleChoice, double position);
// `_SetMenuDefaultFrame`: the five frame pictures of every list menu made
// from now on, "<name>0" to "<name>4" (".png" when the name has no
// extension) of the picture folder; none without a name.
void SetDefaultMenuFrame(const char* name);
// The text the backlog records of a message: every "{...}" group removed
// (double-byte characters stepped over whole); an unclosed "{" drops the rest.
void StripBraceGroups(std::string& text);

}  // namespace Script
