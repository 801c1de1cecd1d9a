// The floor's exploration memory: tiles touched as units move, rooms marked
// as they are entered, forgetting and revealing, and the "radar" block that
// carries the memory through a save.
#include <cstdint>
#include <optional>

#include "base/log_print.h"
#include "battle/stratum/implement.h"
#include "platform/files/little_endian.h"

namespace ostrel::stratum {

namespace {

using ROGUE::CRogueMap;

// Record sizes as decode_radar reads them: a cell is 3 words, 4 links and 4 doors of 2 words, so
// 15 * 4 = 60 bytes; a tile is 3 words, one byte and 3 more words, 12 + 1 + 12 = 25. They must
// change together with the read loops, which rely on them for their bounds.
constexpr std::size_t radar_cell_bytes = 60;
constexpr std::size_t radar_rect_bytes = 16;
constexpr std::size_t radar_tile_bytes = 25;

// Reads the block front to back; every read checks the bytes left first.
class radar_reader_t {
 public:
  explicit radar_reader_t(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::int32_t> i32() {
    if (bytes_.size() - at_ < 4) return std::nullopt;
    const auto v = static_cast<std::int32_t>(Read32(bytes_.data() + at_));
    at_ += 4;
    return v;
  }
  // A record count whose records fit in the bytes left.
  std::optional<std::size_t> count(std::size_t record_bytes) {
    // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 130 bytes
    // left and 60-byte records, 2 passes and 3 is refused. Zero is accepted. Once a count passes,
    // the loops may dereference each i32() of those records unchecked.
    const auto n = i32();
    if (!n || *n < 0 || static_cast<std::size_t>(*n) > (bytes_.size() - at_) / record_bytes) return std::nullopt;
    return static_cast<std::size_t>(*n);
  }
  // Has no length check of its own, so it may be called only inside records that count() has
  // already admitted.
  std::uint8_t u8() { return bytes_[at_++]; }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool read_rects(radar_reader_t& in, std::vector<CRogueMap::rect_t>& out) {
  const auto n = in.count(radar_rect_bytes);
  if (!n) return false;
  out.resize(*n);
  for (CRogueMap::rect_t& r : out) {
    r.x = *in.i32();
    r.y = *in.i32();
    r.w = *in.i32();
    r.h = *in.i32();
  }
  return true;
}

// The whole block into a scratch map; false when it is cut short or longer
// than its counts say.
bool decode_radar(std::span<const std::uint8_t> block, CRogueMap& out) {
  radar_reader_t in(block);
  if (!in.i32()) return false;  // the format version, not checked
  const auto w = in.i32();
  const auto h = in.i32();
  if (!w || !h) return false;
  out.width = *w;
  out.height = *h;
  const auto cells = in.count(radar_cell_bytes);
  if (!cells) return false;
  out.cells.resize(*cells);
  for (CRogueMap::cell_t& c : out.cells) {
    c.kind = *in.i32();
    c.room = *in.i32();
    c.label = *in.i32();
    for (std::int32_t& l : c.link) l = *in.i32();
    for (CRogueMap::door_t& d : c.door) {
      d.x = *in.i32();
      d.y = *in.i32();
    }
  }
  if (!read_rects(in, out.rooms)) return false;
  const auto tw = in.i32();
  const auto th = in.i32();
  if (!tw || !th) return false;
  out.tile_width = *tw;
  out.tile_height = *th;
  const auto tiles = in.count(radar_tile_bytes);
  if (!tiles) return false;
  out.tiles.resize(*tiles);
  for (CRogueMap::tile_t& t : out.tiles) {
    t.cell = *in.i32();
    t.kind = *in.i32();
    t.room = *in.i32();
    t.floor = in.u8();
    t.flags = static_cast<std::uint32_t>(*in.i32());
    // Two stored words are read past to keep the position in step with the 25-byte record; the
    // extras start at 0 whatever the block holds.
    in.i32();
    in.i32();
    t.extra1 = 0;
    t.extra2 = 0;
  }
  return read_rects(in, out.tile_rooms) && in.at_end();
}

}  // namespace

void implement_t::touch(point_t p, std::int32_t radius) {
  // The unsigned casts let one comparison per axis reject both ends: -1 becomes 4294967295, which
  // is above any valid width.
  if (static_cast<std::uint32_t>(p.x) >= static_cast<std::uint32_t>(width_) ||
      static_cast<std::uint32_t>(p.y) >= static_cast<std::uint32_t>(height_))
    return;
  tile_t& tile = map_.tiles[static_cast<std::size_t>(p.y) * width_ + p.x];
  const std::uint32_t before = tile.flags;
  tile.flags |= CRogueMap::flag_visited;
  map_.mark_seen(p.x - radius, p.y - radius, p.x + radius, p.y + radius);
  // The flag is only ever raised here. map_block() lowers it when it encodes, so touching a tile
  // whose flags stay the same keeps the cached block.
  if (!map_changed_ && tile.flags != before) map_changed_ = true;
}

void implement_t::touch_grid_no(grid_no n, std::int32_t radius) { touch(from_grid_no(n), radius); }

void implement_t::touch_cells(const std::vector<grid_no>& cells) {
  if (cells.empty()) return;
  if (cells.size() == 1) {
    touch_grid_no(cells.front(), 0);
    return;
  }
  for (grid_no n : cells) {
    // Bad cells are skipped one by one, so the rest of the list still counts.
    if (n == no_cell || static_cast<std::uint32_t>(n) >= cell_count_) continue;
    const point_t p = from_grid_no(n);
    tile_t& tile = map_.tiles[static_cast<std::size_t>(n)];
    const std::uint32_t before = tile.flags;
    tile.flags |= CRogueMap::flag_visited;
    map_.mark_seen(p.x, p.y, p.x, p.y);
    if (!map_changed_ && tile.flags != before) map_changed_ = true;
  }
  // One redraw serves the whole batch instead of one per cell.
  map_.redraw_open_map();
}

void implement_t::enter_room(std::int32_t room) {
  if (room == current_room_) return;
  // Stored before the -1 test, so entering -1 and then the same room again marks it anew.
  current_room_ = room;
  if (room == -1) return;
  std::int32_t x0, y0, x1, y1;
  // Rooms count from 0 here and from 1 in the map, so room 0 is looked up as 1.
  if (!map_.room_bounds(room + 1, x0, y0, x1, y1)) return;
  const rect_t r = room_rect(room);
  // The old flags are copied only while map_changed_ is false; once it is true, a comparison could
  // not alter the result.
  std::vector<std::uint32_t> before;
  if (!map_changed_) {
    for (std::int32_t y = r.y0; y < r.y1; ++y)
      for (std::int32_t x = r.x0; x < r.x1; ++x) before.push_back(map_.tile(x, y).flags);
  }
  map_.mark_seen(x0, y0, x1, y1);
  if (map_changed_) return;
  // Walks the copy in the same row-by-row order in which it was filled; both loops must keep the
  // same bounds.
  std::size_t i = 0;
  for (std::int32_t y = r.y0; y < r.y1 && !map_changed_; ++y) {
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
      if (map_.tile(x, y).flags != before[i++]) {
        map_changed_ = true;
        break;
      }
    }
  }
}

void implement_t::forget_map() {
  for (tile_t& t : map_.tiles) t.flags = 0;
  if (map_.open_map) map_.open_map->ColorFill(nullptr, 0);
  map_block_.clear();
  map_changed_ = true;
  // Without this reset, enter_room() would return early for the room the unit is standing in and
  // leave it unmarked.
  current_room_ = -1;
}

void implement_t::reveal_all() {
  // Sets its own bit beside the visited one, so clear_revealed() can take it back without losing
  // what was explored. map_changed_ is not raised.
  for (tile_t& t : map_.tiles) t.flags |= CRogueMap::flag_revealed;
  map_.redraw_open_map();
}

void implement_t::clear_revealed() {
  for (tile_t& t : map_.tiles) t.flags &= ~CRogueMap::flag_revealed;
  map_.redraw_open_map();
}

void implement_t::arrive_at(grid_no n, std::int32_t radius) {
  // A cell outside any room leaves current_room_ as it was, so stepping into a corridor and back
  // does not mark the room again.
  if (const std::int32_t room = room_of(n); room != -1) enter_room(room);
  touch_grid_no(n, radius);
}

// Encodes only after a change and otherwise returns the cached bytes. The reference is to the
// member itself, so its contents change with a later encoding or forget_map().
const std::vector<std::uint8_t>& implement_t::map_block() {
  if (map_changed_) {
    map_block_.clear();
    map_changed_ = false;
    map_.encode_map(map_block_);
  }
  return map_block_;
}

bool implement_t::restore_map(std::span<const std::uint8_t> block) {
  // Decoding into a scratch map means a refused block leaves map_ untouched.
  CRogueMap read;
  if (!decode_radar(block, read)) {
    print_log("restore_map: the \"radar\" block is damaged (%zu bytes); the map memory is not restored",
              block.size());
    return false;
  }
  // The tile count is stored apart from the width and height, so it is compared too: touch()
  // indexes the tiles by the floor's own size.
  if (read.tile_width != width_ || read.tile_height != height_ || read.tiles.size() != cell_count_) {
    print_log("restore_map: the \"radar\" block holds a %d x %d floor of %zu tiles, the floor is %d x %d; "
              "the map memory is not restored",
              read.tile_width, read.tile_height, read.tiles.size(), width_, height_);
    return false;
  }
  map_.width = read.width;
  map_.height = read.height;
  map_.cells = std::move(read.cells);
  map_.rooms = std::move(read.rooms);
  map_.tile_width = read.tile_width;
  map_.tile_height = read.tile_height;
  map_.tiles = std::move(read.tiles);
  map_.tile_rooms = std::move(read.tile_rooms);
  set_grid_size(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
  map_.redraw_open_map();
  return true;
}

}  // namespace ostrel::stratum
