// The sound's random choices (which of a voice's alternatives plays first)
// drawn from the game data's program-wide 32-bit engine, so they follow the
// game's seeds like every other draw.
#pragma once

#include <cstdint>

#include "core/sound/sound_services.h"

namespace ostrel::data {

class sound_random_t final : public sound::program_random_t {
 public:
  std::int32_t uniform_int(std::int32_t lo, std::int32_t hi) override;
};

// Installs sound_random_t as the sound's engine; start-up calls it.
void install_sound_random();

}  // namespace ostrel::data
