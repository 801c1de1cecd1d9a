/*
 * Builds and draws the floor's overlays: cell borders, outlined squares, rays and pulsing filled
 * squares. Shapes are made once as world points; prepare projects them when the view's change
 * counter has moved and keeps those touching the screen, and the drawers render what prepare left.
 * Line and box overlays have two drawers, a stronger depth-tested one early and a fainter one late
 * without depth test, so covered parts still show. The acquire methods of implement_t share live
 * overlays through weak references and join them to the draw container only when newly made.
 */
#include "battle/stratum/grid_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/stratum/grid_enclosed.h"
#include "battle/stratum/implement.h"
#include "core/field3d.h"
#include "core/graphic.h"
#include "platform/d3d/d3d_application.h"

namespace ostrel::stratum {

namespace {

constexpr float grid_line_height = 0.2f;
constexpr float half_cell = 2.5f;

D3DCOLOR scale_alpha(D3DCOLOR color, std::uint32_t part) {
  // Integer division rounds down: alpha 0x80 with part 191 gives 128 * 191 / 255 = 95, with part
  // 64 it gives 32.
  const std::uint32_t alpha = ((color >> 24) * part) / 255u;
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

struct line_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};

}  // namespace

// Returns point pairs, one pair for each segment. A visited walkable cell adds its east and south
// edges, and its west or north edge only where that neighbour is not walkable, so a border between
// two cells is not drawn twice.
std::vector<D3DXVECTOR3> grid_segments(const implement_t& floor) {
  const std::int32_t w = floor.width();
  const std::uint32_t count = floor.cell_count();
  std::vector<D3DXVECTOR3> out;
  out.reserve(static_cast<std::size_t>(count) * 8);
  const auto tiles = floor.tiles();
  auto walkable = [&tiles](std::int64_t n) {
    return n >= 0 && static_cast<std::uint64_t>(n) < tiles.size() && tiles[static_cast<std::size_t>(n)].floor != 0;
  };
  // Starting at the second cell of row 1 keeps n - 1 and n - w from falling below 0; earlier cells
  // add no edges of their own.
  for (std::int64_t n = static_cast<std::int64_t>(w) + 1; n < static_cast<std::int64_t>(count); ++n) {
    if (!walkable(n)) continue;
    const D3DXVECTOR3 c = grid_no_to_world(static_cast<grid_no>(n));
    const float x = c.x, z = c.z, h = grid_line_height;
    out.push_back({x + half_cell, h, z + half_cell});
    out.push_back({x + half_cell, h, z - half_cell});
    out.push_back({x - half_cell, h, z - half_cell});
    out.push_back({x + half_cell, h, z - half_cell});
    if (!walkable(n - 1)) {
      out.push_back({x - half_cell, h, z + half_cell});
      out.push_back({x - half_cell, h, z - half_cell});
    }
    if (!walkable(n - w)) {
      out.push_back({x - half_cell, h, z + half_cell});
      out.push_back({x + half_cell, h, z + half_cell});
    }
  }
  // A floor without such cells yields one NaN pair, which keeps the list non-empty and never
  // passes the screen test in prepare.
  if (out.empty()) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    out.assign(2, D3DXVECTOR3{nan, nan, nan});
  }
  return out;
}

// per_line is the number of points in one polyline and has to be positive, as prepare and draw
// step by it. Layer 0 gives the priorities -2147483645 and 5, layer 1 gives -2147483644 and 6, so
// rays sort one step behind squares and borders.
grid_line_t::grid_line_t(std::shared_ptr<const std::vector<D3DXVECTOR3>> points, std::int32_t per_line,
                         D3DCOLOR color, std::int32_t layer)
    : draw::node_t(static_cast<std::int32_t>(static_cast<std::uint32_t>(layer) - 0x7FFFFFFDu), 1.0f),
      points_(std::move(points)),
      per_line_(per_line),
      color_(color) {
  projected_.resize(points_->size());
  visible_.reserve(points_->size());
  drawers_[0] = std::make_shared<drawer_t>(priority, scale_alpha(color, 191), true, this);
  drawers_[1] = std::make_shared<drawer_t>(layer + 5, scale_alpha(color, 64), false, this);
}

