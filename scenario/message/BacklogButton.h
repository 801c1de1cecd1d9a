// The backlog opened from the story: the message window's backlog button,
// which the window procedure's F5 and the message menu press too, and the
// "Script" process's scrolling up while a page waits. Opening ends auto and
// skip (the button bar and the page-end mark follow) and the hover of a
// link's group before the backlog window lays the message windows aside.
#pragma once

namespace Script {

// Opens the backlog window at the newest entries (or the oldest) with auto,
// skip and a link's hover ended first; nothing while it shows.
void OpenBacklogFromStory(bool fromOldest);

// The backlog command: opens (or, with `open` false, closes) the backlog when
// the story is on top, input and the backlog are allowed and it holds
// entries; false otherwise.
bool BacklogButton(bool open = true);

}  // namespace Script
