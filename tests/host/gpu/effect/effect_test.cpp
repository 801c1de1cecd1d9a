// The effect runtime: text form, passes with their states and named
// parameters, drawn on the GL back end (off-screen) and read back.
#include "host/gpu/effect/effect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "host/gpu/gpu.h"
#include "tests/host/gpu/gpu_test_device.h"
#include "tests/support/build_paths.h"

namespace {

using host::gpu::test::color_near;
using host::gpu::test::rhw2_fvf;
using host::gpu::test::rhw_vertex2_t;

// Pass 0 draws the texture "Base" times "Tint"; pass 1 adds "Add" to green,
// moved by the matrix "Shift", with additive blending.
const char* kTwoPasses = R"(# two passes
technique tint
pass first
state ALPHABLENDENABLE 0
sampler Base 0
vertex
out vec2 v_uv;
void main() {
  vec2 p = (a_position.xy - u_viewport.xy) / u_viewport.zw;
  v_uv = a_texcoord0.xy;
  gl_Position = d3d_position(vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0));
}
end
fragment
in vec2 v_uv;
uniform sampler2D Base;
uniform vec4 Tint;
out vec4 o_color;
void main() { o_color = texture(Base, v_uv) * Tint; }
end
pass second
state ALPHABLENDENABLE 1
state SRCBLEND 2
state DESTBLEND 2
vertex
uniform mat4 Shift;
void main() {
  vec4 q = Shift * vec4(a_position.xy, 0.0, 1.0);
  vec2 p = (q.xy - u_viewport.xy) / u_viewport.zw;
  gl_Position = d3d_position(vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0));
}
end
fragment
uniform float Add;
out vec4 o_color;
void main() { o_color = vec4(0.0, Add, 0.0, 1.0); }
end
technique other
pass only
vertex
void main() { gl_Position = d3d_position(a_position); }
end
fragment
out vec4 o_color;
void main() { o_color = vec4(1.0); }
end
)";

// Passes the text with its length, so it needs no terminator. A message buffer, when there is one,
// belongs to the caller: its text is copied into errors, if wanted, and the buffer is released
// here. On a result without a buffer, errors keeps its old content.
HRESULT Create(IDirect3DDevice9* device, const std::string& text, ID3DXEffect** effect, std::string* errors = nullptr) {
  ID3DXBuffer* buffer = nullptr;
  const HRESULT hr =
      D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr, effect, &buffer);
  if (buffer) {
    if (errors) *errors = static_cast<const char*>(buffer->GetBufferPointer());
    buffer->Release();
  }
  return hr;
}

// The split falls at w / 2: for a width of 4, columns 0 and 1 take left and columns 2 and 3 take
// right. Passing the same colour twice gives a plain texture. The caller owns the reference
// returned.
IDirect3DTexture9* Solid(IDirect3DDevice9* device, UINT w, UINT h, D3DCOLOR left, D3DCOLOR right) {
  return host::gpu::test::make_texture(device, w, h, D3DFMT_A8R8G8B8,
                                       [&](UINT x, UINT) { return x < w / 2 ? left : right; });
}

// Direct3D 9 puts pixel centres at whole coordinates, so the half pixel taken off makes a quad
// from 0 to 32 cover pixels 0 to 31 exactly. Both coordinate sets run 0 to 1 across it. The
// corners go in strip order, top pair and then bottom pair, and whatever shaders, textures and
// states are current apply.
void Quad(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, D3DCOLOR color) {
  const rhw_vertex2_t v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, color, 0, 0, 0, 0},
                              {x1 - 0.5f, y0 - 0.5f, 0, 1, color, 1, 0, 1, 0},
                              {x0 - 0.5f, y1 - 0.5f, 0, 1, color, 0, 1, 0, 1},
                              {x1 - 0.5f, y1 - 0.5f, 0, 1, color, 1, 1, 1, 1}};
  d->SetFVF(rhw2_fvf);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
}

}  // namespace

