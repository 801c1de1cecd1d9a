// Test support for the battle presentation: the figure tables written as
// the game reads them ("btActor", "btEffect", "btSingly" as FLD tables,
// "btPuppet" as a document), a fake puppet part that records what it is
// asked to play, and the rig that steps a battle screen on a scene core on
// the null device with a timed trace.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct D3DApplication;

namespace ostrel::core {
class core_t;
}

#include "core/has_3d.h"
#include "core/script_queue.h"
#include "interface/actor.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/effect_tables.h"
#include "data/info_records.h"
#include "puppet/holder.h"

class odlWriter;

namespace test_support {

// Each writes "data/<name>.dat" under the current data root; false on failure.
bool write_btActor(const std::vector<ostrel::Interface::actorinf_t>& rows);
bool write_btEffect(const std::vector<ostrel::Interface::effectinf_t>& rows);
bool write_btSingly(const std::vector<ostrel::Interface::singlyinf_t>& rows);
bool write_btUnit(const std::vector<ostrel::info::unitinf_t>& rows);
// A finished document (odlWriter's bytes) as "btPuppet".
bool write_btPuppet(const std::vector<std::uint8_t>& document);
// A finished document as "btMotion". The motion table reads it on its first
// look-up in a test (the reset after each test forgets the table).
bool write_btMotion(const std::vector<std::uint8_t>& document);

// An anchor at a fixed point.
class fake_locater_t : public ostrel::puppet::locater_t {
 public:
  explicit fake_locater_t(const D3DXVECTOR3& at);
  const D3DXMATRIX& matrix() override { return matrix_; }
  const D3DXVECTOR3& position() override { return at_; }
  const D3DXVECTOR3& direction() override { return direction_; }
  const D3DXVECTOR3& scale() override { return scale_; }
  const D3DXQUATERNION& rotation() override { return rotation_; }
  const D3DXVECTOR3& translation() override { return at_; }
  bool decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) override;

 private:
  D3DXMATRIX matrix_;
  D3DXVECTOR3 at_, direction_{0, 0, -1}, scale_{1, 1, 1};
  D3DXQUATERNION rotation_{0, 0, 0, 1};
};

// A part whose animations are the names of `lengths` (seconds). Plays of
// known names succeed and are journalled as "play_loop(NAME,random)",
// "play_loop_at(NAME,time)", "play_count(NAME,time,count)"; "stop" too.
class fake_part_t : public ostrel::puppet::holder_t {
 public:
  struct shared_t {
    std::map<std::string, double> lengths;
    std::map<std::string, D3DXVECTOR3> anchors;
    std::vector<std::string> journal;
    bool substeps = false;
    std::vector<double> advances;
    std::uint32_t last_colour = 0;
    int places = 0;
    int renders = 0;
    // Off: plays and advances are not written down (benchmarks).
    bool recording = true;
  };
  explicit fake_part_t(std::shared_ptr<shared_t> shared) : shared_(std::move(shared)) {}

  void share_drawables(drawables_t&) override {}
  std::unique_ptr<ostrel::puppet::holder_t> clone() const override;
  std::unique_ptr<ostrel::puppet::locater_t> locater(const std::shared_ptr<void>&,
                                                     const ostrel::basic_string_t& name) override;
  double motion_length(const ostrel::basic_string_t& name) override;
  double exact_motion_length(const ostrel::basic_string_t& name) override { return motion_length(name); }
  bool play_loop(const ostrel::basic_string_t& name, bool random_start) override;
  bool play_loop_at(const ostrel::basic_string_t& name, double time) override;
  bool play_count(const ostrel::basic_string_t& name, double time, std::int32_t count) override;
  void stop() override;
  bool needs_substeps() const override { return shared_->substeps; }
  void advance(double dt) override;
  void place(ostrel::puppet::implement_t&, const D3DXVECTOR3&, float, float, D3DXVECTOR3, std::uint32_t colour) override;
  void render(const ostrel::render::pass_t&, std::int32_t, ostrel::puppet::render_param_t&) override {
    ++shared_->renders;
  }

  const std::shared_ptr<shared_t>& shared() const { return shared_; }

 private:
  bool known(const ostrel::basic_string_t& name) const;
  std::shared_ptr<shared_t> shared_;
};

// Makes every puppet of the kind letter with a fake part sharing `shared`.
void use_fake_part(int kind, std::shared_ptr<fake_part_t::shared_t> shared);

