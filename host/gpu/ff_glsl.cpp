/*
 * Writes the GLSL that stands in for Direct3D's fixed-function pipeline, one vertex and one
 * fragment source for each ff_key_t. Choices held in the key become program text, while values
 * that vary between draws stay uniforms. The vertex source turns a vertex into clip position, lit
 * colours, fog value and texture coordinates; the fragment source runs these through the texture
 * stages, then specular, fog and alpha test. Both must be made from the same key, since the
 * outputs of one are the inputs of the other and are declared under the same conditions. Nothing
 * is kept between calls.
 */
#include "host/gpu/ff_glsl.h"

#include <cstdarg>
#include <cstdio>

#include "host/gpu/vertex_layout.h"

namespace host::gpu {
namespace {

// The attribute makes the compiler check the arguments against the format, as it does for printf.
void add(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string& s, const char* format, ...) {
  // One call adds at most 511 characters, and vsnprintf cuts the rest without notice. Longer text
  // has to be appended with += or split over several calls.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  s += line;
}

// Gives the fog factor as GLSL text, where 1 keeps the pixel's colour and 0 is full fog. The
// surrounding code must declare the distance d and clamp the result. With linear fog from 10 to
// 30, w is 0.05, so a distance of 20 gives (30 - 20) * 0.05 = 0.5.
const char* fog_expression(BYTE mode) {
  switch (mode) {
    case D3DFOG_LINEAR: return "(u_fog.y - d) * u_fog.w";  // w: 1 / (end - start), or 0 when they meet
    case D3DFOG_EXP: return "exp(-u_fog.z * d)";
    case D3DFOG_EXP2: return "exp(-(u_fog.z * d) * (u_fog.z * d))";
    default: return "1.0";
  }
}

// The condition under which a pixel passes the alpha test of a comparison.
const char* alpha_comparison(BYTE function) {
  // The text refers to a variable a, which the caller must declare on the same 0 to 255 scale as
  // u_alpha_ref.
  switch (function) {
    case D3DCMP_LESS: return "a < u_alpha_ref";
    case D3DCMP_EQUAL: return "a == u_alpha_ref";
    case D3DCMP_LESSEQUAL: return "a <= u_alpha_ref";
    case D3DCMP_GREATER: return "a > u_alpha_ref";
    case D3DCMP_NOTEQUAL: return "a != u_alpha_ref";
    case D3DCMP_GREATEREQUAL: return "a >= u_alpha_ref";
    default: return "false";  // D3DCMP_NEVER
  }
}

// Normals are always renormalised (scaled world matrices would otherwise
// brighten or darken the mesh); a world without an inverse leaves them zero.
const char* const normal_code = "  N = u_normal_matrix * a_normal; if (dot(N, N) > 0.0) N = normalize(N);\n";

// Used for the colour outputs and inputs alike, because both stages must declare the same
// interpolation for them.
const char* interpolation(const ff_key_t& k) { return k.flat ? "flat " : ""; }

// Always yields a vec4 expression, so the caller can take either channel set from it.
std::string arg_expression(BYTE arg, int stage) {
  std::string v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "v_diffuse"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: v = "u_tfactor"; break;
    case D3DTA_SPECULAR: v = "v_specular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    case D3DTA_CONSTANT: v = "u_constant[" + std::to_string(stage) + "]"; break;
    default: v = "cur"; break;
  }
  // Replication comes before the complement, so with both flags a texture argument on stage 1
  // becomes (vec4(1.0) - vec4(tex1.a)), one minus the alpha in all channels.
  if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// Expression of one texture operation on channel `ch` ("rgb" or "a").
std::string op_expression(BYTE op, const BYTE (&args)[3], int stage, const std::string& ch) {
  // The a strings are arguments already cut to the wanted channels; the x strings below are whole
  // vectors, for operations that mix alpha into colour. Parentheses make the swizzle apply to the
  // entire argument. Modulating texture by diffuse on stage 0 gives (tex0).rgb * (v_diffuse).rgb.
  std::string a1 = "(" + arg_expression(args[1], stage) + ")." + ch;
  std::string a2 = "(" + arg_expression(args[2], stage) + ")." + ch;
  std::string a0 = "(" + arg_expression(args[0], stage) + ")." + ch;
  std::string x1 = "(" + arg_expression(args[1], stage) + ")";
  std::string x2 = "(" + arg_expression(args[2], stage) + ")";
  std::string tex = "tex" + std::to_string(stage);
  bool rgb = ch == "rgb";
  // The alpha weighs argument 1 and its remainder weighs argument 2: at 0.25 the result is a
  // quarter of the first and three quarters of the second.
  auto blend = [&](const std::string& alpha) { return a1 + " * " + alpha + " + " + a2 + " * (1.0 - " + alpha + ")"; };
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: case D3DTOP_PREMODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    // Adds without overshooting 1 for inputs within 0 to 1: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return blend("v_diffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA: return blend(tex + ".a");
    case D3DTOP_BLENDFACTORALPHA: return blend("u_tfactor.a");
    // Argument 1 is not scaled, because with premultiplied alpha its colour already carries that
    // factor.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return blend("cur.a");
    // This and the next three operations bring argument 1's alpha into the colour, which has no
    // meaning for the alpha channel itself. There they reduce to a plain product.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return rgb ? x1 + ".rgb + " + x1 + ".a * " + x2 + ".rgb" : a1 + " * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return rgb ? x1 + ".rgb * " + x2 + ".rgb + vec3(" + x1 + ".a)" : a1 + " * " + a2;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return rgb ? "(1.0 - " + x1 + ".a) * " + x2 + ".rgb + " + x1 + ".rgb" : a1 + " * " + a2;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return rgb ? "(vec3(1.0) - " + x1 + ".rgb) * " + x2 + ".rgb + vec3(" + x1 + ".a)" : a1 + " * " + a2;
    case D3DTOP_DOTPRODUCT3: {
      // Colours of 0 to 1 stand for vector components of -1 to 1. Taking 0.5 off each side halves
      // that range, and the factor 4 makes up for it: two colours of (0.5, 0.5, 1.0) give 4 * 0.25
      // = 1.
      std::string d = "4.0 * dot(" + x1 + ".rgb - vec3(0.5), " + x2 + ".rgb - vec3(0.5))";
      return rgb ? "vec3(" + d + ")" : d;
    }
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    // Argument 0 is the weight: 1 selects argument 1 and 0 selects argument 2.
    case D3DTOP_LERP: return a0 + " * " + a1 + " + (1.0 - " + a0 + ") * " + a2;
    // An operation without a case passes the running colour on unchanged.
    default: return "cur." + ch;
  }
}

// Writes the lighting part of main and relies on c0, c1, P and N having been declared before it.
// Without a normal N stays zero, so every NdotL is 0 and only emissive and ambient light remain.
void light_code(std::string& s, const ff_key_t& k) {
  if (k.has_normal) s += normal_code;
  // V points from the vertex to the viewer. The viewer sits at the origin of eye space; without
  // the local viewer the direction is one constant, as if seen from far away.
  s += k.local_viewer ? "  vec3 V = normalize(-P);\n" : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
  // Each material colour comes either from a vertex colour or from its slot in u_material: 0
  // diffuse, 1 ambient, 2 specular, 3 emissive.
  auto source = [](BYTE src, const char* material) -> std::string {
    if (src == D3DMCS_COLOR1) return "c0";
    if (src == D3DMCS_COLOR2) return "c1";
    return material;
  };
  add(s, "  vec4 Md = %s; vec4 Ma = %s; vec4 Ms = %s; vec4 Me = %s;\n",
      source(k.diffuse_source, "u_material[0]").c_str(), source(k.ambient_source, "u_material[1]").c_str(),
      source(k.specular_source, "u_material[2]").c_str(), source(k.emissive_source, "u_material[3]").c_str());
  s += "  vec3 diffuse = vec3(0.0); vec3 ambient = vec3(0.0); vec3 specular = vec3(0.0);\n";
  // Stops at the first light type of 0, so active lights must be packed from index 0 without gaps.
  for (int i = 0; i < static_cast<int>(max_active_lights) && k.light_type[i]; ++i) {
    // Each light gets its own GLSL block, since all of them declare the same names, such as L and
    // att.
    add(s, "  {\n");
    if (k.light_type[i] == D3DLIGHT_DIRECTIONAL) {
      // L points towards the light, so the light's own direction is negated.
      add(s, "    vec3 L = -normalize(u_light_direction[%d].xyz); float att = 1.0;\n", i);
    } else {
      // Beyond the range in at.w the light adds nothing. With factors 1, 0 and 0.01 at distance 10
      // the attenuation is 1 / (1 + 0 + 1) = 0.5. The lower bounds of 1e-6 avoid dividing by zero.
      add(s,
          "    vec3 Lv = u_light_position[%d].xyz - P; float dist = length(Lv); vec3 L = Lv / max(dist, 1e-6);\n"
          "    vec4 at = u_light_attenuation[%d];\n"
          "    float att = dist > at.w ? 0.0 : 1.0 / max(at.x + at.y * dist + at.z * dist * dist, 1e-6);\n",
          i, i);
      // rho is the cosine of the angle off the spot's axis, so larger is nearer the centre: full
      // light above sp.x, none at or below sp.y. With sp.x 0.9, sp.y 0.7 and an exponent of 1, a
      // rho of 0.8 lets half the light through.
      if (k.light_type[i] == D3DLIGHT_SPOT)
        add(s,
            "    vec4 sp = u_light_spot[%d];\n"
            "    float rho = dot(-L, normalize(u_light_direction[%d].xyz));\n"
            "    att *= rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow((rho - sp.y) / max(sp.x - sp.y, 1e-6), sp.z));\n",
            i, i);
    }
    // The ambient share is attenuated but not scaled by the angle, so it also reaches faces turned
    // away from the light.
    add(s,
        "    float NdotL = max(dot(N, L), 0.0);\n"
        "    diffuse += att * NdotL * u_light_diffuse[%d].rgb;\n"
        "    ambient += att * u_light_ambient[%d].rgb;\n",
        i, i);
    // Uses the half vector between light and viewer. The NdotL test keeps highlights off faces
    // turned away from the light.
    if (k.specular)
      add(s,
          "    if (NdotL > 0.0) specular += att * pow(max(dot(N, normalize(L + V)), 0.0), u_power) * "
          "u_light_specular[%d].rgb;\n",
          i);
    s += "  }\n";
  }
  // Light scales colour only: the alpha is that of the diffuse material source.
  s += "  v_diffuse = vec4(clamp(Me.rgb + Ma.rgb * (u_ambient.rgb + ambient) + Md.rgb * diffuse, 0.0, 1.0), "
       "clamp(Md.a, 0.0, 1.0));\n";
  // The alpha of the second vertex colour passes through unlit.
  s += "  v_specular = vec4(clamp(Ms.rgb * specular, 0.0, 1.0), c1.a);\n";
}

}  // namespace

