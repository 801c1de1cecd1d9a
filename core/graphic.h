// The graphic holders of the scene code: blend records captured from the
// device and shared with presets, draw scopes that save the states they set
// and put them back, texture holders loaded on first use, and the shared
// matrices and camera defaults. All device calls go to the device record's
// device; a state that cannot be read is neither changed nor restored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/basic_string.h"
#include "base/smart_ptr.h"
#include "core/noncopyable.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;

// Off while a scope must keep every shader path away (1 at start; kept
// beside the meshes, which test it).
extern int g_ShadersAllowed;

namespace ostrel::core {
struct view_record_t;
}

namespace ostrel::graphic {

struct raw_blend_t {
  std::uint32_t src_blend, dest_blend, blend_op;
  std::int32_t preset;  // -1 for a captured record

  // The current blend of the device: a preset's shared record when one has
  // the same three values, else a new record.
  static void capture(std::shared_ptr<raw_blend_t>& holder);
  void apply() const;
  // The two shared presets (0 and 1), never freed before exit.
  static const std::vector<std::shared_ptr<raw_blend_t>>& presets();
};

struct raw_blend_ex_t {
  std::uint32_t separate_alpha, blend_op, src_blend, dest_blend, alpha_blend_op, alpha_src_blend, alpha_dest_blend,
      texture_factor, stage1_result, stage1_color_op, stage1_color_arg1, stage1_color_arg2, stage1_alpha_op,
      stage1_alpha_arg1, stage2_color_op, stage2_alpha_op;
  std::int32_t preset;

  // From explicit values: texture factor white, stage 1 result current, stage 2 off.
  static raw_blend_ex_t make(std::uint32_t separate, std::uint32_t op, std::uint32_t src, std::uint32_t dest,
                             std::uint32_t alpha_op, std::uint32_t alpha_src, std::uint32_t alpha_dest,
                             std::uint32_t color_op, std::uint32_t color_arg1, std::uint32_t color_arg2,
                             std::uint32_t s1_alpha_op, std::uint32_t s1_alpha_arg1, std::int32_t preset);
  static bool capture(std::shared_ptr<raw_blend_ex_t>& holder);
  void apply() const;
  // The five shared presets, numbered 0, 1, 2, 3 and 5.
  static const std::vector<std::shared_ptr<raw_blend_ex_t>>& presets();
  static std::shared_ptr<raw_blend_ex_t> preset_number(std::int32_t number);
};

// 1 (point) when the game is shown at its design size, else 2 (linear);
// decided on first use from the screen scale set at start-up.
std::uint32_t texture_filter();
// The screen scale of start-up (the smaller of back-buffer width / 1280 and
// height / 720); set before the first texture_filter call.
void set_screen_scale(double scale);
double screen_scale();
// The display scale screen-space figures multiply design pixels by: the
// smaller of back-buffer width / 1280 and height / 720, read from the
// current presentation parameters so it follows every reset that resizes the
// back buffer; the start-up screen scale while no back buffer is set.
double display_scale();
// The game's drawing rectangle in back-buffer pixels (right and bottom
// exclusive): the 1280 x 720 design area times the screen scale, centred in
// the device's back buffer; the design area itself without a device.
RECT screen_rect();
// The "TextureFilterMin" and "TextureFilterMag" settings the 3D scope uses.
void set_model_filters(std::uint32_t min_filter, std::uint32_t mag_filter);

// One saved device state: written back only when it was read.
struct saved_state_t {
  enum kind_t : std::uint8_t { render, sampler, stage };
  kind_t kind;
  std::uint32_t index;  // stage or sampler
  std::uint32_t state;
  DWORD value;
  bool saved;
};

// Saved states set on the way in and written back in reverse on the way out.
class state_saver_t : ostrel::noncopyable {
 public:
  ~state_saver_t();
  void set_render(D3DRENDERSTATETYPE state, DWORD value) { push(saved_state_t::render, 0, state, value, true); }
  void keep_render(D3DRENDERSTATETYPE state) { push(saved_state_t::render, 0, state, 0, false); }
  void set_sampler(DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value) {
    push(saved_state_t::sampler, sampler, state, value, true);
  }
  void keep_sampler(DWORD sampler, D3DSAMPLERSTATETYPE state) { push(saved_state_t::sampler, sampler, state, 0, false); }
  void set_stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    push(saved_state_t::stage, stage, state, value, true);
  }
  void restore();