// Separate from the constructor because shared_from_this needs an object that a shared_ptr already
// owns.
void grid_line_t::join(draw::container_t* drawers) {
  if (!drawers) return;
  drawers->push(shared_from_this());
  drawers->push(drawers_[0]);
  drawers->push(drawers_[1]);
}

void grid_line_t::prepare(draw::state_t&) {
  const core::view_record_t* view = core::field3d().ViewRecord();
  if (!view || points_->empty() || view->change_counter == view_snapshot_) return;
  view_snapshot_ = view->change_counter;
  // Copied for the drawers, which project visible_ again with the same matrix it was chosen by.
  view_projection_ = view->view_projection;
  D3DXVec3ProjectArray(projected_.data(), sizeof(D3DXVECTOR3), points_->data(), sizeof(D3DXVECTOR3), &view->viewport,
                       nullptr, nullptr, &view->view_projection, static_cast<UINT>(points_->size()));
  visible_.clear();
  const RECT screen = graphic::screen_rect();
  const std::size_t n = static_cast<std::size_t>(per_line_);
  for (std::size_t first = 0; first + n <= projected_.size(); first += n) {
    // One point on the screen keeps the whole polyline, and the break stops it from being added
    // twice. The kept points are world points, not projected ones.
    for (std::size_t i = first; i < first + n; ++i) {
      const D3DXVECTOR3& p = projected_[i];
      // NaN fails every comparison, so none points never pass.
      if (p.x >= static_cast<float>(screen.left) && p.x < static_cast<float>(screen.right) &&
          p.y >= static_cast<float>(screen.top) && p.y < static_cast<float>(screen.bottom)) {
        visible_.insert(visible_.end(), points_->begin() + static_cast<std::ptrdiff_t>(first),
                        points_->begin() + static_cast<std::ptrdiff_t>(first + n));
        break;
      }
    }
  }
}

void grid_line_t::drawer_t::draw(draw::state_t&) {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  const core::view_record_t* view = core::field3d().ViewRecord();
  if (!device || !view || owner_->visible_.empty()) return;
  // Lines one pixel wide through the device, projected here; each polyline's
  // consecutive points make its segments.
  std::vector<D3DXVECTOR3> screen(owner_->visible_.size());
  D3DXVec3ProjectArray(screen.data(), sizeof(D3DXVECTOR3), owner_->visible_.data(), sizeof(D3DXVECTOR3),
                       &view->viewport, nullptr, nullptr, &owner_->view_projection_, static_cast<UINT>(screen.size()));
  std::vector<line_vertex_t> vertices;
  const std::size_t n = static_cast<std::size_t>(owner_->per_line_);
  vertices.reserve(screen.size() * 2);
  for (std::size_t first = 0; first + n <= screen.size(); first += n) {
    // Stopping one short keeps polylines apart: a closed square of 5 points gives 4 segments and 8
    // vertices, a border pair gives 1 segment and 2 vertices.
    for (std::size_t i = first; i + 1 < first + n; ++i) {
      vertices.push_back({screen[i].x, screen[i].y, screen[i].z, 1.0f, color_});
      vertices.push_back({screen[i + 1].x, screen[i + 1].y, screen[i + 1].z, 1.0f, color_});
    }
  }
  if (vertices.empty()) return;
  graphic::state_saver_t states;
  states.set_render(D3DRS_ZWRITEENABLE, FALSE);
  states.set_render(D3DRS_ZENABLE, depth_test_ ? TRUE : FALSE);
  states.set_render(D3DRS_ALPHABLENDENABLE, TRUE);
  states.set_render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  states.set_render(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  com_ptr<IDirect3DBaseTexture9> texture;
  IDirect3DBaseTexture9* bound = nullptr;
  const bool texture_saved = SUCCEEDED(device->GetTexture(0, &bound));
  // GetTexture adds a reference; attach takes it over, so it is released at the end of the scope,
  // after the texture has been bound again.
  texture = com_ptr<IDirect3DBaseTexture9>::attach(bound);
  DWORD fvf = 0;
  const bool fvf_saved = SUCCEEDED(device->GetFVF(&fvf));
  device->SetTexture(0, nullptr);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(vertices.size() / 2), vertices.data(), sizeof(line_vertex_t));
  if (fvf_saved) device->SetFVF(fvf);
  if (texture_saved) device->SetTexture(0, texture.get());
}

