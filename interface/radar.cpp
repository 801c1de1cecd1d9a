/*
 * Draws the radar's symbols and rings over the floor's minimap and gives the battle screen its
 * radar commands. Each frame advance moves the clocks and ages the rings; draw then has the floor
 * draw its map, works out where that map landed, and calls build and render_batch. The build step
 * turns actors into quads in one vertex and index list, starts new rings and drops old ones, so
 * the clocks and the ring list are shared between advance and build. Mode changes go through
 * set_mode, which picks the map scale that the next draw passes to the floor.
 */
#include "interface/radar.h"

#include <algorithm>
#include <cmath>

#include "base/log_print.h"
#include "core/graphic.h"
#include "data/btConfig.h"
#include "interface/actor.h"
#include "interface/battle_screen.h"
#include "interface/cockpit.h"
#include "interface/describe.h"
#include "interface/hud_drawers.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::Interface {

namespace {

// This quarter is used for the rings; the symbol styles take the other three.
constexpr radar_t::quarter_t top_left{0.0f, 0.0f, 0.5f, 0.5f};
constexpr radar_t::quarter_t top_right{0.5f, 0.0f, 1.0f, 0.5f};
constexpr radar_t::quarter_t bottom_left{0.0f, 0.5f, 0.5f, 1.0f};
constexpr radar_t::quarter_t bottom_right{0.5f, 0.5f, 1.0f, 1.0f};

// Kinds 0, 5, 6, 7, 9 and 12 draw nothing.
constexpr std::array<radar_t::symbol_style_t, radar_t::kinds> symbol_styles{{
    {},
    {0xFF00FF00u, 1.25f, 4, top_right, false},
    {0xFFFFC000u, 0.75f, 0, bottom_left, false},
    {0xFF00FF00u, 0.75f, 0, bottom_left, false},
    {0xFF00FF00u, 0.75f, 0, bottom_right, false},
    {},
    {},
    {},
    {0xFFFF0000u, 0.75f, radar_t::no_limit, top_right, false},
    {},
    {0xFFFF0000u, 2.0f, 0, top_right, false},
    {0xFFFF0000u, 3.0f, 0, top_right, false},
    {},
    {0xFFFFFFFFu, 1.25f, 4, top_right, true},
}};

// A 16-bit index list reaches this many quads.
constexpr std::size_t max_quads = 65536 / 4;

// A scale or fraction that is not above 0 would hide the map: the default
// stands in, and the table's value is named in the log.
float positive_setting(std::uint32_t id, float fallback) {
  const float value = data::config_t::instance().get_float(id, fallback);
  // The finite test also turns away NaN and infinity, so the scales built from these settings
  // start from a usable number.
  if (std::isfinite(value) && value > 0.0f) return value;
  print_log("radar: btConfig %u is %g, not above 0; %g is used", id, static_cast<double>(value),
            static_cast<double>(fallback));
  return fallback;
}

// Height is not checked because the map uses only x and z.
bool has_position(const D3DXVECTOR3* p) { return p && !std::isnan(p->x) && !std::isnan(p->z); }

D3DCOLOR with_alpha(D3DCOLOR colour, std::int32_t alpha) {
  // The clamp comes before the shift, so an alpha of 300 becomes 255 instead of losing its high
  // bits.
  return (colour & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(std::clamp(alpha, 0, 255)) << 24);
}

}  // namespace

const radar_t::symbol_style_t& radar_symbol_style(std::int32_t kind) {
  // An unknown kind gets row 0, whose zero size and zero ping limit mean neither symbol nor ring.
  return symbol_styles[kind >= 0 && kind < radar_t::kinds ? kind : 0];
}

// A 100 by 80 grid with fraction 0.75 and cap 8 gives 9.6 across and 6.75 down; the smaller, 6.75,
// rounds to 7. A side of 0 or less sets no bound, so an empty grid gets the rounded cap.
float radar_full_scale(std::int32_t grid_width, std::int32_t grid_height, float fraction, float cap) {
  float best = cap;
  if (grid_width > 0) best = std::min(best, 1280.0f / static_cast<float>(grid_width) * fraction);
  if (grid_height > 0) best = std::min(best, 720.0f / static_cast<float>(grid_height) * fraction);
  return std::nearbyint(best);
}

