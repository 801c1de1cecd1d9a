// The choices a story offers: a list menu under the question, built item by
// item (`_param`) or from the texts `_select` passes, then shown; the
// player's answer comes back through the menu's events as the variables
// "Result" (the item's place) and "Code" (its value), is kept in the choice
// history for a replay, in the choice record and in the backlog. While a
// loaded game is replayed no menu shows: each `_select` takes the next
// recorded answer.
#pragma once

#include <array>
#include <cstdint>

class CMenu;
// The choice menu: a list menu with its items' keyboard shortcuts.
class CSelectMenu;

namespace Script {

// The menu item colour of marked items ("*", "@").
inline constexpr std::uint32_t kMarkedItemColour = 0xFF0090FF;

// A new choice menu in the menu list (inactive until shown); null when it
// cannot be made. It takes the pending position and frame colour. A choice
// menu is a list menu whose event callback is OnChoiceMenuEvent.
CSelectMenu* CreateChoiceMenu();
// `_param`: one item of the pending menu (made when there is none), its
// options read from the text's leading marks; an empty text discards the
// pending menu instead. Nothing during a replay.
void AddChoiceItem(const char* text, std::int32_t value, const char* note);
// Destroys the pending menu (when still in the list) and forgets it.
void DiscardPendingChoice();
// Sizes and places the pending menu.
void LayoutChoiceMenu();
// `_select`: shows the choice (the passed texts added as items valued by
// their place) or, during a replay, answers it from the choice history.
void RunSelect(std::int32_t choiceSetNumber, bool cancelable, std::int32_t defaultIndex,
               const std::array<const char*, 16>& items);
// The choice menu's event callback (the list menu's event codes).
int OnChoiceMenuEvent(CMenu* menu, int event, std::intptr_t parameter, void* user);
// The help state of a choice menu's item under the cursor: shown as enabled.
bool ChoiceHelpEnabled(const CMenu& menu);
// The lowest line a choice menu may reach while the window's buttons show.
void SetChoiceBottomLimit(int y);
// The story's list menus (choices and `_Message`) share one look: rows of
// 1.2 base font sizes (single precision, truncated) and the GUI font at the
// base size, so on every screen size a row holds its text.
int StoryMenuRow();
void SetStoryMenuFont(CMenu& menu);

}  // namespace Script
