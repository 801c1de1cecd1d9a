// The two message windows of a story at work (what each window holds is its
// record, text/WindowRecords.h): the text queue the script functions fill,
// the speaker, face, frame and font of each window, its display state with
// the fades, the page end with its delays, and the draw of the windows over
// the picture layers. Lines become page text through the page layout
// (PageLayout.h) and the page texture (PageRender.h).
#pragma once

#include <cstdint>
#include <string>

#include "scenario/text/WindowRecords.h"

class D3DPlane;

namespace Script {

// ---- What the script functions ask ----
// Queues one line on the current window; always true.
bool AppendText(const char* text);
// "#n": global word n; "*...": no name; the page starts afresh and the face goes.
void SetSpeaker(const char* name);
// The face picture "face\<name>" (none for null, empty or "*...").
void SetFace(const char* name);
void SetFrame(const char* frameName, const char* backgroundName, bool force);
void SetFont(double sizeFactor, std::int32_t weight, bool italic, bool underline, bool strikeOut, const char* face,
             std::int32_t red, std::int32_t green, std::int32_t blue);
void EndPage(std::int32_t pageNumber, double delaySeconds, bool markRead);

// ---- The windows' life ----
// Makes sure the current window has its frame; false without one.
bool LoadMessageFrame();
// The current window's frame has been loaded (its page-end mark point set).
bool MessageFrameLoaded();
// One queued line into page text; false when it held a character that
// cannot be shown (logged).
bool ConsumeTextQueue(const std::string& line);
void FlushTextQueue();
void ShowWindows();
void ShowWindowsNow();
// The windows' display states hidden (WindowRecords.h); an immediate hide
// also moves the planes at once.
void HideWindows(bool immediate);
// The current window is shown (display state 2).
bool WindowShown();
// Both windows hidden with their pages ended (the two-window mode changed).
void ResetWindows();
// The current window's page is over (the other one's in the two-window mode).
void EndPageLines(bool otherWindow);
// Runs every window plane's colour callback now.
void RefreshTextPlanes();
// Both backgrounds take the "WndColor" setting (the preferences changed it).
void ApplyWindowColour();
// The backgrounds, frames, faces and text planes of the shown windows.
void DrawMessageWindows();
// Both windows back to their first state; every device object and font goes,
// the page-end mark's sprite with them.
void ReleaseMessageWindows();

// The colour callback of every window plane: `value` holds the plane's kind
// (0 shadow, 1 mask, 2 word, 3 face, 5 background) and, from bit 8 on, its
// window.
int PlaneColour(D3DPlane* plane, double dt, int value);
inline constexpr int kPlaneShadow = 0, kPlaneMask = 1, kPlaneWord = 2, kPlaneFace = 3, kPlaneBackground = 5;

}  // namespace Script
