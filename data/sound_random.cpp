/*
 * Serves the sound's random integers from the program-wide Xorshift engine once
 * install_sound_random has placed a sound_random_t in the sound's slot.
 */
#include "data/sound_random.h"

#include <memory>

#include "data/xorshift.h"

namespace ostrel::data {

std::int32_t sound_random_t::uniform_int(std::int32_t lo, std::int32_t hi) {
  return Xorshift::uniform_int({lo, hi}, Xorshift::program_engine());
}

void install_sound_random() { sound::program_random_slot().install(std::make_shared<sound_random_t>()); }

}  // namespace ostrel::data
