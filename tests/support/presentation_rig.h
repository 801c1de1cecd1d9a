// Test support for the battle presentation: the figure tables written as
// the game reads them ("btActor", "btEffect", "btSingly" as FLD tables,
// "btPuppet" as a document) and a fake puppet part that records what it is
// asked to play.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interface/actor.h"
#include "interface/actor_table.h"
#include "interface/effect_tables.h"
#include "puppet/holder.h"

class odlWriter;

namespace test_support {

// Each writes "data/<name>.dat" under the current data root; false on failure.
bool write_btActor(const std::vector<ostrel::Interface::actorinf_t>& rows);
bool write_btEffect(const std::vector<ostrel::Interface::effectinf_t>& rows);
bool write_btSingly(const std::vector<ostrel::Interface::singlyinf_t>& rows);
// A finished document (odlWriter's bytes) as "btPuppet".
bool write_btPuppet(const std::vector<std::uint8_t>& document);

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