// Makes five points for each cell, the last repeating the first to close the outline. A half side
// of 2 against the cell's 2.5 leaves 1 unit between neighbouring squares. Without cells one square
// of NaN points is returned, which never shows.
std::vector<D3DXVECTOR3> cell_squares(const std::vector<point_t>& cells) {
  std::vector<D3DXVECTOR3> out;
  out.reserve(std::max<std::size_t>(cells.size(), 1) * 5);
  auto square = [&out](point_t p) {
    const D3DXVECTOR3 c = point_to_world(to_float_point(p), 0.0f);
    const float h = grid_line_height;
    out.push_back({c.x - 2.0f, h, c.z - 2.0f});
    out.push_back({c.x + 2.0f, h, c.z - 2.0f});
    out.push_back({c.x + 2.0f, h, c.z + 2.0f});
    out.push_back({c.x - 2.0f, h, c.z + 2.0f});
    out.push_back({c.x - 2.0f, h, c.z - 2.0f});
  };
  for (point_t p : cells) square(p);
  if (out.empty()) square(none_point);
  return out;
}

// Walks from the cell after start until the grid ends or a cell has no floor; neither start nor
// the stopping cell is included. From (3, 4) in direction 2, with floor up to x = 6, the squares
// are (4, 4), (5, 4) and (6, 4).
std::vector<D3DXVECTOR3> ray_squares(const implement_t& floor, point_t start, std::int32_t direction) {
  const point_t d = dir_offset(direction);
  std::vector<point_t> cells;
  // A direction outside 0 to 7 has the offset (0, 0), with which the walk would never leave a
  // start cell that has floor.
  if (d.x != 0 || d.y != 0) {
    cells.reserve(static_cast<std::size_t>(floor.width() + floor.height() + 1));
    for (point_t p{start.x + d.x, start.y + d.y};; p = {p.x + d.x, p.y + d.y}) {
      if (to_grid_no(p) == no_cell || floor.cell_at(p).floor == 0) break;
      cells.push_back(p);
    }
  }
  return cell_squares(cells);
}

// The upper edges are exclusive. A straight direction yields the cells along the side it faces, a
// diagonal just the corner: with x0 = 2, x1 = 4, y0 = 5, y1 = 7, direction 0 gives (2, 5) and (3,
// 5), direction 3 gives (3, 6).
std::vector<point_t> ray_starts(const rect_t& r, std::int32_t direction) {
  std::vector<point_t> out;
  switch (direction) {
    case 0: for (std::int32_t x = r.x0; x < r.x1; ++x) out.push_back({x, r.y0}); break;
    case 1: out.push_back({r.x1 - 1, r.y0}); break;
    case 2: for (std::int32_t y = r.y0; y < r.y1; ++y) out.push_back({r.x1 - 1, y}); break;
    case 3: out.push_back({r.x1 - 1, r.y1 - 1}); break;
    case 4: for (std::int32_t x = r.x0; x < r.x1; ++x) out.push_back({x, r.y1 - 1}); break;
    case 5: out.push_back({r.x0, r.y1 - 1}); break;
    case 6: for (std::int32_t y = r.y0; y < r.y1; ++y) out.push_back({r.x0, y}); break;
    case 7: out.push_back({r.x0, r.y0}); break;
    default: break;
  }
  return out;
}