// Draws the same left-half quad in both passes and reads four columns that tell the passes apart.
// Grey times red gives 0x80 red over x 0 to 31. The second pass is moved 16 to the right and adds
// 0x80 green over x 16 to 47. So x 8 is red only, 24 is both, 40 is green only and 56 is still
// black.
TEST(Effect, TwoPassesWithNamedParametersDrawAKnownImage) {
  host::gpu::test::device_fixture_t f("gl", 64, 64, false);
  if (!f.device) GTEST_SKIP() << "no GL back end here";
  IDirect3DDevice9* d = f.device;
  ID3DXEffect* effect = nullptr;
  std::string errors;
  ASSERT_EQ(D3D_OK, Create(d, kTwoPasses, &effect, &errors)) << errors;
  IDirect3DTexture9* grey = Solid(d, 4, 4, 0xFF808080, 0xFF808080);
  ASSERT_EQ(D3D_OK, effect->SetTechnique(effect->GetTechniqueByName("tint")));
  const D3DXVECTOR4 red(1, 0, 0, 1);
  D3DXMATRIX shift;
  // D3DX keeps the translation in the fourth row, while the shader multiplies Shift by a column
  // vector. The two agree when the sixteen floats are read column by column, so the matrix must
  // not be transposed on the way.
  D3DXMatrixTranslation(&shift, 16, 0, 0);
  // Set through a handle here and by plain name in the calls below. Both forms must reach the same
  // parameters.
  EXPECT_EQ(D3D_OK, effect->SetVector(effect->GetParameterByName(nullptr, "Tint"), &red));
  EXPECT_EQ(D3D_OK, effect->SetMatrix("Shift", &shift));
  EXPECT_EQ(D3D_OK, effect->SetFloat("Add", 0.5f));
  EXPECT_EQ(D3D_OK, effect->SetTexture("Base", grey));
  // Deliberately at odds with the passes: the first must switch blending off and the second must
  // set its own factors. If these values stayed in force, the colours read below would be
  // different.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  UINT passes = 0;
  ASSERT_EQ(D3D_OK, effect->Begin(&passes, 0));
  ASSERT_EQ(2u, passes);
  for (UINT i = 0; i < passes; ++i) {
    ASSERT_EQ(D3D_OK, effect->BeginPass(i));
    Quad(d, 0, 0, 32, 64, 0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, effect->EndPass());
  }
  ASSERT_EQ(D3D_OK, effect->End());
  // Fixed function again after the effect: a plain white quad at the bottom.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Leaves stage 0 without a texture, so the quad shows its own white and is not tinted by one.
  d->SetTexture(0, nullptr);
  f.quad(0, 56, 64, 64, 0xFFFFFFFF);
  d->EndScene();

  const struct {
    int x;
    D3DCOLOR expected;
  } columns[] = {{8, 0xFF800000}, {24, 0xFF808000}, {40, 0xFF008000}, {56, 0xFF000000}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.x);
    // Alpha is forced to 0xFF on the read value so that only colour is compared. The tolerance is
    // needed because 0.5 times 255 is 127.5 and may land on 0x7F or 0x80.
    EXPECT_TRUE(color_near(f.pixel(c.x, 20) | 0xFF000000, c.expected));
  }
  EXPECT_TRUE(color_near(f.pixel(56, 60) | 0xFF000000, 0xFFFFFFFF));
  effect->Release();
  grey->Release();
}

