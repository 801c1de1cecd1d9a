// The minimap's texels on the GL back end, on the three golden floors: the
// radar after the build, and the open map after the build, after steps that
// mark squares seen one by one, after a redraw from the flags and after the
// whole floor is revealed. Each texture is kept as its size, a count of each
// texel value and a hash of all of them, so any change in what the player
// sees shows up here; the file is written only when SOLMARCH_UPDATE_GOLDEN=1
// is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "battle/stratum/implement.h"
#include "core/graphic.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::stratum;

// The texels of a render-target texture, read back through system memory.
std::vector<std::uint16_t> texels(IDirect3DDevice9* device, D3DTexture* texture) {
  std::vector<std::uint16_t> out;
  com_ptr<IDirect3DSurface9> level;
  com_ptr<IDirect3DSurface9> copy;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->Texture2D()->GetSurfaceLevel(0, &level)) || FAILED(level->GetDesc(&desc)) ||
      FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                 nullptr)) ||
      FAILED(device->GetRenderTargetData(level, copy)) || FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    return out;
  out.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&out[static_cast<std::size_t>(y) * desc.Width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                desc.Width * 2);
  copy->UnlockRect();
  return out;
}

std::string describe(const char* name, const ROGUE::CRogueMap& map, const std::vector<std::uint16_t>& t) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  std::map<std::uint16_t, std::size_t> counts;
  for (std::uint16_t v : t) {
    ++counts[v];
    for (int i = 0; i < 2; ++i) {
      hash ^= (v >> (8 * i)) & 0xFF;
      hash *= 0x100000001B3ull;
    }
  }
  char line[160];
  std::snprintf(line, sizeof line, "  %s: %d x %d, fnv %016" PRIx64 ",", name, map.tile_width * map.pixels_per_tile,
                map.tile_height * map.pixels_per_tile, hash);
  std::string out = line;
  for (const auto& [value, count] : counts) {
    std::snprintf(line, sizeof line, " %04x:%zu", value, count);
    out += line;
  }
  return out + "\n";
}

class MinimapPixels : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    set_grid_size(saved_size_[0], saved_size_[1]);
    GlDeviceTest::TearDown();
  }
  std::uint32_t saved_size_[2] = {grid_width, grid_height};
};

TEST_F(MinimapPixels, GoldenFloorsShowAsReviewed) {
  StartDevice(64, 64);
  if (!app_) return;
  test_support::temp_roots_t roots;  // no room table: the default profile
  const ostrel::xorshift128_t saved_random = ostrel::game_random;
  std::string text;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    holder_t holder;
    const auto& seed = stratum_test::golden_seeds[k];
    ASSERT_TRUE(build(holder, seed, nullptr, nullptr, [&seed](ROGUE::CRogueMap& m) { ROGUE::CreateRogueMap(m, 1u, seed); }));
    ROGUE::CRogueMap& map = *holder.map;
    ASSERT_TRUE(map.radar_map);
    ASSERT_TRUE(map.open_map);
    text += "floor " + std::to_string(k + 1) + "\n";
    text += describe("radar", map, texels(device(), map.radar_map.get()));
    text += describe("open, built", map, texels(device(), map.open_map.get()));
    // Steps along the first room's diagonal, each marking a square seen.
    const rect_t room = holder.floor->room_rect(0);
    for (std::int32_t i = 0; room.x0 + i < room.x1 && room.y0 + i < room.y1; ++i)
      holder.floor->touch({room.x0 + i, room.y0 + i}, 1);
    text += describe("open, stepped", map, texels(device(), map.open_map.get()));
    std::vector<grid_no> cells;
    for (const corridor_t& c : holder.floor->corridors()) cells.push_back(c.cells[c.cells.size() / 2]);
    holder.floor->touch_cells(cells);
    text += describe("open, redrawn", map, texels(device(), map.open_map.get()));
    holder.floor->reveal_all();
    text += describe("open, revealed", map, texels(device(), map.open_map.get()));
  }
  ostrel::game_random = saved_random;
  test_support::expect_golden("tests/battle/stratum/golden/minimap_texels.txt", text);
}

// The radar as rectangles: each floor tile filled, and on each wall tile a
// two-texel strip along every side and a square at every corner that touches
// open ground, later rectangles over earlier ones, clipped to the texture.
std::vector<std::uint16_t> radar_by_rectangles(const ROGUE::CRogueMap& map, std::int32_t s) {
  const std::int32_t w = map.tile_width * s, h = map.tile_height * s;
  std::vector<std::uint16_t> out(static_cast<std::size_t>(w) * h, 0);
  auto fill = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::uint16_t v) {
    for (std::int32_t y = std::max(t, 0); y < std::min(b, h); ++y)
      for (std::int32_t x = std::max(l, 0); x < std::min(r, w); ++x) out[static_cast<std::size_t>(y) * w + x] = v;
  };
  auto wall = [&map](std::int32_t x, std::int32_t y) { return map.tile(x, y).kind == ROGUE::CRogueMap::tile_wall; };
  for (std::int32_t y = 0; y < map.tile_height; ++y)
    for (std::int32_t x = 0; x < map.tile_width; ++x) {
      const std::int32_t X = x * s, Y = y * s;
      if (!wall(x, y)) {
        fill(X, Y, X + s, Y + s, 0xF44F);
        continue;
      }
      auto open = [&](std::int32_t dx, std::int32_t dy) {
        const std::int32_t nx = x + dx, ny = y + dy;
        return nx >= 0 && ny >= 0 && nx < map.tile_width && ny < map.tile_height && !wall(nx, ny);
      };
      const struct {
        std::int32_t dx, dy, l, t, r, b;
      } strips[] = {{0, -1, 0, 0, s, 2},         {0, 1, 0, s - 2, s, s},     {-1, 0, 0, 0, 2, s},
                    {1, 0, s - 2, 0, s, s},       {-1, -1, 0, 0, 2, 2},       {1, -1, s - 2, 0, s, 2},
                    {-1, 1, 0, s - 2, 2, s},      {1, 1, s - 2, s - 2, s, s}};
      for (const auto& k : strips)
        if (open(k.dx, k.dy)) fill(X + k.l, Y + k.t, X + k.r, Y + k.b, 0xFFFF);
    }
  return out;
}

TEST_F(MinimapPixels, RadarAtEveryTileSizeIsItsRectangles) {
  StartDevice(64, 64);
  if (!app_) return;
  test_support::temp_roots_t roots;
  const ostrel::xorshift128_t saved_random = ostrel::game_random;
  holder_t holder;
  const auto& seed = stratum_test::golden_seeds[1];
  ASSERT_TRUE(build(holder, seed, nullptr, nullptr,
                    [](ROGUE::CRogueMap& m) { ROGUE::CreateRogueMap(m, 1u, stratum_test::golden_seeds[1]); }));
  ROGUE::CRogueMap& map = *holder.map;
  for (std::int32_t s : {1, 2, 3, 4, 5, 8, 11}) {
    SCOPED_TRACE(s);
    ASSERT_TRUE(map.create_minimap(s, true));
    EXPECT_TRUE(texels(device(), map.radar_map.get()) == radar_by_rectangles(map, s));
    const std::vector<std::uint16_t> open = texels(device(), map.open_map.get());
    EXPECT_EQ(open.size(), radar_by_rectangles(map, s).size());
    EXPECT_TRUE(std::all_of(open.begin(), open.end(), [](std::uint16_t v) { return v == 0; }));
  }
  ostrel::game_random = saved_random;
}

}  // namespace