// The base is initialised before cells_, so cell_squares reads the list before it is moved away.
// The 5 has to equal the points cell_squares makes for one cell.
raw_grid_pts_t::raw_grid_pts_t(std::vector<point_t> cells, D3DCOLOR color)
    : grid_line_t(std::make_shared<const std::vector<D3DXVECTOR3>>(cell_squares(cells)), 5, color, 0),
      cells_(std::move(cells)),
      color_key_(color) {}

raw_grid_dir_t::raw_grid_dir_t(const implement_t& floor, point_t start, std::int32_t direction, D3DCOLOR color)
    : grid_line_t(std::make_shared<const std::vector<D3DXVECTOR3>>(ray_squares(floor, start, direction)), 5, color, 1),
      start_(start),
      direction_(direction),
      color_key_(color) {}

// Stores four corners for each cell, as the indices close the square, at a height just under the
// 0.2 of the lines. An empty list gets one NaN quad, which prepare never finds on screen.
raw_grid_box_t::raw_grid_box_t(std::vector<point_t> cells, D3DCOLOR color)
    : draw::node_t(-2147483645, 1.0f), cells_(std::move(cells)), color_key_(color) {
  colors_[0] = scale_alpha(color, 191);
  colors_[1] = scale_alpha(color, 64);
  auto quad = [this](point_t p) {
    const D3DXVECTOR3 c = point_to_world(to_float_point(p), 0.0f);
    const float h = 0.175f;
    corners_.push_back({c.x - 2.0f, h, c.z - 2.0f});
    corners_.push_back({c.x + 2.0f, h, c.z - 2.0f});
    corners_.push_back({c.x + 2.0f, h, c.z + 2.0f});
    corners_.push_back({c.x - 2.0f, h, c.z + 2.0f});
  };
  for (point_t p : cells_) quad(p);
  if (corners_.empty()) quad(none_point);
  projected_.resize(corners_.size());
  vertices_.reserve(corners_.size());
  drawers_[0] = std::make_shared<drawer_t>(-2147483645, 0, true, this);
  drawers_[1] = std::make_shared<drawer_t>(5, 1, false, this);
}

// The drawers are nodes of both kinds: the advancer container gets the same two objects through
// their other base and runs the pulse that their drawing reads.
void raw_grid_box_t::join(draw::container_t* drawers, advancer::container_t* advancers) {
  if (drawers) {
    drawers->push(shared_from_this());
    drawers->push(drawers_[0]);
    drawers->push(drawers_[1]);
  }
  if (advancers) {
    advancers->push(std::static_pointer_cast<advancer::node_t>(drawers_[0]));
    advancers->push(std::static_pointer_cast<advancer::node_t>(drawers_[1]));
  }
}

// Unlike the lines, the boxes keep the projected corners themselves, so their draw needs no view
// record.
void raw_grid_box_t::prepare(draw::state_t&) {
  const core::view_record_t* view = core::field3d().ViewRecord();
  if (!view || view->change_counter == view_snapshot_) return;
  view_snapshot_ = view->change_counter;
  D3DXVec3ProjectArray(projected_.data(), sizeof(D3DXVECTOR3), corners_.data(), sizeof(D3DXVECTOR3), &view->viewport,
                       nullptr, nullptr, &view->view_projection, static_cast<UINT>(corners_.size()));
  const RECT screen = graphic::screen_rect();
  vertices_.clear();
  for (std::size_t q = 0; q + 4 <= projected_.size(); q += 4) {
    bool on_screen = false;
    for (std::size_t i = q; i < q + 4 && !on_screen; ++i) {
      const D3DXVECTOR3& p = projected_[i];
      on_screen = p.x >= static_cast<float>(screen.left) && p.x < static_cast<float>(screen.right) &&
                  p.y >= static_cast<float>(screen.top) && p.y < static_cast<float>(screen.bottom);
    }
    if (!on_screen) continue;
    for (std::size_t i = q; i < q + 4; ++i) vertices_.push_back({projected_[i].x, projected_[i].y, projected_[i].z, 1.0f, colors_[0]});
  }
  // Six indices for four vertices: 2 quads give 8 vertices and 12 indices. The pattern depends
  // only on a quad's place in the list, so fewer quads just cut it short, while more rebuild it
  // from the start.
  const std::size_t needed = vertices_.size() * 6 / 4;
  if (indices_.size() < needed) {
    indices_.clear();
    for (std::size_t q = 0; indices_.size() < needed; ++q) {
      const auto b = static_cast<std::uint16_t>(4 * q);
      for (std::uint16_t k : {0, 1, 2, 2, 3, 0}) indices_.push_back(static_cast<std::uint16_t>(b + k));
    }
  } else {
    indices_.resize(needed);
  }
}

