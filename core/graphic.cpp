/*
 * Wraps the Direct3D 9 device state that drawing depends on: blends, filters, bindings, matrices,
 * viewport and lights. Most of it works in scopes: a constructor reads the present state from the
 * device and sets its own, and the destructor writes the old state back, so scopes must end in the
 * reverse order of their start. The blend records and state_saver_t do the reading and writing for
 * the larger scopes. The rest loads textures on first use, supplies shared default matrices and
 * views, and holds small helpers for projection, filtering and row copies.
 */
#include "core/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/smart_ptr.h"
#include "core/field3d.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"

namespace ostrel::graphic {
namespace {

// Asked afresh at each use and null while there is no application record or device, so callers
// test the result, destructors included: the device may have gone since the constructor ran.
IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

double g_screen_scale = 1.0;
DWORD g_model_min_filter = D3DTEXF_LINEAR;
DWORD g_model_mag_filter = D3DTEXF_LINEAR;

// Built on first use, so it is ready even for a load that runs during static initialisation.
std::mutex& file_texture_lock() {
  static std::mutex lock;
  return lock;
}

// The sixteen states of an extended blend, in field order.
struct ex_state_t {
  saved_state_t::kind_t kind;
  std::uint32_t stage;
  std::uint32_t state;
};
// Entry i belongs to the i-th 32-bit field of raw_blend_ex_t as ex_fields() walks them. Moving an
// entry or a field alone would write one state's value into another. The stage column is not used
// for render states.
constexpr ex_state_t kExStates[16] = {
    {saved_state_t::render, 0, D3DRS_SEPARATEALPHABLENDENABLE},
    {saved_state_t::render, 0, D3DRS_BLENDOP},
    {saved_state_t::render, 0, D3DRS_SRCBLEND},
    {saved_state_t::render, 0, D3DRS_DESTBLEND},
    {saved_state_t::render, 0, D3DRS_BLENDOPALPHA},
    {saved_state_t::render, 0, D3DRS_SRCBLENDALPHA},
    {saved_state_t::render, 0, D3DRS_DESTBLENDALPHA},
    {saved_state_t::render, 0, D3DRS_TEXTUREFACTOR},
    {saved_state_t::stage, 1, D3DTSS_RESULTARG},
    {saved_state_t::stage, 1, D3DTSS_COLOROP},
    {saved_state_t::stage, 1, D3DTSS_COLORARG1},
    {saved_state_t::stage, 1, D3DTSS_COLORARG2},
    {saved_state_t::stage, 1, D3DTSS_ALPHAOP},
    {saved_state_t::stage, 1, D3DTSS_ALPHAARG1},
    {saved_state_t::stage, 2, D3DTSS_COLOROP},
    {saved_state_t::stage, 2, D3DTSS_ALPHAOP},
};

// The index is the sampler or the texture stage and is ignored for render states; a kind other
// than render or sampler is taken as a stage state.
HRESULT get_state(IDirect3DDevice9* d, saved_state_t::kind_t kind, std::uint32_t index, std::uint32_t state,
                  DWORD* value) {
  switch (kind) {
    case saved_state_t::render: return d->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    case saved_state_t::sampler: return d->GetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(state), value);
    default: return d->GetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
  }
}

void set_state(IDirect3DDevice9* d, saved_state_t::kind_t kind, std::uint32_t index, std::uint32_t state,
               DWORD value) {
  switch (kind) {
    case saved_state_t::render: d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value); break;
    case saved_state_t::sampler: d->SetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(state), value); break;
    default: d->SetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value); break;
  }
}

// Treats the record as an array of sixteen values starting at separate_alpha. The fields must
// therefore stay adjacent, 32 bits wide and in the order of kExStates; the preset number lies
// outside the sixteen.
std::uint32_t* ex_fields(raw_blend_ex_t& b) { return &b.separate_alpha; }
const std::uint32_t* ex_fields(const raw_blend_ex_t& b) { return &b.separate_alpha; }

}  // namespace

// ---- Blend records ---------------------------------------------------------

const std::vector<std::shared_ptr<raw_blend_t>>& raw_blend_t::presets() {
  // Both entries hold the same three states and differ only in the last field, so capture(), which
  // takes the first match, never returns the second.
  static const std::vector<std::shared_ptr<raw_blend_t>> list = {
      std::make_shared<raw_blend_t>(raw_blend_t{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0}),
      std::make_shared<raw_blend_t>(raw_blend_t{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1}),
  };
  return list;
}

