// The steps of the "Script" process whose parts of the scenario engine are
// not built yet (the button bar, Live2D, the save snapshot, the scenario reset and the replay
// after a load): one class
// whose bodies are neutral (nothing shown, nothing held, nothing to step),
// reached through scenario_steps(). Each part overrides its operations when
// it lands; the process and its callers do not change.
#pragma once

#include "base/installed.h"

class ISprite;

namespace Script {

class scenario_steps_t {
 public:
  virtual ~scenario_steps_t() = default;

  // ---- the button bar ----
  // The button bar's input (cursor in client pixels, inside the client
  // area, dt); true when it consumed the input.
  virtual bool ButtonBarInput(int /*x*/, int /*y*/, bool /*inside*/, double /*dt*/, bool consumed) { return consumed; }
  virtual void UpdateButtonSlide(int /*x*/, int /*y*/, bool /*inside*/, double /*dt*/) {}
  virtual void MoveCursorOffBar() {}
  virtual void RefreshButtonEnables() {}
  // The bar shows and takes input (the current window shows a page).
  virtual bool IsButtonBarActive() { return false; }
  // The window frame's parts of the button bar: its layout caches cleared,
  // its eight sprites made again as copies of the frame sprite or destroyed,
  // the line that splits the bar's sides, and its draw with the windows'
  // opacity (0 to 1).
  virtual void ResetButtonLayout() {}
  virtual void RebuildButtonSprites(const ISprite& /*frame*/) {}
  virtual void DestroyButtonSprites() {}
  virtual void SetButtonSplitLine(int /*y*/) {}
  virtual void DrawButtonSprites(double /*opacity*/) {}

  // ---- layers, Live2D, snapshots ----
  virtual void UpdateLive2DInteractions(double /*dt*/) {}
  virtual void UpdateSnapshotState() {}
  // A page ended: a snapshot is asked for when the snapshot flags allow one.
  virtual void RequestSnapshotAtPageEnd() {}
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
