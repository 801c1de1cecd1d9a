/*
 * Builds an arced ribbon once, in the constructor, and draws it from the stored vertices in its
 * render pass. build() fits a parabola through both ends and a raised middle, samples it, widens
 * each sample on the screen and turns the edges back into world space, so the ribbon faces the
 * camera as it stood at construction. render_pass() draws the same triangles once per facing, each
 * in its own colour, then traces the outline, which is projected afresh on each draw. If build()
 * gives up early, the index list stays empty and nothing is drawn.
 */
#include "interface/arrow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/float_cast.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "host/gpu/x/d3dx_line.h"
#include "interface/screen_point.h"
#include "platform/d3d/d3d_application.h"

namespace ostrel::Interface {

namespace {

constexpr DWORD arrow_fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr int arrow_pass = 7;
constexpr float half_width = 10.0f;
constexpr float barb_width = 3.0f;

// Solves m x = r by Gauss-Jordan elimination with partial pivoting; false
// when the system is singular.
bool solve3(std::array<std::array<double, 4>, 3> m, std::array<double, 3>& x) {
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    if (m[pivot][c] == 0.0) return false;
    std::swap(m[c], m[pivot]);
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  for (int r = 0; r < 3; ++r) x[r] = m[r][3] / m[r][r];
  return true;
}

}  // namespace

// The fill gets half the alpha, and the outline half of each colour channel at full alpha:
// 0xFFFF0000 gives 0x7FFF0000 and 0xFF7F0000. The 0x7F7F7F mask drops the bit that the shift moves
// in from the neighbouring channel.
arrow_t::arrow_t(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float arc_height, std::uint32_t color)
    : render::node_t(1.0f),
      color_(((color >> 25) << 24) | (color & 0xFFFFFFu)),
      outline_color_(((color >> 1) & 0x7F7F7Fu) | 0xFF000000u) {
  build(start, end, arc_height);
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (device && SUCCEEDED(D3DXCreateLine(device, line_.put()))) {
    line_->SetAntialias(TRUE);
    line_->SetWidth(1.5f * ui_scale());
  }
}

// Defined here because the header only forward-declares ID3DXLine, and releasing line_ needs the
// full type.
arrow_t::~arrow_t() = default;

void arrow_t::build(const D3DXVECTOR3& p, const D3DXVECTOR3& q, float h) {
  const D3DXVECTOR3 d = q - p;
  const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Without length there is no arc to fit: the three points would coincide.
  if (!(dist > 0.0f) || !std::isfinite(dist)) return;
  const bool forward = d.z > 0.0f;
  const bool along_z = std::fabs(d.z) > 3.0f * std::fabs(d.x);

  // The height profile through the start, the raised middle and the end, in
  // abscissae shifted by one so that none of the first two is zero.
  constexpr double shift = 1.0;
  // For a level flight of 10 with h = 4 the points are (1, 0), (6, 4) and (11, 0), which gives
  // -0.16 x*x + 1.92 x - 1.76.
  const double xs[3] = {shift, dist / 2.0 + shift, dist + shift};
  const double ys[3] = {0.0, d.y / 2.0 + h, d.y};
  std::array<std::array<double, 4>, 3> m{};
  for (int r = 0; r < 3; ++r) m[r] = {xs[r] * xs[r], xs[r], 1.0, ys[r]};
  std::array<double, 3> abc{};
  if (!solve3(m, abc)) return;
  const auto height = [&](double u) {
    const double x = u + shift;
    return static_cast<float>(abc[0] * x * x + abc[1] * x + abc[2]);
  };

  // The steeper the arc's end, the longer the head.
  const float dy = std::fabs(height(dist * 29.9 / 30.0) - height(dist * 30.1 / 30.0));
  const float a = std::atan2(dy, 0.2f);
  // n falls as dist or a grows. For a level flight of 10 with h = 4, dy is about 0.107 and a about
  // 0.49, so the quotient is 4.9, n is 4 and the head starts at sample 26. The two lower limits of
  // 1 keep head between 1 and 29, so the divisions by head and by head - samples below never meet
  // zero.
  const std::int32_t n = std::max(1, saturate_to_int32(std::trunc(2500.0f / (std::sqrt(a) + 1.0f) / dist / 30.0f)));
  const int head = std::max(1, samples - n);

  const auto point = [&](double t) {
    return D3DXVECTOR3(p.x + static_cast<float>(t) * d.x, p.y + height(t * dist), p.z + static_cast<float>(t) * d.z);
  };
  const float scale = ui_scale();
  std::vector<D3DXVECTOR3> edges;
  // Moves the centre sideways on the screen and unprojects both points at the centre's depth, so
  // the width is in pixels however far away the arc is.
  const auto add_pair = [&](const D3DXVECTOR3& centre, float phi, float w) {
    D3DXVECTOR3 pair[2];
    const D3DXVECTOR3 side(w * std::cos(phi), w * std::sin(phi), 0.0f);
    if (!unproject_from_screen(centre + side, pair[0]) || !unproject_from_screen(centre - side, pair[1])) return false;
    // On an arc running mostly along z, the pair is ordered by world x, ascending when going
    // forward and descending when coming back, so the two sides do not change places along the
    // ribbon.
    if (along_z && (forward ? pair[1].x < pair[0].x : pair[1].x > pair[0].x)) std::swap(pair[0], pair[1]);
    edges.push_back(pair[0]);
    edges.push_back(pair[1]);
    return true;
  };
  for (int i = 0; i <= samples; ++i) {
    D3DXVECTOR3 before, centre, after;
    if (!project_to_screen(point((i - 0.1) / samples), before) || !project_to_screen(point(double(i) / samples), centre) ||
        !project_to_screen(point((i + 0.1) / samples), after))
      return;
    const float phi = std::atan2(after.y - before.y, after.x - before.x) - static_cast<float>(D3DX_PI / 2.0);
    // With the 0.05 added below, the tail widens from 0.05 to 1 half width and the head narrows
    // from its barbs to 0.05; with head 26, sample 27 gets about 2.26.
    const float v = i <= head ? 0.95f * i / head : 2.95f * (i - samples) / (head - samples);
    if (!add_pair(centre, phi, half_width * scale * (v + 0.05f))) return;
    // The tail's last pair has index head and the barbs take head + 1, which makes 32 pairs in
    // all; the index loop below relies on this.
    if (i == head && !add_pair(centre, phi, half_width * scale * barb_width)) return;
  }

  // Members are filled only once every sample has projected, so a failed projection leaves no
  // partial arrow.
  head_ = head;
  for (const D3DXVECTOR3& e : edges) {
    front_.push_back({e.x, e.y, e.z, color_});
    back_.push_back({e.x, e.y, e.z, outline_color_});
  }
  // The tail and the head are separate strips: no quad joins the tail's
  // last pair to the barbs.
  for (int pair = 0; pair <= samples; ++pair) {
    if (pair == head) continue;
    const auto v = static_cast<std::uint16_t>(2 * pair);
    indices_.insert(indices_.end(), {v, static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 1),
                                     static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2),
                                     static_cast<std::uint16_t>(v + 3)});
  }
  // One side back to the tail, the other out to the tip, closed.
  for (int i = static_cast<int>(edges.size()) - 1; i >= 0; --i)
    if (i % 2 == 1) outline_.push_back(edges[i]);
  for (std::size_t i = 0; i < edges.size(); i += 2) outline_.push_back(edges[i]);
  outline_.push_back(outline_.front());
}

