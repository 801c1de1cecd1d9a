// The program-wide fader that turns sounds down to silence once their owner
// lets them go (the alert's warning sound): batches of playing buffers,
// lowered by a tenth of their gain every 100 ms on a window-less timer of
// the message loop, stopped at silence and let go. The fader lives from
// start-up until the release at exit kills its timer and lets go of what it
// still holds; from then on it takes nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/base/win_types.h"
#include "host/win/win_types.h"

class DSSound;
namespace Script {
class ListedSound;
}

namespace ostrel::Interface {

// The buffers a sound effect just started, each held as a listed sound (a
// device restart destroys buffers whatever holds them: a listed sound that
// finds its buffer gone forgets it instead of releasing it).
std::vector<Script::ListedSound> listed_sounds(std::vector<std::shared_ptr<DSSound>>&& played);

// Takes the buffers over and starts the timer when none runs. Nothing is
// taken, and no timer starts, while the program is quitting or once the
// fader is gone: the caller keeps its buffers then. False when nothing was
// taken.
bool fade_out_sounds(std::vector<Script::ListedSound>& batch);

// One step of the fader, the timer's procedure: every buffer still playing
// loses a tenth of its linear gain; one at no gain is stopped; stopped ones
// are let go, empty batches dropped, and with none left the timer is
// killed.
void sound_fader_tick(HWND window, UINT message, UINT_PTR id, DWORD time);

// The release at exit: kills the timer, lets go of every buffer and takes
// nothing more.
void release_sound_fader();

// For tests and the trace: whether the fader still takes sounds, its timer
// (0 when none runs) and the buffers it holds.
bool sound_fader_alive();
UINT_PTR sound_fader_timer();
std::size_t sound_fader_buffers();

// The gain of a volume in hundredths of a decibel (0 at -10,000 and below,
// 1 at 0 and above), and the volume of a gain (0 at 1 and above, -10,000 at
// silence), as the fader converts them.
double fader_gain(std::int32_t volume);
std::int32_t fader_volume(double gain);

}  // namespace ostrel::Interface
