// The steps of the "Script" process whose parts of the scenario engine are
// not built yet (the message windows, the page-end mark, the backlog, the
// button bar, the layers and their timelines, Live2D, the save snapshot, the
// read-text record, the scenario reset and the replay after a load): one class whose bodies are
// neutral (nothing shown, nothing held, nothing to step), reached through
// scenario_steps(). Each part overrides its operations when it lands; the
// process and its callers do not change.
#pragma once

#include "base/installed.h"

namespace Script {

class scenario_steps_t {
 public:
  virtual ~scenario_steps_t() = default;

  // ---- message windows and the page-end mark ----
  // The current window's frame has been loaded (its page-end mark point set).
  virtual bool MessageFrameLoaded() { return true; }
  virtual bool LoadMessageFrame() { return false; }
  // The page-end mark exists (or is being made).
  virtual bool PageEndMarkExists() { return true; }
  virtual void CreatePageEndMark() {}
  virtual void ShowPageEndMark() {}
  virtual void HidePageEndMark() {}
  virtual void SyncPageEndMarkMode() {}
  virtual void BeginModeAnimation() {}
  virtual void UpdatePageEndMark() {}
  // The current window is in its shown state (display state 2).
  virtual bool WindowShown() { return true; }
  virtual void HideWindows(bool /*at_once*/) {}
  virtual void ShowWindows() {}
  // Both windows back to display state 0, pageLines -1, reset (the
  // two-window mode changed).
  virtual void ResetWindows() {}
  // The window whose page ends gets pageLines -1: the current one, or the
  // other one in the two-window mode.
  virtual void EndPageLines(bool /*other_window*/) {}
  // The current window's page texture is ready as the render target.
  virtual bool PreparePageTexture() { return true; }
  // Window backgrounds, faces, buttons and text planes of the shown windows.
  virtual void DrawMessageWindows() {}

  // ---- backlog and button bar ----
  virtual bool BacklogOpen() { return false; }
  virtual void BacklogClose() {}
  // The backlog window's input and the button bar's (cursor in client
  // pixels, inside the client area, dt); true when they consumed the input.
  virtual bool BacklogInput(int /*x*/, int /*y*/, bool /*inside*/, double /*dt*/, bool consumed) { return consumed; }
  virtual bool ButtonBarInput(int /*x*/, int /*y*/, bool /*inside*/, double /*dt*/, bool consumed) { return consumed; }
  virtual void UpdateButtonSlide(int /*x*/, int /*y*/, bool /*inside*/, double /*dt*/) {}
  virtual void MoveCursorOffBar() {}
  virtual void RefreshButtonEnables() {}
  virtual void BacklogDraw() {}

  // ---- read modes and records ----
  // Whether skip is in force this frame (the skip keys and the latch);
  // neutral: as it is.
  virtual bool IsSkipKeyHeld(bool skip_active) { return skip_active; }
  // A choice menu is open.
  virtual bool ChoiceOpen() { return false; }
  // The current page has not been read before.
  virtual bool PageUnread() { return false; }
  virtual void SaveReadTextRecord() {}

  // ---- layers, Live2D, snapshots ----
  virtual void UpdateLive2DInteractions(double /*dt*/) {}
  virtual void AdvanceTimelines(double /*dt*/) {}
  virtual void UpdateLive2D(double /*alpha*/, bool /*draw*/) {}
  virtual void UpdateSnapshotState() {}
  // Clears what the scenario shows; full unless the camp takes over.
  virtual void ClearScenarioScreen(bool /*full*/) {}

  // ---- the reset, the replay after a load and the save thumbnail ----
  // Everything of the scenario back to its state before a story starts.
  virtual void ResetScenario() {}
  // Runs the restarted script silently up to the page count a load left in
  // the replay record, answering choices from the choice history; false
  // without a script host.
  virtual bool ReplayToSavedPoint() { return false; }
  // Writes the slot's thumbnail from the last save snapshot; true when it
  // was written.
  virtual bool WriteSnapshotThumbnail(int /*slot*/) { return false; }
};

inline ostrel::installed_t<scenario_steps_t>& scenario_steps_slot() {
  static ostrel::installed_t<scenario_steps_t> slot;
  return slot;
}
inline scenario_steps_t& scenario_steps() { return scenario_steps_slot().get(); }

}  // namespace Script
