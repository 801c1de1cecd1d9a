/*
 * Builds a small WAV for each table row out of nothing but arithmetic: decaying sine tones and
 * filtered noise. WriteEffectSounds walks the table, synthesise computes one sound as doubles, and
 * wav_bytes clamps and scales them and puts the header in front; making the folder and storing the
 * bytes is left to the helpers shared with the pictures. The random numbers of a sound come from a
 * generator seeded by its name alone, so sounds share no state, and adding or reordering rows
 * leaves the others' samples as they were.
 */
#include "tools/effect_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <vector>

#include "base/random.h"
#include "tools/effect_pictures.h"

namespace effect_assets {
namespace {

using kind = sound_kind_t;

// One row per sound name the effects play; a family that plays a new name
// adds its row.
constexpr effect_sound_t kSounds[] = {
    {"ef005", kind::hit},     {"ef014", kind::chime},   {"ef026", kind::hit},     {"ef037", kind::fire},
    {"ef044", kind::whoosh},  {"ef048", kind::whoosh},  {"ef051", kind::ice},     {"ef060", kind::hit},
    {"ef061", kind::hit},     {"ef063", kind::fire},    {"ef064", kind::fire},    {"ef071", kind::chime},
    {"ef072", kind::hit},     {"ef073", kind::whoosh},  {"ef075", kind::fire},    {"ef075b", kind::fire},
    {"ef077", kind::whoosh},  {"ef077b", kind::ice},    {"ef077c", kind::thunder}, {"ef077d", kind::thunder},
    {"ef078", kind::hit},     {"ef078b", kind::fire},   {"ef078c", kind::hit},    {"ef079", kind::hit},
    {"ef082", kind::whoosh},  {"ef093", kind::hit},     {"ef095", kind::ice},     {"ef096b", kind::chime},
    {"ef098", kind::chime},   {"ef103", kind::chime},   {"ef104", kind::chime},   {"ef105", kind::chime},
    {"ef107", kind::chime},   {"ef108", kind::chime},   {"ef109", kind::chime},   {"ef109b", kind::fire},
    {"ef112", kind::chime},   {"ef117b", kind::ice},    {"ef117c", kind::ice},    {"ef121", kind::ice},
    {"ef146b", kind::thunder}, {"ef147", kind::fire},   {"ef148", kind::fire},    {"ef153", kind::thunder},
    {"ef212", kind::whoosh},  {"ef213", kind::whoosh},  {"ef228", kind::fire},    {"ef300", kind::hit},
    {"ef376", kind::ice},     {"ef382", kind::chime},   {"ef600", kind::fire},    {"ef703", kind::whoosh},
    {"ef704", kind::fire},    {"ef70z", kind::chime},   {"ef70z2", kind::chime},  {"ef720", kind::whoosh},
    {"ef802", kind::chime},   {"ef803", kind::thunder}, {"ef805", kind::chime},   {"ef806", kind::ice},
    {"ef807z", kind::whoosh}, {"ef810", kind::whoosh},  {"ef906", kind::chime},   {"ef907", kind::whoosh},
    {"ef908", kind::whoosh},  {"ef909", kind::whoosh},  {"ef925b", kind::thunder}, {"ef925c", kind::thunder},
    {"ef929", kind::hit},     {"ef929b", kind::fire},   {"ef930", kind::thunder}, {"ef930b", kind::thunder},
    {"ef931", kind::thunder}, {"ef933", kind::hit},     {"ef940", kind::whoosh},  {"ef940b", kind::whoosh},
    {"sb000", kind::hit},     {"sb001", kind::hit},     {"sb002", kind::hit},     {"sb005", kind::hit},
    {"sb006", kind::hit},     {"sb020", kind::hit},     {"sb021", kind::hit},     {"sb022", kind::hit},
    {"sb023", kind::hit},     {"sb024", kind::hit},     {"sc015", kind::hit},     {"se023", kind::chime},
    {"se027", kind::chime},   {"se070", kind::chime},   {"se076", kind::chime},   {"se089", kind::whoosh},
    {"se910", kind::chime},   {"se911", kind::chime},
};

// Both the sample count and the WAV header take the rate from here, so a change keeps length and
// pitch. It must stay above twice the highest tone, which is 3600 Hz times a pitch just under 1.2,
// about 4320 Hz.
constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// A fixed engine per name, so every build writes the same bytes.
ostrel::xorshift128_t name_engine(const char* name) {
  // The 32-bit FNV-1a hash of the name, relying on unsigned wraparound. The cast to an unsigned
  // byte keeps characters above 127 from being sign-extended.
  std::uint32_t h = 2166136261u;
  for (const char* c = name; *c; ++c) h = (h ^ static_cast<std::uint8_t>(*c)) * 16777619u;
  // A xorshift state must not be all zero, which the set low bit rules out. Hashes that differ
  // only in that bit still give different states through the last word.
  return ostrel::xorshift128_t{h | 1u, 362436069u, 521288629u, 88675123u ^ h};
}

// Maps a 32-bit draw to -1 up to just below 1: 0 gives -1 and 2147483648 gives 0.
double noise(ostrel::xorshift128_t& engine) { return static_cast<double>(engine.next()) / 2147483648.0 - 1.0; }

// The samples of one sound: its kind's shape at a pitch the name shifts.
std::vector<double> synthesise(const effect_sound_t& sound) {
  ostrel::xorshift128_t engine = name_engine(sound.name);
  // A remainder of 0 gives 0.8, 500 gives 1.0 and 999 gives 1.1996. This is the engine's first
  // draw and the noise uses the later ones, so a draw added before it would change every sound.
  const double pitch = 0.8 + 0.4 * static_cast<double>(engine.next() % 1000) / 1000.0;
  double seconds = 0.3;
  switch (sound.kind) {
    case kind::hit: seconds = 0.25; break;
    case kind::whoosh: seconds = 0.4; break;
    case kind::fire: seconds = 0.5; break;
    case kind::ice: seconds = 0.35; break;
    case kind::thunder: seconds = 0.7; break;
    case kind::chime: seconds = 0.6; break;
  }
  // The fraction is cut off: a hit has 0.25 * 22050 = 5512.5, so 5512 samples.
  const int count = static_cast<int>(seconds * kRate);
  std::vector<double> out(static_cast<std::size_t>(count));
  // They carry over from sample to sample, so they must stay outside the loop.
  double low = 0, low2 = 0;  // one-pole low-pass states
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate, f = t / seconds;
    const double n = noise(engine);
    double s = 0;
    switch (sound.kind) {
      case kind::hit:  // a thump under a short burst of noise
        // Moves 0.3 of the way to the new noise value: from 0 with noise at 1 it goes to 0.3, then
        // 0.51. A smaller factor gives a darker sound.
        low += 0.3 * (n - low);
        s = 0.45 * low * std::exp(-30 * t) + 0.5 * std::sin(kTwoPi * 90 * pitch * t) * std::exp(-18 * t);
        break;
      case kind::whoosh: {  // noise swelling and fading while its colour sweeps
        // Runs from 0.02 at both ends to 0.27 in the middle, opening the filter and closing it
        // again.
        const double cut = 0.02 + 0.25 * std::sin(3.14159 * f);
        low += cut * (n - low);
        s = 1.1 * low * std::sin(3.14159 * f) * std::sin(3.14159 * f);
        break;
      }
      case kind::fire: {  // a low roar with crackles
        low += 0.08 * (n - low);
        // One sample in 600 on average, about 18 crackles in the half second.
        const double crackle = (engine.next() % 600 == 0) ? 0.9 * n : 0.0;
        // Rises over the first 0.1 s and falls in a straight line to zero at the end.
        s = (1.5 * low + crackle) * std::min(1.0, 10 * t) * (1 - f);
        break;
      }
      case kind::ice:  // bright falling tones over a hiss
        // The falling factor multiplies t inside the sine, so the heard pitch drops further than
        // the factor does: to 0.4 of its start, not 0.7.
        s = 0.45 * std::sin(kTwoPi * 2400 * pitch * (1 - 0.3 * f) * t) * std::exp(-8 * t) +
            0.35 * std::sin(kTwoPi * 3600 * pitch * t) * std::exp(-12 * t) + 0.1 * n * std::exp(-10 * t);
        break;
      case kind::thunder:  // a crack, then a long low rumble
        low += 0.04 * (n - low);
        // A second filter fed by the first takes out more of the highs; what remains is weak,
        // hence the gain of 3 below.
        low2 += 0.04 * (low - low2);
        s = 0.8 * n * std::exp(-60 * t) + 3.0 * low2 * std::exp(-3 * t);
        break;
      case kind::chime:  // three partials ringing out
        // The weights add up to 1, so the sum stays within -1 to 1.
        s = (0.5 * std::sin(kTwoPi * 880 * pitch * t) + 0.3 * std::sin(kTwoPi * 1320 * pitch * t) +
             0.2 * std::sin(kTwoPi * 1760 * pitch * t)) *
            std::exp(-5 * t);
        break;
    }
    // A few milliseconds of fade at the end, so no sound ends in a click.
    s *= std::min(1.0, (seconds - t) / 0.005);
    out[static_cast<std::size_t>(i)] = s;
  }
  return out;
}

// Lowest byte first, as WAV wants: 22050 is 0x5622 and goes out as 22 56.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

std::vector<std::uint8_t> wav_bytes(const std::vector<double>& samples) {
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own field and the tag before it: 4 bytes of "WAVE", 24 of format
  // chunk and 8 of data chunk header make 36.
  put_le(out, 36 + data_size, 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // mono
  put_le(out, kRate, 4);
  put_le(out, kRate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  put_le(out, data_size, 4);
  for (double s : samples) {
    // Clamping comes first, so the result stays within 20000 either way and fits 16 bits with
    // headroom; 0.5 becomes 10000.
    const long v = std::lround(std::clamp(s, -1.0, 1.0) * 20000);
    // Going through the 16-bit types keeps the two's complement pattern, so -1 is stored as FF FF.
    put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
  }
  return out;
}

}  // namespace

const effect_sound_t* EffectSounds(std::size_t* count) {
  *count = std::size(kSounds);
  return kSounds;
}

bool WriteEffectSounds(const std::string& folder, std::string* why) {
  // The first failure ends the run; sounds already written stay in the folder.
  if (!MakeAssetFolder(folder, why)) return false;
  for (const effect_sound_t& sound : kSounds)
    if (!WriteAssetFile(std::filesystem::path(folder) / (std::string(sound.name) + ".wav"), wav_bytes(synthesise(sound)),
                        why))
      return false;
  return true;
}

}  // namespace effect_assets
