// What the effect tests that step the table by hand share: a step of the
// table, a count of the held pieces by picture and a log of the sounds asked
// for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_sound.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/piece_dump.h"

namespace effect_test {

// Steps the table: one frame of dt.
inline void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

// How many held pieces show a picture whose name holds the text.
inline int PiecesWith(const char* texture) {
  int n = 0;
  for (const CBillboard* b : HeldPieces())
    if (b->m_texture && std::string(b->m_texture->LogName()).find(texture) != std::string::npos) ++n;
  return n;
}

// The sounds asked for while it lives, as name and delay.
class sound_log_t {
 public:
  sound_log_t() {
    current_ = this;
    previous_ = SetSoundRequestObserver(&On);
  }
  ~sound_log_t() {
    SetSoundRequestObserver(previous_);
    current_ = nullptr;
  }
  sound_log_t(const sound_log_t&) = delete;
  sound_log_t& operator=(const sound_log_t&) = delete;

  int Count(const std::string& name) const {
    return static_cast<int>(std::count_if(sounds.begin(), sounds.end(), [&](const auto& s) { return s.first == name; }));
  }
  std::vector<std::pair<std::string, double>> sounds;

 private:
  static void On(const char* name, std::int32_t, double delay) { current_->sounds.emplace_back(name, delay); }
  static inline sound_log_t* current_ = nullptr;
  SoundRequestObserver previous_ = nullptr;
};

}  // namespace effect_test