// Uses the "null" device, since it looks only at states and return codes and reads no pixels. It
// also covers the order the calls must keep: Begin, one pass at a time, End, and no change of
// technique in between.
TEST(Effect, EndPutsBackTheStatesThePassesSet) {
  host::gpu::test::device_fixture_t f("null", 16, 16, false);
  ASSERT_NE(nullptr, f.device);
  IDirect3DDevice9* d = f.device;
  ID3DXEffect* effect = nullptr;
  ASSERT_EQ(D3D_OK, Create(d, kTwoPasses, &effect));
  // Both values differ from what a pass sets: pass 1 writes SRCBLEND 2, which is D3DBLEND_ONE, and
  // pass 0 writes ALPHABLENDENABLE 0. Finding them again after End shows that they were put back.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  UINT passes = 0;
  ASSERT_EQ(D3D_OK, effect->Begin(&passes, 0));
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetTechnique("other"));  // not while begun
  ASSERT_EQ(D3D_OK, effect->BeginPass(1));
  DWORD value = 0;
  d->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), value);
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->BeginPass(0));  // one pass at a time
  ASSERT_EQ(D3D_OK, effect->EndPass());
  ASSERT_EQ(D3D_OK, effect->End());
  d->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), value);
  d->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(1u, value);
  // The effect is no longer begun, so a second End has nothing to close and is refused.
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->End());

  EXPECT_EQ(nullptr, effect->GetTechniqueByName("missing"));
  EXPECT_EQ(nullptr, effect->GetParameterByName(nullptr, "Missing"));
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetTechnique("missing"));
  float add = 0;
  effect->SetFloat("Add", 0.25f);
  EXPECT_EQ(D3D_OK, effect->GetFloat("Add", &add));
  EXPECT_EQ(0.25f, add);
  EXPECT_EQ(D3D_OK, effect->OnLostDevice());
  EXPECT_EQ(D3D_OK, effect->OnResetDevice());
  effect->Release();
}

// Runs on "gl" because the last text is well formed and fails only when its fragment shader is
// compiled. The texts before it break the form itself, each in one way.
TEST(Effect, BadTextsFailWithReasons) {
  host::gpu::test::device_fixture_t f("gl", 16, 16, false);
  if (!f.device) GTEST_SKIP() << "no GL back end here";
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty", "# nothing\n"},
      {"pass before technique", "pass p\n"},
      {"unknown word", "technique t\npass p\nshade on\n"},
      {"unknown state", "technique t\npass p\nstate NOSUCHSTATE 1\n"},
      {"stage not closed", "technique t\npass p\nvertex\nvoid main() {}\n"},
      {"missing fragment", "technique t\npass p\nvertex\nvoid main() { gl_Position = vec4(0.0); }\nend\n"},
      {"does not compile",
       "technique t\npass p\nvertex\nvoid main() { gl_Position = d3d_position(a_position); }\nend\n"
       "fragment\nout vec4 o;\nvoid main() { o = undefined_thing; }\nend\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a pointer that is not null, so the check below proves that a failed creation
    // clears the caller's pointer.
    ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
    std::string errors;
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(f.device, c.text, &effect, &errors));
    EXPECT_EQ(nullptr, effect);
    EXPECT_FALSE(errors.empty());
  }
}