radar_t::radar_t(const battle_screen_t* screen, minimap_link_t link)
    : draw::node_t(draw_priority, 1.0f),
      advancer::node_t(0),
      screen_(screen),
      link_(std::move(link)),
      small_scale_(positive_setting(73, 5.0f)),
      full_cap_(positive_setting(75, 8.0f)),
      full_fraction_(positive_setting(74, 0.75f)),
      picture_(std::make_shared<graphic::file_texture_t>(
          basic_string_t(DataPathA(g_PathTableA, 18, "battle\\radar")), 1)) {}

radar_t::~radar_t() = default;

void radar_t::set_mode(std::int32_t mode) {
  if (mode == 0) mode = 2;
  // Asking for the current mode returns here, so the full map's scale is worked out only on
  // entering mode 3, not when the grid changes during it.
  if (mode < 1 || mode > 3 || mode == mode_) return;
  const std::int32_t previous = mode_;
  mode_ = mode;
  if (mode == 2) {
    scale_ = small_scale_;
  } else if (mode == 3) {
    const auto [width, height] = link_.grid_size ? link_.grid_size() : std::pair<std::int32_t, std::int32_t>{0, 0};
    scale_ = radar_full_scale(width, height, full_fraction_, full_cap_);
  }
  // Changing between the small and full maps does not repaint the mask; only leaving mode 1 does.
  if (previous == 1 && link_.redraw) link_.redraw();
}

void radar_t::reset_pings(std::int32_t kind) {
  // Only the count is cleared; rings already spreading run to their end.
  if (kind >= 0 && kind < kinds) ping_counts_[static_cast<std::size_t>(kind)] = 0;
}

std::int32_t radar_t::ping_count(std::int32_t kind) const {
  return kind >= 0 && kind < kinds ? ping_counts_[static_cast<std::size_t>(kind)] : 0;
}

void radar_t::advance(inputter::state_t& state) {
  // While processing is disabled the rings and the blinking freeze, because both depend on these
  // clocks.
  if (!state.process_enabled) return;
  ping_clock_ += state.dt;
  blink_clock_ += state.dt;
  for (ping_t& ping : pings_) ping.age += state.dt;
}

void radar_t::refresh_actor_list() {
  if (!screen_) {
    actors_.clear();
    return;
  }
  // The list is rebuilt and sorted only when the actor set's generation changes, so a kind that
  // changes in between keeps its old place in the drawing order.
  if (screen_->actor_generation() == generation_) return;
  generation_ = screen_->actor_generation();
  actors_.clear();
  actors_.reserve(screen_->actors().size());
  for (const auto& [serial, actor] : screen_->actors()) actors_.push_back(actor);
  // Higher kinds are drawn on top; an actor that has gone counts as kind 0.
  auto kind_of = [](const std::weak_ptr<actor_t>& weak) {
    const std::shared_ptr<actor_t> live = weak.lock();
    return live ? live->footer_kind : 0;
  };
  // The stable sort keeps actors of equal kind in the order of the screen's set, so overlapping
  // symbols don't swap places between rebuilds for no reason.
  std::stable_sort(actors_.begin(), actors_.end(),
                   [&kind_of](const auto& a, const auto& b) { return kind_of(a) < kind_of(b); });
}

void radar_t::add_quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, const quarter_t& picture) {
  // Indices are 16 bits wide, so 16,384 quads use vertices 0 to 65,535. Further quads are dropped,
  // as their indices would wrap round to earlier vertices.
  if (vertices_.size() / 4 >= max_quads) return;
  const auto n = static_cast<std::uint16_t>(vertices_.size());
  vertices_.push_back({x0, y0, 0.0f, 1.0f, colour, picture.u0, picture.v0});
  vertices_.push_back({x1, y0, 0.0f, 1.0f, colour, picture.u1, picture.v0});
  vertices_.push_back({x0, y1, 0.0f, 1.0f, colour, picture.u0, picture.v1});
  vertices_.push_back({x1, y1, 0.0f, 1.0f, colour, picture.u1, picture.v1});
  // Corners are stored top-left, top-right, bottom-left, bottom-right. The two triangles share the
  // diagonal from n to n + 3 but wind in opposite directions, so back-face culling would remove
  // one of them.
  const std::uint16_t quad[6] = {n, static_cast<std::uint16_t>(n + 1), static_cast<std::uint16_t>(n + 3), n,
                                 static_cast<std::uint16_t>(n + 2), static_cast<std::uint16_t>(n + 3)};
  indices_.insert(indices_.end(), quad, quad + 6);
}

