/*
 * Fills the device's state shadow with its starting values and answers, for a state number,
 * whether it is real, which dirty groups it touches and which slot it is kept in. The classifying
 * functions are pure lookups over their argument, so a setter can check a number first, then store
 * the value, then mark the groups returned. The accepted numbers stay inside the arrays of
 * device_state_t, which makes the check a bounds check too. A reset marks everything dirty, so the
 * next draw does not rely on what the back end applied before.
 */
#include "host/gpu/device_state.h"

#include <cstring>

namespace host::gpu {
namespace {

// Direct3D passes float render states as the raw bits in a DWORD, so the bits are copied and the
// value is not converted: 1.0f becomes 0x3F800000, where a cast would give 1. Using memcpy avoids
// the undefined behaviour of reading a float through a DWORD pointer.
DWORD as_dword(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

}  // namespace

void device_state_t::reset_to_defaults(UINT width, UINT height, bool auto_depth) {
  // Clears unused numbers as well, so a state not listed below starts at zero; alpha blending, fog
  // and the stencil test are thus off.
  std::memset(render, 0, sizeof render);
  DWORD* r = render;
  // Depth testing starts on only when the device has its own automatic depth surface; without one
  // there is nothing to test against.
  r[D3DRS_ZENABLE] = auto_depth ? D3DZB_TRUE : D3DZB_FALSE;
  r[D3DRS_FILLMODE] = D3DFILL_SOLID;
  r[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  r[D3DRS_ZWRITEENABLE] = TRUE;
  r[D3DRS_LASTPIXEL] = TRUE;
  r[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  r[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  r[D3DRS_CULLMODE] = D3DCULL_CCW;
  r[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  r[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  r[D3DRS_FOGSTART] = as_dword(0.0f);
  r[D3DRS_FOGEND] = as_dword(1.0f);
  r[D3DRS_FOGDENSITY] = as_dword(1.0f);
  r[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  r[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  r[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  r[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  r[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  r[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  r[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  r[D3DRS_CLIPPING] = TRUE;
  r[D3DRS_LIGHTING] = TRUE;
  r[D3DRS_COLORVERTEX] = TRUE;
  r[D3DRS_LOCALVIEWER] = TRUE;
  r[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  r[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  r[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  r[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  r[D3DRS_POINTSIZE] = as_dword(1.0f);
  r[D3DRS_POINTSIZE_MIN] = as_dword(1.0f);
  r[D3DRS_POINTSCALE_A] = as_dword(1.0f);
  r[D3DRS_POINTSCALE_B] = as_dword(0.0f);
  r[D3DRS_POINTSCALE_C] = as_dword(0.0f);
  r[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  r[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  r[D3DRS_DEBUGMONITORTOKEN] = 0xbaadcafe;
  r[D3DRS_POINTSIZE_MAX] = as_dword(64.0f);
  // One bit each for red, green, blue and alpha: 1 + 2 + 4 + 8 = 0xF, so every channel is written.
  r[D3DRS_COLORWRITEENABLE] = 0xF;
  r[D3DRS_TWEENFACTOR] = as_dword(0.0f);
  r[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  r[D3DRS_POSITIONDEGREE] = 3;
  r[D3DRS_NORMALDEGREE] = 1;
  r[D3DRS_MINTESSELLATIONLEVEL] = as_dword(1.0f);
  r[D3DRS_MAXTESSELLATIONLEVEL] = as_dword(1.0f);
  r[D3DRS_ADAPTIVETESS_Z] = as_dword(1.0f);
  r[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
  r[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  r[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  r[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  r[D3DRS_COLORWRITEENABLE1] = 0xF;
  r[D3DRS_COLORWRITEENABLE2] = 0xF;
  r[D3DRS_COLORWRITEENABLE3] = 0xF;
  r[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  r[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  r[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  r[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

  std::memset(stage, 0, sizeof stage);
  for (UINT i = 0; i < max_stages; ++i) {
    DWORD* s = stage[i];
    // Only stage 0 starts active, multiplying its texture with the current colour, which is the
    // diffuse colour at that stage. A disabled colour operation ends the chain, so stages 1 to 7
    // add nothing until a program turns them on.
    s[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Stage i reads texture coordinate set i, so stage 3 uses set 3. The upper bits stay zero,
    // which means coordinates from the vertex and no generated ones.
    s[D3DTSS_TEXCOORDINDEX] = i;
    s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }

  std::memset(sampler, 0, sizeof sampler);
  for (UINT i = 0; i < max_samplers; ++i) {
    DWORD* s = sampler[i];
    s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }

  // Zeroed matrices would collapse the geometry to a single point, so unlike the arrays around
  // them these need a real starting value.
  for (auto& m : transform) m = identity;
  std::memset(lights, 0, sizeof lights);
  std::memset(&material, 0, sizeof material);
  viewport = {0, 0, width, height, 0.0f, 1.0f};
  // A RECT holds edges, not sizes, and its right and bottom are exclusive. With the left and top
  // at 0 the size serves directly: 800 by 600 gives {0, 0, 800, 600}.
  scissor = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  std::memset(clip_plane, 0, sizeof clip_plane);
  fvf = 0;
  declaration = nullptr;
  std::memset(streams, 0, sizeof streams);
  indices = nullptr;
  std::memset(textures, 0, sizeof textures);
  render_target = nullptr;
  depth_stencil = nullptr;
  program = nullptr;
  dirty = dirty_all;
  // One bit per sampler: (1 << 8) - 1 = 0xFF marks all eight. dirty_textures alone only says that
  // some sampler changed, so both masks must be set together.
  dirty_stages = (1u << max_samplers) - 1;
}

// The valid numbers have gaps, so they are listed as ranges. The highest one accepted is 209,
// which fits the 256 entries of render.
bool is_render_state(UINT s) {
  switch (s) {
    case 7: case 8: case 9: case 14: case 15: case 16: case 19: case 20: case 22: case 23: case 24: case 25:
    case 26: case 27: case 28: case 29: case 34: case 35: case 36: case 37: case 38: case 48:
      return true;
    default: break;
  }
  if (s >= 52 && s <= 60) return true;
  if (s >= 128 && s <= 137) return true;
  if (s >= 139 && s <= 143) return true;
  if (s >= 145 && s <= 148) return true;
  // 153 is a hole within this range: 152 and 154 are accepted, 153 is not.
  if (s >= 151 && s <= 163 && s != 153) return true;
  if (s >= 165 && s <= 168) return true;
  if (s >= 170 && s <= 176) return true;
  if (s >= 178 && s <= 195) return true;
  if (s >= 198 && s <= 209) return true;
  return false;
}

// The highest number accepted is 32, the last index of a stage row with its 33 entries; a larger
// one would need max_stage_state raised.
bool is_stage_state(UINT t) {
  return (t >= 1 && t <= 11) || t == 22 || t == 23 || t == 24 || t == 26 || t == 27 || t == 28 || t == 32;
}

// Index 0 of the 14 entries is not a real state, which leaves 1 to 13.
bool is_sampler_state(UINT t) { return t >= 1 && t <= 13; }

// A state that shapes the generated program marks a key group, while one that only feeds it a
// number marks dirty_uniforms. Moving a state between the two matters: a key state marked as a
// uniform would leave the old program in use.
std::uint32_t render_state_groups(UINT s) {
  switch (s) {
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_ALPHABLENDENABLE: case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA: case D3DRS_BLENDFACTOR:
      return dirty_blend;
    case D3DRS_ZENABLE: case D3DRS_ZWRITEENABLE: case D3DRS_ZFUNC: case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS: case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK: case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL: case D3DRS_CCW_STENCILZFAIL: case D3DRS_CCW_STENCILPASS: case D3DRS_CCW_STENCILFUNC:
      return dirty_depth_stencil;
    case D3DRS_FILLMODE: case D3DRS_CULLMODE: case D3DRS_COLORWRITEENABLE: case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
      return dirty_raster;
    case D3DRS_SCISSORTESTENABLE:
      return dirty_viewport_scissor;
    case D3DRS_CLIPPLANEENABLE:
      return dirty_raster | dirty_ff_vertex;
    case D3DRS_SHADEMODE:
      return dirty_ff_vertex | dirty_ff_pixel;
    case D3DRS_ALPHATESTENABLE: case D3DRS_ALPHAFUNC:  // the comparison is written into the program
      return dirty_ff_pixel;
    // Only values the program reads, so animating the fog colour or alpha reference needs new
    // uniforms but no other program.
    case D3DRS_ALPHAREF: case D3DRS_FOGCOLOR: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_TEXTUREFACTOR: case D3DRS_AMBIENT: case D3DRS_POINTSIZE: case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
      return dirty_uniforms;
    case D3DRS_FOGENABLE: case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE: case D3DRS_RANGEFOGENABLE:
    case D3DRS_SPECULARENABLE:
      return dirty_ff_vertex | dirty_ff_pixel;
    case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER: case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
      return dirty_ff_vertex;
    default:
      // No group to apply: the value can still be stored and read back, but changing it makes the
      // back end do no work. D3DRS_LASTPIXEL is one such state.
      return 0;
  }
}

std::uint32_t stage_state_groups(UINT t) {
  switch (t) {
    case D3DTSS_CONSTANT:
      return dirty_uniforms;
    case D3DTSS_TEXCOORDINDEX: case D3DTSS_TEXTURETRANSFORMFLAGS:
      return dirty_ff_vertex | dirty_ff_pixel;
    case D3DTSS_BUMPENVMAT00: case D3DTSS_BUMPENVMAT01: case D3DTSS_BUMPENVMAT10: case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE: case D3DTSS_BUMPENVLOFFSET:
      // Bump mapping is not offered in fill_caps, so its matrix and luminance values affect no
      // draw.
      return 0;
    default:
      return dirty_ff_pixel;
  }
}

// Packs the sparse Direct3D numbers into consecutive slots: D3DTS_TEXTURE0 is 16, so stage 2
// arrives as 18 and gets slot 3 + 2 = 5. The fallback ts_count is one past the end of the
// transform array, so callers must test for it before indexing.
UINT transform_slot(D3DTRANSFORMSTATETYPE state) {
  DWORD s = static_cast<DWORD>(state);
  // 256 is the first world matrix, D3DTS_WORLD. The further ones used for vertex blending, from
  // 257 on, have no slot and fall through to ts_count.
  if (s == 256) return ts_world;
  if (s == D3DTS_VIEW) return ts_view;
  if (s == D3DTS_PROJECTION) return ts_projection;
  if (s >= D3DTS_TEXTURE0 && s < D3DTS_TEXTURE0 + max_stages) return ts_texture0 + (s - D3DTS_TEXTURE0);
  return ts_count;
}

}  // namespace host::gpu
