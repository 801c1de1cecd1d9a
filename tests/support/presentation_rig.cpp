/*
 * Writes small game tables for tests and steps a battle screen on a null device. The rig installs
 * a device record, builds the core and then the screen, and hangs the screen on the core's
 * advancers; step() moves them on, and what the screen starts lands in trace for the queries to
 * search. Fake parts write what they are asked to play into a shared record, which their clones
 * use too. The rig replaces g_D3DApplication for its life, so nested rigs must go in reverse order
 * of their making.
 */
#include "tests/support/presentation_rig.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "core/pre_shared.h"
#include "host/gpu/gpu.h"
#include "interface/describe.h"
#include "platform/d3d/d3d_application.h"

#include "core/pre_shared.h"
#include "data/fld.h"
#include "olib/odlWriter.h"
#include "tests/support/fld_tables.h"

namespace test_support {

namespace {

// Copies each row's bytes as they lie in memory into one record, so R must be plain data laid out
// like the table's records.
template <class R>
bool write_rows(const char* name, const std::vector<R>& rows) {
  std::vector<fld_record_t> records;
  for (const R& row : rows) {
    fld_record_t record(sizeof(R));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&row);
    for (std::size_t i = 0; i < sizeof(R); ++i) record.u8(i, bytes[i]);
    records.push_back(std::move(record));
  }
  return put_fld_table(name, sizeof(R), records);
}

// %g keeps six significant digits and drops trailing zeros, so journal lines show 1.0 as "1" and
// 0.25 as "0.25".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

bool write_btActor(const std::vector<ostrel::Interface::actorinf_t>& rows) { return write_rows("btActor", rows); }
bool write_btEffect(const std::vector<ostrel::Interface::effectinf_t>& rows) { return write_rows("btEffect", rows); }
bool write_btSingly(const std::vector<ostrel::Interface::singlyinf_t>& rows) { return write_rows("btSingly", rows); }
bool write_btUnit(const std::vector<ostrel::info::unitinf_t>& rows) { return write_rows("btUnit", rows); }

bool write_btPuppet(const std::vector<std::uint8_t>& document) {
  return put_data_file("btPuppet.dat",
                       std::string_view(reinterpret_cast<const char*>(document.data()), document.size()));
}

bool write_btMotion(const std::vector<std::uint8_t>& document) {
  return put_data_file("btMotion.dat",
                       std::string_view(reinterpret_cast<const char*>(document.data()), document.size()));
}

fake_locater_t::fake_locater_t(const D3DXVECTOR3& at) : at_(at) { D3DXMatrixTranslation(&matrix_, at.x, at.y, at.z); }

bool fake_locater_t::decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) {
  scale = scale_;
  rotation = rotation_;
  translation = at_;
  return true;
}

// The copy writes to the same journal and counters as its source. Its direction is carried over,
// but whether it was playing is not.
std::unique_ptr<ostrel::puppet::holder_t> fake_part_t::clone() const {
  auto copy = std::make_unique<fake_part_t>(shared_);
  copy->direction = direction;
  return copy;
}

std::unique_ptr<ostrel::puppet::locater_t> fake_part_t::locater(const std::shared_ptr<void>&,
                                                                const ostrel::basic_string_t& name) {
  auto it = shared_->anchors.find(std::string(name.view()));
  if (it == shared_->anchors.end()) return nullptr;
  return std::make_unique<fake_locater_t>(it->second);
}

bool fake_part_t::known(const ostrel::basic_string_t& name) const {
  return shared_->lengths.count(std::string(name.view())) != 0;
}

double fake_part_t::motion_length(const ostrel::basic_string_t& name) {
  auto it = shared_->lengths.find(std::string(name.view()));
  return it == shared_->lengths.end() ? 0.0 : it->second;
}

bool fake_part_t::play_loop(const ostrel::basic_string_t& name, bool random_start) {
  // An unknown name changes nothing here, so a play already under way goes on; play_loop_at()
  // stops the part in that case.
  if (!known(name)) return false;
  if (shared_->recording)
    shared_->journal.push_back("play_loop(" + std::string(name.view()) + "," + (random_start ? "1" : "0") + ")");
  playing = true;
  return true;
}

bool fake_part_t::play_loop_at(const ostrel::basic_string_t& name, double time) {
  if (!known(name)) {
    // With recording on, this leaves a "stop" in the journal in place of the play's line.
    stop();
    return false;
  }
  if (shared_->recording)
    shared_->journal.push_back("play_loop_at(" + std::string(name.view()) + "," + number(time) + ")");
  playing = true;
  return true;
}

bool fake_part_t::play_count(const ostrel::basic_string_t& name, double time, std::int32_t count) {
  if (!known(name)) return false;
  if (shared_->recording)
    shared_->journal.push_back("play_count(" + std::string(name.view()) + "," + number(time) + "," +
                               std::to_string(count) + ")");
  playing = true;
  return true;
}