 private:
  void push(saved_state_t::kind_t kind, std::uint32_t index, std::uint32_t state, DWORD value, bool set);
  // A saver lives for one draw and saves a dozen states or so: those stay in
  // place, so the thousands a frame allocate nothing; more go to the heap.
  static constexpr std::size_t kInPlace = 24;
  std::array<saved_state_t, kInPlace> in_place_;
  std::size_t in_place_count_ = 0;
  std::vector<saved_state_t> more_;
};

// The viewport of the whole back buffer (depth 0 to 1), fixed at the first
// call: the back buffer's size when a device exists then, else 1280 x 720.
// It is not refreshed after a display switch changes the back buffer.
std::shared_ptr<const D3DVIEWPORT9> default_viewport();
// Plain alpha blending (source alpha over inverse source alpha, alpha kept
// from the source), stages 1 and 2 off; one record for the whole run.
std::shared_ptr<const raw_blend_ex_t> default_blend_ex();

// Sprite drawing: pre-transformed coloured vertices, no depth test, alpha
// test and blending on, clamped sampling with the 2D filter, blend preset 0.
// On the way out only what could be read is set back, in reverse order of
// the capture: the blend, the sampler and render states, the indices,
// stream 0, stage 0's texture and the vertex format.
class scope_2d_t : ostrel::noncopyable {
 public:
  scope_2d_t();
  ~scope_2d_t();

 private:
  state_saver_t states_;
  DWORD fvf_ = 0;
  bool fvf_saved_ = false;
  com_ptr<IDirect3DBaseTexture9> texture_;
  bool texture_saved_ = false;
  com_ptr<IDirect3DVertexBuffer9> stream_;
  UINT stream_offset_ = 0, stream_stride_ = 0;
  bool stream_saved_ = false;
  com_ptr<IDirect3DIndexBuffer9> indices_;
  bool indices_saved_ = false;
  std::shared_ptr<raw_blend_ex_t> blend_;
};

// Scope guards over one device transform, the viewport or one light: each
// reads the value when it is made (armed when the read succeeds) and writes
// it back when it ends; one that could not read restores nothing. The world,
// view and projection restorers also put the saved matrix back into the
// device record's copy, which the scene code reads.
class world_matrix_restorer_t : ostrel::noncopyable {
 public:
  world_matrix_restorer_t();
  ~world_matrix_restorer_t();
  bool armed() const { return armed_; }

 private:
  D3DMATRIX saved_{};
  bool armed_ = false;
};

class view_matrix_restorer_t : ostrel::noncopyable {
 public:
  view_matrix_restorer_t();
  ~view_matrix_restorer_t();
  bool armed() const { return armed_; }

 private:
  D3DMATRIX saved_{};
  bool armed_ = false;
};

class projection_matrix_restorer_t : ostrel::noncopyable {
 public:
  projection_matrix_restorer_t();
  ~projection_matrix_restorer_t();
  bool armed() const { return armed_; }

 private:
  D3DMATRIX saved_{};
  bool armed_ = false;
};

class viewport_restorer_t : ostrel::noncopyable {
 public:
  viewport_restorer_t();
  ~viewport_restorer_t();
  bool armed() const { return armed_; }

 private:
  D3DVIEWPORT9 saved_{};
  bool armed_ = false;
};

class light_restorer_t : ostrel::noncopyable {
 public:
  explicit light_restorer_t(DWORD index);
  ~light_restorer_t();
  bool armed() const { return armed_; }

 private:
  DWORD index_;
  D3DLIGHT9 saved_{};
  bool armed_ = false;
};

// Model drawing: depth on, lighting on, the model filters of the settings.
class scope_3d_t : ostrel::noncopyable {
 public:
  scope_3d_t();
  ~scope_3d_t();

 private:
  state_saver_t states_;
  com_ptr<IDirect3DIndexBuffer9> indices_;
  bool indices_saved_ = false;
  std::shared_ptr<raw_blend_t> blend_;
  std::shared_ptr<raw_blend_ex_t> blend_ex_;
  std::shared_ptr<D3DLIGHT9> light_;
  bool light_saved_ = false;
  BOOL light_enabled_ = FALSE;
  bool light_enable_saved_ = false;
};

// Textured drawing with inverted colours (white minus the texture, times the
// vertex colour); keeps shader paths off while it lives.
class auto_invert_texture01_t : ostrel::noncopyable {
 public:
  auto_invert_texture01_t();
  ~auto_invert_texture01_t();

 private:
  state_saver_t states_;
  int shaders_allowed_;
};

// Sampler 0's minification and magnification filters for the scope's life.
class scoped_filter_t : ostrel::noncopyable {
 public:
  explicit scoped_filter_t(DWORD filter);
  ~scoped_filter_t() = default;

