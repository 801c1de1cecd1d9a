// Two small pieces of the title screen: the easing curves its tracks choose
// by index, and the keyboard cursor that turns arrow keys into pointer moves
// and Return and Escape into clicks, so that every choice on the title goes
// through its mouse handling.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/base/win_types.h"

namespace Title {

using EaseFunc = float (*)(double t);
inline constexpr int kEasingCount = 23;
extern const std::array<EaseFunc, kEasingCount> TitleEasingTable;
// The curve of an index; an index outside the table is the straight line (1).
float Ease(std::int32_t index, double t);
// Whether the curve takes a root (its value of a negative progress is none).
bool EaseTakesRoot(std::int32_t index);

// One selectable item as the cursor sees it.
// Whether the point lies in the rectangle (right and bottom edges outside).
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

struct CursorCell {
  std::int32_t x = 0, y = 0;  // centre
  RECT rect{};
  int key = 0;  // VK_PRIOR or VK_NEXT for the page buttons, else 0
};

class CCursor {
 public:
  enum Direction { kLeft = 0, kUp = 1, kRight = 2, kDown = 3 };
  // The key table: Left, Up, Right, Down, Return, Escape.
  static constexpr int kKeys[6] = {37, 38, 39, 40, 13, 27};

  void Clear() { cells_.clear(); }
  void AddCell(const RECT& rect, int key);
  // The cell an arrow moves to from a cell: the nearest that way whose
  // extent across the direction overlaps the cell's, else the nearest that
  // way, else the cell itself. Looked for at the key press, not for every
  // cell at each rebuild: an item file can lay out thousands of cells, and
  // every pair of them would be weighed.
  std::size_t Neighbour(std::size_t cell, int direction) const;
  // True when the key was handled (messages posted to the window).
  bool OnKey(HWND window, POINT pointer, int key);
  // The cell the keys start from: the first that is not a page button.
  std::size_t FirstCell() const;
  // Puts the pointer on the cell ((left + right) / 2, bottom - 1) and posts
  // the mouse move.
  void MoveTo(HWND window, std::size_t cell);
  const std::vector<CursorCell>& Cells() const { return cells_; }

 private:
  // The title never wraps at the edges.
  std::vector<CursorCell> cells_;
};

}  // namespace Title
