// The frame driver: one frame of the whole program (measure the step, advance
// the time-driven services, step the processes, draw, present), the
// program-wide flags that hold time, and the message loop that runs frames
// while the program is idle.
#pragma once

#include <functional>

#include "base/main_window.h"
#include "host/base/win_types.h"
#include "host/win/win_types.h"

class TDISGUISE;

// Seconds on the program clock at which the previous frame measured its time;
// 0 before the first frame.
extern double g_LastFrameTime;
// While non-zero every frame gets dt 0 and the loop runs no idle frames.
extern int g_DialogMode;
// While non-zero every frame gets dt 0.
extern int g_Paused;
// 1 at start; while 0 (deactivated or minimised) no time is measured.
extern int g_Running;
// One frame only: the next frame gets dt 1/30 s and sets g_DialogMode again.
extern int g_FixedStepRequest;
// While positive each frame measures afresh; each real frame decrements it.
extern int g_TimeSkipFrames;
// 0 none; negative: switch to full screen; positive: switch to a window.
extern int g_ScreenModeRequest;
// The active screen disguise (null when none); the disguise itself keeps it.
extern TDISGUISE* g_Disguise;

// Frame-rate counters: the current measuring window's start (0 before the
// first drawn frame) and frame count, and the last full window's frame count
// and length. A window ends at the first frame more than 1.0 s after it began.
extern double g_FpsWindowStart;
extern unsigned g_FpsWindowFrames;
extern unsigned g_FpsLastFrames;
extern double g_FpsLastLength;


// One frame. real_frame is true for the message loop's frames and false for
// repaint frames, which always have dt 0 and do not poll the input.
void PresentFrame(bool real_frame);
// PresentFrame, and a second one at once when system flag 16 asked for it.
void RunFrame(bool real_frame);

// The program's message loop: frames back to back while no message waits
// and the dialog mode is off; messages through the accelerator table, else
// translated and dispatched; a frame at once after a mouse-button change.
// Returns the WM_QUIT exit code, or 0 after frame_limit frames of the loop
// (a negative limit runs until WM_QUIT). before_frame, when set, is called
// with the number of each loop frame (from 1) before that frame runs.
int RunMessageLoop(HACCEL accelerators, long frame_limit = -1,
                   const std::function<void(long)>& before_frame = nullptr);

// Upper bound on the zero-time passes one frame makes after its top process
// changed; a longer chain of replacements is logged and left to the next frame.
constexpr int kMaxProcessPasses = 64;