// The battle screen with waits the test binds to a unit, as the actors'
// work will be.
class rig_screen_t : public ostrel::Interface::battle_screen_t {
 public:
  using battle_screen_t::battle_screen_t;
  // A traced wait that counts as pending for the unit.
  ostrel::Interface::handle_t bound_wait(std::uint32_t unit, double seconds);

  // Motion lengths the test gives a unit's actor (seconds); others are
  // answered by the screen. The query's line is noted either way.
  std::map<std::pair<std::uint32_t, std::string>, double> motion_lengths;
  double motion_duration(std::uint32_t serial, const ostrel::basic_string_t& motion) override;

  // Script events are answered at once, as the scripts would: the event's
  // first function runs when its node does, and the event is written down.
  std::vector<std::string> script_events;
  ostrel::Interface::handle_t call_script(std::string event, function_t function, function_t second = {}) override;
};

// A battle screen on a scene core, stepped by the test. Every node the
// screen starts writes "<milliseconds> op(args)" into `trace`, at the
// simulated time of the step it started in.
class presentation_rig_t {
 public:
  // The timing points 1 to 7 the presentation tests play against (seconds).
  static constexpr double timing_points[7] = {1.1, 1.3, 1.7, 1.9, 2.3, 2.9, 3.1};

  // `adjust` may add to the screen's setup before the screen is made (a
  // test whose hit marks must land gives it the areas' world places).
  explicit presentation_rig_t(
      const std::function<void(ostrel::Interface::battle_screen_t::setup_t&)>& adjust = {});
  ~presentation_rig_t();
  presentation_rig_t(const presentation_rig_t&) = delete;
  presentation_rig_t& operator=(const presentation_rig_t&) = delete;

  rig_screen_t& screen() { return *screen_; }
  // One step of the core's advancers: `running` false is a paused step,
  // `foreground` false a step with another process on top.
  void step(double dt, bool running = true, bool foreground = true);
  // Running foreground steps of dt until both containers are idle; false
  // when they are still busy after max_steps.
  bool run_until_idle(double dt = 1.0 / 60.0, int max_steps = 100000);
  bool idle() const;
  // The simulated time in seconds.
  double now() const { return screen_->now(); }
  // The trace lines whose operation starts with `op` (all with "").
  std::vector<std::string> lines(const std::string& op = "") const;
  // The start time in milliseconds of the first line for `op`, -1 if none.
  long start_of(const std::string& op) const;

  std::vector<std::string> trace;
  std::uint32_t skip_enable = 0;

 private:
  D3DApplication* saved_record_ = nullptr;
  D3DApplication* device_record_ = nullptr;
  ostrel::core::has_3d_t holder_;
  ostrel::core::script_queue_t queue_;
  std::shared_ptr<ostrel::core::core_t> core_;
  std::shared_ptr<rig_screen_t> screen_;
};
// Writes into a definition map a motion whose one step plays the named
// animation for `seconds`, with further records.
void timed_motion(odlWriter& def, const char* name, double seconds, const std::function<void(odlWriter&)>& more = {});

// ---- the stand-in actor ----------------------------------------------------------------
// Its kind letter 'X' makes the empty part (no figure files), and its
// "btPuppet" definition "UNIT\CH900" has motions of known lengths:
// "STAND" 1 s, "RUN" 0.5 s, and "ATTACK" 0.8 s with L 0.2, H 0.4 and D 0.6.
inline constexpr std::int32_t stand_in_id = 900;
ostrel::Interface::actorinf_t stand_in_row(std::int32_t id = stand_in_id);
std::vector<std::uint8_t> stand_in_puppets();
// Writes the stand-in's "btActor" row and "btPuppet" definition under the
// current data root (a temporary root the test holds).
bool write_stand_in_figures();
// The next look-up of "btActor" reads the file again (rows found before
// are freed: only while no actor points at them).
void forget_actor_table();
// A real actor of the unit on the stand-in row, placed at cell (2, 3) of a
// 10 x 10 floor, facing direction 2. Writes the figures first.
std::shared_ptr<ostrel::Interface::actor_t> stand_in_actor(std::uint32_t serial,
                                                           ostrel::Interface::implement_t* facade = nullptr,
                                                           const ostrel::Interface::actor_scene_t& scene = {});

}  // namespace test_support