// Passes link at their first use: a pass whose stages compile but do not
// link together draws nothing, and the effect's other passes still draw.
TEST(Effect, APassThatDoesNotLinkDrawsNothing) {
  host::gpu::test::device_fixture_t f("gl", 32, 32, false);
  if (!f.device) GTEST_SKIP() << "no GL back end here";
  IDirect3DDevice9* d = f.device;
  // The broken technique goes in front of the working ones, so one effect holds both. Its fragment
  // stage reads an input that its vertex stage never writes: each stage compiles alone, which is
  // why creation succeeds.
  const std::string text = std::string(R"(technique broken
pass p
vertex
void main() { gl_Position = d3d_position(a_position); }
end
fragment
in vec4 v_never_written;
out vec4 o_color;
void main() { o_color = v_never_written; }
end
)") + kTwoPasses;
  ID3DXEffect* effect = nullptr;
  std::string errors;
  ASSERT_EQ(D3D_OK, Create(d, text, &effect, &errors)) << errors;
  D3DXMATRIX identity;
  // Without a shift, the green pass lands exactly where its quad is drawn, on x 0 to 15.
  D3DXMatrixIdentity(&identity);
  effect->SetMatrix("Shift", &identity);
  effect->SetFloat("Add", 1.0f);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  d->BeginScene();
  // The broken pass over the whole target, then the tint's additive green
  // pass over the left half.
  for (const auto& [technique, pass, right] : {std::tuple{"broken", 0u, 32.0f}, std::tuple{"tint", 1u, 16.0f}}) {
    ASSERT_EQ(D3D_OK, effect->SetTechnique(technique));
    ASSERT_EQ(D3D_OK, effect->Begin(nullptr, 0));
    ASSERT_EQ(D3D_OK, effect->BeginPass(pass));
    Quad(d, 0, 0, right, 32, 0xFFFFFFFF);
    effect->EndPass();
    effect->End();
  }
  d->EndScene();
  // Full green added to the blue background gives cyan at x 8, so the later pass did draw. At x 24
  // only the broken quad was drawn, and the background there is unchanged.
  EXPECT_TRUE(color_near(f.pixel(8, 16) | 0xFF000000, 0xFF00FFFF));
  EXPECT_TRUE(color_near(f.pixel(24, 16) | 0xFF000000, 0xFF0000FF));
  effect->Release();
}

// Runs a shader from the source tree, so a change to transition.fx can fail here. The quad's alpha
// is the progress of the change, and the rule texture decides which pixels have already switched
// to the new picture.
TEST(Effect, TransitionWipesByTheRulePicture) {
  host::gpu::test::device_fixture_t f("gl", 64, 32, false);
  if (!f.device) GTEST_SKIP() << "no GL back end here";
  IDirect3DDevice9* d = f.device;
  std::ifstream file(std::string(test_support::source_dir) + "/sample/shader/transition.fx", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  ID3DXEffect* effect = nullptr;
  std::string errors;
  ASSERT_EQ(D3D_OK, Create(d, text.str(), &effect, &errors)) << errors;
  IDirect3DTexture9* picture = Solid(d, 4, 4, 0xFFFF0000, 0xFFFF0000);
  IDirect3DTexture9* rule = Solid(d, 4, 4, 0xFF000000, 0xFFFFFFFF);  // dark left, light right
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  d->BeginScene();
  ASSERT_EQ(D3D_OK, effect->SetTechnique(effect->GetTechniqueByName("universal")));
  ASSERT_EQ(D3D_OK, effect->Begin(nullptr, 0));
  ASSERT_EQ(D3D_OK, effect->BeginPass(0));
  // Set after BeginPass, so the pass has already taken its parameters. CommitChanges is what
  // carries the new value to the draw that follows.
  effect->SetFloat("Smooth", 0.1f);
  effect->CommitChanges();
  // The textures go straight to device stages 0 and 1 and not through effect parameters, so they
  // are bound once the pass is open.
  d->SetTexture(0, picture);
  d->SetTexture(1, rule);
  // Alpha 0x80 is 128/255, about 0.5. The dark half of the rule is 0 and the light half is 1, both
  // further from it than the 0.1 given to Smooth, so neither sampled pixel is in a blended edge.
  Quad(d, 0, 0, 64, 32, 0x80FFFFFF);  // halfway
  effect->EndPass();
  effect->End();
  d->EndScene();
  EXPECT_TRUE(color_near(f.pixel(8, 16) | 0xFF000000, 0xFFFF0000));   // rule below the progress: shown
  EXPECT_TRUE(color_near(f.pixel(56, 16) | 0xFF000000, 0xFF0000FF));  // above: the background stays
  // A binding keeps its texture alive, so both stages are emptied before the last references are
  // dropped.
  d->SetTexture(0, nullptr);
  d->SetTexture(1, nullptr);
  picture->Release();
  rule->Release();
  effect->Release();
}
