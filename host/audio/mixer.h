// The software mixer behind the DirectSound buffers: every playing buffer is
// resampled to the output rate, scaled by its volume and pan and summed into
// 16-bit stereo. The audio device pulls it from its own thread; without a
// device a test or a benchmark pulls it by hand, sample by sample if it likes.
#pragma once

#include <cstddef>
#include <cstdint>

struct IDirectSoundBuffer8;

namespace host::audio {

// The output: 44.1 kHz, 16-bit, stereo (the primary buffer's format).
inline constexpr std::uint32_t output_rate = 44100;
inline constexpr int output_channels = 2;

// Mixes the next `frames` frames of every playing buffer into `out`
// (interleaved left, right) and advances their play cursors. Any thread;
// buffers may change while it runs.
void pull(std::int16_t* out, std::size_t frames);

// Whether an audio device pulls the mixer, and its name ("" when none).
bool output_open();
const char* output_name();
const char* output_driver();

// Opens the audio device unless one is open or the program runs headless; a
// device that cannot open is logged once and the mixer goes on unpulled.
void open_output();
// Closes the device (the buffers stay; nothing pulls them any more).
void close_output();

// How loud a buffer is where it plays: the mean absolute sample value (on the
// 16-bit scale, over every channel) of its sound from `window` seconds before
// its play position to `window` seconds after, cut at the buffer's ends. 0
// for a buffer the mixer did not make or one without sound.
double play_level(IDirectSoundBuffer8* buffer, double window = 0.05);

// The linear gain of a volume in hundredths of a decibel (0 full, -10000 and
// below silent), as the buffers apply it.
float volume_gain(long volume);
// The gains of the left and right channel for a pan of -10000 (left only) to
// 10000 (right only): the far channel is lowered by |pan| hundredths of a
// decibel, the near one stays at full gain.
void pan_gains(long pan, float& left, float& right);

}  // namespace host::audio
