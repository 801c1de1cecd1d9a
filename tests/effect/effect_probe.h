// The effect probe: one request of a number from a seeded engine, stepped
// through UpdateEffects on a fixed schedule, written as a canonical journal
// of what it built (pieces, table events, sounds asked for), floats to 5
// significant digits. Goldens keep the journal's SHA-256, so a change to any
// piece, track, class or sound of a number shows as a changed fingerprint.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/piece_dump.h"

namespace effect_test {

class effect_probe_t {
 public:
  static constexpr int kDigits = 5;

  // The three requests every number is probed with: plain, scaled up with
  // variant and parameters, and small with negative and integer words.
  static std::vector<EffectRequest> Requests(int id) {
    std::vector<EffectRequest> out(3);
    for (EffectRequest& r : out) {
      r.id = id;
      r.position = D3DXVECTOR3(1, 0, -2);
      r.target = D3DXVECTOR3(4, 0, -2);
    }
    out[1].scale = 7.0f;
    out[1].variant = 3;
    out[1].param1.f = 0.25f;
    out[1].param2.f = 1.0f;
    out[1].direction.x = 0.5f;
    out[2].scale = 0.5f;
    out[2].variant = 6;
    out[2].param1.i = 25;
    out[2].param2.i = 1;
    out[2].direction.x = -1.0f;
    return out;
  }

  // The journal of one request; the engine is reset and seeded first and
  // emptied afterwards.
  static std::string Journal(const EffectRequest& request) {
    std::string out;
    Journal(request, out);
    return out;
  }

  // The same, written over `out`: a caller probing many requests keeps one
  // buffer, whose pages a journal of a megabyte or more then finds ready.
  static void Journal(const EffectRequest& request, std::string& out) {
    ResetEffectState();
    SeedSpawnEngine();
    out.clear();
    char line[256];
    std::snprintf(line, sizeof line, "request %d scale=%.*g variant=%d p1=%08X p2=%08X dir=%.*g\n", request.id, kDigits,
                  request.scale, request.variant, static_cast<unsigned>(request.param1.i),
                  static_cast<unsigned>(request.param2.i), kDigits, request.direction.x);
    out += line;
    sounds_ = &out;
    const SoundRequestObserver previous = SetSoundRequestObserver(&OnSound);
    {
      ledger_recorder_t record;
      CEffect* returned = CreateEffectById(request);
      out += "returned " + (returned ? ClassName(typeid(*returned)) : std::string("-")) + "\n";
      if (returned && !(returned->m_flags & CEffect::kRegistered)) delete returned;
      Step(out, 0, 0.0, record);
      double t = 0;
      // Thirty frames, then four long ones: the start in detail, then the end.
      for (int i = 1; i <= 34; ++i) {
        const double dt = i <= 30 ? 1.0 / 60 : 0.25;
        t += dt;
        Step(out, i, dt, record);
      }
      (void)t;
    }
    SetSoundRequestObserver(previous);
    sounds_ = nullptr;
    out += DumpEngine();
    ResetEffectState();
  }

 private:
  static void OnSound(const char* name, std::int32_t level, double delay) {
    char line[128];
    std::snprintf(line, sizeof line, "sound %s level=%d delay=%.*g\n", name, level, kDigits, delay);
    *sounds_ += line;
  }

  // One update, then what it left: the table's inserts since the last step,
  // the live effects and the held pieces in full at the steps worth reading.
  static void Step(std::string& out, int index, double dt, ledger_recorder_t& record) {
    const std::size_t inserted = record.effects.size();
    EffectFrameTime = dt;
    UpdateEffects(dt);
    char line[160];
    std::snprintf(line, sizeof line, "step %d dt=%.*g inserts=%zu live_effects=%d pieces=%d\n", index, kDigits, dt,
                  record.effects.size() - inserted + (index == 0 ? inserted : 0), LiveEffects(), CountPieces());
    out += line;
    for (const CEffect* e : EffectTable.slots) {
      if (!e) continue;
      std::snprintf(line, sizeof line, "  effect %s t=%.*g layer=%d\n", ClassName(typeid(*e)).c_str(), kDigits,
                    e->m_time, e->m_layer);
      out += line;
    }
    if (index != 0 && index != 1 && index != 10 && index != 30 && index != 34) return;
    for (const CBillboard* b : HeldPieces()) {
      out += "  ";
      AppendBillboard(out, *b, kDigits);
      out += "   now";
      AppendFloats(out, " p", b->m_cur.position, 3, kDigits);
      AppendFloats(out, " s", b->m_cur.size, 2, kDigits);
      std::snprintf(line, sizeof line, " a=%u\n", b->m_cur.color >> 24);
      out += line;
    }
  }

  static int LiveEffects() {
    int n = 0;
    for (const CEffect* e : EffectTable.slots) n += e ? 1 : 0;
    return n;
  }

  static inline std::string* sounds_ = nullptr;
};

}  // namespace effect_test
