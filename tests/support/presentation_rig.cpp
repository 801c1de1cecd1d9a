#include "tests/support/presentation_rig.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "core/pre_shared.h"
#include "host/gpu/gpu.h"
#include "interface/describe.h"
#include "platform/d3d/d3d_application.h"

#include "tests/support/fld_tables.h"

namespace test_support {

namespace {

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

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

bool write_btActor(const std::vector<ostrel::Interface::actorinf_t>& rows) { return write_rows("btActor", rows); }
bool write_btEffect(const std::vector<ostrel::Interface::effectinf_t>& rows) { return write_rows("btEffect", rows); }
bool write_btSingly(const std::vector<ostrel::Interface::singlyinf_t>& rows) { return write_rows("btSingly", rows); }

bool write_btPuppet(const std::vector<std::uint8_t>& document) {
  return put_data_file("btPuppet.dat",
                       std::string_view(reinterpret_cast<const char*>(document.data()), document.size()));
}

fake_locater_t::fake_locater_t(const D3DXVECTOR3& at) : at_(at) { D3DXMatrixTranslation(&matrix_, at.x, at.y, at.z); }

bool fake_locater_t::decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) {
  scale = scale_;
  rotation = rotation_;
  translation = at_;
  return true;
}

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
  if (!known(name)) return false;
  if (shared_->recording)
    shared_->journal.push_back("play_loop(" + std::string(name.view()) + "," + (random_start ? "1" : "0") + ")");
  playing = true;
  return true;
}

bool fake_part_t::play_loop_at(const ostrel::basic_string_t& name, double time) {
  if (!known(name)) {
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
  shared_->last_colour = colour;
  ++shared_->places;
}

void use_fake_part(int kind, std::shared_ptr<fake_part_t::shared_t> shared) {
  ostrel::puppet::set_part_maker(kind, [shared](const ostrel::puppet::part_request_t&) {
    return std::make_unique<fake_part_t>(shared);
  });
}

ostrel::Interface::handle_t rig_screen_t::bound_wait(std::uint32_t unit, double seconds) {
  return make_wait(ostrel::Interface::describe("wait", seconds), seconds, unit);
}

presentation_rig_t::presentation_rig_t() {
  saved_record_ = g_D3DApplication;
  device_record_ = new D3DApplication();
  device_record_->direct3d = host::gpu::create_direct3d("null");
  g_D3DApplication = device_record_;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  params.AutoDepthStencilFormat = D3DFMT_D24S8;
  D3DApp::SetDevice(&params, D3DDEVTYPE_HAL);
  core_ = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder_, &queue_);
  ostrel::Interface::battle_screen_t::setup_t setup;
  setup.core = core_.get();
  setup.holder = &holder_;
  setup.skip_enable = &skip_enable;
  setup.point_to_world = [](float x, float y, float height) {
    return D3DXVECTOR3(x * 5.0f, std::isnan(height) ? 0.0f : height, y * 5.0f);
  };
  screen_ = std::make_shared<rig_screen_t>(setup);
  core_->advance_nodes().push(std::static_pointer_cast<ostrel::advancer::node_t>(screen_));
  screen_->set_trace([this](double at, const std::string& line) {
    trace.push_back(std::to_string(std::lround(at * 1000.0)) + " " + line);
  });
}

presentation_rig_t::~presentation_rig_t() {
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
  for (int i = 0; i < max_steps && !idle(); ++i) step(dt);
  return idle();
}

std::vector<std::string> presentation_rig_t::lines(const std::string& op) const {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    const std::size_t space = line.find(' ');
    if (line.compare(space + 1, op.size(), op) == 0) out.push_back(line);
  }
  return out;
}

long presentation_rig_t::start_of(const std::string& op) const {
  for (const std::string& line : trace) {
    const std::size_t space = line.find(' ');
    if (line.compare(space + 1, op.size(), op) == 0) return std::stol(line.substr(0, space));
  }
  return -1;
}

}  // namespace test_support
