/*
 * Writes directions and coordinates to a stream and returns that stream, so calls can be chained
 * within one line.
 */
#include "battle/world/debug_text.h"

namespace ostrel::battle {

std::ostream& dir_name(std::ostream& out, std::int32_t dir) {
  static const char* const names[] = {"North", "NE", "East", "SE", "South", "SW", "West", "NW"};
  if (dir == -1) return out << "Unknown";
  // The range test guards the table index: 2 prints East, while 8 and -2 print as numbers.
  if (dir >= 0 && dir < 8) return out << names[dir];
  return out << dir;
}

std::ostream& write_point3(std::ostream& out, const float (&point)[3]) {
  return out << '(' << point[0] << ',' << point[1] << ',' << point[2] << ')';
}

std::ostream& write_point2(std::ostream& out, const float (&point)[2]) {
  return out << '(' << point[0] << ',' << point[1] << ')';
}

std::ostream& write_cell(std::ostream& out, stratum::point_t cell) {
  return out << '(' << cell.x << ',' << cell.y << ')';
}

}  // namespace ostrel::battle
