// Reports of the running battle in the program's log: the one-line floor
// report that every debug command leaves, the text picture of the floor grid
// and the full battle dump. Lines end with CR LF.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string_view>

namespace ostrel::battle {

class system_t;

// The floor part of a report line: the prefix and a tab when given, then
// serial, floor number, level, type name and the floor word's flags.
void write_floor_row(std::ostream& os, const char* prefix, std::uint32_t serial, std::uint32_t level,
                     std::uint32_t floor_word);

// The report line of the current floor: the floor part, the dungeon style,
// the item and trap floors, the maze level, the difficulty and the turns.
void log_floor_report(system_t& world, const char* prefix);

// The floor's grid as text: '#' walls, 'X' tiles without floor, room indexes
// for room tiles, spaces elsewhere; after the map generator's own dump.
void log_floor_picture(system_t& world);

// The battle dump: the player's items, every unit, every floor object, the
// floor picture and the floor's item, extra, trap and stopper tables.
void log_battle_dump(system_t& world);

// A memory text stream that goes to the log in large pieces; words are
// wrapped once a line grows beyond 150 characters.
class dump_stream_t {
 public:
  static constexpr std::size_t flush_size = 16383;
  static constexpr std::size_t wrap_width = 150;

  ~dump_stream_t() { flush(); }
  std::ostream& stream() { return text_; }
  // CR LF; flushes once the stream holds more than flush_size bytes.
  void end_line();
  // " " and the word; nothing for an empty word.
  void add_word(std::string_view word);
  // Writes the whole text to the log (nothing while logging is off) and
  // empties the stream.
  void flush();

 private:
  std::ostringstream text_;
  std::size_t line_start_ = 0;
};

}  // namespace ostrel::battle
