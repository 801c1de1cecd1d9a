// The effect runtime: effect texts parsed into techniques and passes, each
// pass a program of the device's effect programs plus the render states it
// sets; parameters kept by name and handed to the program of the pass in use.
#include "host/gpu/effect/effect.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/base/host_log.h"
#include "host/gpu/gpu.h"

namespace host::gpu::effect {
namespace {

// Declared for every vertex stage, at the device's fixed input slots.
constexpr const char* kVertexInputs =
    "layout(location = 0) in vec4 a_position;\n"
    "layout(location = 1) in vec3 a_normal;\n"
    "layout(location = 2) in vec4 a_color0;\n"
    "layout(location = 3) in vec4 a_color1;\n"
    "layout(location = 4) in vec4 a_texcoord0;\n"
    "layout(location = 5) in vec4 a_texcoord1;\n"
    "layout(location = 6) in vec4 a_texcoord2;\n"
    "layout(location = 7) in vec4 a_texcoord3;\n"
    "layout(location = 12) in vec3 a_tangent;\n"
    "layout(location = 13) in vec3 a_binormal;\n";

// Declared for every fragment stage: the device's alpha test and fog, which
// a pass's program applies itself (GL has neither outside the program).
constexpr const char* kFragmentHelpers =
    "uniform vec4 u_alpha_test;\n"  // x: on, y: comparison, z: reference 0-255
    "uniform vec4 u_fog_color;\n"   // rgb, a: 1 while fog is on
    "bool d3d_alpha_passes(float alpha) {\n"
    "  if (u_alpha_test.x < 0.5) return true;\n"
    "  float a = floor(alpha * 255.0 + 0.5), r = u_alpha_test.z;\n"
    "  int f = int(u_alpha_test.y);\n"
    "  if (f == 1) return false;\n"
    "  if (f == 2) return a < r;\n"
    "  if (f == 3) return a == r;\n"
    "  if (f == 4) return a <= r;\n"
    "  if (f == 5) return a > r;\n"
    "  if (f == 6) return a != r;\n"
    "  if (f == 7) return a >= r;\n"
    "  return true;\n"
    "}\n"
    "vec3 d3d_fog(vec3 colour, float factor) {\n"
    "  return u_fog_color.a > 0.5 ? mix(u_fog_color.rgb, colour, clamp(factor, 0.0, 1.0)) : colour;\n"
    "}\n";

// Pairs the name an effect text uses, which is the Direct3D name without its D3DRS_ prefix, with
// the state it stands for.
struct state_name_t {
  const char* name;
  D3DRENDERSTATETYPE state;
};
// Names are compared exactly, case included. A state that is not listed can still be given in a
// text by its number.
constexpr state_name_t kStateNames[] = {
    {"ZENABLE", D3DRS_ZENABLE},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE},
    {"SRCBLEND", D3DRS_SRCBLEND},
    {"DESTBLEND", D3DRS_DESTBLEND},
    {"CULLMODE", D3DRS_CULLMODE},
    {"ZFUNC", D3DRS_ZFUNC},
    {"ALPHAREF", D3DRS_ALPHAREF},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE},
    {"FOGENABLE", D3DRS_FOGENABLE},
    {"LIGHTING", D3DRS_LIGHTING},
    {"BLENDOP", D3DRS_BLENDOP},
    {"SEPARATEALPHABLENDENABLE", D3DRS_SEPARATEALPHABLENDENABLE},
    {"SRCBLENDALPHA", D3DRS_SRCBLENDALPHA},
    {"DESTBLENDALPHA", D3DRS_DESTBLENDALPHA},
    {"BLENDOPALPHA", D3DRS_BLENDOPALPHA},
};

// Base 0 lets strtoul pick the base from the prefix: "16" and "0x10" both give 16, while "010"
// gives 8. The whole word must be a number, so "12abc" stops at "a" and is refused, with out left
// untouched.
bool parse_number(const std::string& text, DWORD& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end) return false;
  out = static_cast<DWORD>(v);
  return true;
}

// The table is tried first and the number second, so an unknown name fails only once parse_number
// refuses it too. A number is taken as it is, without a check that such a state exists.
bool parse_state(const std::string& text, DWORD& out) {
  for (const state_name_t& s : kStateNames)
    if (text == s.name) return out = s.state, true;
  return parse_number(text, out);
}

