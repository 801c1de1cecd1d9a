// The stand-in effect sounds: one short WAV for each sound name the effects
// play, synthesised by kind (a hit, a whoosh, fire, ice, thunder or a
// chime), each name at a pitch of its own. The sample build writes them
// into the packed sound folder.
#pragma once

#include <string>

namespace effect_assets {

enum class sound_kind_t { hit, whoosh, fire, ice, thunder, chime };

struct effect_sound_t {
  const char* name;
  sound_kind_t kind;
};

// Every sound name of the effects, in name order.
const effect_sound_t* EffectSounds(std::size_t* count);

// Writes "<name>.wav" for every sound into the folder (made when missing):
// 16-bit mono at 22,050 Hz. False with the reason in *why.
bool WriteEffectSounds(const std::string& folder, std::string* why);

}  // namespace effect_assets