void fake_part_t::stop() {
  if (shared_->recording) shared_->journal.push_back("stop");
  playing = false;
}

void fake_part_t::advance(double dt) {
  if (shared_->recording) shared_->advances.push_back(dt);
}

void fake_part_t::place(ostrel::puppet::implement_t&, const D3DXVECTOR3&, float, float, D3DXVECTOR3,
                        std::uint32_t colour) {
  // The colour and the count are kept even with recording off, unlike the journal and the
  // advances.
  shared_->last_colour = colour;
  ++shared_->places;
}

void use_fake_part(int kind, std::shared_ptr<fake_part_t::shared_t> shared) {
  // The maker holds its own reference to the record, so it stays alive after the caller drops its
  // pointer.
  ostrel::puppet::set_part_maker(kind, [shared](const ostrel::puppet::part_request_t&) {
    return std::make_unique<fake_part_t>(shared);
  });
}

ostrel::Interface::handle_t rig_screen_t::bound_wait(std::uint32_t unit, double seconds) {
  return make_wait(ostrel::Interface::describe("wait", seconds), seconds, unit);
}

double rig_screen_t::motion_duration(std::uint32_t serial, const ostrel::basic_string_t& motion) {
  // Serial and name must both match exactly. The line is noted here because this path doesn't go
  // through the screen's own query.
  const auto it = motion_lengths.find({serial, std::string(motion.view())});
  if (it == motion_lengths.end()) return battle_screen_t::motion_duration(serial, motion);
  note(ostrel::Interface::describe("motion_duration", serial, std::string(motion.view())));
  return it->second;
}

ostrel::Interface::handle_t rig_screen_t::call_script(std::string event, function_t function, function_t second) {
  // The line is built before the captures below move event and function away. The second function
  // is described in it but never run.
  std::string line = ostrel::Interface::describe("call_script", event, function, second);
  return make_command(std::move(line), [this, event = std::move(event), function = std::move(function)] {
    script_events.push_back(event);
    if (function) function();
  });
}

presentation_rig_t::presentation_rig_t(
    const std::function<void(ostrel::Interface::battle_screen_t::setup_t&)>& adjust) {
  saved_record_ = g_D3DApplication;
  device_record_ = new D3DApplication();
  device_record_->direct3d = host::gpu::create_direct3d("null");
  g_D3DApplication = device_record_;
  // The depth format is changed on a copy, so the assignment below doesn't touch
  // g_PresentParameters.
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  params.AutoDepthStencilFormat = D3DFMT_D24S8;
  D3DApp::SetDevice(&params, D3DDEVTYPE_HAL);
  core_ = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder_, &queue_);
  ostrel::Interface::battle_screen_t::setup_t setup;
  setup.core = core_.get();
  setup.holder = &holder_;
  setup.skip_enable = &skip_enable;
  // Cells lie 5 world units apart and the cell's y becomes the world's z. A NaN height counts as
  // floor level: (2, 3, NaN) gives (10, 0, 15).
  setup.point_to_world = [](float x, float y, float height) {
    return D3DXVECTOR3(x * 5.0f, std::isnan(height) ? 0.0f : height, y * 5.0f);
  };
  // Runs after the defaults, so a test can replace them, and before the screen is made from the
  // setup.
  if (adjust) adjust(setup);
  screen_ = std::make_shared<rig_screen_t>(setup);
  core_->advance_nodes().push(std::static_pointer_cast<ostrel::advancer::node_t>(screen_));
  // Times are rounded to whole milliseconds, so a node started at 1.1 s gets a line beginning
  // "1100 ". lines() and start_of() split at that first space.
  screen_->set_trace([this](double at, const std::string& line) {
    trace.push_back(std::to_string(std::lround(at * 1000.0)) + " " + line);
  });
}

presentation_rig_t::~presentation_rig_t() {
  // The screen was set up with raw pointers to the core and holder_, so the rig lets go of it
  // first. The device record is destroyed after both, while it is still the global one.
  screen_.reset();
  core_.reset();
  device_record_->Destroy();
  g_D3DApplication = saved_record_;
}

void presentation_rig_t::step(double dt, bool running, bool foreground) {
  ostrel::inputter::state_t state;
  state.dt = dt;
  state.process_enabled = running;
  state.on_top = foreground;
  core_->advance_nodes().advance_all(state);
}

bool presentation_rig_t::idle() const {
  return screen_->actor_container()->is_idle() && screen_->container()->is_idle();
}

bool presentation_rig_t::run_until_idle(double dt, int max_steps) {
  // Idleness is tested before each step, so an idle rig takes none, and work that ends on the last
  // allowed step still returns true.
  for (int i = 0; i < max_steps && !idle(); ++i) step(dt);
  return idle();
}

