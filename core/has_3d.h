// The 3D side of a scene core: it renders its models between the two layers
// of the core's draw nodes and draws the overlay last. The implementation
// owns the field map, the camera and perspective records, the render nodes
// and the effect update of the scene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "core/debugdraw.h"
#include "core/field3d.h"
#include "core/graphic.h"
#include "core/nodes.h"
#include "host/gpu/d3d9_types.h"

struct D3DObject;

// Program-wide values the effect update reads while the holder runs it: the
// effect mode (-1 normal, 2 while the override object lives, 2,147,483,647
// while the "Script" process is on top) and whether the field is rendering.
extern std::int32_t g_EffectMode;
extern bool g_FieldRendering;
// The program-wide pending-message text: what is left for the next step; the
// holder clears it after each step.
extern std::string g_PendingMessage;

namespace ostrel::core {

class core_t;

// The field's perspective: field of view (radians), aspect, near, far.
struct _FLDPERS {
  float fov, aspect, znear, zfar;
};

class has_3d_t {
 public:
  class implement_t;

  has_3d_t();
  virtual ~has_3d_t();
  // Called by the core's start.
  virtual void attach(core_t& core);
  // layer(0) and layer(1) draw the core's 2D nodes below and above the models;
  // overlay() draws them over the finished picture.
  virtual void render(const std::function<void(int layer)>& layer, const std::function<void()>& overlay);

  std::shared_ptr<implement_t> impl;
};

// A time stop's inversion holder: empty while the scene is not being drawn;
// the holder's screen-inversion hook fills it for the length of each pass.
using inversion_t = std::optional<graphic::auto_invert_texture01_t>;

// The scene record of a holder.
struct scene_t {
  struct shake_t {
    float amplitude, start_amplitude;
    double elapsed, duration;
  };
  graphic::raw_camera_t camera{};         // current
  graphic::raw_camera_t target_camera{};  // where it moves
  float smoothing[6] = {};                // per value: target x, y, z, yaw, pitch, distance
  std::vector<shake_t> shakes;
  float shake = 0;                        // the current shake amplitude
  D3DLIGHT9 lights[8] = {};               // empty while the type is 0
  // The ambient colour the stage is drawn with while set (a darkness dims
  // the stage's own); none: the stage's own.
  std::optional<std::uint32_t> ambient;
  std::shared_ptr<graphic::raw_camera_t> shared_camera;
  std::shared_ptr<_FLDPERS> shared_perspective;
  std::vector<std::shared_ptr<void>> extras;
  // The stage's placed field models, kept until the next field loads.
  std::vector<std::shared_ptr<CModel>> field_objects;
  // The time stop: while the stop token lives the field animation holds
  // still; while the inversion holder lives the scene shows inverted colours.
  std::weak_ptr<void> stop_token;
  std::weak_ptr<inversion_t> inversion;
  // What the last render saw: taken again when the view or the camera
  // changes, with a new serial (never 0) and the eye's distance, elevation
  // (radians above the target's plane) and azimuth (radians about y).
  struct snapshot_t {
    D3DXMATRIX view{};
    graphic::raw_camera_t camera{};
    std::uint32_t serial = 0;
    float distance = 0, elevation = 0, azimuth = 0;
  } snapshot;
};

class has_3d_t::implement_t : public advancer::node_t, public inputter::node_t, public debugdraw::supplier_t {
 public:
  using model_t = std::shared_ptr<D3DObject>;
  // (scene record, new field map, models) → success.
  using field_work_t =
      std::function<bool(scene_t&, CFieldMap* field_map, std::vector<model_t>&)>;
  // What a numbered pass runs instead of drawing its nodes straight away:
  // it calls draw() once, with whatever it sets up around it.
  using render_hook_t = std::function<void(int pass, const std::function<void()>& draw)>;
  static constexpr int kRenderPasses = 8;

  implement_t();
  ~implement_t() override;

  void attach(core_t& core, const std::shared_ptr<implement_t>& self);
  void advance(inputter::state_t& state) override;
  void input(inputter::state_t&) override {}
  const std::string* line(int index) override;
  bool load_field(const field_work_t& work);
  void render(const std::function<void(int layer)>& layer, const std::function<void()>& overlay);

  // Light slots: the first free slot (-1 when all 8 are used), and setting
  // one. A slot the stage's own lights take is never free. The lights of
  // the slots and the scene's ambient colour light the stage when it draws.
  int free_light() const;
  bool set_light(int slot, const D3DLIGHT9& light);
  // The stage's own ambient colour (opaque black without a stage).
  std::uint32_t base_ambient() const;
  // Camera targets with smoothing: one factor for the three axes, one per
  // axis, or the factors of another camera.
  void set_camera_target(float x, float y, float z, float smoothing);
  void set_camera_target(float x, float y, float z, float sx, float sy, float sz);
  void set_camera_target(float x, float y, float z, const scene_t& other);
  void add_shake(float amplitude, double duration);
  // The shared records, made private before a change (copy on write).
  graphic::raw_camera_t& own_camera();
  _FLDPERS& own_perspective();

  // What the field map's draw calls back (through the current-holder slot).
  void draw_shadows();
  void render_pass(int pass);
  void call_layer(int layer);
  // A function the holder runs once, after its next render; a function
  // registered before it and not yet run runs first.
  void rendered_function(std::function<void()> function);
  // Gives every pass the screen-inversion hook: while the scene's inversion
  // holder lives, each pass draws its nodes with inverted colours, and the
  // device's states come back as the pass ends, so nothing after the scene
  // is touched.
  void install_screen_inversion();

  core_t* core = nullptr;
  com_ptr<CFieldMap> field_map;
  bool fog_enabled = false;
  std::uint32_t frame_serial = 0;
  std::string model_names[2];
  std::string debug_lines[2];
  std::vector<model_t> models;
  std::weak_ptr<void> override;
  std::function<void(int)> layer_callback;
  render::container_t render_nodes;
  std::array<render_hook_t, kRenderPasses> render_hooks;
  std::unique_ptr<scene_t> scene;
  // Shadow lists drawn by the shadow callback: each draws itself in order.
  std::vector<std::weak_ptr<render::node_t>> shadows;

 private:
  // The registered function, holding the one registered before it.
  struct rendered_record_t {
    std::function<void()> function;
    std::shared_ptr<rendered_record_t> previous;
  };
  void run_rendered_functions();
  std::shared_ptr<rendered_record_t> rendered_;
};

// The holder the effect system's shadow callback reaches (set by load_field).
has_3d_t::implement_t*& current_3d_holder();

}  // namespace ostrel::core
