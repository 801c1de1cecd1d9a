// The minimap of a generated map: two small 16-bit textures painted with
// rectangles, and the "radar" block that carries the map and its exploration
// flags through a save. A whole texture is painted in memory and loaded in
// one upload; the few squares a step uncovers are filled on the device.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "battle/stratum/rogue_map.h"
#include "core/graphic.h"
#include "host/gpu/format.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/little_endian.h"

namespace ROGUE {

namespace {

constexpr D3DCOLOR minimap_floor = 0xFF4040FF;
constexpr D3DCOLOR minimap_white = 0xFFFFFFFF;
constexpr D3DCOLOR minimap_dark = 0xFF010101;
constexpr D3DCOLOR minimap_tint = 0x9CFFFFFF;

void fill_pixels(D3DTexture* texture, LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR color) {
  const RECT r{left, top, right, bottom};
  texture->ColorFill(&r, color);
}

// A texture's level 0 in memory, in its own format, cleared to colour 0
// (zero bytes in every format) and painted with the rectangles the device
// would fill, clamped to the texture as the device's fills are.
class texel_canvas_t {
 public:
  texel_canvas_t(BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc)
      : bits_(bits),
        pitch_(pitch),
        format_(desc.Format),
        bpp_(host::gpu::format_info(desc.Format).bytes_per_pixel),
        width_(static_cast<LONG>(desc.Width)),
        height_(static_cast<LONG>(desc.Height)) {
    for (UINT y = 0; y < desc.Height; ++y) std::memset(bits_ + static_cast<std::size_t>(y) * pitch_, 0, desc.Width * bpp_);
  }
  void fill(LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR color) {
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (left >= right || top >= bottom) return;
    BYTE texel[16] = {};
    host::gpu::encode_color(format_, color, texel);
    // The first row texel by texel, the others copied from it.
    BYTE* first = bits_ + static_cast<std::size_t>(top) * pitch_ + static_cast<std::size_t>(left) * bpp_;
    const std::size_t span = static_cast<std::size_t>(right - left) * bpp_;
    if (bpp_ == 2) {
      for (std::size_t at = 0; at < span; at += 2) std::memcpy(first + at, texel, 2);
    } else {
      for (std::size_t at = 0; at < span; at += bpp_) std::memcpy(first + at, texel, bpp_);
    }
    for (LONG y = top + 1; y < bottom; ++y) std::memcpy(first + static_cast<std::size_t>(y - top) * pitch_, first, span);
  }