// Reuses a preset when the three states match one, and otherwise makes a new record numbered -1.
// Without a device the states stay 0, which matches no preset.
void raw_blend_t::capture(std::shared_ptr<raw_blend_t>& holder) {
  raw_blend_t b{0, 0, 0, -1};
  if (IDirect3DDevice9* d = device()) {
    d->GetRenderState(D3DRS_SRCBLEND, &b.src_blend);
    d->GetRenderState(D3DRS_DESTBLEND, &b.dest_blend);
    d->GetRenderState(D3DRS_BLENDOP, &b.blend_op);
  }
  for (const auto& p : presets()) {
    if (p->src_blend == b.src_blend && p->dest_blend == b.dest_blend && p->blend_op == b.blend_op) {
      holder = p;
      return;
    }
  }
  holder = std::make_shared<raw_blend_t>(b);
}

void raw_blend_t::apply() const {
  IDirect3DDevice9* d = device();
  if (!d) return;
  d->SetRenderState(D3DRS_SRCBLEND, src_blend);
  d->SetRenderState(D3DRS_DESTBLEND, dest_blend);
  d->SetRenderState(D3DRS_BLENDOP, blend_op);
}

// Fills in the four states the presets have in common: a white texture factor, the stage 1 result
// going to the current register, and stage 2 switched off for colour and alpha.
raw_blend_ex_t raw_blend_ex_t::make(std::uint32_t separate, std::uint32_t op, std::uint32_t src, std::uint32_t dest,
                                    std::uint32_t alpha_op, std::uint32_t alpha_src, std::uint32_t alpha_dest,
                                    std::uint32_t color_op, std::uint32_t color_arg1, std::uint32_t color_arg2,
                                    std::uint32_t s1_alpha_op, std::uint32_t s1_alpha_arg1, std::int32_t preset) {
  return raw_blend_ex_t{separate, op, src, dest, alpha_op, alpha_src, alpha_dest, 0xFFFFFFFF, D3DTA_CURRENT,
                        color_op, color_arg1, color_arg2, s1_alpha_op, s1_alpha_arg1, D3DTOP_DISABLE,
                        D3DTOP_DISABLE, preset};
}

// The numbers run 0, 1, 2, 3, 5, so a preset's number is not its place in the list: number 5
// stands at index 4. Look presets up with preset_number(), which gives null for 4.
const std::vector<std::shared_ptr<raw_blend_ex_t>>& raw_blend_ex_t::presets() {
  static const std::vector<std::shared_ptr<raw_blend_ex_t>> list = {
      std::make_shared<raw_blend_ex_t>(make(0, 1, 5, 6, 1, 2, 1, 1, 2, 1, 1, 2, 0)),
      std::make_shared<raw_blend_ex_t>(make(0, 1, 5, 6, 1, 2, 1, 1, 2, 1, 1, 2, 1)),
      std::make_shared<raw_blend_ex_t>(make(0, 1, 5, 2, 1, 2, 1, 1, 2, 1, 1, 2, 2)),
      std::make_shared<raw_blend_ex_t>(make(1, 3, 5, 2, 3, 1, 7, 1, 2, 1, 1, 2, 3)),
      std::make_shared<raw_blend_ex_t>(make(1, 1, 1, 3, 1, 6, 2, 16, 1, 3, 2, 1, 5)),
  };
  return list;
}

std::shared_ptr<raw_blend_ex_t> raw_blend_ex_t::preset_number(std::int32_t number) {
  for (const auto& p : presets())
    if (p->preset == number) return p;
  return nullptr;
}

// Reads all sixteen states and shares the first preset that equals them; a state of preset 1 comes
// back as preset 0, whose values are the same. The result is true in every case, and holder is
// never left empty.
bool raw_blend_ex_t::capture(std::shared_ptr<raw_blend_ex_t>& holder) {
  raw_blend_ex_t b{};
  b.preset = -1;
  if (IDirect3DDevice9* d = device()) {
    std::uint32_t* f = ex_fields(b);
    for (int i = 0; i < 16; ++i) {
      DWORD v = 0;
      get_state(d, kExStates[i].kind, kExStates[i].stage, kExStates[i].state, &v);
      f[i] = v;
    }
  }
  for (const auto& p : presets()) {
    const std::uint32_t* a = ex_fields(*p);
    const std::uint32_t* c = ex_fields(b);
    bool same = (a[0] & 0xFF) == (c[0] & 0xFF);  // the enable flag is compared as a byte
    for (int i = 1; same && i < 16; ++i) same = a[i] == c[i];
    if (same) {
      holder = p;
      return true;
    }
  }
  holder = std::make_shared<raw_blend_ex_t>(b);
  return true;
}