// One pass as read from the text. The two stage strings hold the pass's own GLSL only; the
// declarations and common text are joined to them when the program is created.
struct pass_t {
  std::string name;
  // Kept in text order and applied in that order, so if a pass names a state twice the later value
  // holds.
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
  std::vector<std::pair<std::string, DWORD>> samplers;  // texture parameter, unit
  std::string vertex, fragment;
  program_t* program = nullptr;
};

struct technique_t {
  std::string name;
  std::vector<pass_t> passes;
};

// At most one of floats and ints is filled, because each setter clears the other, and
// CommitChanges uses that to choose the kind of upload. The texture is independent of both and
// holds a counted reference while it is set.
struct parameter_t {
  std::vector<float> floats;
  std::vector<int> ints;  // also the 32-bit words of a value set by SetValue
  IDirect3DBaseTexture9* texture = nullptr;
};

// Carries error text to the caller. It deletes itself at the last Release, so it must be made with
// new.
class buffer_t final : public ID3DXBuffer {
 public:
  explicit buffer_t(std::string text) : text_(std::move(text)) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  void* GetBufferPointer() override { return text_.data(); }
  // Counts the terminating zero, so a caller can use the buffer as a C string: "abc" reports 4
  // bytes.
  DWORD GetBufferSize() override { return static_cast<DWORD>(text_.size() + 1); }

 private:
  ULONG refs_ = 1;
  std::string text_;
};

// Life runs from construction through one parse to any number of Begin, BeginPass, EndPass, End
// rounds. After parse the technique list must not change, since technique_, pass_ and the
// technique handles given out all point into it.
class effect_t final : public ID3DXEffect {
 public:
  // The device is kept alive by a counted reference, because the destructor still needs it to
  // restore states and release programs.
  explicit effect_t(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }
  ~effect_t() override {
    // An effect dropped in the middle of use first closes its pass and puts the saved states back.
    // The device reference goes last, after everything above that still calls the device.
    if (pass_) EndPass();
    if (begun_) End();
    for (technique_t& t : techniques_)
      for (pass_t& p : t.passes) release_program(device_, p.program);
    for (auto& [name, p] : parameters_)
      if (p.texture) p.texture->Release();
    device_->Release();
  }

