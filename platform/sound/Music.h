// Background music: one hidden window of class "MUSIC" takes every music
// request on the main thread. The streaming kind plays WAV files of the music
// folder through a looping buffer that a streaming thread refills; the audio
// CD kind finds no drive here and plays nothing. Both answer the same
// messages: 1024 play (wparam repeat mode 0 once, 1 loop, 2 continue with the
// companion file; lparam the path or track), 1025 stop, 1026 pause (wparam 1)
// or resume (0), 1027 level 0..10000, 1028 elapsed milliseconds; timer 2
// runs the fades.
#pragma once

#include "host/base/win_types.h"

constexpr UINT WM_MUSIC_PLAY = 1024;
constexpr UINT WM_MUSIC_STOP = 1025;
constexpr UINT WM_MUSIC_PAUSE = 1026;
constexpr UINT WM_MUSIC_LEVEL = 1027;
constexpr UINT WM_MUSIC_ELAPSED = 1028;
constexpr UINT_PTR kMusicFadeTimer = 2;

// The music window, or null.
extern HWND g_musicWindow;

// Start-up: (re)makes the music window for the "MusicDevice" kind (1
// streamed files, 2 audio CD, anything else none). The streaming window
// needs the sound device.
void CreateMusicWindow(DWORD kind);
// Shut-down: stops the music, ends the streaming thread and destroys the window.
void DestroyMusicWindow();

// Stops the music; a fade that was running leaves it at its target level.
void StopMusic();
void PauseMusic(bool pause);
// Fades the level to `target` in steps every 50 ms.
void FadeMusic(DWORD milliseconds, int target);
// The screen disguise's ceiling on the applied level (0..10000); the current
// level is kept, so lifting the ceiling brings the music back.
void SetMusicLevelLimit(int limit);
// The level last applied (0..10000).
int GetMusicLevel();
// The kind the music window was made for (1 streamed files, 2 audio CD, 0 none).
DWORD GetMusicKind();
// Test hook: waits until the streaming thread has made a whole pass that
// began after the call (a look at the buffer and the refill it needs), or
// has ended, so it has seen whatever was done before; false after
// `timeout_ms`. True at once when no thread runs.
bool WaitMusicStreamPass(DWORD timeout_ms);
