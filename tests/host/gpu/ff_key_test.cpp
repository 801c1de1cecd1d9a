/*
 * Checks how device state, a vertex layout and the kinds of the bound textures are reduced to an
 * ff_key_t, and what shader text is generated from that key. The tests change plain state in a
 * key_fixture_t and call make_ff_key, with no device involved. Two properties are held against
 * each other: state that cannot affect the program must leave the key equal, and state that does
 * affect shading must make it differ. The remaining tests look at single key fields and search the
 * vertex and fragment sources for exact pieces of text, so rewording or respacing the generated
 * code breaks them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gpu/ff_glsl.h"
#include "host/gpu/ff_key.h"
#include "host/gpu/vertex_layout.h"

namespace host::gpu {
namespace {

// Starts from the default state with a 2D texture at sampler 0 and zero in the remaining entries.
// The two layouts matter as much as the state: mesh vertices go through transforms and lighting,
// screen vertices arrive already transformed.
struct key_fixture_t {
  key_fixture_t() {
    state.reset_to_defaults(64, 64, true);
    layout_from_fvf(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, mesh);
    layout_from_fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, screen);
  }
  // The key is built afresh on each call, so edits to the state, the textures or a layout show up
  // in the next key, while keys taken earlier keep their values.
  ff_key_t key(const vertex_layout_t& layout) { return make_ff_key(state, layout, textures); }

  device_state_t state{};
  vertex_layout_t mesh, screen;
  BYTE textures[max_samplers] = {texture_2d};
};

// Each change is applied alone to a fresh fixture, so one case cannot hide or cause a difference
// in another. Several cases hold only for the pre-transformed layout; the clip plane, texture
// transform and specular cases come back in the next test with mesh vertices, where they must
// change the key.
TEST(FfKey, StatesThatCannotMatterLeaveTheKeyUnchanged) {
  key_fixture_t f;
  const ff_key_t base = f.key(f.screen);
  struct change_t {
    const char* name;
    void (*apply)(device_state_t&);
  };
  const change_t cases[] = {
      {"lighting of pre-transformed vertices", [](device_state_t& s) { s.render[D3DRS_LIGHTING] = FALSE; }},
      {"ops after a disabled stage",
       [](device_state_t& s) {
         // Stage 1 is disabled by default and ends the chain of stages, so nothing set on stage 2
         // can reach the result.
         s.stage[2][D3DTSS_COLOROP] = D3DTOP_MODULATE4X;
         s.stage[2][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
       }},
      {"second argument of select-first", [](device_state_t& s) { s.stage[0][D3DTSS_ALPHAARG2] = D3DTA_TFACTOR; }},
      {"texture transform of pre-transformed vertices",
       [](device_state_t& s) { s.stage[0][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2; }},
      {"alpha function without the test", [](device_state_t& s) { s.render[D3DRS_ALPHAFUNC] = D3DCMP_GREATER; }},
      {"specular sum without a specular colour", [](device_state_t& s) { s.render[D3DRS_SPECULARENABLE] = TRUE; }},
      {"fog mode without fog", [](device_state_t& s) { s.render[D3DRS_FOGTABLEMODE] = D3DFOG_LINEAR; }},
      {"clip planes of pre-transformed vertices", [](device_state_t& s) { s.render[D3DRS_CLIPPLANEENABLE] = 1; }},
      {"continuous values", [](device_state_t& s) {
         // Numbers that vary freely must stay out of the key, or each new value would ask for
         // another program. The alpha reference, for one, is read in the shader as u_alpha_ref.
         s.render[D3DRS_TEXTUREFACTOR] = 0x80808080;
         s.render[D3DRS_ALPHAREF] = 0x40;
         s.render[D3DRS_FOGCOLOR] = 0xFF00FF00;
         s.transform[ts_world].m[3][0] = 5.0f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    key_fixture_t g;
    c.apply(g.state);
    ff_key_t k = g.key(g.screen);
    EXPECT_TRUE(k == base);
    // Equal keys must also hash alike, or a hashed lookup would miss an entry that compares equal.
    EXPECT_EQ(ff_key_hash_t{}(k), ff_key_hash_t{}(base));
  }
}

TEST(FfKey, StatesThatChangeShadingChangeTheKey) {
  key_fixture_t f;
  const ff_key_t base = f.key(f.mesh);
  struct change_t {
    const char* name;
    void (*apply)(device_state_t&);
  };
  const change_t cases[] = {
      {"alpha test", [](device_state_t& s) {
         // Both states are needed: the default function is ALWAYS, which leaves the key without a
         // test even when testing is enabled.
         s.render[D3DRS_ALPHATESTENABLE] = TRUE;
         s.render[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
       }},
      {"vertex fog", [](device_state_t& s) {
         s.render[D3DRS_FOGENABLE] = TRUE;
         s.render[D3DRS_FOGVERTEXMODE] = D3DFOG_LINEAR;
       }},
      {"second stage", [](device_state_t& s) { s.stage[1][D3DTSS_COLOROP] = D3DTOP_BLENDCURRENTALPHA; }},
      {"light", [](device_state_t& s) {
         s.lights[0].set = s.lights[0].enabled = true;
         s.lights[0].light.Type = D3DLIGHT_POINT;
       }},
      {"clip plane", [](device_state_t& s) { s.render[D3DRS_CLIPPLANEENABLE] = 1; }},
      {"texture transform", [](device_state_t& s) { s.stage[0][D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_COUNT2; }},
      {"flat shading", [](device_state_t& s) { s.render[D3DRS_SHADEMODE] = D3DSHADE_FLAT; }},
      {"specular sum of lit vertices", [](device_state_t& s) { s.render[D3DRS_SPECULARENABLE] = TRUE; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    key_fixture_t g;
    c.apply(g.state);
    // Only inequality is asked for here, since different keys may share a hash.
    EXPECT_FALSE(g.key(g.mesh) == base);
  }
}

// The comparison is part of the key and written into the program; a test
// that cannot reject (off, or ALWAYS) leaves no test in the program.
TEST(FfKey, AlphaFunctionIsWrittenIntoTheProgram) {
  // The condition is the one for keeping a fragment, so the program discards on its negation:
  // GREATER gives !(a > u_alpha_ref), and NEVER gives !(false), which discards every fragment.
  const struct {
    DWORD function;
    const char* condition;
  } cases[] = {
      {D3DCMP_NEVER, "if (!(false)) discard;"},           {D3DCMP_LESS, "if (!(a < u_alpha_ref)) discard;"},
      {D3DCMP_EQUAL, "if (!(a == u_alpha_ref)) discard;"}, {D3DCMP_LESSEQUAL, "if (!(a <= u_alpha_ref)) discard;"},
      {D3DCMP_GREATER, "if (!(a > u_alpha_ref)) discard;"}, {D3DCMP_NOTEQUAL, "if (!(a != u_alpha_ref)) discard;"},
      {D3DCMP_GREATEREQUAL, "if (!(a >= u_alpha_ref)) discard;"},
  };
  key_fixture_t f;
  f.state.render[D3DRS_ALPHATESTENABLE] = TRUE;
  std::vector<ff_key_t> keys;
  for (const auto& c : cases) {
    f.state.render[D3DRS_ALPHAFUNC] = c.function;
    const ff_key_t k = f.key(f.screen);
    EXPECT_EQ(k.alpha_test, c.function);
    EXPECT_NE(ff_fragment_source(k).find(c.condition), std::string::npos) << c.condition;
    // Each key is compared with all the earlier ones, so no two of the seven functions can share a
    // program.
    for (const ff_key_t& other : keys) EXPECT_FALSE(k == other) << c.function;
    keys.push_back(k);
  }
  f.state.render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Zero stands for no test and cannot be mistaken for a function, because the D3DCMP values begin
  // at 1.
  EXPECT_EQ(f.key(f.screen).alpha_test, 0);
  EXPECT_EQ(ff_fragment_source(f.key(f.screen)).find("discard"), std::string::npos);
  // A function that can reject is put back first, so that the zero expected below comes from the
  // disabled test and not from ALWAYS.
  f.state.render[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
  f.state.render[D3DRS_ALPHATESTENABLE] = FALSE;
  EXPECT_EQ(f.key(f.screen).alpha_test, 0);
}

// The same vertex fog mode gives fog_vertex for the mesh but the specular alpha for screen
// vertices, which skip the vertex fog calculation. Once a table mode is set it wins for screen
// vertices, although the vertex mode is still LINEAR.
TEST(FfKey, FogSourceFollowsTheVertexKind) {
  key_fixture_t f;
  f.state.render[D3DRS_FOGENABLE] = TRUE;
  f.state.render[D3DRS_FOGVERTEXMODE] = D3DFOG_LINEAR;
  EXPECT_EQ(f.key(f.mesh).fog_source, fog_vertex);
  EXPECT_EQ(f.key(f.screen).fog_source, fog_specular_alpha);
  f.state.render[D3DRS_FOGTABLEMODE] = D3DFOG_EXP;
  EXPECT_EQ(f.key(f.screen).fog_source, fog_table);
  EXPECT_EQ(f.key(f.screen).fog_mode, D3DFOG_EXP);
}

// With no texture bound, the two default operations of stage 0 are treated differently. Alpha
// selects the texture argument alone, so that argument is replaced by the current value; colour
// multiplies by the texture, so the argument can stay and count as white.
TEST(FfKey, UntexturedStageSelectsTheCurrentColour) {
  key_fixture_t f;
  f.textures[0] = texture_none;
  ff_key_t k = f.key(f.screen);
  EXPECT_EQ(k.stages[0].texture, texture_none);
  EXPECT_EQ(k.stages[0].alpha_arg[1], D3DTA_CURRENT);  // select-first of the texture keeps vertex alpha
  EXPECT_EQ(k.stages[0].color_arg[1], D3DTA_TEXTURE);  // modulate reads the texture as white
}

// An untextured stage whose vertices carry coordinates takes them, so its
// program has the inputs of its textured twin; the texture still reads as
// white. Without coordinates it has none.
TEST(FfKey, UntexturedStageTakesTheCoordinatesItsTexturedTwinTakes) {
  key_fixture_t f;
  // Must be taken before the texture is removed, as both keys come from the same fixture.
  const ff_key_t textured = f.key(f.screen);
  f.textures[0] = texture_none;
  const ff_key_t untextured = f.key(f.screen);
  EXPECT_EQ(untextured.stages[0].texcoord_size, textured.stages[0].texcoord_size);
  const std::string vs = ff_vertex_source(untextured), fs = ff_fragment_source(untextured);
  EXPECT_NE(vs.find("v_texcoord0 = vec4(a_texcoord0.xy, 1.0, 0.0);"), std::string::npos) << vs;
  EXPECT_NE(fs.find("in vec4 v_texcoord0;"), std::string::npos) << fs;
  EXPECT_EQ(fs.find("u_sampler0"), std::string::npos) << fs;
  EXPECT_NE(fs.find("vec4 tex0 = vec4(1.0); if (u_unset != 0.0)"), std::string::npos) << fs;

  // The layout is filled again without coordinates while the texture stays unbound, so this key
  // differs from the last only in what the vertices carry.
  layout_from_fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, f.screen);
  const ff_key_t bare = f.key(f.screen);
  EXPECT_EQ(bare.stages[0].texcoord_size, 0);
  EXPECT_EQ(ff_fragment_source(bare).find("v_texcoord0"), std::string::npos);
}

// Uses the mesh layout because the light and the normal appear only in the program of vertices
// that are lit.
TEST(FfKey, GeneratedSourcesNameTheirInputs) {
  key_fixture_t f;
  f.state.lights[0].set = f.state.lights[0].enabled = true;
  f.state.lights[0].light.Type = D3DLIGHT_SPOT;
  f.state.render[D3DRS_ALPHATESTENABLE] = TRUE;
  f.state.render[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
  ff_key_t k = f.key(f.mesh);
  std::string vs = ff_vertex_source(k), fs = ff_fragment_source(k);
  EXPECT_NE(vs.find("u_light_spot[0]"), std::string::npos);
  EXPECT_NE(vs.find("a_normal"), std::string::npos);
  EXPECT_NE(fs.find("a >= u_alpha_ref"), std::string::npos);
  EXPECT_NE(fs.find("u_sampler0"), std::string::npos);
}

}  // namespace
}  // namespace host::gpu
