// The clickable links of a scene: sprite layers (or, failing a sprite,
// picture layers) that `_setlink` makes into links and `_startlink` waits
// on. The pointer hovers a link's group (its animations play on the stage:
// layer/LinkLayers.h), the arrows walk between links, a click or Enter
// chooses one and "Code" takes its group; a cancelable wait also ends on a
// right click, Escape or Space.
#pragma once

#include <cstdint>

#include "host/base/win_types.h"
#include "scenario/state/LinkRecord.h"

namespace Script {

// `_setlink`: the sprite layer of the name becomes a link of the group
// with the animations of states 0 to 4 (up to the first empty one), and
// plays state 0. Nothing without such a sprite layer.
void AddSpriteLink(const char* sprite, std::int32_t group, const char* const animations[5]);
// `_startlink`: waits for the player's link (or, during a replay, takes the
// recorded answer). keep lets the wait be cancelled; a cancel then chooses
// the link named by label when there is one.
void StartLinkSelect(bool keep, const char* sprite, const char* label);
// `_haslink`: any link (null or empty name), or a link of that layer name.
bool HasLink(const char* name);

// Ends the link wait with the link (or -1, a cancel): "Code" takes its group
// (-1 for a cancel) and the chosen group plays its state-2 animations.
void ChooseLink(std::int32_t index);
// Every link's hover chain stops and the list is emptied (`_clearlink`).
void ClearLinks();

// The link under the pointer (client pixels): the nearest sprite link whose
// hit rectangle holds it, or a picture link whose area holds it; -1 none.
std::int32_t LinkAt(POINT cursor);
// The link an arrow key moves to from the origin (null: no origin), -1 none.
std::int32_t LinkByArrow(WPARAM key, const POINT* origin);
// Where a link stands: its sprite's position, else its picture's; false
// when its layer is gone.
bool LinkPosition(std::int32_t index, POINT* at);
// The link markers (sprite layers named "_" and a link's name): hidden for
// the focused link, shown again and faded out for the others.
void RefreshLinkMarkers();

}  // namespace Script
