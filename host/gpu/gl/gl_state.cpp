/*
 * Turns Direct3D 9 device state into GL calls and uniform values. The apply functions each read
 * one part of device_state_t and set the matching GL state, with small mappers translating the
 * enumerations and a default for values they do not list. upload_uniforms gathers the
 * fixed-function values into one block and sends only what differs from the block last sent to
 * that program, so the program must be the current one. The apply functions keep no record and
 * send their state on each call.
 */
#include "host/gpu/gl/gl_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gpu/ff_key.h"
#include "host/gpu/format.h"
#include "host/gpu/resources.h"

namespace host::gpu::gl {
namespace {

// D3DCMP_ALWAYS and any unlisted value, such as a zeroed state, take the default and pass.
GLenum compare(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// `target_alpha`: whether the target keeps alpha. One without reads as
// opaque, so destination alpha is one whatever the GL texture stores.
GLenum blend_factor(DWORD b, bool alpha, bool target_alpha) {
  // Runs ahead of the switch so that the two factors never reach GL_DST_ALPHA: on a target without
  // alpha, D3DBLEND_DESTALPHA becomes GL_ONE and its inverse GL_ZERO.
  if (!target_alpha) {
    if (b == D3DBLEND_DESTALPHA) return GL_ONE;
    if (b == D3DBLEND_INVDESTALPHA) return GL_ZERO;
  }
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    // `alpha` is set when the factor is for the alpha channel, where a colour factor means its
    // alpha component.
    case D3DBLEND_SRCCOLOR: return alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return alpha ? GL_DST_ALPHA : GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return alpha ? GL_ONE_MINUS_DST_ALPHA : GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum blend_op(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The names cross over: GL_INCR saturates while D3DSTENCILOP_INCR wraps. With eight bits, 255
// stays 255 under INCRSAT and becomes 0 under INCR.
GLenum stencil_op(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Without `mirror_once` the mirror-once mode falls back to clamping, which agrees with it inside
// 0..1 but does not mirror the part below 0.
GLenum address(DWORD a, bool mirror_once) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return mirror_once ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Direct3D passes float states as their bits in a DWORD: 0x3f800000 is 1.0. A numeric cast would
// give about 1.07 billion instead; memcpy keeps the bits without breaking the aliasing rules.
float as_float(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// The matrix that takes normals to view space: the transposed inverse of
// world times view, as rows for row vectors (upper 3x3). Direct3D still lights
// a mesh whose affine world times view has no inverse (a world flattened onto
// a plane, two equal rows): its normals are lit as given, as under an
// identity. Only a singular projective product gives zero normals, so no
// diffuse or specular light.
void normal_matrix(const D3DMATRIX& world, const D3DMATRIX& view, float (&out)[9]) {
  // Worked in double, so that less is lost in the product and the elimination before the result is
  // cut back to float.
  double m[4][4], inv[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      m[i][j] = 0.0;
      for (int k = 0; k < 4; ++k) m[i][j] += double{world.m[i][k]} * view.m[k][j];
    }
  // Has to be tested now, since the elimination below overwrites m. For row vectors an affine
  // matrix has 0, 0, 0, 1 as its last column.
  const bool affine = m[0][3] == 0.0 && m[1][3] == 0.0 && m[2][3] == 0.0 && m[3][3] == 1.0;
  // Gauss-Jordan with partial pivoting.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) inv[i][j] = i == j ? 1.0 : 0.0;
  // The largest entry sets what counts as zero, so the singular test follows the size of the
  // matrix: with a largest entry of 1000, a pivot of up to 0.000001 is taken as none.
  double scale = 0.0;
  for (auto& row : m)
    for (double v : row) scale = std::max(scale, std::fabs(v));
  for (int c = 0; c < 4; ++c) {
    // Taking the largest entry left in the column keeps the divisor away from tiny values that
    // would magnify rounding errors.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    // Even the best pivot is as good as zero, so there is no inverse. An all-zero matrix ends here
    // too, as the test includes equality.
    if (std::fabs(m[pivot][c]) <= scale * 1e-9) {
      if (!affine) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
      }
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = i == j ? 1.0f : 0.0f;
      return;
    }
    // Each row operation is done on both matrices; that is what turns the identity in inv into the
    // inverse while m becomes the identity.
    std::swap(m[c], m[pivot]);
    std::swap(inv[c], inv[pivot]);
    // Copied first, because the loop changes m[c][c] itself and the later columns still need the
    // old value.
    double d = m[c][c];
    for (int j = 0; j < 4; ++j) {
      m[c][j] /= d;
      inv[c][j] /= d;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c || m[r][c] == 0.0) continue;
      // Copied for the same reason as d: the loop sets m[r][c] to zero when j reaches c.
      double f = m[r][c];
      for (int j = 0; j < 4; ++j) {
        m[r][j] -= f * m[c][j];
        inv[r][j] -= f * inv[c][j];
      }
    }
  }
  // The swapped indices do the transposing. A world that doubles x gives 0.5 in out[0], which
  // keeps normals at right angles to the stretched surface.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = static_cast<float>(inv[j][i]);
}

}  // namespace

// Reorders ARGB bytes into R, G, B, A floats of 0..1: 0x80ff0000 gives 1, 0, 0 and about 0.502.
// `out` needs room for four.
void color4(D3DCOLOR c, float* out) {
  out[0] = ((c >> 16) & 0xff) / 255.0f;
  out[1] = ((c >> 8) & 0xff) / 255.0f;
  out[2] = (c & 0xff) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

void apply_viewport_scissor(const device_state_t& s) {
  const DWORD* rs = s.render;
  const D3DVIEWPORT9& vp = s.viewport;
  // Y goes through without being mirrored by the target's height, which goes with drawing that
  // flips y (see apply_raster).
  glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
             static_cast<GLsizei>(vp.Height));
  glDepthRange(vp.MinZ, vp.MaxZ);
  if (rs[D3DRS_SCISSORTESTENABLE]) {
    glEnable(GL_SCISSOR_TEST);
    // An inverted rectangle becomes an empty one: left 20 and right 10 give width 0, so nothing
    // passes. GL rejects a negative size and would keep the previous box.
    glScissor(s.scissor.left, s.scissor.top, std::max(0, static_cast<int>(s.scissor.right - s.scissor.left)),
              std::max(0, static_cast<int>(s.scissor.bottom - s.scissor.top)));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void apply_blend(const device_state_t& s) {
  const DWORD* rs = s.render;
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    // Without separate alpha blending the alpha channel takes the colour factors and operation,
    // still mapped with `alpha` set.
    bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    // With no render target this is false, so destination alpha counts as one.
    bool a = s.render_target && format_info(s.render_target->desc().Format).alpha;
    glBlendFuncSeparate(blend_factor(rs[D3DRS_SRCBLEND], false, a), blend_factor(rs[D3DRS_DESTBLEND], false, a),
                        blend_factor(separate ? rs[D3DRS_SRCBLENDALPHA] : rs[D3DRS_SRCBLEND], true, a),
                        blend_factor(separate ? rs[D3DRS_DESTBLENDALPHA] : rs[D3DRS_DESTBLEND], true, a));
    glBlendEquationSeparate(blend_op(rs[D3DRS_BLENDOP]),
                            blend_op(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]));
    float f[4];
    color4(rs[D3DRS_BLENDFACTOR], f);
    glBlendColor(f[0], f[1], f[2], f[3]);
  } else {
    // The factors are left as they were, since GL does not use them while blending is off.
    glDisable(GL_BLEND);
  }
}

void apply_depth_stencil(const device_state_t& s) {
  const DWORD* rs = s.render;
  // Depth testing needs both a surface and the render state; the state alone does not turn it on.
  bool depth = s.depth_stencil && rs[D3DRS_ZENABLE];
  if (depth) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthFunc(compare(rs[D3DRS_ZFUNC]));
  // Writes are off whenever the test is off. glClear obeys this mask too, so a depth clear after
  // this call may need it set again.
  glDepthMask(depth && rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (s.depth_stencil && rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    // GL's front faces are Direct3D's clockwise ones (see apply_raster); in
    // two-sided mode the counter-clockwise ones take the CCW states.
    bool two = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    // Cuts the reference to the eight bits of a stencil value: 0x1FF becomes 0xFF.
    auto ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
    glStencilFuncSeparate(GL_FRONT, compare(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
    glStencilOpSeparate(GL_FRONT, stencil_op(rs[D3DRS_STENCILFAIL]), stencil_op(rs[D3DRS_STENCILZFAIL]),
                        stencil_op(rs[D3DRS_STENCILPASS]));
    // With `two` false the back faces get the same states as the front ones, so winding makes no
    // difference. The reference and masks are shared in both modes.
    glStencilFuncSeparate(GL_BACK, compare(rs[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                          rs[D3DRS_STENCILMASK]);
    glStencilOpSeparate(GL_BACK, stencil_op(rs[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                        stencil_op(rs[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                        stencil_op(rs[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    // Sets the write mask of both faces at once.
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
}

void apply_raster(const device_state_t& s) {
  const DWORD* rs = s.render;
  // Drawing flips y, which turns Direct3D's clockwise into GL's
  // counter-clockwise: GL's front faces (GL_CCW, set once) are Direct3D's
  // clockwise triangles, which two-sided stencil relies on too.
  switch (rs[D3DRS_CULLMODE]) {
    // The cull mode names the winding that is dropped, so D3DCULL_CW removes GL's front faces and
    // D3DCULL_CCW its back ones.
    case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                   : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                           : GL_FILL);
  DWORD m = rs[D3DRS_COLORWRITEENABLE];
  glColorMask(m & 4 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 1 ? GL_TRUE : GL_FALSE,
              m & 8 ? GL_TRUE : GL_FALSE);
  // Both states hold float bits, not integers.
  float bias = as_float(rs[D3DRS_DEPTHBIAS]), slope = as_float(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  if (bias != 0.0f || slope != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Direct3D's bias is added to depth 0..1; GL's counts the smallest
    // resolvable step of the depth buffer.
    bool deep = s.depth_stencil && s.depth_stencil->desc().Format != D3DFMT_D16;
    // A bias of 0.0001 becomes about 6.55 steps on a 16-bit buffer and about 1678 on any other
    // format, which is taken to have 24 bits (2^24 - 1 steps). The slope factor needs no scaling.
    glPolygonOffset(slope, bias * (deep ? 16777215.0f : 65535.0f));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // Bit i of the state switches plane i. The other planes are turned off explicitly, or one from
  // an earlier call would go on clipping.
  for (UINT i = 0; i < max_clip_planes; ++i) {
    if (rs[D3DRS_CLIPPLANEENABLE] & (1u << i)) glEnable(GL_CLIP_DISTANCE0 + i);
    else glDisable(GL_CLIP_DISTANCE0 + i);
  }
}

// Sets up sampler object `smp` from the state array `sm`. `levels` is the texture's count of mip
// levels, so the same states can give different filters for different textures.
void apply_sampler(GLuint smp, const DWORD* sm, UINT levels, bool mirror_once, bool anisotropy) {
  glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, static_cast<GLint>(address(sm[D3DSAMP_ADDRESSU], mirror_once)));
  glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, static_cast<GLint>(address(sm[D3DSAMP_ADDRESSV], mirror_once)));
  glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, static_cast<GLint>(address(sm[D3DSAMP_ADDRESSW], mirror_once)));
  float border[4];
  color4(sm[D3DSAMP_BORDERCOLOR], border);
  glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
  // The comparison also takes D3DTEXF_ANISOTROPIC as linear, as it ranks above D3DTEXF_LINEAR; the
  // anisotropy itself is set further down.
  bool mag_linear = sm[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
  bool min_linear = sm[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  // With a single level the mip filter is ignored, which keeps the minifying filter to one without
  // mipmaps.
  DWORD mip = levels > 1 ? sm[D3DSAMP_MIPFILTER] : D3DTEXF_NONE;
  GLenum min = min_linear ? GL_LINEAR : GL_NEAREST;
  // GL's names give the filter within a level first and the one between levels second: linear
  // minifying with point mips is GL_LINEAR_MIPMAP_NEAREST.
  if (mip == D3DTEXF_POINT) min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (mip >= D3DTEXF_LINEAR) min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
  glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, as_float(sm[D3DSAMP_MIPMAPLODBIAS]));
  // Direct3D's state is the index of the largest level allowed, so it is a lower bound for GL's
  // level of detail: 2 keeps levels 0 and 1 from being used.
  glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, static_cast<float>(sm[D3DSAMP_MAXMIPLEVEL]));
  if (anisotropy) {
    // Any other filter writes 1 rather than skipping the call, because the sampler object would
    // keep an earlier value. The limit is held to 1..16: 0 becomes 1 and 32 becomes 16.
    float aniso = sm[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC
                      ? static_cast<float>(std::clamp<DWORD>(sm[D3DSAMP_MAXANISOTROPY], 1, 16))
                      : 1.0f;
    glSamplerParameterf(smp, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
  }
}

// Builds the full set of values first, then compares it member by member with p.uploaded. The
// glUniform calls write to the current program, which has to be p's.
void upload_uniforms(const device_state_t& s, gl_program_t& p) {
  const DWORD* rs = s.render;
  // Zeroed, so that light slots not in use hold known bytes when the arrays are compared whole.
  ff_uniform_values_t u{};
  // The rows are copied as they stand and sent with GL_FALSE, so each Direct3D row becomes a GLSL
  // column. A shader's M * v then equals Direct3D's v * M.
  std::memcpy(u.world, &s.transform[ts_world].m[0][0], sizeof u.world);
  std::memcpy(u.view, &s.transform[ts_view].m[0][0], sizeof u.view);
  std::memcpy(u.projection, &s.transform[ts_projection].m[0][0], sizeof u.projection);
  // A negative location means the program has no such uniform, so the inversion is skipped.
  if (p.normal_matrix >= 0) normal_matrix(s.transform[ts_world], s.transform[ts_view], u.normal_matrix);
  u.viewport[0] = static_cast<float>(s.viewport.X);
  u.viewport[1] = static_cast<float>(s.viewport.Y);
  u.viewport[2] = static_cast<float>(s.viewport.Width);
  u.viewport[3] = static_cast<float>(s.viewport.Height);
  // Copies four colours in one go, starting at Diffuse: D3DMATERIAL9 lays out diffuse, ambient,
  // specular and emissive next to each other, ahead of Power.
  std::memcpy(u.material, &s.material.Diffuse.r, sizeof u.material);
  u.power = s.material.Power;
  color4(rs[D3DRS_AMBIENT], u.ambient);
  // idx maps a uniform slot to a light of the device, so the lights in use are packed from slot 0
  // whatever their own numbers are.
  UINT idx[max_active_lights];
  u.light_count = enabled_lights(s, idx);
  const D3DMATRIX& v = s.transform[ts_view];
  for (UINT i = 0; i < u.light_count; ++i) {
    const D3DLIGHT9& l = s.lights[idx[i]].light;
    std::memcpy(u.light_diffuse[i], &l.Diffuse, 16);
    std::memcpy(u.light_specular[i], &l.Specular, 16);
    std::memcpy(u.light_ambient[i], &l.Ambient, 16);
    // Lights are given in world space and lit in view space (row vectors).
    const D3DVECTOR& p3 = l.Position;
    const D3DVECTOR& d3 = l.Direction;
    // Only the position takes the view's translation row m[3]. Under a view that just moves z by
    // 5, a light at z = 1 ends at 6 while its direction stays the same.
    for (int j = 0; j < 3; ++j) {
      u.light_position[i][j] = p3.x * v.m[0][j] + p3.y * v.m[1][j] + p3.z * v.m[2][j] + v.m[3][j];
      u.light_direction[i][j] = d3.x * v.m[0][j] + d3.y * v.m[1][j] + d3.z * v.m[2][j];
    }
    u.light_position[i][3] = 1.0f;
    u.light_direction[i][3] = 0.0f;
    u.light_attenuation[i][0] = l.Attenuation0;
    u.light_attenuation[i][1] = l.Attenuation1;
    u.light_attenuation[i][2] = l.Attenuation2;
    // A range of zero or less is replaced by a distance so large that it sets no practical limit.
    u.light_attenuation[i][3] = l.Range > 0.0f ? l.Range : 1e30f;
    // Theta and Phi are full cone angles, hence the halves: a cone of 90 degrees is stored as cos
    // 45, about 0.707.
    u.light_spot[i][0] = std::cos(l.Theta / 2.0f);
    u.light_spot[i][1] = std::cos(l.Phi / 2.0f);
    u.light_spot[i][2] = l.Falloff;
    u.light_spot[i][3] = 0.0f;
  }
  u.fog[0] = as_float(rs[D3DRS_FOGSTART]);
  u.fog[1] = as_float(rs[D3DRS_FOGEND]);
  u.fog[2] = as_float(rs[D3DRS_FOGDENSITY]);
  // Linear fog's slope; an empty range fogs everything.
  u.fog[3] = u.fog[1] != u.fog[0] ? 1.0f / (u.fog[1] - u.fog[0]) : 0.0f;
  color4(rs[D3DRS_FOGCOLOR], u.fog_color);
  for (UINT i = 0; i < max_stages; ++i)
    std::memcpy(u.texture_matrix[i], &s.transform[ts_texture0 + i].m[0][0], sizeof u.texture_matrix[i]);
  std::memcpy(u.clip_plane, s.clip_plane, sizeof u.clip_plane);
  // A size of 0 is raised to 1, and 100 is cut to 64.
  u.point_size = std::clamp(as_float(rs[D3DRS_POINTSIZE]), 1.0f, 64.0f);
  color4(rs[D3DRS_TEXTUREFACTOR], u.tfactor);
  for (UINT i = 0; i < max_stages; ++i) color4(s.stage[i][D3DTSS_CONSTANT], u.constant[i]);
  // Kept on the 0..255 scale rather than divided by 255: 0x80 is sent as 128.
  u.alpha_ref = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);

  // GL keeps uniform values in each program object, so the record of what was sent is kept per
  // program too. Until the first upload it holds nothing usable and everything is sent.
  ff_uniform_values_t& had = p.uploaded;
  const bool all = !p.uploaded_valid;
  // Compares bits, not numbers: 0.0 and -0.0 count as a change, which costs one needless upload,
  // while an unchanged NaN does not.
  auto changed = [all](const auto& now, const auto& before) {
    return all || std::memcmp(&now, &before, sizeof now) != 0;
  };
  // GL ignores a location of -1, so uniforms the program lacks need no test of their own.
  if (changed(u.world, had.world)) glUniformMatrix4fv(p.world, 1, GL_FALSE, u.world);
  if (changed(u.view, had.view)) glUniformMatrix4fv(p.view, 1, GL_FALSE, u.view);
  if (changed(u.projection, had.projection)) glUniformMatrix4fv(p.projection, 1, GL_FALSE, u.projection);
  if (p.normal_matrix >= 0 && changed(u.normal_matrix, had.normal_matrix))
    glUniformMatrix3fv(p.normal_matrix, 1, GL_FALSE, u.normal_matrix);
  if (changed(u.viewport, had.viewport)) glUniform4fv(p.viewport, 1, u.viewport);
  if (changed(u.material, had.material)) glUniform4fv(p.material, 4, u.material);
  if (changed(u.power, had.power)) glUniform1f(p.power, u.power);
  if (changed(u.ambient, had.ambient)) glUniform4fv(p.ambient, 1, u.ambient);
  // Only the first n slots are sent, though the record takes the whole arrays. Going from two
  // lights to one records slot 1 as zeros while GL keeps its old values; if a second light with
  // black diffuse then came back, the comparison would see no change. A new count therefore forces
  // all the light arrays out.
  if (GLsizei n = static_cast<GLsizei>(u.light_count)) {
    bool count = u.light_count != had.light_count;
    if (count || changed(u.light_diffuse, had.light_diffuse)) glUniform4fv(p.light_diffuse, n, u.light_diffuse[0]);
    if (count || changed(u.light_specular, had.light_specular))
      glUniform4fv(p.light_specular, n, u.light_specular[0]);
    if (count || changed(u.light_ambient, had.light_ambient)) glUniform4fv(p.light_ambient, n, u.light_ambient[0]);
    if (count || changed(u.light_position, had.light_position))
      glUniform4fv(p.light_position, n, u.light_position[0]);
    if (count || changed(u.light_direction, had.light_direction))
      glUniform4fv(p.light_direction, n, u.light_direction[0]);
    if (count || changed(u.light_attenuation, had.light_attenuation))
      glUniform4fv(p.light_attenuation, n, u.light_attenuation[0]);
    if (count || changed(u.light_spot, had.light_spot)) glUniform4fv(p.light_spot, n, u.light_spot[0]);
  }
  if (changed(u.fog, had.fog)) glUniform4fv(p.fog, 1, u.fog);
  if (changed(u.fog_color, had.fog_color)) glUniform4fv(p.fog_color, 1, u.fog_color);
  if (changed(u.texture_matrix, had.texture_matrix))
    glUniformMatrix4fv(p.texture_matrix, static_cast<GLsizei>(max_stages), GL_FALSE, u.texture_matrix[0]);
  if (changed(u.clip_plane, had.clip_plane))
    glUniform4fv(p.clip_plane, static_cast<GLsizei>(max_clip_planes), u.clip_plane[0]);
  if (changed(u.point_size, had.point_size)) glUniform1f(p.point_size, u.point_size);
  if (changed(u.tfactor, had.tfactor)) glUniform4fv(p.tfactor, 1, u.tfactor);
  if (changed(u.constant, had.constant))
    glUniform4fv(p.constant, static_cast<GLsizei>(max_stages), u.constant[0]);
  if (changed(u.alpha_ref, had.alpha_ref)) glUniform1f(p.alpha_ref, u.alpha_ref);
  // Done last, because the comparisons above need the old values. Code that relinks the program or
  // sets these uniforms elsewhere has to clear uploaded_valid, or later calls would skip values GL
  // no longer holds.
  had = u;
  p.uploaded_valid = true;
}

}  // namespace host::gpu::gl