void arrow_t::render_pass(const render::pass_t& pass) {
  if (pass.pass != arrow_pass || indices_.empty() || !g_D3DApplication || !g_D3DApplication->device) return;
  IDirect3DDevice9* device = g_D3DApplication->device;
  // Emptying the depth buffer puts the arrow over the scene while its own parts still test against
  // each other.
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

  DWORD fvf = 0;
  const bool fvf_saved = SUCCEEDED(device->GetFVF(&fvf));
  device->SetFVF(arrow_fvf);
  // DrawIndexedPrimitiveUP leaves stream 0 and the index buffer unset, so both are saved here and
  // put back at the end.
  com_ptr<IDirect3DVertexBuffer9> stream;
  UINT offset = 0, stride = 0;
  const bool stream_saved = SUCCEEDED(device->GetStreamSource(0, &stream, &offset, &stride));
  device->SetStreamSource(0, nullptr, 0, 0);
  com_ptr<IDirect3DIndexBuffer9> index_buffer;
  const bool indices_saved = SUCCEEDED(device->GetIndices(&index_buffer));
  device->SetIndices(nullptr);
  {
    graphic::scoped_texture_t texture;
    graphic::state_saver_t states;
    states.keep_render(D3DRS_SRCBLEND);
    states.keep_render(D3DRS_DESTBLEND);
    states.keep_render(D3DRS_BLENDOP);
    states.set_render(D3DRS_ALPHABLENDENABLE, TRUE);
    states.set_render(D3DRS_ALPHATESTENABLE, FALSE);
    states.set_render(D3DRS_ZENABLE, TRUE);
    states.set_render(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    states.set_render(D3DRS_ZWRITEENABLE, TRUE);
    states.set_render(D3DRS_FOGENABLE, FALSE);
    states.set_render(D3DRS_LIGHTING, FALSE);
    states.set_render(D3DRS_CULLMODE, D3DCULL_CW);
    const auto count = static_cast<UINT>(front_.size());
    const auto triangles = static_cast<UINT>(indices_.size() / 3);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, count, triangles, indices_.data(), D3DFMT_INDEX16,
                                   back_.data(), sizeof(vertex_t));
    // The first draw showed the triangles that run counter-clockwise on the screen; this one shows
    // the clockwise ones, so a stretch of ribbon appears in one colour or the other.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, count, triangles, indices_.data(), D3DFMT_INDEX16,
                                   front_.data(), sizeof(vertex_t));
    states.set_render(D3DRS_ZENABLE, FALSE);
    draw_outline();
  }
  if (indices_saved) device->SetIndices(index_buffer.get());
  if (stream_saved) device->SetStreamSource(0, stream.get(), offset, stride);
  if (fvf_saved) device->SetFVF(fvf);
}

void arrow_t::draw_outline() {
  if (!line_) return;
  std::vector<D3DXVECTOR2> points;
  points.reserve(outline_.size());
  for (const D3DXVECTOR3& p : outline_) {
    D3DXVECTOR3 s;
    if (!project_to_screen(p, s)) return;
    points.emplace_back(s.x, s.y);
  }
  line_->Begin();
  line_->Draw(points.data(), static_cast<DWORD>(points.size()), outline_color_);
  line_->End();
}

std::shared_ptr<arrow_t> make_arrow(core::has_3d_t& holder, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                                    float arc_height) {
  auto arrow = std::make_shared<arrow_t>(start, end, arc_height, 0xFFFF0000u);
  if (holder.impl) holder.impl->render_nodes.push(std::static_pointer_cast<render::node_t>(arrow));
  return arrow;
}

}  // namespace ostrel::Interface