// After the division by w, the added terms shift a vertex by 1 / width and 1 / height. A pixel is
// 2 / width wide in these units, so this is half a pixel: 1/800 of 2/800 for a width of 800. They
// are multiplied by clip.w so that the division leaves them constant.
const char* d3d_position_glsl() {
  // Direct3D's pixel centres sit half a pixel from OpenGL's, and targets are
  // stored top row first, so y is flipped and depth 0..1 becomes -1..1.
  return "uniform vec4 u_viewport;\n"
         "vec4 d3d_position(vec4 clip) {\n"
         "  return vec4(clip.x + clip.w / u_viewport.z, -clip.y + clip.w / u_viewport.w,\n"
         "              2.0 * clip.z - clip.w, clip.w);\n"
         "}\n";
}

// All paths leave a Direct3D clip position in clip, which d3d_position converts once at the end.
std::string ff_vertex_source(const ff_key_t& k) {
  std::string s = "#version 330 core\n";
  s += d3d_position_glsl();
  add(s, "layout(location = %u) in vec4 a_position;\n", attr_position);
  add(s, "layout(location = %u) in vec3 a_normal;\n", attr_normal);
  add(s, "layout(location = %u) in vec4 a_color0;\n", attr_color0);
  add(s, "layout(location = %u) in vec4 a_color1;\n", attr_color1);
  for (int i = 0; i < 8; ++i) add(s, "layout(location = %u) in vec4 a_texcoord%d;\n", attr_texcoord0 + i, i);
  s +=
      "uniform mat4 u_world; uniform mat4 u_view; uniform mat4 u_projection; uniform mat3 u_normal_matrix;\n"
      "uniform vec4 u_material[4]; uniform float u_power; uniform vec4 u_ambient;\n"
      "uniform vec4 u_light_diffuse[8]; uniform vec4 u_light_specular[8]; uniform vec4 u_light_ambient[8];\n"
      "uniform vec4 u_light_position[8]; uniform vec4 u_light_direction[8];\n"
      "uniform vec4 u_light_attenuation[8]; uniform vec4 u_light_spot[8];\n"
      "uniform vec4 u_fog; uniform mat4 u_texture_matrix[8]; uniform vec4 u_clip_plane[6];\n"
      "uniform float u_point_size;\n";
  add(s, "%sout vec4 v_diffuse;\n%sout vec4 v_specular;\n", interpolation(k), interpolation(k));
  s += "out float v_fog;\n";
  // The fragment source declares its inputs under this same condition; change both together.
  for (int i = 0; i < k.stage_count; ++i)
    if (k.stages[i].texture || k.stages[i].texcoord_size) add(s, "out vec4 v_texcoord%d;\n", i);
  s += "void main() {\n";
  // A vertex without a diffuse colour counts as opaque white, and one without specular as zero.
  add(s, "  vec4 c0 = %s;\n", k.has_diffuse ? "a_color0" : "vec4(1.0)");
  add(s, "  vec4 c1 = %s;\n", k.has_specular ? "a_color1" : "vec4(0.0)");
  // P and N start at zero because lighting, fog and generated coordinates may read them on paths
  // that never assign them.
  s += "  vec4 clip; vec3 P = vec3(0.0); vec3 N = vec3(0.0);\n";
  // Undoes the viewport to get back to clip space: x = 400 in an 800 wide viewport at 0 becomes 0,
  // the centre. Multiplying by w cancels the later division while keeping w for interpolation. P
  // stays zero here and no clip distance is written.
  if (k.pretransformed) {
    // Positions are back-buffer pixels; rhw carries perspective for interpolation.
    s +=
        "  float w = (a_position.w != 0.0) ? 1.0 / a_position.w : 1.0;\n"
        "  vec2 ndc = vec2((a_position.x - u_viewport.x) * 2.0 / u_viewport.z - 1.0,\n"
        "                  1.0 - (a_position.y - u_viewport.y) * 2.0 / u_viewport.w);\n"
        "  clip = vec4(ndc * w, a_position.z * w, w);\n";
  } else {
    s +=
        "  vec4 world = u_world * vec4(a_position.xyz, 1.0);\n"
        "  vec4 eye = u_view * world;\n"
        "  P = eye.xyz;\n"
        "  clip = u_projection * eye;\n";
    // Each bit of the mask enables one plane, so a mask of 5 writes distances 0 and 2. The planes
    // are tested against the world position and must be given in world space.
    for (int i = 0; i < static_cast<int>(max_clip_planes); ++i)
      if (k.clip_planes & (1 << i)) add(s, "  gl_ClipDistance[%d] = dot(u_clip_plane[%d], world);\n", i, i);
  }
  if (k.lighting) {
    light_code(s, k);
  } else {
    s += "  v_diffuse = c0;\n  v_specular = c1;\n";
    // Needed without lighting too, because generated texture coordinates may read N.
    if (k.has_normal) s += normal_code;
  }
  // v_fog means two things: for table fog it is the distance, turned into a factor per pixel by
  // the fragment source; otherwise it is already the factor.
  switch (k.fog_source) {
    case fog_vertex:
      add(s, "  { float d = %s; v_fog = clamp(%s, 0.0, 1.0); }\n", k.fog_range ? "length(P)" : "abs(P.z)",
          fog_expression(k.fog_mode));
      break;
    case fog_table: add(s, "  v_fog = %s;\n", k.pretransformed ? "a_position.z" : "abs(P.z)"); break;
    case fog_specular_alpha: add(s, "  v_fog = %s;\n", k.has_specular ? "a_color1.a" : "1.0"); break;
    default: s += "  v_fog = 1.0;\n"; break;
  }
  for (int i = 0; i < k.stage_count; ++i) {
    const ff_stage_key_t& st = k.stages[i];
    // The stage reads no coordinates, and no output was declared for it above.
    if (!st.texture && !st.texcoord_size) continue;
    std::string in;
    // Generated coordinates are built from N and P and ignore the vertex's own texture
    // coordinates.
    switch (st.texgen) {
      case 1: in = "vec4(N, 1.0)"; break;
      case 2: in = "vec4(P, 1.0)"; break;
      case 3: case 4: in = "vec4(reflect(normalize(P), N), 1.0)"; break;
      default: {
        std::string a = "a_texcoord" + std::to_string(st.texcoord_set);
        // Fills the component after the last one given with 1, so a texture matrix can translate:
        // two coordinates become (u, v, 1, 0), and the third row of the matrix moves them.
        switch (st.texcoord_size) {
          case 1: in = "vec4(" + a + ".x, 1.0, 0.0, 0.0)"; break;
          case 2: in = "vec4(" + a + ".xy, 1.0, 0.0)"; break;
          case 3: in = "vec4(" + a + ".xyz, 1.0)"; break;
          case 4: in = a; break;
          default: in = "vec4(0.0, 0.0, 1.0, 0.0)"; break;
        }
      }
    }
    if (st.transform) {
      add(s, "  v_texcoord%d = u_texture_matrix[%d] * %s;\n", i, i, in.c_str());
      if (st.projected) {
        // The divisor is the last component the transform yields, so a count of 3 divides by z.
        const char* comp = st.transform == 2 ? "y" : st.transform == 3 ? "z" : "w";
        add(s, "  v_texcoord%d = vec4(v_texcoord%d.xyz / v_texcoord%d.%s, 1.0);\n", i, i, i, comp);
      }
    } else {
      add(s, "  v_texcoord%d = %s;\n", i, in.c_str());
    }
  }
  s +=
      "  gl_Position = d3d_position(clip);\n"
      "  gl_PointSize = u_point_size;\n"
      "}\n";
  return s;
}