// Writes all sixteen states whether or not they changed, so stages 1 and 2 are overwritten too.
void raw_blend_ex_t::apply() const {
  IDirect3DDevice9* d = device();
  if (!d) return;
  const std::uint32_t* f = ex_fields(*this);
  for (int i = 0; i < 16; ++i) set_state(d, kExStates[i].kind, kExStates[i].stage, kExStates[i].state, f[i]);
}

// ---- Filters ---------------------------------------------------------------

void set_screen_scale(double scale) { g_screen_scale = scale; }
double screen_scale() { return g_screen_scale; }

double display_scale() {
  const UINT w = g_PresentParameters.BackBufferWidth;
  const UINT h = g_PresentParameters.BackBufferHeight;
  if (w == 0 || h == 0) return g_screen_scale;
  // The smaller ratio makes the whole 1280 by 720 picture fit: a back buffer of 1920 by 1200 gives
  // 1.5 and 1.67, and the result is 1.5.
  return std::min(w / 1280.0, h / 720.0);
}

RECT screen_rect() {
  const double w = 1280.0 * g_screen_scale;
  const double h = 720.0 * g_screen_scale;
  double bw = w, bh = h;
  if (g_D3DApplication) {
    bw = g_D3DApplication->presentParameters.BackBufferWidth;
    bh = g_D3DApplication->presentParameters.BackBufferHeight;
  }
  // Centres the scaled picture in the back buffer. At scale 1 in 1920 by 1080 the rectangle is
  // 320, 180, 1600, 900. A buffer smaller than the picture gives a negative left or top; without
  // an application record the origin is 0, 0.
  const LONG left = static_cast<LONG>((bw - w) / 2.0);
  const LONG top = static_cast<LONG>((bh - h) / 2.0);
  return {left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}

std::uint32_t texture_filter() {
  // Chosen once, at the first call, so set_screen_scale() has to come before it; a later change of
  // scale does not alter the filter. Point sampling is used only when the scale is exactly 1.
  static const std::uint32_t filter = g_screen_scale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  return filter;
}

// The values reach the device when the next scope_3d_t starts; a scope already open keeps the
// filters it set.
void set_model_filters(std::uint32_t min_filter, std::uint32_t mag_filter) {
  g_model_min_filter = min_filter;
  g_model_mag_filter = mag_filter;
}

// ---- Saved states ----------------------------------------------------------

void state_saver_t::push(saved_state_t::kind_t kind, std::uint32_t index, std::uint32_t state, DWORD value,
                         bool set) {
  // A state is changed only if its old value could be read, so nothing is set that restore() could
  // not undo. An entry is stored even after a failed read, but marked so that restore() passes
  // over it.
  IDirect3DDevice9* d = device();
  saved_state_t s{kind, index, state, 0, false};
  s.saved = d && SUCCEEDED(get_state(d, kind, index, state, &s.value));
  if (s.saved && set) set_state(d, kind, index, state, value);
  // The fixed array fills first and the vector takes the overflow, so the entries in the vector
  // are the newer ones.
  if (in_place_count_ < kInPlace)
    in_place_[in_place_count_++] = s;
  else
    more_.push_back(s);
}

void state_saver_t::restore() {
  IDirect3DDevice9* d = device();
  const auto put_back = [d](const saved_state_t& s) {
    if (d && s.saved) set_state(d, s.kind, s.index, s.state, s.value);
  };
  // Goes from newest to oldest. If a state went from A to B to C, the entries hold A and then B;
  // putting back B and then A ends at A, while the other order would leave B.
  for (auto it = more_.rbegin(); it != more_.rend(); ++it) put_back(*it);
  for (std::size_t i = in_place_count_; i > 0; --i) put_back(in_place_[i - 1]);
  more_.clear();
  // Emptying the store makes a second call do nothing, which the scopes rely on: they call
  // restore() themselves and the saver's destructor calls it again.
  in_place_count_ = 0;
}

state_saver_t::~state_saver_t() { restore(); }

// ---- Scopes ----------------------------------------------------------------

namespace {

// What sprite and model drawing both expect after their own depth test:
// depth writes, blending, and an alpha test that drops transparent texels.
void set_depth_and_alpha(state_saver_t& states) {
  states.set_render(D3DRS_ZWRITEENABLE, TRUE);
  states.set_render(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  states.set_render(D3DRS_DEPTHBIAS, 0);
  states.set_render(D3DRS_SLOPESCALEDEPTHBIAS, 0);
  states.set_render(D3DRS_ALPHATESTENABLE, TRUE);
  // With a reference of 0, a pixel of alpha 0 is dropped and one of alpha 1 out of 255 is still
  // drawn.
  states.set_render(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  states.set_render(D3DRS_ALPHAREF, 0);
  states.set_render(D3DRS_ALPHABLENDENABLE, TRUE);
}

}  // namespace

// Takes the device over for flat drawing with CVertex data. Each binding is replaced only when the
// old one was read, and its flag tells the destructor whether to put it back, since a null texture
// or buffer is itself a valid old value.
scope_2d_t::scope_2d_t() {
  IDirect3DDevice9* d = device();
  if (d) {
    if ((fvf_saved_ = SUCCEEDED(d->GetFVF(&fvf_)))) d->SetFVF(CVertex::kFvf);
    if ((texture_saved_ = SUCCEEDED(d->GetTexture(0, &texture_)))) d->SetTexture(0, nullptr);
    if ((stream_saved_ = SUCCEEDED(d->GetStreamSource(0, &stream_, &stream_offset_, &stream_stride_))))
      d->SetStreamSource(0, nullptr, 0, 0);
    if ((indices_saved_ = SUCCEEDED(d->GetIndices(&indices_)))) d->SetIndices(nullptr);
  }
  const DWORD filter = texture_filter();
  states_.set_render(D3DRS_CULLMODE, D3DCULL_CCW);
  states_.set_render(D3DRS_LIGHTING, FALSE);
  states_.set_render(D3DRS_SPECULARENABLE, FALSE);
  states_.set_render(D3DRS_FOGENABLE, FALSE);
  states_.set_render(D3DRS_ZENABLE, FALSE);
  set_depth_and_alpha(states_);
  states_.set_sampler(0, D3DSAMP_MINFILTER, filter);
  states_.set_sampler(0, D3DSAMP_MAGFILTER, filter);
  states_.set_sampler(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  states_.set_sampler(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  states_.set_sampler(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  states_.set_sampler(0, D3DSAMP_BORDERCOLOR, 0);
  // The blend is captured before preset 0 overwrites it. The lookup cannot return null, as the
  // preset list holds number 0.
  if (d && raw_blend_ex_t::capture(blend_)) raw_blend_ex_t::preset_number(0)->apply();
}

// Undoes the constructor's work. The bindings go back to the device before the members are reset,
// because those members hold the references that the Get calls added.
scope_2d_t::~scope_2d_t() {
  IDirect3DDevice9* d = device();
  if (blend_) blend_->apply();
  states_.restore();
  if (d) {
    if (indices_saved_) d->SetIndices(indices_);
    if (stream_saved_) d->SetStreamSource(0, stream_, stream_offset_, stream_stride_);
    if (texture_saved_) d->SetTexture(0, texture_);
    if (fvf_saved_) d->SetFVF(fvf_);
  }
  indices_.reset();
  stream_.reset();
  texture_.reset();
}

std::shared_ptr<const D3DVIEWPORT9> default_viewport() {
  // Fixed at the first call: if there is no device by then, it stays 1280 by 720 even when one is
  // created later. The returned pointer does not own the static, hence the empty deleter.
  static const D3DVIEWPORT9 viewport = [] {
    D3DVIEWPORT9 v{0, 0, 1280, 720, 0.0f, 1.0f};
    if (device() && g_D3DApplication->presentParameters.BackBufferWidth != 0 &&
        g_D3DApplication->presentParameters.BackBufferHeight != 0) {
      v.Width = g_D3DApplication->presentParameters.BackBufferWidth;
      v.Height = g_D3DApplication->presentParameters.BackBufferHeight;
    }
    return v;
  }();
  return std::shared_ptr<const D3DVIEWPORT9>(&viewport, [](const D3DVIEWPORT9*) {});
}

// Has the same states as extended preset 0, written with their names, but carries the number -1,
// so preset_number() does not find it.
std::shared_ptr<const raw_blend_ex_t> default_blend_ex() {
  static const raw_blend_ex_t blend =
      raw_blend_ex_t::make(FALSE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ONE,
                           D3DBLEND_ZERO, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, -1);
  return std::shared_ptr<const raw_blend_ex_t>(&blend, [](const raw_blend_ex_t*) {});
}

namespace {

bool read_transform(D3DTRANSFORMSTATETYPE state, D3DMATRIX& saved) {
  IDirect3DDevice9* d = device();
  return d && SUCCEEDED(d->GetTransform(state, &saved));
}

// The device record keeps its own copy of the three matrices beside the device.
void write_transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& saved) {
  // Restoring goes through the application record, not straight to the device, or the record's
  // copy would keep the matrix set inside the scope.
  if (!g_D3DApplication) return;
  g_D3DApplication->SetTransform(state, &saved);
}

}  // namespace

// The initialiser of armed_ also fills saved_, so saved_ must not be given an initialiser that
// runs after it. When the read fails, armed_ is false and the destructor leaves the matrix alone.
// The view and projection restorers work the same way.
world_matrix_restorer_t::world_matrix_restorer_t() : armed_(read_transform(D3DTS_WORLD, saved_)) {}
world_matrix_restorer_t::~world_matrix_restorer_t() {
  if (armed_) write_transform(D3DTS_WORLD, saved_);
}

view_matrix_restorer_t::view_matrix_restorer_t() : armed_(read_transform(D3DTS_VIEW, saved_)) {}
view_matrix_restorer_t::~view_matrix_restorer_t() {
  if (armed_) write_transform(D3DTS_VIEW, saved_);
}

projection_matrix_restorer_t::projection_matrix_restorer_t() : armed_(read_transform(D3DTS_PROJECTION, saved_)) {}
projection_matrix_restorer_t::~projection_matrix_restorer_t() {
  if (armed_) write_transform(D3DTS_PROJECTION, saved_);
}

viewport_restorer_t::viewport_restorer_t() {
  IDirect3DDevice9* d = device();
  armed_ = d && SUCCEEDED(d->GetViewport(&saved_));
}
viewport_restorer_t::~viewport_restorer_t() {
  if (armed_ && device()) device()->SetViewport(&saved_);
}

// Keeps the light's description only; whether the light is switched on is not recorded here,
// unlike in scope_3d_t.
light_restorer_t::light_restorer_t(DWORD index) : index_(index) {
  IDirect3DDevice9* d = device();
  armed_ = d && SUCCEEDED(d->GetLight(index, &saved_));
}
light_restorer_t::~light_restorer_t() {
  if (armed_ && device()) device()->SetLight(index_, &saved_);
}

// Sets the device up for model drawing with lighting and depth test on. States that drawing inside
// may change, such as fog, ambient light and light 0, are recorded without being altered, so the
// destructor can put them back.
scope_3d_t::scope_3d_t() {
  IDirect3DDevice9* d = device();
  if (d && (indices_saved_ = SUCCEEDED(d->GetIndices(&indices_)))) d->SetIndices(nullptr);
  states_.set_render(D3DRS_CULLMODE, D3DCULL_CCW);
  states_.set_render(D3DRS_LIGHTING, TRUE);
  states_.set_render(D3DRS_ZENABLE, TRUE);
  set_depth_and_alpha(states_);
  states_.set_sampler(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  for (D3DRENDERSTATETYPE s : {D3DRS_AMBIENT, D3DRS_SPECULARENABLE, D3DRS_FOGENABLE, D3DRS_FOGVERTEXMODE,
                               D3DRS_FOGTABLEMODE, D3DRS_FOGCOLOR, D3DRS_RANGEFOGENABLE, D3DRS_FOGSTART,
                               D3DRS_FOGEND})
    states_.keep_render(s);
  states_.keep_sampler(0, D3DSAMP_MINFILTER);
  states_.keep_sampler(0, D3DSAMP_MAGFILTER);
  states_.keep_sampler(0, D3DSAMP_MAXANISOTROPY);
  // Both blend records are taken before anything in the scope changes the blend. They overlap in
  // the source, destination and operation states and hold the same values there, so the destructor
  // may apply one after the other.
  raw_blend_t::capture(blend_);
  raw_blend_ex_t::capture(blend_ex_);
  if (d) {
    D3DLIGHT9 light{};
    if ((light_saved_ = SUCCEEDED(d->GetLight(0, &light)))) light_ = std::make_shared<D3DLIGHT9>(light);
    light_enable_saved_ = SUCCEEDED(d->GetLightEnable(0, &light_enabled_));
    // Has to follow the keep calls above, or the model filters would be recorded as the old ones
    // and stay set after the scope.
    d->SetSamplerState(0, D3DSAMP_MINFILTER, g_model_min_filter);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, g_model_mag_filter);
  }
}

scope_3d_t::~scope_3d_t() {
  IDirect3DDevice9* d = device();
  states_.restore();
  if (d) {
    if (indices_saved_) d->SetIndices(indices_);
    if (light_saved_ && light_) d->SetLight(0, light_.get());
    if (light_enable_saved_) d->LightEnable(0, light_enabled_);
  }
  indices_.reset();
  if (blend_) blend_->apply();
  if (blend_ex_) blend_ex_->apply();
}

// Draws the texture with inverted colours through texture stages. These act only when no pixel
// shader is bound, so the shader flag is cleared for the scope; its old value is kept, which lets
// scopes nest.
auto_invert_texture01_t::auto_invert_texture01_t() : shaders_allowed_(g_ShadersAllowed) {
  g_ShadersAllowed = 0;
  // Stage 0: white minus the texture, with the texture's alpha; stage 1:
  // times the vertex colour; stage 2 off.
  static constexpr struct {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  } kInvert[] = {
      {0, D3DTSS_CONSTANT, 0xFFFFFFFF},         {0, D3DTSS_COLORARG1, D3DTA_CONSTANT},
      {0, D3DTSS_COLOROP, D3DTOP_SUBTRACT},     {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
      {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},     {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
      {1, D3DTSS_COLORARG1, D3DTA_CURRENT},     {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {1, D3DTSS_COLORARG2, D3DTA_DIFFUSE},     {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
      {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},     {1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
      {2, D3DTSS_COLOROP, D3DTOP_DISABLE},      {2, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
  };
  // For one channel, a texel of 0.3 becomes 0.7 in stage 0, and a vertex colour of 0.5 makes it
  // 0.35 in stage 1.
  for (const auto& s : kInvert) states_.set_stage(s.stage, s.type, s.value);
}

auto_invert_texture01_t::~auto_invert_texture01_t() {
  g_ShadersAllowed = shaders_allowed_;
  states_.restore();
}

scoped_filter_t::scoped_filter_t(DWORD filter) {
  states_.set_sampler(0, D3DSAMP_MINFILTER, filter);
  states_.set_sampler(0, D3DSAMP_MAGFILTER, filter);
  // The filter applies even where a state could not be read (and so is not
  // put back).
  if (IDirect3DDevice9* d = device()) {
    d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  }
}

// A request of 0 means no wish. In that case, or when the filter is already the current one,
// filter_ stays empty and the device is not touched.
filter_holder_t::filter_holder_t(std::uint32_t current, std::uint32_t requested) {
  if (requested != current && requested != 0) filter_.emplace(requested);
}

// Here the request is an index into the plain presets. With -1, the current number or an index out
// of range nothing is captured, so saved_ stays empty and the destructor does nothing. What is put
// back is read from the device, not taken from the current argument.
blend_holder_t::blend_holder_t(std::int32_t current, std::int32_t requested) {
  if (requested == current || requested == -1) return;
  const auto& presets = raw_blend_t::presets();
  if (requested < 0 || static_cast<std::size_t>(requested) >= presets.size()) return;
  raw_blend_t::capture(saved_);
  presets[static_cast<std::size_t>(requested)]->apply();
}

blend_holder_t::~blend_holder_t() {
  if (saved_) saved_->apply();
}

// ---- Textures --------------------------------------------------------------

texture_t::~texture_t() = default;

// Loads on first use. state_ is 0 before the attempt, 1 when a 2D texture is there and -1 after a
// failure, which is not tried again by this method. If load() throws, state_ is still 0 and the
// next call tries once more.
void texture_t::ensure_loaded() {
  if (state_ != 0) return;
  load();
  IDirect3DTexture9* t = record_ ? record_->Texture2D() : nullptr;
  if (t) {
    device_texture_ = com_ptr<IDirect3DTexture9>::share(t);
    state_ = 1;
  } else {
    record_.reset();
    state_ = -1;
  }
}

void file_texture_t::load() {
  std::lock_guard<std::mutex> lock(file_texture_lock());
  // The level count is a global set around the call to Get(), so the lock spans the change, the
  // load and the return to the old value; otherwise two loads could mix up their counts.
  const UINT previous = g_TextureMipLevels;
  g_TextureMipLevels = g_MipMap ? mip_levels_ : 1;
  D3DTexture* t = nullptr;
  const HRESULT hr = D3DTexture::Get(name_.c_str(), &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  g_TextureMipLevels = previous;
  // The shared pointer takes over the reference from Get() and gives it up through releaser_t. On
  // failure record_ is left unset, which ensure_loaded() takes as a failed load.
  if (SUCCEEDED(hr) && t) record_ = std::shared_ptr<D3DTexture>(t, smart_ptr::releaser_t());
}

bool scoped_texture_t::save() {
  IDirect3DDevice9* d = device();
  was_saved_ = d && SUCCEEDED(d->GetTexture(0, &saved_));
  return was_saved_;
}

scoped_texture_t::scoped_texture_t() {
  // A true result from save() implies a device, so the pointer needs no test here.
  if (save()) device()->SetTexture(0, nullptr);
}

scoped_texture_t::scoped_texture_t(const std::shared_ptr<texture_t>& holder) {
  // A load that throws leaves stage 0 as it was; the saved reference goes
  // with the member.
  if (save()) set(holder);
}

void scoped_texture_t::set(const std::shared_ptr<texture_t>& holder) {
  std::shared_ptr<texture_t> keep = holder;  // held for the call
  set(0, keep.get());
}

scoped_texture_t::~scoped_texture_t() {
  IDirect3DDevice9* d = device();
  if (d && was_saved_) d->SetTexture(0, saved_);
  saved_.reset();
}

// A null texture clears the stage. The destructor puts back stage 0 only, so whoever sets another
// stage through this has to restore it.
void scoped_texture_t::set(DWORD stage, texture_t* texture) {
  IDirect3DDevice9* d = device();
  if (!d) return;
  if (texture) texture->ensure_loaded();
  d->SetTexture(stage, texture ? texture->device_texture() : nullptr);
}

// Copies before writing: a light shared with other holders is duplicated first, so they keep their
// values, and a missing one starts with all fields zero. Change the light through this reference
// only, not through a pointer kept from before.
D3DLIGHT9& light_t::edit() {
  if (!light_) light_ = std::make_shared<D3DLIGHT9>(D3DLIGHT9{});
  else if (light_.use_count() > 1) light_ = std::make_shared<D3DLIGHT9>(*light_);
  return *light_;
}

// ---- Matrices --------------------------------------------------------------

std::shared_ptr<D3DXMATRIXA16> identity_matrix() {
  // One matrix shared by all callers, so it must not be written to. filter_for_transform() also
  // recognises it by its address.
  static D3DXMATRIXA16 identity = [] {
    D3DXMATRIXA16 m;
    D3DXMatrixIdentity(&m);
    return m;
  }();
  // One owner for the whole run, copied: every widget's draw asks for it, and
  // a new owner each time was a heap allocation each time.
  static const std::shared_ptr<D3DXMATRIXA16> shared(&identity, [](D3DXMATRIXA16*) {});
  return shared;
}

std::shared_ptr<const D3DXMATRIX> make_translation(float x, float y) {
  // No shift gives the shared identity, which saves an allocation and takes the quick way through
  // filter_for_transform().
  if (x == 0.0f && y == 0.0f) return identity_matrix();
  auto m = std::make_shared<D3DXMATRIXA16>();
  D3DXMatrixTranslation(m.get(), x, y, 0.0f);
  return m;
}

// Pitch is measured from straight up, so 0 puts the eye right above the target. With the target at
// the origin, yaw 0, pitch 0.7853982 (45 degrees) and distance 141.42136, the eye is at about 0,
// 100, -100.
D3DXVECTOR3 raw_camera_t::eye() const {
  return D3DXVECTOR3(target.x + distance * std::sin(pitch) * std::sin(yaw), target.y + distance * std::cos(pitch),
                     target.z - distance * std::sin(pitch) * std::cos(yaw));
}

std::shared_ptr<raw_camera_t> default_camera() {
  static const std::shared_ptr<raw_camera_t> camera =
      std::make_shared<raw_camera_t>(raw_camera_t{D3DXVECTOR3(0, 0, 0), 0.0f, 0.7853982f, 141.42136f});
  return camera;
}

std::shared_ptr<D3DXMATRIXA16> default_view_matrix() {
  // Computed once from the default camera; changing that camera afterwards does not change this
  // matrix.
  static const std::shared_ptr<D3DXMATRIXA16> view = [] {
    const raw_camera_t& camera = *default_camera();
    const D3DXVECTOR3 eye = camera.eye();
    const D3DXVECTOR3 up(0, 1, 0);
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixLookAtLH(m.get(), &eye, &camera.target, &up);
    return m;
  }();
  return view;
}

// Scales the matrix so that _34 becomes 1: with _34 at 2, every element is halved. Projected
// positions stay the same, since x, y, z and w shrink together. A value of 0, as in an
// orthographic matrix, is left alone because it cannot be divided by.
void normalize_projection(D3DXMATRIX& m) {
  const float w = m._34;
  if (w != 0.0f && w != 1.0f) m *= 1.0f / w;
}

std::shared_ptr<D3DXMATRIXA16> default_projection_matrix() {
  static const std::shared_ptr<D3DXMATRIXA16> projection = [] {
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixPerspectiveFovLH(m.get(), 0.7853982f, 1.0f, 1.0f, 2000.0f);
    normalize_projection(*m);
    return m;
  }();
  return projection;
}

// Keeps point sampling only for a transform that neither scales nor turns, and answers linear for
// others, including one that cannot be decomposed. The translation is not looked at. A request
// other than point is returned unchanged.
std::uint32_t filter_for_transform(std::uint32_t requested, const D3DXMATRIX* transform) {
  if (requested != D3DTEXF_POINT) return requested;
  if (!transform || transform == identity_matrix().get()) return requested;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  if (std::memcmp(transform, &identity, sizeof identity) == 0) return requested;
  D3DXVECTOR3 scale, translation;
  D3DXQUATERNION rotation;
  if (FAILED(D3DXMatrixDecompose(&scale, &rotation, &translation, transform))) return D3DTEXF_LINEAR;
  if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) return D3DTEXF_LINEAR;
  if (rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 1) return requested;
  D3DXQuaternionNormalize(&rotation, &rotation);
  D3DXVECTOR3 axis;
  float angle = 0;
  D3DXQuaternionToAxisAngle(&rotation, &axis, &angle);
  // Whole turns count as no rotation: an angle of 2 pi wraps to 0 and keeps the requested filter.
  const float wrapped = std::fmod(angle, 2.0f * D3DX_PI);
  return wrapped == 0.0f ? requested : D3DTEXF_LINEAR;
}

// Moves a point towards the eye by d and shrinks its scale by the same factor, so it keeps its
// size on screen while its depth changes. On false, position and scale are unchanged.
bool pull_to_camera(D3DXVECTOR3& position, float& scale, float d) {
  if (d == 0.0f || !g_D3DApplication) return false;
  const D3DXVECTOR3 eye = g_D3DApplication->eye;
  const D3DXVECTOR3 v = position - eye;
  const float len = D3DXVec3Length(&v);
  if (len <= 0.0f) return false;
  // The pull stops 5 units from the eye, and a point already nearer stays put. Length 100 with d
  // 20 gives 80 and a factor of 0.8; length 8 with d 6 gives 5, not 2; length 3 stays 3.
  const float distance = std::max(len - d, std::min(len, 5.0f));
  if (distance <= 0.0f) return false;
  const float k = distance / len;
  scale *= k;
  position = eye + v * k;
  return true;
}

void copy_rows(void* dest, std::size_t dest_pitch, const void* source, std::size_t source_pitch,
               std::size_t row_length, std::size_t count) {
  if (dest == source || count == 0) return;
  // Neither pitch is overrun. With a destination pitch of 16, a source pitch of 8 and rows of 12,
  // 8 bytes are copied, 4 are zeroed and the last 4 of the destination row are left as they were.
  // Apart from the equal pointers handled above, the two blocks must not overlap.
  const std::size_t copy = std::min({dest_pitch, source_pitch, row_length});
  const std::size_t fill = std::min(dest_pitch, row_length);
  auto* to = static_cast<std::uint8_t*>(dest);
  const auto* from = static_cast<const std::uint8_t*>(source);
  for (std::size_t i = 0; i < count; ++i, to += dest_pitch, from += source_pitch) {
    std::memcpy(to, from, copy);
    if (fill > copy) std::memset(to + copy, 0, fill - copy);
  }
}

void refresh_view_record(core::view_record_t& record) {
  const D3DApplication* app = g_D3DApplication;
  if (!app) return;
  // The counter rises only when the viewport or the matrix differs in its bytes, so a reader can
  // compare counters to see a change. A record with counter 0 is filled even if its contents
  // happen to match.
  const bool same = std::memcmp(&record.viewport, &app->viewport, sizeof record.viewport) == 0 &&
                    std::memcmp(&record.view_projection, &app->viewProjection, sizeof record.view_projection) == 0;
  if (same && record.change_counter != 0) return;
  record.viewport = app->viewport;
  record.view_projection = app->viewProjection;
  // Wrapping is defined on the unsigned value; 0 means "never taken".
  record.change_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.change_counter) + 1u);
  // The step from -1 lands on 0, which is reserved, so it goes on to 1.
  if (record.change_counter == 0) record.change_counter = 1;
}

}  // namespace ostrel::graphic
