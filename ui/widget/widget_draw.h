// What every widget's drawing shares: the effective colour under the draw
// state's opacity, the shared-identity test of its transform, snapping to
// whole pixels, the half-pixel offset of boxes and pictures, and the
// user-memory fan draw that leaves the vertex format and stage 0's texture
// as it found them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/nodes.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"
#include "ui/widget/widget_base.h"

namespace ostrel::graphic {
class state_saver_t;
}

namespace ostrel::widget {

// The colour with its alpha byte scaled by alpha times the state's opacity;
// bit for bit the colour when the product is exactly 1.
D3DCOLOR fade_color(const draw::state_t& state, D3DCOLOR color, double alpha);

// A box's alpha under the state: its own alpha times the state's opacity,
// kept within 0 to 1; a product that is no number draws nothing (0).
double box_alpha(double alpha, const draw::state_t& state);

// Whether the state's transform is the shared identity (or absent), so
// positions are used as they are.
bool is_identity(const draw::state_t& state);

// One point through the state's transform (no change for the identity).
D3DXVECTOR2 transform_point(const draw::state_t& state, const D3DXVECTOR2& point);

// The scale and translation of the state's transform (the shared identity
// without any work); rotation is dropped. False when it does not decompose.
bool decompose_transform(const draw::state_t& state, D3DXVECTOR3& scale, D3DXVECTOR3& translation);

// Takes the state's scale and translation into the cached pair; true when
// either moved (a transform that does not decompose changes nothing).
bool take_transform(const draw::state_t& state, D3DXVECTOR3& scale, D3DXVECTOR3& translation);

// A rectangle under a scale and translation, in whole pixels.
struct pixel_box_t {
  float width, height, x, y;
};
pixel_box_t whole_pixel_box(const rect_t& r, const D3DXVECTOR3& scale, const D3DXVECTOR3& translation);

// Rounded to the nearest whole number, ties to even.
float snap_pixel(float v);

// Pre-transformed vertices: position and colour (format 0x44), and with one
// set of texture coordinates (format 0x144).
struct color_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR color;
};
static_assert(sizeof(color_vertex_t) == 20);
struct texture_vertex_t {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(texture_vertex_t) == 28);
constexpr DWORD kColorVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kTextureVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The corners of a rectangle at depth 0: left-top, right-top, right-bottom,
// left-bottom.
void rect_corners(const rect_t& r, D3DXVECTOR3 (&corners)[4]);

// The screen position of a cached corner: transformed unless the transform
// is the identity, snapped when asked, then moved by half a pixel.
D3DXVECTOR2 place_corner(const draw::state_t& state, const D3DXVECTOR3& corner, bool snap);

// Draws count vertices as a triangle fan with the texture (none: null) on
// stage 0; the vertex format and stage 0's texture come back afterwards,
// also when the draw fails.
HRESULT draw_fan(const void* vertices, UINT count, UINT stride, DWORD fvf, IDirect3DBaseTexture9* texture);

// Blending by source alpha, with no alpha test, no culling and no depth
// test, kept in the saver until it goes.
void set_plain_blending(graphic::state_saver_t& states);
// Stage 0 modulates its picture by the vertex colour (the vertex colour
// alone when there is no picture), sampled from level 0 and clamped at the
// picture's edges.
void set_clamped_picture_stage(graphic::state_saver_t& states, bool pictured);

// Draws pre-transformed vertices as an indexed triangle list (three 16-bit
// indices a triangle) with whatever texture and states are set; the vertex
// format comes back afterwards.
HRESULT draw_indexed_list(const void* vertices, UINT vertex_count, UINT stride, DWORD fvf,
                          const std::uint16_t* indices, UINT index_count);

// The fan of untextured corners in one colour.
HRESULT draw_color_fan(const draw::state_t& state, const D3DXVECTOR3* corners, const D3DCOLOR* colors,
                       std::size_t count);

}  // namespace ostrel::widget