void raw_grid_box_t::drawer_t::advance(inputter::state_t& state) {
  if (!state.window_active) return;
  // The absolute cosine is 1 at phase 0, 0 at pi/2 and repeats every pi, so one pulse takes pi/2,
  // about 1.57, of dt.
  phase_ += 2.0 * state.dt;
  alpha_factor_ = std::fabs(std::cos(phase_));
}

D3DCOLOR raw_grid_box_t::drawer_t::pulsed_color() const {
  const D3DCOLOR c = owner_->colors_[color_index_];
  // An alpha of 95 at factor 0.5 gives 47.5, rounded to 48.
  const double alpha = std::round(static_cast<double>(c >> 24) * alpha_factor_);
  const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0.0, 255.0));
  return (c & 0x00FFFFFFu) | (a << 24);
}

void raw_grid_box_t::drawer_t::draw(draw::state_t&) {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device || owner_->indices_.empty()) return;
  const D3DCOLOR color = pulsed_color();
  // Both drawers share the owner's vertices, so each has to write its own colour right before it
  // draws.
  for (vertex_t& v : owner_->vertices_) v.diffuse = color;
  graphic::state_saver_t states;
  states.set_render(D3DRS_ALPHATESTENABLE, FALSE);
  states.set_render(D3DRS_ZWRITEENABLE, FALSE);
  states.set_render(D3DRS_ZENABLE, depth_test_ ? TRUE : FALSE);
  states.set_render(D3DRS_CULLMODE, D3DCULL_NONE);
  IDirect3DBaseTexture9* bound = nullptr;
  const bool texture_saved = SUCCEEDED(device->GetTexture(0, &bound));
  com_ptr<IDirect3DBaseTexture9> texture = com_ptr<IDirect3DBaseTexture9>::attach(bound);
  DWORD fvf = 0;
  const bool fvf_saved = SUCCEEDED(device->GetFVF(&fvf));
  device->SetTexture(0, nullptr);
  device->SetFVF(0x144);
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(owner_->vertices_.size()),
                                 static_cast<UINT>(owner_->indices_.size() / 3), owner_->indices_.data(),
                                 D3DFMT_INDEX16, owner_->vertices_.data(), sizeof(vertex_t));
  if (fvf_saved) device->SetFVF(fvf);
  if (texture_saved) device->SetTexture(0, texture.get());
}

namespace {

// Walks a list of weak references: expired entries go, the first live one
// that matches is returned, else a new one is made and remembered.
template <class T, class Match, class Make>
std::shared_ptr<T> reuse_or_make(std::vector<std::weak_ptr<T>>& list, Match match, Make make) {
  // The list keeps nothing alive; an entry expires once its last holder lets go. Expired entries
  // are erased only up to the match, the rest wait for a later walk. erase returns the next entry,
  // so that branch must not advance the iterator again.
  for (auto it = list.begin(); it != list.end();) {
    std::shared_ptr<T> live = it->lock();
    if (!live) {
      it = list.erase(it);
      continue;
    }
    if (match(*live)) return live;
    ++it;
  }
  std::shared_ptr<T> made = make();
  list.push_back(made);
  return made;
}

}  // namespace

