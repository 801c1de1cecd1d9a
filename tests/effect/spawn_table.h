// A spawn table: each number requested once from a seeded engine and
// stepped at 1/60 s, with a line at 0.1, 0.4 and 1.0 s of what lives then:
// the held pieces by texture, the first piece's position, the longest life
// a piece has left, the effects in the table by class and the sounds asked
// for since the line before. Families keep one table per number list as a
// golden, so a change to what a number builds or when shows in review.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"

namespace effect_test {

// An effect test whose pieces carry their textures: the stand-in pictures
// are written before it runs.
class PicturedEffectTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    WriteEffectPictures(files_);
  }
  d3d_test::PictureFiles files_;
};

class spawn_table_t {
 public:
  // The request every number of the tables gets.
  static EffectRequest Request(int id) {
    EffectRequest request;
    request.id = id;
    request.position = D3DXVECTOR3(1, 0, -2);
    request.target = D3DXVECTOR3(4, 0, -2);
    request.direction.x = 0.5f;
    request.scale = 2.0f;
    request.param1.f = 3.0f;
    request.param2.f = 0.25f;
    return request;
  }

  // The frames (at 60 a second) whose lines are written; a longer effect
  // adds a late one.
  using frames_t = std::initializer_list<int>;

  static std::string Table(const std::vector<int>& numbers, frames_t frames = {6, 24, 60}) {
    InitEffectSystem();
    std::string out;
    for (int id : numbers) out += Rows(Request(id), frames);
    return out;
  }

  static std::string Rows(const EffectRequest& request, frames_t frames = {6, 24, 60}) {
    ResetEffectState();
    SeedSpawnEngine();
    sounds_.clear();
    const SoundRequestObserver previous = SetSoundRequestObserver(&OnSound);
    CEffect* kept = CreateEffectById(request);
    // A number that hands its effect back runs here as a keeping caller's would.
    if (kept && !(kept->m_flags & CEffect::kRegistered)) RegisterEffect(kept, 1);
    std::string out;
    int frame = 0;
    for (int until : frames) {
      for (; frame < until; ++frame) {
        EffectFrameTime = 1.0 / 60;
        UpdateEffects(1.0 / 60);
      }
      out += Line(request.id, until / 60.0);
    }
    SetSoundRequestObserver(previous);
    ResetEffectState();
    return out;
  }

 private:
  static void OnSound(const char* name, std::int32_t level, double delay) {
    char text[96];
    std::snprintf(text, sizeof text, "%s@%d+%.4g", name, level, delay);
    sounds_.push_back(text);
  }

  static std::string Line(int id, double seconds) {
    char text[160];
    std::snprintf(text, sizeof text, "%d %.1fs pieces", id, seconds);
    std::string out = text;
    std::map<std::string, int> textures;
    double longest = 0;
    const std::vector<const CBillboard*> pieces = HeldPieces();
    for (const CBillboard* b : pieces) {
      const char* name = b->m_texture ? b->m_texture->LogName() : nullptr;
      ++textures[name ? name : "-"];
      longest = std::max(longest, b->m_duration - b->m_time);
    }
    for (const auto& [name, count] : textures) out += " " + name + "=" + std::to_string(count);
    if (!pieces.empty()) {
      const float* p = pieces.front()->m_cur.position;
      std::snprintf(text, sizeof text, "; first (%.4g %.4g %.4g); longest %.4g s", p[0], p[1], p[2], longest);
      out += text;
    }
    std::map<std::string, int> classes;
    for (const CEffect* e : EffectTable.slots)
      if (e) ++classes[ClassName(typeid(*e))];
    out += "; effects";
    for (const auto& [name, count] : classes) out += " " + name + "=" + std::to_string(count);
    out += "; sounds";
    for (const std::string& s : sounds_) out += " " + s;
    sounds_.clear();
    return out + "\n";
  }

  static inline std::vector<std::string> sounds_;
};

}  // namespace effect_test
