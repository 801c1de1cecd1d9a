// The stand-in actor's figures for the use's presentation: "ATTACK0" of
// 0.8 s with its points L at 0.2, H at 0.4 and D at 0.6 s, and motions
// whose points fall before or after their end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "olib/odlWriter.h"
#include "tests/support/presentation_rig.h"

namespace attack_test {

// A motion's points: L, then H and D counted from L (seconds).
inline std::function<void(odlWriter&)> points(double l, double h, double d) {
  return [l, h, d](odlWriter& map) {
    map.PutString(".L");
    map.PutDouble(l);
    map.PutString(".H");
    map.PutDouble(h);
    map.PutString(".D");
    map.PutDouble(d);
  };
}

// The stand-in's figures with "ATTACK0" beside its usual motions.
inline std::vector<std::uint8_t> attack_puppets() {
  auto root = odlWriter::BeginRootMap();
  root.PutString("X");
  {
    auto kind = odlWriter::BeginMap(root);
    kind.PutString("UNIT\\CH900");
    auto def = odlWriter::BeginMap(kind);
    test_support::timed_motion(def, "STAND", 1.0);
    test_support::timed_motion(def, "ATTACK0", 0.8, points(0.2, 0.2, 0.4));
    test_support::timed_motion(def, "DASH", 0.5, points(0.2, 0.2, 0.4));
    // Ends (0.4 s) before its impact (0.5 s).
    test_support::timed_motion(def, "LATE", 0.4, points(0.2, 0.3, 0.5));
    // Hits (1.0 s) after its end (0.8 s).
    test_support::timed_motion(def, "LONG", 0.8, points(0.2, 0.2, 0.8));
  }
  return root.Finish();
}

}  // namespace attack_test
