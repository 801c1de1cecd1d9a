/*
 * Builds three flat quads around a rectangle of cells and draws them with one picture at two
 * places in the draw order. The constructor writes all twelve vertices, and both draw nodes read
 * that array through their owner pointer, so the frame has to be alive whenever they draw. The
 * first two quads belong to the early, depth-tested node, the third to the late one that ignores
 * depth.
 */
#include "battle/stratum/grid_enclosed.h"

#include "battle/stratum/grid.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"

namespace ostrel::stratum {

namespace {

struct enclosed_row_t {
  int first;
  float inset;
  float height;
  D3DCOLOR color;
};

constexpr enclosed_row_t enclosed_rows[3] = {
    {0, 0.575f, 0.2f, 0x80000000u},
    {4, 0.7f, 2.0f, 0xC0FFFFFFu},
    {8, 0.7f, 2.0f, 0x40FFFFFFu},
};

constexpr std::uint16_t enclosed_lo_indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
constexpr std::uint16_t enclosed_hi_indices[6] = {8, 9, 10, 8, 10, 11};
// Has to describe vertex_t exactly: position, diffuse colour, one pair of texture coordinates.
constexpr DWORD enclosed_fvf = 0x142;

}  // namespace

grid_enclosed_t::grid_enclosed_t(const rect_t& r, draw::container_t* drawers)
    : texture_(std::make_shared<graphic::file_texture_t>(
          basic_string_t(DataPathA(g_PathTableA, 18, "battle\\waku02b")), 1)),
      lo_(std::make_shared<lo_t>(-2147483635, this)),
      hi_(std::make_shared<hi_t>(15, this)) {
  if (drawers) {
    drawers->push(lo_);
    drawers->push(hi_);
  }
  for (const enclosed_row_t& row : enclosed_rows) {
    // Cell centres lie on whole coordinates, so the inset pushes outwards from the centres of the
    // outermost cells. With world_cell 5 an inset of 0.7 is 3.5 units, 1 unit beyond the cell's
    // edge. Rows run against world z, so a is the south-west corner and b the north-east.
    const D3DXVECTOR3 a = point_to_world(
        {static_cast<float>(r.x0) - row.inset, static_cast<float>(r.y1 - 1) + row.inset}, row.height);
    const D3DXVECTOR3 b = point_to_world(
        {static_cast<float>(r.x1 - 1) + row.inset, static_cast<float>(r.y0) - row.inset}, row.height);
    vertex_t* v = vertices_ + row.first;
    v[0] = {a.x, a.y, a.z, row.color, 0.0f, 0.0f};
    v[1] = {a.x, row.height, b.z, row.color, 0.0f, 1.0f};
    v[2] = {b.x, b.y, b.z, row.color, 1.0f, 1.0f};
    v[3] = {b.x, row.height, a.z, row.color, 1.0f, 0.0f};
  }
}

bool grid_enclosed_t::begin_draw(IDirect3DDevice9*& device) {
  device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device) return false;
  texture_->ensure_loaded();
  device->SetTexture(0, texture_->device_texture());
  device->SetFVF(enclosed_fvf);
  return true;
}

void grid_enclosed_t::lo_t::draw(draw::state_t&) {
  graphic::scoped_texture_t keep_texture;
  IDirect3DDevice9* device = nullptr;
  if (!owner_->begin_draw(device)) return;
  graphic::scoped_filter_t filter(D3DTEXF_LINEAR);
  graphic::state_saver_t states;
  states.set_render(D3DRS_ZENABLE, TRUE);
  states.keep_render(D3DRS_ZWRITEENABLE);
  // With alpha testing on, the two passes split the picture at 96: stronger texels write depth,
  // the fainter rest follows without writing it and so hides nothing drawn later.
  states.set_render(D3DRS_ALPHAREF, 96);
  // The alpha function is left at less-or-equal afterwards, as the frame
  // has always left it.
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 4, enclosed_lo_indices, D3DFMT_INDEX16,
                                 owner_->vertices_, sizeof(vertex_t));
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 4, enclosed_lo_indices, D3DFMT_INDEX16,
                                 owner_->vertices_, sizeof(vertex_t));
}

void grid_enclosed_t::hi_t::draw(draw::state_t&) {
  graphic::scoped_texture_t keep_texture;
  IDirect3DDevice9* device = nullptr;
  if (!owner_->begin_draw(device)) return;
  graphic::scoped_filter_t filter(D3DTEXF_LINEAR);
  graphic::state_saver_t states;
  states.set_render(D3DRS_ZENABLE, FALSE);
  states.set_render(D3DRS_ZWRITEENABLE, FALSE);
  device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 12, 2, enclosed_hi_indices, D3DFMT_INDEX16,
                                 owner_->vertices_, sizeof(vertex_t));
}

}  // namespace ostrel::stratum
