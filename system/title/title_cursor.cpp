/*
 * Computes the easing curves that tracks choose by index, and turns key presses into pointer moves
 * and posted mouse messages. OnKey first looks for a cell with the pressed key, then for the key
 * in kKeys, then for the cell under the pointer. An arrow goes through Neighbour to MoveTo, while
 * Return and Escape end in PostClick as left and right clicks. The cells come from AddCell and
 * their order matters: ties and the starting cell go to the lowest index. With no cells, OnKey
 * handles nothing.
 */
#include "system/title/title_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/win/win.h"

namespace Title {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// A triangle that is 0 at both ends and 1 at t = 0.5; t = 0.25 and t = 0.75 both give 0.5. The Hat
// curves that take roots or powers are built on it.
float H(double t) { return 2.0f * static_cast<float>(std::min(t, 1.0 - t)); }

float One(double) { return 1.0f; }
float Linear(double t) { return static_cast<float>(t); }
float SineIn(double t) { return std::sin(static_cast<float>(t) * kHalfPi); }
// Starts and ends gently: t = 0 gives (cos(pi) + 1) / 2 = 0, t = 0.5 gives 0.5 and t = 1 gives 1.
float CosineS(double t) { return (std::cos(static_cast<float>(1.0 - t) * kPi) + 1.0f) / 2.0f; }
float Root2(double t) { return std::sqrt(static_cast<float>(t)); }
float Root4(double t) { return std::sqrt(std::sqrt(static_cast<float>(t))); }
float Root8(double t) { return std::sqrt(std::sqrt(std::sqrt(static_cast<float>(t)))); }
float Root16(double t) { return std::sqrt(std::sqrt(std::sqrt(std::sqrt(static_cast<float>(t))))); }
float Square(double t) { return static_cast<float>(t * t); }
float Cube(double t) { return static_cast<float>(t * t * t); }
float Fourth(double t) { return static_cast<float>((t * t) * (t * t)); }
float Hat(double t) { return H(t); }
float SineHat(double t) { return std::sin(static_cast<float>(t) * kPi); }
// Runs the cosine from -pi to pi, so it is 0 at both ends and 1 at t = 0.5, with a smooth peak
// where Hat has a corner.
float CosineHat(double t) { return (std::cos(static_cast<float>(2.0 * t - 1.0) * kPi) + 1.0f) / 2.0f; }
float HatRoot2(double t) { return std::sqrt(H(t)); }
float HatRoot4(double t) { return std::sqrt(std::sqrt(H(t))); }
float HatRoot8(double t) { return std::sqrt(std::sqrt(std::sqrt(H(t)))); }
float HatRoot16(double t) { return std::sqrt(std::sqrt(std::sqrt(std::sqrt(H(t))))); }
float HatSquare(double t) { const float h = H(t); return h * h; }
float HatCube(double t) { const float h = H(t); return h * h * h; }
float HatFourth(double t) { const float h = H(t); return (h * h) * (h * h); }

// Squared distances in double: the centres' differences span up to 2^32,
// whose squares no 64-bit integer holds; pixel distances stay exact.
double Square(std::int32_t a, std::int32_t b) {
  const double d = static_cast<double>(std::int64_t{a} - b);
  return d * d;
}

// The comparisons are strict, so a cell whose centre is level with the current one does not lie in
// that direction.
bool InDirection(int direction, std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y) {
  switch (direction) {
    case CCursor::kLeft: return x < cx;
    case CCursor::kUp: return y < cy;
    case CCursor::kRight: return x > cx;
    default: return y > cy;
  }
}

// Compares the extents across the movement: left and right edges for up and down, top and bottom
// edges otherwise. Touching counts, so 0..100 and 100..200 overlap.
bool Overlaps(int direction, const RECT& a, const RECT& b) {
  if (direction == CCursor::kUp || direction == CCursor::kDown) return a.left <= b.right && b.left <= a.right;
  return a.top <= b.bottom && b.top <= a.bottom;
}

// A click where the pointer is (client pixels).
void PostClick(HWND window, bool left, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  // Button down and up are posted, not sent, so they are handled in order after a mouse move that
  // MoveTo has posted before them.
  PostMessageA(window, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, where);
  PostMessageA(window, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, where);
}

// Midpoints are taken in 64 bits: an item's rectangle comes from its file
// and may span past the int range.
LONG Middle(LONG a, LONG b) { return static_cast<LONG>((std::int64_t{a} + b) / 2); }

POINT CellPoint(const CursorCell& c) {
  // The bottom edge lies outside a rectangle for Contains, so the point sits one pixel above it.
  // The test keeps the subtraction from overflowing at the lowest LONG.
  const LONG bottom = c.rect.bottom > std::numeric_limits<LONG>::min() ? c.rect.bottom - 1 : c.rect.bottom;
  return POINT{Middle(c.rect.left, c.rect.right), bottom};
}

}  // namespace