// The running colour cur starts as the diffuse colour, and the stages run in order, each able to
// read what the earlier ones left in cur or temp.
std::string ff_fragment_source(const ff_key_t& k) {
  std::string s = "#version 330 core\n";
  add(s, "%sin vec4 v_diffuse;\n%sin vec4 v_specular;\n", interpolation(k), interpolation(k));
  s += "in float v_fog;\n";
  s += "uniform vec4 u_tfactor; uniform vec4 u_constant[8]; uniform float u_alpha_ref;\n"
       "uniform vec4 u_fog; uniform vec4 u_fog_color;\n";
  bool unset = false;
  for (int i = 0; i < k.stage_count; ++i) {
    if (k.stages[i].texture || k.stages[i].texcoord_size) add(s, "in vec4 v_texcoord%d;\n", i);
    if (k.stages[i].texture)
      add(s, "uniform %s u_sampler%d;\n", k.stages[i].texture == texture_cube ? "samplerCube" : "sampler2D", i);
    else if (k.stages[i].texcoord_size)
      unset = true;
  }
  // No draw sets it, so it is 0 (as every uniform is when a program is
  // linked); the compiler cannot know that.
  if (unset) s += "uniform float u_unset;\n";
  s += "out vec4 o_color;\nvoid main() {\n  vec4 cur = v_diffuse; vec4 temp = vec4(0.0);\n";
  for (int i = 0; i < k.stage_count; ++i) {
    const ff_stage_key_t& st = k.stages[i];
    if (st.texture == texture_cube) add(s, "  vec4 tex%d = texture(u_sampler%d, v_texcoord%d.xyz);\n", i, i, i);
    else if (st.texture) add(s, "  vec4 tex%d = texture(u_sampler%d, v_texcoord%d.xy);\n", i, i, i);
    else if (st.texcoord_size)
      // White, as without coordinates; reading them under a condition that
      // never holds keeps them an input of the program (and no NaN they
      // might hold reaches a pixel).
      add(s, "  vec4 tex%d = vec4(1.0); if (u_unset != 0.0) tex%d.xy = v_texcoord%d.xy;\n", i, i, i);
    else add(s, "  vec4 tex%d = vec4(1.0);\n", i);
    std::string color = op_expression(st.color_op, st.color_arg, i, "rgb");
    // A disabled alpha operation keeps the running alpha while the colour operation still applies.
    std::string alpha = st.alpha_op == D3DTOP_DISABLE ? "cur.a" : op_expression(st.alpha_op, st.alpha_arg, i, "a");
    // Each stage is clamped before the next reads it: 4 * 0.6 * 0.5 = 1.2 goes on as 1. Colour and
    // alpha are worked out in one expression, so the alpha part still sees the old cur.
    add(s, "  %s = clamp(vec4(%s, %s), 0.0, 1.0);\n", st.result_temp ? "temp" : "cur", color.c_str(),
        alpha.c_str());
  }
  // Specular is added after all stages, so textures do not darken highlights, and before fog, so
  // fog covers them. The alpha is left alone.
  if (k.specular) s += "  cur.rgb = clamp(cur.rgb + v_specular.rgb, 0.0, 1.0);\n";
  // Fog changes only the colour, so the alpha test below sees the alpha the stages produced.
  if (k.fog_source == fog_table) {
    add(s, "  { float d = v_fog; float f = clamp(%s, 0.0, 1.0); cur.rgb = mix(u_fog_color.rgb, cur.rgb, f); }\n",
        fog_expression(k.fog_mode));
  } else if (k.fog_source) {
    s += "  cur.rgb = mix(u_fog_color.rgb, cur.rgb, clamp(v_fog, 0.0, 1.0));\n";
  }
  if (k.alpha_test) {
    // The reference and the alpha compared as whole steps of 0 to 255.
    s += "  { float a = floor(cur.a * 255.0 + 0.5);\n";
    // The comparison says when a pixel passes, hence the negation. An alpha of 0.5 becomes
    // floor(127.5 + 0.5) = 128, so it passes "greater or equal" against a reference of 128.
    add(s, "    if (!(%s)) discard; }\n", alpha_comparison(k.alpha_test));
  }
  s += "  o_color = cur;\n}\n";
  return s;
}

}  // namespace host::gpu