 private:
  state_saver_t states_;
};

// A texture loaded on first bind; a failed load is never retried.
class texture_t : ostrel::noncopyable {
 public:
  explicit texture_t(ostrel::basic_string_t name) : name_(std::move(name)) {}
  virtual ~texture_t();
  void ensure_loaded();
  IDirect3DTexture9* device_texture() const { return device_texture_; }
  // The loaded texture record (its sizes), null before a load or after a failed one.
  D3DTexture* record() const { return record_.get(); }
  std::int32_t state() const { return state_; }

 protected:
  virtual void load() = 0;

  ostrel::basic_string_t name_;
  std::int32_t state_ = 0;  // 0 not tried, 1 loaded, -1 failed
  std::shared_ptr<D3DTexture> record_;
  com_ptr<IDirect3DTexture9> device_texture_;
};

class file_texture_t : public texture_t {
 public:
  file_texture_t(ostrel::basic_string_t name, UINT mip_levels) : texture_t(std::move(name)), mip_levels_(mip_levels) {}

 protected:
  void load() override;

 private:
  UINT mip_levels_;
};

// Stage 0's texture for the scope's life: unbound, or the holder's texture
// (loaded on first use; none for an empty holder or a failed load), and the
// saved texture bound again after. When the read fails nothing is set and
// nothing is written back; the saved reference is released in any case.
class scoped_texture_t : ostrel::noncopyable {
 public:
  scoped_texture_t();
  explicit scoped_texture_t(const std::shared_ptr<texture_t>& holder);
  ~scoped_texture_t();
  // Binds the holder's texture (no texture for an empty holder) to stage 0.
  void set(const std::shared_ptr<texture_t>& holder);
  void set(DWORD stage, texture_t* texture);
  bool armed() const { return was_saved_; }

 private:
  bool save();
  com_ptr<IDirect3DBaseTexture9> saved_;
  bool was_saved_ = false;
};

// A light holder with copy-on-write: a shared record is copied before a change.
class light_t {
 public:
  const D3DLIGHT9* get() const { return light_.get(); }
  D3DLIGHT9& edit();
  std::shared_ptr<D3DLIGHT9> light_;
};

// While the requested filter differs from the current one and is not 0,
// sampler 0 uses the requested filter.
class filter_holder_t : ostrel::noncopyable {
 public:
  filter_holder_t(std::uint32_t current, std::uint32_t requested);

 private:
  // In place: a holder stands around every node's draw, every frame.
  std::optional<scoped_filter_t> filter_;
};

// While the requested preset differs from the current one and is not -1, the
// raw blend preset is applied; the captured blend comes back afterwards.
class blend_holder_t : ostrel::noncopyable {
 public:
  blend_holder_t(std::int32_t current, std::int32_t requested);
  ~blend_holder_t();

 private:
  std::shared_ptr<raw_blend_t> saved_;
};

// The requested filter for a draw with this transform: a point filter stays
// only for transforms without scale or rotation.
std::uint32_t filter_for_transform(std::uint32_t requested, const D3DXMATRIX* transform);

// Takes the program's current viewport and view-projection into the view
// record; when either differs from the record's copy, the change counter
// moves on (to 1 after wrapping, never staying at 0).
void refresh_view_record(core::view_record_t& record);

// A camera as target, yaw, pitch (from straight up) and distance.
struct raw_camera_t {
  D3DXVECTOR3 target;
  float yaw, pitch, distance;
  D3DXVECTOR3 eye() const;
};
// Target at the origin seen from (0, 100, -100).
std::shared_ptr<raw_camera_t> default_camera();

std::shared_ptr<D3DXMATRIXA16> identity_matrix();
// A translation by (x, y, 0); the shared identity itself for (0, 0), so
// drawing under it costs nothing.
std::shared_ptr<const D3DXMATRIX> make_translation(float x, float y);
std::shared_ptr<D3DXMATRIXA16> default_view_matrix();
std::shared_ptr<D3DXMATRIXA16> default_projection_matrix();
// A perspective matrix whose w scale (row 3, column 4) is neither 0 nor 1 is
// divided by it.
void normalize_projection(D3DXMATRIX& m);

// Moves a point toward the device's eye by d (never nearer than 5 units, or
// than it already is), keeping its apparent size.
bool pull_to_camera(D3DXVECTOR3& position, float& scale, float d);

// Copies count rows between pitches, zero-filling the rest of each row.
void copy_rows(void* dest, std::size_t dest_pitch, const void* source, std::size_t source_pitch,
               std::size_t row_length, std::size_t count);

}  // namespace ostrel::graphic