void radar_t::build(float origin_x, float origin_y, float cell, bool full) {
  refresh_actor_list();
  const bool ping_frame = ping_clock_ >= 1.0;
  // The clock goes back to 0 and any excess is dropped, so a long frame yields one ping, not
  // several. It starts at 10, which makes the first build a ping frame.
  if (ping_frame) ping_clock_ = 0.0;
  vertices_.clear();
  indices_.clear();
  // The lists are cleared before this exit, so render_batch finds nothing left over from the
  // previous frame.
  if (!link_.world_to_cell) return;
  auto centre_of = [&](const D3DXVECTOR3& p) {
    const D3DXVECTOR2 c = link_.world_to_cell(p.x, p.z);
    // The half cell moves the point from a cell's corner to its middle. With origin 100, 50 and
    // 8-pixel cells, cell (3, 2) is centred at (128, 70).
    return D3DXVECTOR2((c.x + 0.5f) * cell + origin_x, (c.y + 0.5f) * cell + origin_y);
  };
  for (const std::weak_ptr<actor_t>& weak : actors_) {
    const std::shared_ptr<actor_t> actor = weak.lock();
    if (!actor || !actor->marker_on) continue;
    // This is a reference to the actor's own list, so expired hiders are really removed from it.
    // Only the tail is trimmed, which is enough: the list ends up empty exactly when no live hider
    // remains.
    auto& hiders = actor->marker_hiders;
    while (!hiders.empty() && hiders.back().expired()) hiders.pop_back();
    if (!hiders.empty()) continue;
    const actor_t::shown_position_t shown = actor->shown_position();
    if (!has_position(shown.position)) continue;
    // The kind is brought into range here because it also indexes ping_counts_ below.
    const std::int32_t kind = actor->footer_kind >= 0 && actor->footer_kind < kinds ? actor->footer_kind : 0;
    const symbol_style_t& style = radar_symbol_style(kind);
    const D3DXVECTOR2 centre = centre_of(*shown.position);
    if (style.size > 0.0f) {
      D3DCOLOR colour = style.colour;
      if (style.blink) {
        // The absolute cosine takes the alpha from full to nothing and back in about 1.05 seconds
        // (pi / 3).
        const double factor = std::fabs(std::cos(3.0 * blink_clock_));
        colour = with_alpha(colour, static_cast<std::int32_t>(static_cast<double>(colour >> 24) * factor));
      }
      // This is half the symbol's side, rounded to whole pixels: size 1.25 on 8-pixel cells gives
      // 7.25, so 7, and a symbol 14 pixels wide.
      const float h = std::nearbyint(style.size * 0.725f * cell);
      add_quad(centre.x - h, centre.y - h, centre.x + h, centre.y + h, colour, style.picture);
    }
    if (ping_frame && style.ping_limit != 0 && ping_counts_[static_cast<std::size_t>(kind)] < style.ping_limit) {
      // Kinds without a limit are not counted, so their counter can't creep up to the limit. A
      // kind's count is shared by all its actors.
      if (style.ping_limit != no_limit) ++ping_counts_[static_cast<std::size_t>(kind)];
      // The style pointer refers to the static table, so it outlives the actor, and the ring keeps
      // its look if the actor's kind changes.
      pings_.push_back({actor, 0.0, *shown.position, &style});
    }
  }
  // Rings are added after every symbol, so they are drawn over them.
  for (auto it = pings_.begin(); it != pings_.end();) {
    if (it->age >= 1.0) {
      it = pings_.erase(it);
      continue;
    }
    if (const std::shared_ptr<actor_t> actor = it->actor.lock()) {
      const actor_t::shown_position_t shown = actor->shown_position();
      // A ring follows its actor while it has a position; once the actor is gone, the ring
      // finishes at the last one stored.
      if (has_position(shown.position)) it->position = *shown.position;
    }
    const D3DXVECTOR2 centre = centre_of(it->position);
    // Alpha falls from 192 at the start to 112 at half a second and nears 32 at the end.
    const auto alpha = static_cast<std::int32_t>(192.0 - it->age * 160.0);
    // For size 2 on 8-pixel cells, half the side grows from 8.8 pixels at the start to 22.4 at
    // half a second.
    const float half = static_cast<float>(it->age * 3.4 + 1.1) * it->style->size * 0.5f * cell;
    auto far_edge = [full](float v) { return full ? std::ceil(v) : std::floor(v); };
    // Direct3D 9 puts pixel centres on whole coordinates, so whole edges are moved back by half a
    // pixel to match texels to pixels.
    add_quad(std::floor(centre.x - half) - 0.5f, std::floor(centre.y - half) - 0.5f, far_edge(centre.x + half) - 0.5f,
             far_edge(centre.y + half) - 0.5f, with_alpha(it->style->colour, alpha), top_left);
    ++it;
  }
}