std::shared_ptr<raw_grid_pts_t> implement_t::acquire_grid_pts(const std::vector<point_t>& cells, D3DCOLOR color) {
  return reuse_or_make(
      grid_pts_, [&](const raw_grid_pts_t& p) { return p.matches(cells, color); },
      [&] {
        auto made = std::make_shared<raw_grid_pts_t>(cells, color);
        // Joining belongs to the maker, so a reused overlay is not pushed into the container a
        // second time.
        made->join(drawers_);
        return made;
      });
}

std::shared_ptr<raw_grid_box_t> implement_t::acquire_grid_box(const std::vector<point_t>& cells) {
  constexpr D3DCOLOR box_color = 0x80FF4000u;
  return reuse_or_make(
      grid_boxes_, [&](const raw_grid_box_t& b) { return b.matches(cells, box_color); },
      [&] {
        auto made = std::make_shared<raw_grid_box_t>(cells, box_color);
        made->join(drawers_, advancers_);
        return made;
      });
}

// The colour is part of the key, so the rays of acquire_grid_dir and acquire_grid_oblique stay
// separate objects even with equal start and direction.
std::shared_ptr<raw_grid_dir_t> implement_t::acquire_grid_ray(point_t start, std::int32_t direction, D3DCOLOR color) {
  return reuse_or_make(
      grid_rays_, [&](const raw_grid_dir_t& r) { return r.matches(start, direction, color); },
      [&] {
        auto made = std::make_shared<raw_grid_dir_t>(*this, start, direction, color);
        made->join(drawers_);
        return made;
      });
}

std::shared_ptr<grid_dir_t> implement_t::acquire_grid_dir(const rect_t& rect, std::int32_t direction) {
  return reuse_or_make(
      grid_dirs_, [&](const grid_dir_t& d) { return d.direction == direction && d.rect == rect; },
      [&] {
        auto made = std::make_shared<grid_dir_t>(grid_dir_t{direction, rect, {}});
        // A rectangle two cells wide facing north gets two rays. The group's shared pointers keep
        // them alive, and another group may hold the same ray.
        for (point_t start : ray_starts(rect, direction)) made->rays.push_back(acquire_grid_ray(start, direction, 0xFFFF8000u));
        return made;
      });
}

std::shared_ptr<grid_oblique_t> implement_t::acquire_grid_oblique(const rect_t& rect) {
  return reuse_or_make(
      grid_obliques_, [&](const grid_oblique_t& o) { return o.rect == rect; },
      [&] {
        auto made = std::make_shared<grid_oblique_t>();
        made->rect = rect;
        const std::int32_t dirs[4] = {1, 3, 5, 7};
        // Calling front is valid because ray_starts returns exactly one corner for a diagonal
        // direction.
        for (int i = 0; i < 4; ++i) made->rays[i] = acquire_grid_ray(ray_starts(rect, dirs[i]).front(), dirs[i], 0xFFFFFF00u);
        return made;
      });
}

std::shared_ptr<grid_enclosed_t> implement_t::acquire_grid_enclosed(const rect_t& rect) {
  // A new rectangle gets an empty slot here, and an expired one is refilled in place.
  std::weak_ptr<grid_enclosed_t>& slot = grid_enclosed_[rect];
  if (auto live = slot.lock()) return live;
  auto made = std::make_shared<grid_enclosed_t>(rect, drawers_);
  slot = made;
  return made;
}

std::shared_ptr<grid_line_t> implement_t::grid_lines() {
  if (auto live = grid_line_.lock()) return live;
  // The segments are kept apart from the line object and survive it, so tile changes do not reach
  // the borders while grid_segments_ is set.
  if (!grid_segments_) grid_segments_ = std::make_shared<const std::vector<D3DXVECTOR3>>(grid_segments(*this));
  auto made = std::make_shared<grid_line_t>(grid_segments_, 2, 0xFFFFFFFFu, 0);
  made->join(drawers_);
  grid_line_ = made;
  return made;
}

}  // namespace ostrel::stratum
