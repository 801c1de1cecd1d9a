// The numbers and labels that jump out of a unit in battle: damage and
// healing amounts cut digit by digit from the "bt_number" picture, the miss
// label and the level-up label. A pop-up lays its billboards in its first
// update and ends there; the billboards play out on their own.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "host/gpu/x/d3dx_math.h"

// The pop-up curves: a jump with a small bounce that rests at half height
// (fed the age in seconds), a linear rise over 0.3 and a square rise over 0.2.
double EasePopBounce(double t);
double EaseRamp30(double t);
double EaseSquareRamp20(double t);

namespace efEffect {

class CPopup : public CEffect {
 public:
  static constexpr int kMissLabel = 10;
  static constexpr int kLevelUpLabel = 11;
  static constexpr int kMaxDigits = 10;

  // A label: kind 10 (miss) or 11 (level up).
  CPopup(const D3DXVECTOR3& position, int kind);
  // A number in digit row `kind` (0 to 4); its magnitude is shown, the most
  // negative number as 2147483647. Any other kind shows nothing.
  CPopup(const D3DXVECTOR3& position, std::int32_t number, int kind, bool large);
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  std::int32_t m_value = 0;
  std::int32_t m_kind;
  std::int32_t m_digits[kMaxDigits];
  std::int32_t m_digitCount = 0;
  std::int32_t m_nextDigit = 0;
  std::int32_t m_row;
  std::uint8_t m_large = 0;

 private:
  void SpawnDigits(float scale);
  void SpawnLabel(float scale, float distance);
};

}  // namespace efEffect

// The texture rectangle (u0, v0, u1, v1) of a digit in a row of "bt_number".
void PopupDigitCell(int digit, int row, float* rect);
