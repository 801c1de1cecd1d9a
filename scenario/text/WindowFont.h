// The current message window's font: made on first use from the message font
// setting, rebuilt when the setting changes, compared by description, and
// the small cache of other fonts the backlog's rows draw with.
#pragma once

#include "scenario/text/TextFont.h"

namespace Script {

// The message font the settings chose (height 0: the window sizes it).
MessageFontDesc& DefaultMessageFontDesc();
// That font at the window's line height: the font a window starts with.
MessageFontDesc WindowDefaultDesc();
// The settings' new choice: windows that have no font yet take it now; the
// settings then call ReloadWindowFont for the current window.
void SetDefaultMessageFont(const MessageFontDesc& desc);

// Equal for drawing: vertical position, quality word, height (0 in `a`
// standing for the window font's height), weight, italic, underline,
// strike-out and face name (bytes up to the end); nothing else counts.
bool FontDescEquals(const MessageFontDesc& a, const MessageFontDesc& b);
// Gives the current window its font when it has none.
void EnsureWindowFont();
// Rebuilds the current window's font (the setting or the base size
// changed); the old font stays when no new one can be made.
void ReloadWindowFont();
// A font for a description other than the window font's (the caller owns
// the reference); null for the window font's own or without a window font.
TextFont* GetFontForDesc(const MessageFontDesc& desc);
// A cached backlog font of the description, else the window font when it
// matches, else null; no reference is added.
TextFont* FindBacklogFont(const MessageFontDesc& desc);
// Caches a font for the backlog's rows (the cache takes the reference); a
// full cache of six drops the font used longest ago first.
void AddBacklogFont(TextFont* font);
// Releases every cached font.
void ClearBacklogFonts();
// Keeps the four fonts used last.
void TrimBacklogFonts();
// How many fonts the cache holds.
std::size_t BacklogFontCount();

}  // namespace Script