// A position here is the index stored in a track, so entries must not be reordered. EaseTakesRoot
// also names the root curves by position: 4 to 7 and 15 to 18.
const std::array<EaseFunc, kEasingCount> TitleEasingTable = {
    One,    Linear,  SineIn,  CosineS,   Root2,    Root4,    Root8,     Root16,    One,       Square,   Cube,    Fourth,
    Hat,    SineHat, CosineHat, HatRoot2, HatRoot4, HatRoot8, HatRoot16, One,       HatSquare, HatCube, HatFourth};

float Ease(std::int32_t index, double t) {
  if (index < 0 || index >= kEasingCount) index = 1;
  return TitleEasingTable[static_cast<std::size_t>(index)](t);
}

bool EaseTakesRoot(std::int32_t index) { return (index >= 4 && index <= 7) || (index >= 15 && index <= 18); }

void CCursor::AddCell(const RECT& rect, int key) {
  CursorCell cell;
  cell.rect = rect;
  cell.x = Middle(rect.left, rect.right);
  cell.y = Middle(rect.top, rect.bottom);
  cell.key = key;
  cells_.push_back(cell);
}

// Searches twice: first among cells that overlap across the direction, then, if none did, among
// those whose centre merely lies that way. Distances run between centres, and an invalid index
// comes back unchanged.
std::size_t CCursor::Neighbour(std::size_t cell, int direction) const {
  if (cell >= cells_.size()) return cell;
  const CursorCell& c = cells_[cell];
  std::size_t best = cell;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t j = 0; j < cells_.size(); ++j) {
    const CursorCell& o = cells_[j];
    if (j == cell || !InDirection(direction, c.x, c.y, o.x, o.y) || !Overlaps(direction, c.rect, o.rect)) continue;
    const double distance = Square(o.x, c.x) + Square(o.y, c.y);
    // The strict comparison keeps the earlier cell when two are equally near.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = j;
    }
  }
  if (best != cell) return best;
  float nearest = std::numeric_limits<float>::max();
  for (std::size_t j = 0; j < cells_.size(); ++j) {
    const CursorCell& o = cells_[j];
    if (j == cell || !InDirection(direction, c.x, c.y, o.x, o.y)) continue;
    const float dx = static_cast<float>(std::int64_t{o.x} - c.x), dy = static_cast<float>(std::int64_t{o.y} - c.y);
    const float distance = dx * dx + dy * dy;
    if (distance < nearest) {
      nearest = distance;
      best = j;
    }
  }
  return best;
}

void CCursor::MoveTo(HWND window, std::size_t cell) {
  if (cell >= cells_.size()) return;
  const POINT p = CellPoint(cells_[cell]);
  // ClientToScreen overwrites its argument, so p keeps the client position that the mouse message
  // needs, while SetCursorPos takes screen coordinates.
  POINT screen = p;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

bool CCursor::OnKey(HWND window, POINT pointer, int key) {
  if (cells_.empty()) return false;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    // Key 0 marks an ordinary cell, so it must not match a pressed key.
    if (cells_[i].key == 0 || cells_[i].key != key) continue;
    MoveTo(window, i);
    // The click goes to the cell's own point, because pointer still holds the place from before
    // MoveTo.
    PostClick(window, true, CellPoint(cells_[i]));
    return true;
  }
  const int* slot = std::find(std::begin(kKeys), std::end(kKeys), key);
  if (slot == std::end(kKeys)) return false;
  const int index = static_cast<int>(slot - std::begin(kKeys));
  if (index == 5) {
    PostClick(window, false, pointer);
    return true;
  }
  // The cell count stands for "none found", and the search stops at the first cell containing the
  // pointer.
  std::size_t under = cells_.size();
  for (std::size_t i = 0; i < cells_.size() && under == cells_.size(); ++i)
    if (Contains(cells_[i].rect, pointer)) under = i;
  // The keys start at the first item, wherever the pointer rests beside the
  // items (a click on the picture leaves it there): an arrow or Return from
  // there puts the pointer on it, and Return chooses it from there on.
  if (under == cells_.size()) {
    MoveTo(window, FirstCell());
    return true;
  }
  if (index == 4) {
    PostClick(window, true, pointer);
    return true;
  }
  // Arrows: Left, Up, Right, Down are directions 0 to 3 in the same order.
  MoveTo(window, Neighbour(under, index));
  return true;
}

std::size_t CCursor::FirstCell() const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].key == 0) return i;
  // With nothing but page buttons the first of them serves as the start.
  return 0;
}

}  // namespace Title
