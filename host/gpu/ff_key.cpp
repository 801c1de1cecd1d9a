#include "host/gpu/ff_key.h"

#include <cstdint>

#include "host/gpu/vertex_layout.h"

namespace host::gpu {
namespace {

// How many arguments each texture operation reads: bit 0 arg1, bit 1 arg2, bit 2 arg0.
int op_args(DWORD op) {
  switch (op) {
    case D3DTOP_SELECTARG1: return 1;
    case D3DTOP_SELECTARG2: return 2;
    case D3DTOP_MULTIPLYADD: case D3DTOP_LERP: return 7;
    case D3DTOP_DISABLE: return 0;
    default: return 3;
  }
}

bool reads_texture(DWORD op, const BYTE (&args)[3]) {
  if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
  for (BYTE a : args)
    if ((a & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
  return false;
}

// Fills one channel's op and arguments, zeroing what the op does not read.
// Without a texture, an op that only selects the texture passes the current
// value on, so an untextured draw keeps its vertex colour and alpha.
void fill_channel(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2, bool has_texture, BYTE& out_op, BYTE (&out)[3]) {
  if (op < D3DTOP_DISABLE || op > D3DTOP_LERP) op = D3DTOP_DISABLE;
  const DWORD mask = D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE;
  int used = op_args(op);
  out[0] = (used & 4) ? static_cast<BYTE>(arg0 & mask) : 0;
  out[1] = (used & 1) ? static_cast<BYTE>(arg1 & mask) : 0;
  out[2] = (used & 2) ? static_cast<BYTE>(arg2 & mask) : 0;
  if (!has_texture) {
    if (op == D3DTOP_SELECTARG1 && (out[1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) out[1] = D3DTA_CURRENT;
    if (op == D3DTOP_SELECTARG2 && (out[2] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) out[2] = D3DTA_CURRENT;
  }
  out_op = static_cast<BYTE>(op);
}

}  // namespace

std::size_t ff_key_hash_t::operator()(const ff_key_t& key) const {
  const auto* p = reinterpret_cast<const unsigned char*>(&key);
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < sizeof key; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

UINT enabled_lights(const device_state_t& state, UINT (&indices)[max_active_lights]) {
  UINT n = 0;
  for (UINT i = 0; i < max_lights && n < max_active_lights; ++i)
    if (state.lights[i].set && state.lights[i].enabled) indices[n++] = i;
  return n;
}

ff_key_t make_ff_key(const device_state_t& s, const vertex_layout_t& layout, const BYTE (&textures)[max_samplers]) {
  ff_key_t k;
  std::memset(&k, 0, sizeof k);
  const DWORD* rs = s.render;
  k.pretransformed = layout.pretransformed;
  k.has_diffuse = layout.has_diffuse;
  k.has_specular = layout.has_specular;
  k.specular = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
  k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

  if (!layout.pretransformed) {
    k.has_normal = layout.has_normal;
    k.clip_planes = static_cast<BYTE>(rs[D3DRS_CLIPPLANEENABLE] & ((1u << max_clip_planes) - 1));
    if (rs[D3DRS_LIGHTING]) {
      k.lighting = 1;
      k.local_viewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
      k.normalize = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
      UINT idx[max_active_lights];
      UINT n = enabled_lights(s, idx);
      for (UINT i = 0; i < n; ++i) {
        DWORD t = s.lights[idx[i]].light.Type;
        k.light_type[i] = static_cast<BYTE>(t >= D3DLIGHT_POINT && t <= D3DLIGHT_DIRECTIONAL ? t : D3DLIGHT_POINT);
      }
      auto source = [&](DWORD v) -> BYTE {
        if (!rs[D3DRS_COLORVERTEX]) return D3DMCS_MATERIAL;
        if (v == D3DMCS_COLOR1 && layout.has_diffuse) return D3DMCS_COLOR1;
        if (v == D3DMCS_COLOR2 && layout.has_specular) return D3DMCS_COLOR2;
        return D3DMCS_MATERIAL;
      };
      k.diffuse_source = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
      k.ambient_source = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
      k.specular_source = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
      k.emissive_source = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
      if (!k.specular) k.specular_source = 0;
    }
  }
  // Unlit vertices without a specular colour add black: the sum changes no
  // pixel, and a program of its own would cost the driver a compile.
  if (!k.lighting && !layout.has_specular) k.specular = 0;

  if (rs[D3DRS_FOGENABLE]) {
    DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
    if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
      k.fog_source = fog_table;
      k.fog_mode = static_cast<BYTE>(table);
    } else if (!layout.pretransformed && vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR) {
      k.fog_source = fog_vertex;
      k.fog_mode = static_cast<BYTE>(vertex);
      k.fog_range = rs[D3DRS_RANGEFOGENABLE] ? 1 : 0;
    } else {
      // The application computed the fog factor itself, into the specular alpha.
      k.fog_source = fog_specular_alpha;
    }
  }

  if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER &&
      rs[D3DRS_ALPHAFUNC] <= D3DCMP_ALWAYS)
    k.alpha_test = static_cast<BYTE>(rs[D3DRS_ALPHAFUNC]);

  for (UINT i = 0; i < max_stages; ++i) {
    const DWORD* st = s.stage[i];
    ff_stage_key_t& sk = k.stages[i];
    DWORD cop = st[D3DTSS_COLOROP];
    if (cop <= D3DTOP_DISABLE || cop > D3DTOP_LERP) break;
    bool has_texture = textures[i] != texture_none;
    fill_channel(cop, st[D3DTSS_COLORARG0], st[D3DTSS_COLORARG1], st[D3DTSS_COLORARG2], has_texture, sk.color_op,
                 sk.color_arg);
    fill_channel(st[D3DTSS_ALPHAOP], st[D3DTSS_ALPHAARG0], st[D3DTSS_ALPHAARG1], st[D3DTSS_ALPHAARG2], has_texture,
                 sk.alpha_op, sk.alpha_arg);
    sk.result_temp = (st[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
    if (has_texture && (reads_texture(sk.color_op, sk.color_arg) || reads_texture(sk.alpha_op, sk.alpha_arg))) {
      sk.texture = textures[i];
      DWORD tci = st[D3DTSS_TEXCOORDINDEX];
      sk.texcoord_set = static_cast<BYTE>((tci & 0xFFFF) < 8 ? (tci & 0xFFFF) : 0);
      if (!layout.pretransformed) {
        DWORD gen = tci >> 16;
        sk.texgen = static_cast<BYTE>(gen <= 4 ? gen : 0);
        DWORD flags = st[D3DTSS_TEXTURETRANSFORMFLAGS];
        DWORD count = flags & 0xFF;
        // Projected without a count divides by the last coordinate the
        // vertex gives (generated ones have three), as that count would.
        if (count == D3DTTFF_DISABLE && (flags & D3DTTFF_PROJECTED))
          count = sk.texgen ? 3 : layout.texcoord_size[sk.texcoord_set];
        if (count >= D3DTTFF_COUNT2 && count <= D3DTTFF_COUNT4) {
          sk.transform = static_cast<BYTE>(count);
          sk.projected = (flags & D3DTTFF_PROJECTED) ? 1 : 0;
        }
      }
      sk.texcoord_size = sk.texgen ? 0 : layout.texcoord_size[sk.texcoord_set];
    } else if (!has_texture && (reads_texture(sk.color_op, sk.color_arg) || reads_texture(sk.alpha_op, sk.alpha_arg))) {
      // A stage that reads no texture but whose vertices carry its
      // coordinates takes them as its textured twin does (they change no
      // pixel, see ff_fragment_source): the software rasteriser builds the
      // routine that sets up a triangle's inputs for each set of them (some
      // 5 ms at start-up), and the twins then share one.
      const DWORD set = st[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      if (!(st[D3DTSS_TEXCOORDINDEX] >> 16) && set < 8 && layout.texcoord_size[set] >= 2) {
        sk.texcoord_set = static_cast<BYTE>(set);
        sk.texcoord_size = 2;
      }
    }
    k.stage_count = static_cast<BYTE>(i + 1);
  }
  return k;
}

}  // namespace host::gpu