  // Reads the text; false with the reasons in `errors`.
  bool parse(const std::string& text, std::string& errors) {
    // Reads line by line in one of two modes. While stage is null a line is a directive; while it
    // points to a string, lines are GLSL and are appended there. No technique or pass is added
    // while a stage is open, so the pointer into the vectors stays valid.
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::string* stage = nullptr;
    // Always returns false, so callers can report and leave in one statement. After the loop the
    // number is that of the last line read, not of the technique or pass at fault.
    auto fail = [&](const char* why) {
      errors += "line " + std::to_string(number) + ": " + why + "\n";
      return false;
    };
    while (std::getline(in, line)) {
      ++number;
      // Texts with CRLF line ends leave the carriage return on the line, where it would become
      // part of the GLSL.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (stage) {
        // Only a line holding the single word "end" closes a stage, indented or not. With a second
        // word on it, the line is kept as GLSL.
        if (word == "end" && !(words >> word)) {
          stage = nullptr;
          continue;
        }
        *stage += line + "\n";
        continue;
      }
      // Tested after the open-stage case, so a "#" line inside a stage reaches GLSL as a
      // preprocessor directive instead of being dropped as a comment.
      if (word.empty() || word[0] == '#') continue;
      // May stand anywhere outside a stage, even after the passes, since sources are joined only
      // once the whole text has been read. Several blocks of one kind add up in text order.
      if (word == "common") {
        std::string kind;
        words >> kind;
        if (kind == "vertex")
          stage = &common_vertex_;
        else if (kind == "fragment")
          stage = &common_fragment_;
        else
          return fail("common needs vertex or fragment");
        continue;
      }
      if (word == "technique") {
        technique_t t;
        if (!(words >> t.name)) return fail("technique without a name");
        techniques_.push_back(std::move(t));
        continue;
      }
      if (techniques_.empty()) return fail("expected a technique");
      technique_t& t = techniques_.back();
      if (word == "pass") {
        pass_t p;
        // A pass without a name gets its index within the technique: the first is "0", the second
        // "1".
        if (!(words >> p.name)) p.name = std::to_string(t.passes.size());
        t.passes.push_back(std::move(p));
        continue;
      }
      if (t.passes.empty()) return fail("expected a pass");
      pass_t& p = t.passes.back();
      if (word == "state") {
        std::string name, value;
        DWORD state = 0, v = 0;
        if (!(words >> name >> value) || !parse_state(name, state) || !parse_number(value, v))
          return fail("state needs a known render state and a number");
        p.states.emplace_back(static_cast<D3DRENDERSTATETYPE>(state), v);
      } else if (word == "sampler") {
        std::string name, unit;
        DWORD u = 0;
        // Units are unsigned, so the one comparison bounds them: 7 is accepted and 8 refused.
        if (!(words >> name >> unit) || !parse_number(unit, u) || u >= 8) return fail("sampler needs a name and a unit 0-7");
        p.samplers.emplace_back(name, u);
      } else if (word == "vertex") {
        stage = &p.vertex;
      } else if (word == "fragment") {
        stage = &p.fragment;
      } else {
        return fail("unknown word");
      }
    }
    // Reaching the end of the text inside a stage means its "end" never came, and everything after
    // the stage's opening was swallowed as GLSL.
    if (stage) return fail("a stage is not closed with end");
    if (techniques_.empty()) return fail("no technique");
    // Programs are built in a second walk, when all common text is known. A failure here leaves
    // the programs already made in techniques_, and the destructor releases them when the caller
    // drops the effect.
    for (technique_t& t : techniques_) {
      if (t.passes.empty()) return fail(("technique " + t.name + " has no pass").c_str());
      for (pass_t& p : t.passes) {
        if (p.vertex.empty() || p.fragment.empty())
          return fail(("pass " + p.name + " of " + t.name + " lacks a stage").c_str());
        // Common text comes first, so a pass's main can call what it declares.
        const std::string vs = kVertexInputs + common_vertex_ + "#line 1\n" + p.vertex;
        // The #line directive restarts numbering at the pass's own text, so compiler messages
        // don't count the declarations and common text put in front.
        const std::string fs = kFragmentHelpers + common_fragment_ + "#line 1\n" + p.fragment;
        p.program = create_program(device_, vs.c_str(), fs.c_str());
        if (!p.program) return fail(("pass " + p.name + " of " + t.name + " does not build").c_str());
      }
    }
    // The first technique in the text is current until SetTechnique picks another. From here on
    // technique_ is never null, which GetCurrentTechnique, Begin and BeginPass rely on.
    technique_ = &techniques_.front();
    return true;
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }

  // The handle points into the technique's own string, so it lives as long as the effect.
  D3DXHANDLE GetTechniqueByName(const char* name) override {
    technique_t* t = find_technique(name);
    return t ? t->name.c_str() : nullptr;
  }
  // The parent is ignored, as parameters have no nesting. A declared name gets an empty entry when
  // first asked for, so that the handle can point at the map's key, which stays in place while
  // other entries are added. An empty entry uploads nothing.
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
    if (!name) return nullptr;
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
      if (!declared(name)) return nullptr;
      it = parameters_.emplace(name, parameter_t{}).first;
    }
    return it->first.c_str();
  }
  HRESULT SetTechnique(D3DXHANDLE name) override {
    technique_t* t = find_technique(name);
    // Changing technique between Begin and End is refused, because the pass count Begin returned
    // and the open pass belong to the current one.
    if (!t || begun_) return D3DERR_INVALIDCALL;
    technique_ = t;
    return D3D_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override { return technique_->name.c_str(); }

  HRESULT SetFloat(D3DXHANDLE p, float value) override { return SetFloatArray(p, &value, 1); }
  // Stores the values without touching the device. A name not seen before gets an entry, declared
  // or not. A null pointer is accepted with a count of 0, which leaves the parameter empty and so
  // not uploaded.
  HRESULT SetFloatArray(D3DXHANDLE p, const float* values, UINT count) override {
    if (!p || (!values && count)) return D3DERR_INVALIDCALL;
    parameter_t& param = parameters_[p];
    param.floats.assign(values, values + count);
    param.ints.clear();
    return D3D_OK;
  }
  HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) override {
    // Reads x, y, z and w as four consecutive floats starting at x.
    return v ? SetFloatArray(p, &v->x, 4) : D3DERR_INVALIDCALL;
  }
  HRESULT SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m) override {
    // Copies the 16 floats in memory order, row after row, without transposing.
    return m ? SetFloatArray(p, &m->m[0][0], 16) : D3DERR_INVALIDCALL;
  }
  HRESULT SetInt(D3DXHANDLE p, INT value) override {
    if (!p) return D3DERR_INVALIDCALL;
    parameter_t& param = parameters_[p];
    param.ints.assign(1, value);
    // CommitChanges looks at floats first, so old floats left here would hide the new integer.
    param.floats.clear();
    return D3D_OK;
  }
  HRESULT SetBool(D3DXHANDLE p, BOOL value) override { return SetInt(p, value ? 1 : 0); }
  HRESULT SetValue(D3DXHANDLE p, const void* data, UINT bytes) override {
    // The data is stored as whole 32-bit words: 8 bytes become 2 words, and 6 bytes are refused.
    if (!p || !data || bytes % 4) return D3DERR_INVALIDCALL;
    parameter_t& param = parameters_[p];
    param.ints.resize(bytes / 4);
    std::memcpy(param.ints.data(), data, bytes);
    param.floats.clear();
    return D3D_OK;
  }
  HRESULT SetTexture(D3DXHANDLE p, IDirect3DBaseTexture9* texture) override {
    if (!p) return D3DERR_INVALIDCALL;
    parameter_t& param = parameters_[p];
    // The new reference is taken before the old one is dropped. If the same texture is set again
    // and this parameter holds its last reference, the other order would destroy it. A null
    // texture just clears the parameter.
    if (texture) texture->AddRef();
    if (param.texture) param.texture->Release();
    param.texture = texture;
    return D3D_OK;
  }
  HRESULT GetFloat(D3DXHANDLE p, float* value) override {
    // Uses find rather than the index operator, so asking for an unknown name creates no entry. A
    // parameter last set as integers has no floats and fails too; an array gives its first
    // element.
    auto it = p ? parameters_.find(p) : parameters_.end();
    if (!value || it == parameters_.end() || it->second.floats.empty()) return D3DERR_INVALIDCALL;
    *value = it->second.floats[0];
    return D3D_OK;
  }

  // Touches no device state: it fixes the technique for the round and notes whether to save. The
  // saving itself happens in BeginPass, for just those states a pass sets.
  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    save_state_ = !(flags & D3DXFX_DONOTSAVESTATE);
    if (passes) *passes = static_cast<UINT>(technique_->passes.size());
    return D3D_OK;
  }
  HRESULT BeginPass(UINT index) override {
    if (!begun_ || pass_ || index >= technique_->passes.size()) return D3DERR_INVALIDCALL;
    pass_ = &technique_->passes[index];
    for (const auto& [state, value] : pass_->states) {
      // Only the first value met is saved. If the caller had blending at 0, pass 0 sets it to 1
      // and pass 1 sets it again, the saved value stays 0 and End restores that. If the device
      // cannot report a state, nothing is saved for it.
      if (save_state_ && saved_.find(state) == saved_.end()) {
        DWORD old = 0;
        if (SUCCEEDED(device_->GetRenderState(state, &old))) saved_[state] = old;
      }
      device_->SetRenderState(state, value);
    }
    set_program(device_, pass_->program);
    // CommitChanges needs pass_ set, which happened above, and uploads everything set before the
    // pass began.
    return CommitChanges();
  }
  HRESULT CommitChanges() override {
    if (!pass_) return D3DERR_INVALIDCALL;
    // Sends every parameter that has a value, changed or not.
    for (const auto& [name, p] : parameters_) {
      if (!p.floats.empty())
        set_uniform(device_, pass_->program, name.c_str(), p.floats.data(), static_cast<UINT>(p.floats.size()));
      else if (!p.ints.empty())
        set_uniform_int(device_, pass_->program, name.c_str(), p.ints.data(), static_cast<UINT>(p.ints.size()));
    }
    // A GLSL sampler uniform holds a unit number, so "sampler Rule 1" sends the integer 1 to Rule
    // and binds its texture to unit 1. Running after the loop above, this replaces any number set
    // under the same name.
    for (const auto& [name, unit] : pass_->samplers) {
      const int u = static_cast<int>(unit);
      set_uniform_int(device_, pass_->program, name.c_str(), &u, 1);
      // A texture parameter that was set binds its unit; otherwise the
      // unit keeps what the caller bound there.
      auto it = parameters_.find(name);
      if (it != parameters_.end() && it->second.texture) device_->SetTexture(unit, it->second.texture);
    }
    return D3D_OK;
  }
  // Takes the program off the device but leaves the pass's render states in force until End.
  // Textures bound by CommitChanges also stay on their units.
  HRESULT EndPass() override {
    if (!pass_) return D3DERR_INVALIDCALL;
    set_program(device_, nullptr);
    pass_ = nullptr;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!begun_) return D3DERR_INVALIDCALL;
    if (pass_) EndPass();
    // Empty when Begin was told not to save, so the states the passes set then remain. Clearing
    // the map afterwards makes the next round save the caller's values afresh.
    for (const auto& [state, value] : saved_) device_->SetRenderState(state, value);
    saved_.clear();
    begun_ = false;
    return D3D_OK;
  }

  // GL programs survive a device reset: nothing to release or rebuild.
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

 private:
  // Handles are names, so this serves both lookups by name and by handle. If two techniques share
  // a name, the first one answers.
  technique_t* find_technique(const char* name) {
    if (!name) return nullptr;
    for (technique_t& t : techniques_)
      if (t.name == name) return &t;
    return nullptr;
  }
  // Whether any pass names the parameter (a sampler) or uses it in GLSL.
  bool declared(const char* name) const {
    // Walks all techniques, not just the current one, so a parameter used only by another
    // technique still gets a handle.
    for (const technique_t& t : techniques_)
      for (const pass_t& p : t.passes) {
        for (const auto& s : p.samplers)
          if (s.first == name) return true;
        if (p.vertex.find(name) != std::string::npos || p.fragment.find(name) != std::string::npos) return true;
      }
    return common_vertex_.find(name) != std::string::npos || common_fragment_.find(name) != std::string::npos;
  }

  ULONG refs_ = 1;
  IDirect3DDevice9* device_;
  std::vector<technique_t> techniques_;
  technique_t* technique_ = nullptr;
  pass_t* pass_ = nullptr;
  bool begun_ = false;
  bool save_state_ = true;
  // The caller's values of the states changed since Begin, kept until End.
  std::map<D3DRENDERSTATETYPE, DWORD> saved_;
  std::map<std::string, parameter_t> parameters_;
  std::string common_vertex_, common_fragment_;
};

}  // namespace
}  // namespace host::gpu::effect

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT size, const void* defines, void* include,
                         DWORD flags, void* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  // Both outputs are cleared before anything can fail, so after an error the caller finds null or
  // a valid object, never an old pointer.
  if (errors) *errors = nullptr;
  if (!effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  if (!device || !data || !size) return D3DERR_INVALIDCALL;
  // Checked before the effect is made, because parse creates programs on the device.
  if (!host::gpu::takes_programs(device)) {
    host::log("D3DXCreateEffect: the device cannot run effect programs (not made by this layer, wrapping none)");
    if (errors) *errors = new host::gpu::effect::buffer_t("the device cannot run effect programs\n");
    return D3DERR_INVALIDCALL;
  }
  // Owned by the unique_ptr until success, so a failed parse destroys the effect along with its
  // programs and device reference. On success the caller receives it with its count at 1.
  auto made = std::make_unique<host::gpu::effect::effect_t>(device);
  std::string reasons;
  if (defines || include || pool) reasons = "macros, include handlers and effect pools are not supported\n";
  // The reasons are tested first, so an unsupported argument stops the text from being parsed at
  // all. The text is copied by its size and needs no terminating zero.
  if (!reasons.empty() || !made->parse(std::string(static_cast<const char*>(data), size), reasons)) {
    if (errors) *errors = new host::gpu::effect::buffer_t(reasons);
    return D3DERR_INVALIDCALL;
  }
  *effect = made.release();
  return D3D_OK;
}
