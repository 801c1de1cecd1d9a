// The random map generator. A floor is laid out on a coarse grid of cells
// (empty, passage or part of a rectangular room) whose sides are then opened
// or closed, and the coarse grid is blown up into the tile grid: every column
// and row gets a width in tiles, rooms become tile rectangles and open sides
// become corridors. Every decision is a draw of the shared engine after the
// floor's seed was copied onto it, in a fixed order, so a seed gives the same
// floor on every machine; saves keep only the seed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/random.h"
#include "base/smart_ptr.h"
#include "platform/d3d/d3d_texture.h"
#include "battle/stratum/room_tables.h"

namespace ROGUE {

class CRogueMap {
 public:
  // A rectangle: covers x to x + w - 1 and y to y + h - 1.
  struct rect_t {
    std::int32_t x, y, w, h;
    friend bool operator==(const rect_t&, const rect_t&) = default;
  };

  // The four sides of a coarse cell, in the order the cell keeps them.
  enum side_t { west = 0, north = 1, east = 2, south = 3 };

  // Cell kinds and the values of a side's link.
  static constexpr std::int32_t kind_unset = 0, kind_empty = 1, kind_passage = 2, kind_room = 3;
  static constexpr std::int32_t link_undecided = 0, link_passage = 2, link_room = 3, link_closed = 9, link_open = 10;

  struct door_t {
    std::int32_t x = -1, y = -1;
    friend bool operator==(const door_t&, const door_t&) = default;
  };

  // A coarse cell. room: the room number from 1, -1 for empty and passage
  // cells and for a room start that found no space, 0 while unset. Each side
  // is stored in both cells it separates, and the two values may differ.
  struct cell_t {
    std::int32_t kind = kind_unset;
    std::int32_t room = 0;
    std::int32_t label = 0;  // scratch of the floods
    std::int32_t link[4] = {0, 0, 0, 0};
    door_t door[4];  // where a corridor leaves the cell towards each side
    friend bool operator==(const cell_t&, const cell_t&) = default;
  };

  // Kinds of a tile.
  static constexpr std::int32_t tile_wall = 1, tile_corridor = 2, tile_room = 3;

  struct tile_t {
    std::int32_t cell = -1;  // the coarse cell that produced the tile; -1 for a wall
    std::int32_t kind = tile_wall;
    std::int32_t room = 0;    // room number for room tiles, -1 for corridors, 0 for walls
    std::uint8_t floor = 0;   // 1 where units may walk
    std::uint32_t flags = 0;  // the floor's map memory
    std::int32_t extra1 = 0;
    std::int32_t extra2 = 0;
    friend bool operator==(const tile_t&, const tile_t&) = default;
  };

  std::int32_t width = 0;     // coarse columns
  std::int32_t height = 0;    // coarse rows
  std::vector<cell_t> cells;  // row by row; cell number x + y * width
  std::vector<rect_t> rooms;  // in coarse cells; room n is element n - 1
  std::int32_t tile_width = 0;
  std::int32_t tile_height = 0;
  std::vector<tile_t> tiles;       // row by row
  std::vector<rect_t> tile_rooms;  // the rooms in tiles, same numbering

  // The minimap: the layout painted once ("RadarMap") and the explored mask
  // painted from the tiles' flags ("OpenMap"), one square of pixels per tile.
  com_ptr<D3DTexture> radar_map;
  com_ptr<D3DTexture> open_map;
  std::int32_t pixels_per_tile = 8;
  bool open_map_wanted = false;
  bool centred = false;       // the last draw's placement
  float scale = 0.0f;         // screen pixels per texture pixel at the last draw
  float drawn_width = 0.0f;   // the last draw's size on screen
  float drawn_height = 0.0f;

  // Map flags of a tile.
  static constexpr std::uint32_t flag_visited = 1, flag_seen = 2, flag_revealed = 4;

  // The three steps of a generation, each on the shared engine. False when
  // the profile cannot give a map (the message is the caller's).
  bool SplitRect(std::int32_t rooms_min, std::int32_t rooms_max, std::int32_t w, std::int32_t h,
                 std::int32_t room_min_width, std::int32_t room_min_height, std::int32_t room_max_width,
                 std::int32_t room_max_height);
  bool SetPass();
  bool SetTip(std::int32_t column_min, std::int32_t row_min, std::int32_t column_max, std::int32_t row_max,
              std::int32_t room_min_tile_width, std::int32_t room_min_tile_height);

  // Groups of non-empty cells joined through sides that are not closed; 1
  // when no cell is non-empty.
  std::int32_t count_groups();
  // Writes the tile over the rectangle between the two corners (inclusive,
  // in either order), clipped to the tile grid.
  void fill_tiles(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const tile_t& tile);
  // The coarse map as text in the log (the floor report).
  void dump();

  // (Re)creates and paints the minimap textures (0 pixels per tile: 8).
  bool create_minimap(std::int32_t pixels, bool open);
  void redraw_open_map();
  // Marks the inclusive tile rectangle seen (clamped to the grid).
  void mark_seen(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  // The inclusive bounds of the tiles of a room number; false when none.
  bool room_bounds(std::int32_t room, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1, std::int32_t& y1) const;
  // size in design pixels per tile; centred or at the bottom-right corner.
  void draw_minimap(float size, bool centred_on_screen);
  // Appends the "radar" block.
  void encode_map(std::vector<std::uint8_t>& out) const;
  // Device loss (false) releases the textures; reset (true) rebuilds them.
  void on_device_reset(bool reset);

  // The tile at (x, y); the caller keeps inside the grid.
  const tile_t& tile(std::int32_t x, std::int32_t y) const {
    return tiles[static_cast<std::size_t>(y) * tile_width + x];
  }
};

// Whether a profile lies inside the bounds the generator works in. Playable
// floors are a few cells and a few dozen tiles on a side; a grid or a tile
// grid far past that (a damaged or careless room record) is refused by the
// generation itself, in the game and in the data tool alike, with the error
// of the step it would have failed (SplitRect for the coarse grid, SetTip for
// the tiles), rather than let a floor take minutes or gigabytes.
inline constexpr std::int32_t max_profile_cells = 16;     // coarse columns, rows
inline constexpr std::int32_t max_profile_tiles = 1024;  // tile columns, rows
bool profile_in_bounds(const ostrel::stratum::room_params_t& profile);

// Fills the map for a floor: the room record of the floor number (picked
// with a private copy of the seed), then the generation from that profile.
// Throws std::domain_error("rouge map error.") on failure, after logging
// which step failed.
void CreateRogueMap(CRogueMap& map, std::uint32_t floor_number, const void* seed16);

// The generation from a given profile. engine is the private copy of the
// seed, already used for the room-table pick; it draws the room count when
// the profile gives a range. Throws as CreateRogueMap.
void CreateRogueMap(CRogueMap& map, const ostrel::stratum::room_params_t& profile, const void* seed16,
                    ostrel::xorshift128_t engine);

// Failure messages, as logged.
inline constexpr const char* split_rect_error = "CreateRogueMap: SplitRect error.";
inline constexpr const char* set_pass_error = "CreateRogueMap: SetPass error.";
inline constexpr const char* set_tip_error = "CreateRogueMap: SetTip error.";
inline constexpr const char* rogue_map_error = "rouge map error.";

}  // namespace ROGUE