std::vector<std::string> presentation_rig_t::lines(const std::string& op) const {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    const std::size_t space = line.find(' ');
    // Only the start of the operation is compared, so "wait" would also find "wait_more(...)";
    // include the "(" to ask for one exact name.
    if (line.compare(space + 1, op.size(), op) == 0) out.push_back(line);
  }
  return out;
}

long presentation_rig_t::start_of(const std::string& op) const {
  for (const std::string& line : trace) {
    const std::size_t space = line.find(' ');
    // Lines are added as nodes start, so the first match is the earliest one.
    if (line.compare(space + 1, op.size(), op) == 0) return std::stol(line.substr(0, space));
  }
  return -1;
}

// Gives the motion a ".A" list of one step, [9, seconds, name], so the animation played has the
// motion's own name.
void timed_motion(odlWriter& def, const char* name, double seconds, const std::function<void(odlWriter&)>& more) {
  def.PutString(name);
  auto map = odlWriter::BeginMap(def);
  map.PutString(".A");
  {
    // Both array writers end with this block, so the records added by more go into the motion's
    // map and not into the step.
    auto steps = odlWriter::BeginArray(map);
    auto step = odlWriter::BeginArray(steps);
    step.PutInt(9);
    step.PutDouble(seconds);
    step.PutString(name);
  }
  if (more) more(map);
}

// Kind and number stay 'X' and 900 whatever the id, to match the "UNIT\CH900" definition in
// stand_in_puppets(). Fields not set below are zero.
ostrel::Interface::actorinf_t stand_in_row(std::int32_t id) {
  ostrel::Interface::actorinf_t row{};
  row.id = id;
  row.kind = 'X';
  row.number = 900;
  row.scale = 1.0f;
  row.depth_pull = 1.0f;
  row.width = 1.0f;
  row.height = 2.0f;
  return row;
}

std::vector<std::uint8_t> stand_in_puppets() {
  auto root = odlWriter::BeginRootMap();
  root.PutString("X");
  {
    // The nested map writers end with this block, before the root is finished.
    auto kind = odlWriter::BeginMap(root);
    kind.PutString("UNIT\\CH900");
    auto def = odlWriter::BeginMap(kind);
    const auto points = [](odlWriter& map) {
      // H and D count from L.
      map.PutString(".L");
      map.PutDouble(0.2);
      // With L at 0.2 s, H falls at 0.2 + 0.2 = 0.4 s and D at 0.2 + 0.4 = 0.6 s, both inside the
      // 0.8 s motion.
      map.PutString(".H");
      map.PutDouble(0.2);
      map.PutString(".D");
      map.PutDouble(0.4);
    };
    timed_motion(def, "STAND", 1.0);
    timed_motion(def, "RUN", 0.5);
    timed_motion(def, "ATTACK", 0.8, points);
  }
  return root.Finish();
}

bool write_stand_in_figures() { return write_btActor({stand_in_row()}) && write_btPuppet(stand_in_puppets()); }

void forget_actor_table() { ostrel::fld_t<ostrel::Interface::actorinf_t>::instance().unload(); }

std::shared_ptr<ostrel::Interface::actor_t> stand_in_actor(std::uint32_t serial,
                                                           ostrel::Interface::implement_t* facade,
                                                           const ostrel::Interface::actor_scene_t& scene) {
  // Static because the placement points at it beyond this call. It is not a row of the loaded
  // table, so forget_actor_table() doesn't free it.
  static const ostrel::Interface::actorinf_t row = stand_in_row();
  if (!write_stand_in_figures()) return nullptr;
  ostrel::Interface::unit_actor_init_t init;
  init.serial = serial;
  init.actor_id = row.id;
  init.x = 2;
  init.y = 3;
  init.direction = 2;
  ostrel::Interface::actor_placement_t placement;
  placement.definition = &row;
  placement.cell = {2, 3};
  // World z runs against the cell's y and the floor is centred: x is (2 - 5) * 5 = -15 and z is (6
  // - 5) * 5 = 5. The rig's default point_to_world maps the same cell differently, to (10, 0, 15).
  placement.world = D3DXVECTOR3((2 - 5) * 5.0f, 0.0f, ((10 - 1 - 3) - 5) * 5.0f);
  // Eight directions make a full turn, so direction 2 is a quarter turn in radians.
  placement.facing = 2 * 6.2831855f / 8.0f;
  // Cells are counted row by row: 3 * 10 + 2 = 32. It must change together with the cell above.
  placement.cell_index = 32;
  return ostrel::pre_shared::make_pre_shared<ostrel::Interface::actor_t>(facade, scene,
                                                                          std::weak_ptr<ostrel::Interface::residua_t>(),
                                                                          init, placement);
}

}  // namespace test_support
