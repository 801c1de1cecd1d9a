// The silent replay after a load: the script restarted at its save point runs
// page after page, unseen and unheard, up to the page the save was made on,
// answering its choices from the recorded choice history.
#pragma once

#include <cstdint>

namespace Script {

// The most steps one replay makes before it gives up (logged).
inline constexpr std::int32_t kReplayStepLimit = 100000;

// One step: a page waiting for the player is let go at once, the read modes
// end, the script runs once and every timeline it started runs to its end.
void ReplayStep();
// Replays up to the page count the load left in the replay record; true
// without pages to replay, false without a script host. It ends at the
// target, when the script interrupts it, when no script frame is left, at a
// script error or at the step limit; the music, the looping sounds, the back
// voices and the master volume then come back as at a normal end.
bool ReplayToSavedPoint();

}  // namespace Script