 private:
  BYTE* bits_;
  UINT pitch_;
  D3DFORMAT format_;
  UINT bpp_;
  LONG width_, height_;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool minimap_is_wall(const CRogueMap& map, std::int32_t x, std::int32_t y) { return map.tile(x, y).kind == CRogueMap::tile_wall; }

bool minimap_inside(const CRogueMap& map, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < map.tile_width && y < map.tile_height;
}

// A visited tile shows in full; a wall beside anything known shows its edges.
// `fill(left, top, right, bottom, colour)` paints the open map.
template <typename Fill>
void apply_open_rule(const CRogueMap& map, std::int32_t x, std::int32_t y, Fill&& fill) {
  const std::int32_t s = map.pixels_per_tile;
  const std::uint32_t flags = map.tile(x, y).flags;
  bool white = (flags & CRogueMap::flag_visited) != 0;
  if (!white && minimap_is_wall(map, x, y)) {
    for (std::int32_t dy = -1; dy <= 1 && !white; ++dy) {
      for (std::int32_t dx = -1; dx <= 1 && !white; ++dx) {
        if ((dx || dy) && minimap_inside(map, x + dx, y + dy) && (map.tile(x + dx, y + dy).flags & 7u)) white = true;
      }
    }
  }
  if (white) fill(x * s, y * s, (x + 1) * s, (y + 1) * s, minimap_white);
}


// The radar: floor tiles in full, and on each wall tile a strip along every
// side and a square at every corner that touches open ground.
void paint_radar(const CRogueMap& map, std::int32_t s, texel_canvas_t& radar) {
  for (std::int32_t y = 0; y < map.tile_height; ++y) {
    for (std::int32_t x = 0; x < map.tile_width; ++x) {
      const LONG X = x * s, Y = y * s;
      if (!minimap_is_wall(map, x, y)) {
        radar.fill(X, Y, X + s, Y + s, minimap_floor);
        continue;
      }
      auto open_at = [&map, x, y](std::int32_t dx, std::int32_t dy) {
        return minimap_inside(map, x + dx, y + dy) && !minimap_is_wall(map, x + dx, y + dy);
      };
      if (open_at(0, -1)) radar.fill(X, Y, X + s, Y + 2, minimap_white);
      if (open_at(0, 1)) radar.fill(X, Y + s - 2, X + s, Y + s, minimap_white);
      if (open_at(-1, 0)) radar.fill(X, Y, X + 2, Y + s, minimap_white);
      if (open_at(1, 0)) radar.fill(X + s - 2, Y, X + s, Y + s, minimap_white);
      if (open_at(-1, -1)) radar.fill(X, Y, X + 2, Y + 2, minimap_white);
      if (open_at(1, -1)) radar.fill(X + s - 2, Y, X + s, Y + 2, minimap_white);
      if (open_at(-1, 1)) radar.fill(X, Y + s - 2, X + 2, Y + s, minimap_white);
      if (open_at(1, 1)) radar.fill(X + s - 2, Y + s - 2, X + s, Y + s, minimap_white);
    }
  }
}

// The same radar written row by row, every texel once, for 16-bit texels and
// tiles of two texels or more, where no strip reaches past its own tile.
// Within a tile row a texel row lies in the top strips (its first two rows),
// the bottom strips (its last two) or neither, and rows alike hold the same
// texels, so each kind of row is built once and copied to the others. On such
// a row a tile shows one of six spans (floor, clear, white, or white at its
// left, right or both edges), each made once. Texels past the map (a texture
// larger than asked for) are cleared.
void paint_radar_rows(const CRogueMap& map, std::int32_t s, BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc) {
  std::uint16_t floor_texel = 0, white_texel = 0;
  host::gpu::encode_color(desc.Format, minimap_floor, &floor_texel);
  host::gpu::encode_color(desc.Format, minimap_white, &white_texel);
  const auto span = static_cast<std::size_t>(s);
  enum : unsigned { left = 1, right = 2, across = 3, floor_span = 4, spans = 5 };
  std::vector<std::uint16_t> spans_made(spans * span, 0);  // span k at k * s; 0 is clear
  for (std::size_t c = 0; c < span; ++c) {
    const bool at_left = c < 2, at_right = c + 2 >= span;
    for (unsigned k = left; k <= across; ++k)
      if (((k & left) && at_left) || ((k & right) && at_right) || k == across) spans_made[k * span + c] = white_texel;
    spans_made[floor_span * span + c] = floor_texel;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(desc.Width) * 2;
  const auto map_columns = std::min<std::size_t>(static_cast<std::size_t>(map.tile_width) * span, desc.Width);
  const UINT map_rows = std::min<UINT>(static_cast<UINT>(map.tile_height * s), desc.Height);
  const auto whole_tiles = static_cast<std::int32_t>(map_columns / span);
  std::vector<std::uint16_t> line(desc.Width, 0);
  // Which tiles are open ground, with a border of walls around the map.
  const auto padded_width = static_cast<std::size_t>(map.tile_width) + 2;
  std::vector<std::uint8_t> open(padded_width * (static_cast<std::size_t>(map.tile_height) + 2), 0);
  for (std::int32_t y = 0; y < map.tile_height; ++y)
    for (std::int32_t x = 0; x < map.tile_width; ++x)
      open[(static_cast<std::size_t>(y) + 1) * padded_width + x + 1] = minimap_is_wall(map, x, y) ? 0 : 1;
  enum : unsigned { top = 1, bottom = 2 };
  for (std::int32_t y = 0; y < map.tile_height; ++y) {
    BYTE* made[4] = {};  // the first texel row of each kind in this tile row
    for (std::int32_t r = 0; r < s; ++r) {
      const UINT row = static_cast<UINT>(y * s + r);
      if (row >= map_rows) break;
      BYTE* out = bits + static_cast<std::size_t>(row) * pitch;
      const unsigned kind = (r < 2 ? top : 0u) | (r >= s - 2 ? bottom : 0u);
      if (made[kind]) {
        std::memcpy(out, made[kind], row_bytes);
        continue;
      }
      made[kind] = out;
      const bool up = (kind & top) != 0, down = (kind & bottom) != 0;
      // Open ground around tile (x, y), read from the padded grid's rows above, at and below.
      const std::uint8_t* above = &open[static_cast<std::size_t>(y) * padded_width + 1];
      const std::uint8_t* at = above + padded_width;
      const std::uint8_t* below = at + padded_width;
      auto span_of = [above, at, below, up, down](std::int32_t x) -> unsigned {
        if (at[x]) return floor_span;
        if ((up && above[x]) || (down && below[x])) return across;
        const bool l = at[x - 1] || (up && above[x - 1]) || (down && below[x - 1]);
        const bool r = at[x + 1] || (up && above[x + 1]) || (down && below[x + 1]);
        return (l ? left : 0u) | (r ? right : 0u);
      };
      std::uint16_t* to = line.data();
      if (s == 8) {  // the usual size: each span one fixed-size copy
        for (std::int32_t x = 0; x < whole_tiles; ++x) std::memcpy(to + x * 8, &spans_made[span_of(x) * 8], 16);
      } else {
        for (std::int32_t x = 0; x < whole_tiles; ++x)
          std::memcpy(to + x * span, &spans_made[span_of(x) * span], span * 2);
      }
      if (whole_tiles < map.tile_width && map_columns > static_cast<std::size_t>(whole_tiles) * span)
        std::memcpy(to + whole_tiles * span, &spans_made[span_of(whole_tiles) * span],
                    (map_columns - static_cast<std::size_t>(whole_tiles) * span) * 2);
      std::memcpy(out, line.data(), row_bytes);
    }
  }
  for (UINT row = map_rows; row < desc.Height; ++row) std::memset(bits + static_cast<std::size_t>(row) * pitch, 0, row_bytes);
}

}  // namespace

bool CRogueMap::create_minimap(std::int32_t pixels, bool open) {
  radar_map = nullptr;
  open_map = nullptr;
  const std::int32_t s = pixels > 0 ? pixels : 8;
  pixels_per_tile = s;
  open_map_wanted = open;
  const auto tw = static_cast<UINT>(tile_width * s);
  const auto th = static_cast<UINT>(tile_height * s);
  D3DTexture* made = nullptr;
  if (FAILED(D3DTexture::CreateNew(&made, tw, th, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT)))
    return false;
  radar_map = com_ptr<D3DTexture>::attach(made);
  if (open) {
    made = nullptr;
    if (FAILED(D3DTexture::CreateNew(&made, tw, th, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT)))
      return false;
    open_map = com_ptr<D3DTexture>::attach(made);
  }
  radar_map->SetName("RadarMap");
  radar_map->PaintTexels([this, s](BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc) {
    if (s >= 2 && host::gpu::format_info(desc.Format).bytes_per_pixel == 2) {
      paint_radar_rows(*this, s, bits, pitch, desc);
      return;
    }
    texel_canvas_t radar(bits, pitch, desc);
    paint_radar(*this, s, radar);
  });
  if (open_map) {
    open_map->SetName("OpenMap");
    open_map->PaintTexels([](BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc) { texel_canvas_t(bits, pitch, desc); });
  }
  return true;
}

void CRogueMap::redraw_open_map() {
  if (!open_map) return;
  const std::int32_t s = pixels_per_tile;
  open_map->PaintTexels([this, s](BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc) {
    texel_canvas_t canvas(bits, pitch, desc);
    auto fill = [&canvas](LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR color) {
      canvas.fill(left, top, right, bottom, color);
    };
    for (std::int32_t y = 0; y < tile_height; ++y) {
      for (std::int32_t x = 0; x < tile_width; ++x) {
        if (tile(x, y).flags & (flag_seen | flag_revealed)) fill(x * s, y * s, (x + 1) * s, (y + 1) * s, minimap_dark);
      }
    }
    for (std::int32_t y = 0; y < tile_height; ++y) {
      for (std::int32_t x = 0; x < tile_width; ++x) apply_open_rule(*this, x, y, fill);
    }
  });
}

void CRogueMap::mark_seen(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const std::int32_t cx0 = std::max(x0, 0), cy0 = std::max(y0, 0);
  const std::int32_t cx1 = std::min(x1, tile_width - 1), cy1 = std::min(y1, tile_height - 1);
  for (std::int32_t y = cy0; y <= cy1; ++y) {
    for (std::int32_t x = cx0; x <= cx1; ++x) tiles[static_cast<std::size_t>(y) * tile_width + x].flags |= flag_seen;
  }
  if (!open_map) return;
  const std::int32_t s = pixels_per_tile;
  fill_pixels(open_map.get(), x0 * s, y0 * s, (x1 + 1) * s, (y1 + 1) * s, minimap_dark);
  const std::int32_t gx0 = std::max(x0 - 1, 0), gy0 = std::max(y0 - 1, 0);
  const std::int32_t gx1 = std::min(x1 + 1, tile_width - 1), gy1 = std::min(y1 + 1, tile_height - 1);
  D3DTexture* open = open_map.get();
  auto fill = [open](LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR color) {
    fill_pixels(open, left, top, right, bottom, color);
  };
  for (std::int32_t y = gy0; y <= gy1; ++y) {
    for (std::int32_t x = gx0; x <= gx1; ++x) apply_open_rule(*this, x, y, fill);
  }
}

bool CRogueMap::room_bounds(std::int32_t room, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
                            std::int32_t& y1) const {
  x0 = y0 = INT32_MAX;
  x1 = y1 = -1;
  for (std::int32_t y = 0; y < tile_height; ++y) {
    for (std::int32_t x = 0; x < tile_width; ++x) {
      if (tile(x, y).room != room) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return x1 != -1 && y1 != -1;
}

void CRogueMap::draw_minimap(float size, bool centred_on_screen) {
  if (!radar_map) return;
  centred = centred_on_screen;
  scale = static_cast<float>(size * ostrel::graphic::screen_scale() / pixels_per_tile);
  drawn_width = static_cast<float>(radar_map->surfaceWidth) * scale;
  drawn_height = static_cast<float>(radar_map->surfaceHeight) * scale;
  const RECT rect = ostrel::graphic::screen_rect();
  const float d = centred ? 2.0f : 1.0f;
  const float left = (static_cast<float>(rect.right - rect.left) - drawn_width) / d + static_cast<float>(rect.left);
  const float top = (static_cast<float>(rect.bottom - rect.top) - drawn_height) / d + static_cast<float>(rect.top);
  const float dest[4] = {left, top, left + drawn_width, top + drawn_height};
  const float src[4] = {0.0f, 0.0f, static_cast<float>(radar_map->surfaceWidth),
                        static_cast<float>(radar_map->surfaceHeight)};
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  auto bind = [device](IDirect3DBaseTexture9* texture) {
    if (!device) return;
    const HRESULT hr = device->SetTexture(1, texture);
    if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
  };
  if (open_map && device) {
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    bind(open_map->texture.get());
  }
  D3DTexture::Draw(radar_map.get(), dest, src, minimap_tint, 0.0f);
  if (open_map && device) {
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    bind(nullptr);
  }
}

void CRogueMap::encode_map(std::vector<std::uint8_t>& out) const {
  put32(out, 1);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put32(out, static_cast<std::uint32_t>(cells.size()));
  for (const cell_t& c : cells) {
    put32(out, static_cast<std::uint32_t>(c.kind));
    put32(out, static_cast<std::uint32_t>(c.room));
    put32(out, static_cast<std::uint32_t>(c.label));
    for (std::int32_t l : c.link) put32(out, static_cast<std::uint32_t>(l));
    for (const door_t& d : c.door) {
      put32(out, static_cast<std::uint32_t>(d.x));
      put32(out, static_cast<std::uint32_t>(d.y));
    }
  }
  auto put_rects = [&out](const std::vector<rect_t>& rects) {
    put32(out, static_cast<std::uint32_t>(rects.size()));
    for (const rect_t& r : rects) {
      put32(out, static_cast<std::uint32_t>(r.x));
      put32(out, static_cast<std::uint32_t>(r.y));
      put32(out, static_cast<std::uint32_t>(r.w));
      put32(out, static_cast<std::uint32_t>(r.h));
    }
  };
  put_rects(rooms);
  put32(out, static_cast<std::uint32_t>(tile_width));
  put32(out, static_cast<std::uint32_t>(tile_height));
  put32(out, static_cast<std::uint32_t>(tiles.size()));
  for (const tile_t& t : tiles) {
    put32(out, static_cast<std::uint32_t>(t.cell));
    put32(out, static_cast<std::uint32_t>(t.kind));
    put32(out, static_cast<std::uint32_t>(t.room));
    out.push_back(t.floor);
    put32(out, t.flags);
    // The two spare words are not part of the memory: always written as zero.
    put32(out, 0);
    put32(out, 0);
  }
  put_rects(tile_rooms);
}

void CRogueMap::on_device_reset(bool reset) {
  if (reset) {
    if (pixels_per_tile > 0) {
      create_minimap(pixels_per_tile, open_map_wanted);
      redraw_open_map();
    }
    return;
  }
  radar_map = nullptr;
  open_map = nullptr;
}

}  // namespace ROGUE
