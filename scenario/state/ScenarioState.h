// The scenario engine's program-wide state records: the one ScenarioState
// (waits, read modes, input locks, link wait, fades, timed text, the engine
// switches that scripts reach as system flags) and the replay record of a
// loaded game. Plain data, zero-filled at program start; the engine's parts
// read and write the fields they own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"

class CSelectMenu;

namespace Script {

// How the page-end mark is shown (`_SetEnterCursor`; every scenario reset
// puts them back): at all, after the end of the text rather than at the
// window's own place, and whether the text mark stands in for the sprite.
struct EnterCursorSettings {
  std::uint8_t markEnabled = 1;
  std::uint8_t markFollowsText = 0;
  std::uint8_t markSuppressed = 0;
};

// Where the next choice menu stands (`_SetMenuPos`), as fractions of the
// picture area; 0.5 centres it. One menu takes it, then it is centred again.
struct NextMenuPosition {
  float menuPosX = 0.5f;
  float menuPosY = 0.5f;
};

// The frame colour of the next choice menus (`_SetMenuColor`); -1 is the
// menus' own white, and stays in force until changed.
struct MenuFrameColour {
  std::int32_t menuColour = -1;
};

// One timed text event of the character reveal: due on the scenario's text
// clock (seconds; negative once fired), and what it draws, its arguments
// bound in.
struct TimedTextEvent {
  double due = 0;
  std::function<void()> fire;
};

// One reaction of a Live2D layer to the player (`_l2d_eyes`, `_l2d_touch`,
// `_l2d_free`): 1 its eyes follow the cursor, 2 a click on a hit area makes
// it speak and move, 3 it speaks and moves by itself after a while without
// input. The texts are kept whole (no fixed fields).
struct Live2DInteraction {
  std::string layerName;
  std::int32_t kind = 0;
  double timer = 0;   // kinds 1 and 3 (seconds)
  double period = 0;  // kind 3
  std::string hitArea;  // kind 2
  std::string motion;   // kinds 2 and 3
  std::string voices;   // kinds 2 and 3: names split at " ,/"
};

struct ScenarioState {
  // ---- waits ----
  std::uint32_t waitMs = 0;  // what is left of a timed wait
  double strictWaitUntil = 0;  // program-clock seconds, 0 none
  std::int32_t strictWaitState = 0;  // 0 none, -1 cut short by the player (flag 22)
  std::int32_t clickWait = 0;  // the finished page waits for the player
  // The layer the script waits on: `_wait` found its timeline running; the
  // driver lets go of it once the timeline has ended or the layer is gone.
  std::string layerWait;
  double pageEndDelay = 0;  // seconds; becomes waitMs when the page finishes
  double scriptDelay = 0;  // seconds; the script driver holds while positive
  std::uint32_t elapsedMs = 0;

  // ---- link wait ----
  std::int32_t linkWaitActive = 0;
  std::int32_t linkWaitPending = 0;
  std::uint8_t linkCancelable = 0;
  std::int32_t hoveredLink = 0;
  std::string cancelLinkName;
  // The wheel's movement the window's messages gathered: a notch is 120.
  std::int64_t wheelAccumulator = 0;
  std::uint8_t ignoreNextMove = 0;  // the next mouse move is the program's own

  // ---- input ----
  std::int32_t systemScreenOpen = 0;
  std::uint8_t inputHoldUntilRelease = 0;
  float messageFade = 0;
  std::int32_t wheelMark = 0;
  std::uint16_t padRepeatKey = 0;
  double padRepeatTimer = 0;
  std::uint8_t padRepeatFirst = 0;
  std::string typedKeys;  // the window's typed characters, oldest first
  HWND variableWatchDialog = nullptr;  // null while closed
  std::uint8_t restartRequested = 0;
  std::vector<TimedTextEvent> timedTextEvents;
  double timedTextClock = 0;
  double timelineStartTime = 0;  // program clock; set when flag 21 turns on
  double frameClock = 0;  // seconds of all scenario frames; frames' milliseconds come from it
  std::uint8_t stickWasDown = 0;  // the pad stick was pushed down at the last frame
  double effectHoldTimer = 0;
  double wheelCoolDown = 0;

  // ---- message text: the reveal, the auto wait and the text settings ----
  double revealCursor = 0;  // due time of the next timed character
  double charInterval = -1.0;  // seconds per character; negative: the text speed decides
  std::uint32_t autoWaitMs = 0;  // the auto wait the page's lines have added up
  std::string pageText;  // the text shown since the last save snapshot
  std::uint8_t pageTextReset = 0;  // the next line starts pageText afresh
  std::int32_t textDrawPointX = 0x7FFFFFFF;  // in picture units; 0x7FFFFFFF: unset
  std::int32_t textDrawPointY = 0x7FFFFFFF;
  std::int32_t textColumns = 28;
  std::uint8_t pageUnread = 0;  // the page marked last had not been read before
  D3DCOLOR stageColour = 0xFF000000;  // the scene's background colour
  std::int32_t curtainClosed = 0;  // `_curtain`: the bars close (1) or open while scriptDelay runs

  // ---- choices ----
  CSelectMenu* pendingChoice = nullptr;  // being built or shown; dropped once shown
  std::int32_t defaultChoice = -1;  // the item marked "!" by `_param`
  std::int32_t choiceCancelable = 0;
  std::uint8_t choiceOpen = 0;
  std::int32_t choiceSetNumber = 0;
  std::string cursorCallback;  // a Lua function called when the cursor moves
  NextMenuPosition menuPosition;
  MenuFrameColour menuFrame;
  std::int32_t choiceBottomLimit = 0;  // from the lower window's geometry

