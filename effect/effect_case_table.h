// The table of effect bodies the factory dispatches through: one row per
// effect number 1 to 715. Numbers that share a body (aliases) share a row,
// so a body registers once for its whole group. The effect families fill
// their rows at start-up (InitEffectSystem); a row nobody filled builds
// nothing.
#pragma once

#include <cstdint>

class CEffect;
struct EffectRequest;

using EffectCaseFn = CEffect* (*)(const EffectRequest& request);

inline constexpr int kEffectNumberCount = 715;

// The number whose body serves the number: itself, the first number of its
// alias group, or 0 for numbers without a body (out of range, 106, 108, 109).
int EffectBodyOf(int id);

class EffectCaseTable {
 public:
  // Fills the row of the number's alias group; ignored for numbers without a body.
  static void SetCase(int id, EffectCaseFn fn);
  // The body of the number, or null while its row is empty.
  static EffectCaseFn Case(int id);
  // How many of the 715 numbers have a body registered.
  static int RegisteredCount();
  static void Clear();
};
