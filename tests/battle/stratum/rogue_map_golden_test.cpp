// Three default-profile floors from fixed seeds, kept as text: any change to
// the generator's draws or their order shows up here. The files are written
// only when SOLMARCH_UPDATE_GOLDEN=1 is set; their diff is reviewed like code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "battle/stratum/rogue_map.h"
#include "battle/stratum/rogue_map_text.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_roots.h"

namespace {

using ROGUE::CRogueMap;

// Puts the parts in a fixed order: seed bytes, grid sizes, one line per coarse cell, one per room,
// then the tile picture. Kinds, links and doors are printed as raw numbers, so a change in them
// shows even where the picture stays the same.
std::string golden_text(const CRogueMap& map, const unsigned char (&seed)[16]) {
  std::string out = "seed:";
  char line[200];
  for (unsigned char b : seed) {
    std::snprintf(line, sizeof line, " %02x", b);
    out += line;
  }
  std::snprintf(line, sizeof line, "\ncoarse: %d x %d, tiles: %d x %d, rooms: %zu\n", map.width, map.height,
                map.tile_width, map.tile_height, map.rooms.size());
  out += line;
  for (std::size_t i = 0; i < map.cells.size(); ++i) {
    const CRogueMap::cell_t& c = map.cells[i];
    std::snprintf(line, sizeof line, "cell %2zu: kind %d room %2d links %2d %2d %2d %2d doors", i, c.kind, c.room,
                  c.link[0], c.link[1], c.link[2], c.link[3]);
    out += line;
    for (const CRogueMap::door_t& d : c.door) {
      std::snprintf(line, sizeof line, " (%d,%d)", d.x, d.y);
      out += line;
    }
    out += '\n';
  }
  for (std::size_t n = 0; n < map.rooms.size(); ++n) {
    // Both lists run in parallel: entry n of each is the same room, once in coarse cells and once
    // in tiles. The printed number is n + 1 because cells count rooms from 1, so entry 0 is the
    // room that cells name as 1.
    const CRogueMap::rect_t& r = map.rooms[n];
    const CRogueMap::rect_t& t = map.tile_rooms[n];
    std::snprintf(line, sizeof line, "room %zu: cells %d %d %d %d, tiles %d %d %d %d\n", n + 1, r.x, r.y, r.w, r.h, t.x,
                  t.y, t.w, t.h);
    out += line;
  }
  return out + ROGUE::tile_text(map);
}

class RogueMapGolden : public stratum_test::floor_state_test {};

TEST_F(RogueMapGolden, DefaultProfileFloorsStayAsReviewed) {
  // The order matters: the seed at index k is compared with the file numbered k + 1, so index 0
  // goes with floor_1.txt. A new seed belongs at the end, with the loop's bound raised, or the
  // existing seeds move to other files.
  const unsigned char seeds[3][16] = {
      {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
      {0x5d, 0x1c, 0x0e, 0x77, 0x3a, 0x90, 0xf2, 0x44, 0xc8, 0x61, 0x2b, 0xd3, 0x08, 0x9f, 0xe5, 0x16},
      {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0x7f, 0xff, 0xff, 0xfe},
  };
  test_support::temp_roots_t roots;  // no room table: the defaults
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    CRogueMap map;
    ROGUE::CreateRogueMap(map, 1u, seeds[k]);
    const std::string text = golden_text(map, seeds[k]);
    test_support::expect_golden("tests/battle/stratum/golden/floor_" + std::to_string(k + 1) + ".txt", text);
  }
}

}  // namespace