  // ---- the page-end mark ----
  // bit 0x1: made and gave no sprite (not tried again until released);
  // bit 0x2: to be shown (the text mark reads it)
  std::uint32_t markState = 0;
  std::int32_t markModeShown = 0;  // 1 the mark's animations show auto, 0 skip
  std::int32_t markAutoSeen = 0;  // the auto mode the mark last followed
  EnterCursorSettings enterCursor;

  // ---- the save snapshot (the thumbnail and caption of the next save) ----
  std::uint8_t snapshotRequested = 0;  // take it at the end of this frame
  std::uint8_t snapshotArmed = 0;  // flag 11 was clear at the last page end
  std::int32_t snapshotSuppressed = 0;  // page ends and choices ask for none
  std::uint32_t snapshotRequestWord = 0;  // waits since the last frame, upper 16 bits
  std::uint8_t snapshotBusy = 0;  // the last frame's decision inputs
  std::uint8_t snapshotRequestedByWait = 0;
  std::uint8_t thumbnailWritePending = 0;  // the next snapshot serves the pending slots
  std::string snapshotText;  // the caption stored with the thumbnail

  // ---- frames the frame driver is to run with a step of 0 (a Live2D stand
  // asks for at least 2, so its loading time does not jump the fades); the
  // driver takes the request ----
  std::int32_t stillFramesRequested = 0;

  // ---- the Live2D layers' reactions, in the order they were set up ----
  std::vector<Live2DInteraction> live2dInteractions;

  // ---- the message windows' button bar ----
  double buttonSlide = 1.0;  // 0 hidden to 1 shown

  // ---- the system flags kept here (their numbers in brackets); 9, 10 and
  // 15 are settings of the shell, 22 reads strictWaitState ----
  // 0, 1 and 2 start as the scenario reset leaves them: allowed.
  std::int32_t loadAllowed = 1;         // [0]
  std::int32_t saveAllowed = 1;         // [1]
  std::int32_t titleAllowed = 1;        // [2]
  std::int32_t autoMode = 0;            // [3]
  std::int32_t skipDisabled = 0;        // [4]
  std::int32_t backlogDisabled = 0;     // [5]
  std::int32_t backlogOff = 0;          // [6] set while a replay rebuilds the backlog
  std::int32_t programClosing = 0;      // [7]
  std::int32_t inputDisabled = 0;       // [8]
  std::int32_t snapshotHold = 0;        // [11]
  std::int32_t spareSwitch = 0;         // [12]
  std::int32_t screenshotPosting = 0;   // [13]
  std::int32_t skipActive = 0;          // [14] skip mode in force
  std::int32_t frameRequest = 0;        // [16] the frame skips its drawing
  std::int32_t frameRequestCompanion = 0;  // and runs another frame at once
  std::int32_t currentWindow = 0;       // [17]
  std::int32_t faceOnRight = 0;         // [18]
  std::int32_t twoWindowMode = 0;       // [19]
  std::int32_t ctrlSkipOff = 0;         // [20]
  std::int32_t realTimeTimelines = 0;   // [21]
  std::int32_t skipLatched = 0;         // [23]
  std::int32_t ctrlHeldOver = 0;        // [24]
  std::int32_t smallSnapshot = 0;       // [25]
};

// The music request a replay keeps for its end; number 0 stops the music.
struct PendingMusic {
  std::int32_t number = 0;
  std::uint32_t mode = 0;
  std::int32_t volume = 0;
};

// One answer of the choice history: the "Result" and the "Code" a choice or
// a link left.
struct ChoiceAnswer {
  std::int32_t result = 0;
  std::int32_t code = 0;
  bool operator==(const ChoiceAnswer&) const = default;
};

// The replay of a loaded game up to its saved page.
struct ReplayRecord {
  std::uint8_t replayActive = 0;
  std::uint8_t replayStop = 0;  // set by InterruptSkip: ends the replay loop
  std::int32_t replayTarget = 0;  // the page count to reach
  double totalQueuedDuration = 0;  // the timeline commands of one replay step
  std::int32_t pageCount = 0;  // pages since the last save point
  PendingMusic pendingMusic;
  // The player's answers since the save point, ("Result", "Code") of each
  // choice, saved with the game; a replay answers from them in order.
  std::vector<ChoiceAnswer> choiceHistory;
  std::uint32_t replayChoiceIndex = 0;  // the next answer a replay takes
};

// The one instance of each; both go back to zero after every test.
ScenarioState& GetScenarioState();
ReplayRecord& GetReplayRecord();

// Whether a loaded game is being replayed.
inline bool Replaying() { return GetReplayRecord().replayActive != 0; }

// Characters of the page are still waiting for their reveal time.
bool AnyTimedTextPending(const ScenarioState& s);
// Every character still waiting is due now: the next reveal shows the rest.
void MakeTimedTextDue(ScenarioState& s);

// Asks the open variable-watch dialog to show the variables again.
void RefreshVariableWindow();

// The main window is the active window.
bool MainWindowActive();
// Another window of the program has the focus: a control of one of the
// program's dialogs (a modeless one such as the variable watch gives it back).
bool OtherWindowActive();

}  // namespace Script
