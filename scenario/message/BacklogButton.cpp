/*
 * Opens and closes the backlog on behalf of the story. BacklogButton decides whether the command
 * is allowed and plays the matching sound; the opening itself goes through OpenBacklogFromStory,
 * which first ends the modes, waits and link hover kept in the shared ScenarioState.
 */
#include "scenario/message/BacklogButton.h"

#include "core/process.h"
#include "core/sound/sound.h"
#include "core/top_level.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/LinkLayers.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"

namespace Script {

void OpenBacklogFromStory(bool fromOldest) {
  CBacklog& backlog = CBacklog::GetInstance();
  if (backlog.IsOpen()) return;
  ScenarioState& s = GetScenarioState();
  if (s.autoMode || s.skipLatched) {
    s.waitMs = 0;
    s.strictWaitUntil = 0;
    if (s.strictWaitState != 0) s.strictWaitState = -1;
    s.autoMode = 0;
    // With MsgSkipLowCancel set a latched skip survives the opening; auto mode ends either way.
    if (!MessageValues().MsgSkipLowCancel) {
      s.skipActive = 0;
      s.skipLatched = 0;
    }
    // IsButtonEnabled reads the mode flags, so the refresh has to follow their clearing.
    RefreshButtonEnables();
    SyncPageEndMarkMode();
  }
  // The hovered link group loses its hover under the window.
  if (s.linkWaitActive && s.hoveredLink != -1) {
    UnhoverLinkGroup();
    s.hoveredLink = -1;
  }
  backlog.Open(fromOldest);
}

bool BacklogButton(bool open) {
  const ScenarioState& s = GetScenarioState();
  CBacklog& backlog = CBacklog::GetInstance();
  const bool base = IsTopProcess("Script") && !s.systemScreenOpen && !ostrel::core::top_level_open();
  const bool free = base && !s.inputDisabled;
  if (!(free && !s.backlogDisabled && !backlog.Entries().empty())) return false;
  // Closing counts as done even when no backlog was open.
  if (!open) {
    if (backlog.IsOpen()) backlog.Close();
    ostrel::sound::play_se("se002");
    return true;
  }
  if (backlog.IsOpen()) {
    ostrel::sound::play_se("se003");
    return false;
  }
  OpenBacklogFromStory(false);
  ostrel::sound::play_se("se001");
  return true;
}

}  // namespace Script