void radar_t::draw(draw::state_t&) {
  if (mode_ == 1 || !link_.draw) return;
  // The floor's map must be drawn first: the symbols lie on top of it and need the cell size and
  // extent it reports.
  const minimap_placement_t placed = link_.draw(scale_, mode_ == 3);
  if (!placed.drawn) return;
  const RECT rect = graphic::screen_rect();
  // Dividing the spare room by 2 centres the map, by 1 pushes it to the bottom-right. A 400-pixel
  // map on a 1280-pixel screen starts at 440 or 880.
  const float d = placed.full ? 2.0f : 1.0f;
  const float origin_x = static_cast<float>(rect.left) + (static_cast<float>(rect.right - rect.left) - placed.width) / d;
  const float origin_y = static_cast<float>(rect.top) + (static_cast<float>(rect.bottom - rect.top) - placed.height) / d;
  build(origin_x, origin_y, placed.cell, placed.full);
  render_batch();
}

void radar_t::render_batch() {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device || indices_.empty()) return;
  graphic::scoped_texture_t texture(std::static_pointer_cast<graphic::texture_t>(picture_));
  graphic::scoped_filter_t filter(D3DTEXF_LINEAR);
  graphic::state_saver_t states;
  widget::set_plain_blending(states);
  // Without its picture the radar still shows its symbols, as plain squares.
  widget::set_clamped_picture_stage(states, picture_->device_texture() != nullptr);
  widget::draw_indexed_list(vertices_.data(), static_cast<UINT>(vertices_.size()), sizeof(vertex_t), vertex_format,
                            indices_.data(), static_cast<UINT>(indices_.size()));
}

// ---- the battle screen's radar operations ----------------------------------------------

std::int32_t battle_screen_t::radar_mode() const {
  const radar_t* radar = cockpit().radar();
  return radar ? radar->mode() : implement_t::radar_mode();
}

void battle_screen_t::set_radar_mode(std::int32_t mode) {
  cockpit_t& hud = cockpit();
  // The radar is made on the first mode change, even one to mode 1, and is then kept.
  if (!hud.radar()) hud.set_radar(make_drawer<radar_t>(*core_, this, minimap_));
  hud.radar()->set_mode(mode);
  // The mode is read back from the radar because it may differ from the request: 0 is stored as 2,
  // and 7 leaves the old mode.
  implement_t::set_radar_mode(hud.radar()->mode());
}

handle_t battle_screen_t::radar(std::int32_t kind) {
  return make_command(describe("radar", kind), [this, kind] { set_radar_mode(kind); });
}

handle_t battle_screen_t::touch_radar(std::vector<std::int32_t> cells) {
  // The description is built before the cells are moved into the command; in a single call the
  // order would be unspecified and the list could already be empty.
  std::string line = describe("touch_radar", cells);
  return make_command(std::move(line), [this, cells = std::move(cells)] {
    if (!cells.empty() && minimap_.touch_cells) minimap_.touch_cells(cells);
  });
}

handle_t battle_screen_t::reset_radar_pings(std::int32_t kind) {
  return make_command(describe("reset_radar_pings", kind), [this, kind] {
    // Without a radar there are no counts to clear, and none is created for it.
    if (radar_t* radar = cockpit().radar()) radar->reset_pings(kind);
  });
}

}  // namespace ostrel::Interface
