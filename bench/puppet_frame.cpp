// 200 puppets on the fake part, each with three live motion requests (two
// of them repeating motions of several steps with events) and two modifiers
// (an opacity and a tint): the advance and the prepare of every puppet per
// frame, on the null device.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "core/has_3d.h"
#include "host/gpu/gpu.h"
#include "olib/odlWriter.h"
#include "platform/d3d/d3d_application.h"
#include "puppet/puppet.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

// Size of the full run. main lowers both before anything reads them when ShortRun says so, and
// g_frames is also the divisor of the printed time per frame.
int g_puppets = 200;
int g_frames = 600;

// "btPuppet": WALK and ATTACK of three timed steps with two callback events.
std::vector<std::uint8_t> definitions() {
  auto root = odlWriter::BeginRootMap();
  root.PutString("s");
  auto kind = odlWriter::BeginMap(root);
  kind.PutString("hero");
  auto def = odlWriter::BeginMap(kind);
  for (const char* name : {"walk", "attack"}) {
    def.PutString(name);
    auto motion = odlWriter::BeginMap(def);
    motion.PutString(".A");
    {
      // Entries alternate key and value, so this block has to end the steps array before the next
      // key, .H, goes into the motion map.
      auto steps = odlWriter::BeginArray(motion);
      // The steps add up to 0.2 + 0.3 + 0.25 = 0.75 seconds, the length main gives the fake part
      // for WALK and ATTACK.
      for (double seconds : {0.2, 0.3, 0.25}) {
        auto step = odlWriter::BeginArray(steps);
        step.PutInt(9);
        step.PutDouble(seconds);
        step.PutString(name);
      }
    }
    motion.PutString(".H");
    motion.PutDouble(0.3);
    motion.PutString(".E");
    auto events = odlWriter::BeginArray(motion);
    for (double at : {0.1, 0.4}) {
      auto e = odlWriter::BeginArray(events);
      e.PutInt(1);
      e.PutDouble(at);
      e.PutInt(1);
    }
  }
  // Both maps are still in scope at the return, so they are closed by hand, inner one first,
  // before Finish takes the bytes.
  def.EndScope();
  kind.EndScope();
  return root.Finish();
}

// Holds what the set-up calls return for one puppet, so that its requests and modifiers stay
// referenced until main clears the list.
struct figure_t {
  std::shared_ptr<ostrel::puppet::puppet_t> puppet;
  std::vector<std::shared_ptr<void>> requests;
  std::shared_ptr<double> alpha;
  std::shared_ptr<std::array<float, 4>> tint;
};

}  // namespace

int main(int argc, char** argv) {
  if (bench::ShortRun(argc, argv)) {
    g_puppets = 10;
    g_frames = 5;
  }
  test_support::temp_roots_t roots;
  if (!test_support::write_btPuppet(definitions())) {
    std::fprintf(stderr, "puppet_frame: cannot write btPuppet\n");
    return 1;
  }
  IDirect3D9* d3d = host::gpu::create_direct3d("null");
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = d3d;
  // SetDevice takes a pointer it may write through, so it gets a copy and the global parameters
  // stay as they were.
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  if (FAILED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL))) {
    std::fprintf(stderr, "puppet_frame: no null device\n");
    return 1;
  }
  auto part = std::make_shared<test_support::fake_part_t::shared_t>();
  part->recording = false;
  part->lengths = {{"STAND", 1.0}, {"WALK", 0.75}, {"ATTACK", 0.75}, {"LOOK", 2.0}};
  test_support::use_fake_part('S', part);

  ostrel::advancer::container_t advancers;
  auto layer = std::make_shared<ostrel::core::has_3d_t::implement_t>();
  std::uint64_t callbacks = 0;
  std::vector<figure_t> figures(static_cast<std::size_t>(g_puppets));
  for (int i = 0; i < g_puppets; ++i) {
    figure_t& f = figures[static_cast<std::size_t>(i)];
    // The puppet gets a bare pointer to the layer, which is why the teardown clears the figures
    // before it resets the layer.
    f.puppet = ostrel::puppet::puppet_t::make(nullptr, layer.get(), 'S', 1.0f, ostrel::basic_string_t("HERO"), false);
    advancers.push(std::static_pointer_cast<ostrel::advancer::node_t>(f.puppet->shared));
    auto& p = *f.puppet;
    // Adds the event's id rather than one, so the printed total equals the number of calls as long
    // as each id is 1.
    p->event_callback = [&callbacks](ostrel::puppet::puppet_t*, std::int32_t id, double) { callbacks += id; };
    // A grid of 20 puppets a row, 5 units apart: puppet 47 stands at x = 7 * 5 = 35 and z = 2 * 5
    // = 10.
    p->base_position = D3DXVECTOR3(static_cast<float>(i % 20) * 5.0f, 0.0f, static_cast<float>(i / 20) * 5.0f);
    f.requests.push_back(p->request_motion(ostrel::basic_string_t("LOOK"), {}, 1, false));
    f.requests.push_back(p->request_motion(ostrel::basic_string_t("WALK"), {}, 2, true));
    f.requests.push_back(p->request_motion(ostrel::basic_string_t("ATTACK"), {}, i % 2 ? 3 : 0, true));
    f.alpha = p->add_alpha(0.9);
    f.tint = std::make_shared<std::array<float, 4>>(std::array<float, 4>{1.0f, 0.8f, 0.8f, 1.0f});
    p->adopt_colours({f.tint});
  }

  ostrel::inputter::state_t state;
  // A fixed step, whatever a frame really costs: 600 frames advance the motions by 10 seconds,
  // about 13 rounds of a 0.75 second motion.
  state.dt = 1.0 / 60;
  state.process_enabled = true;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < g_frames; ++frame) {
    // Advancing comes first, so that the prepare works on this frame's motion state.
    advancers.advance_all(state);
    layer->render_nodes.prepare_all();
  }
  const double ms = bench::MsSince(start);

  std::printf("puppets=%d\n", g_puppets);
  std::printf("frames=%d\n", g_frames);
  std::printf("event_callbacks=%llu\n", static_cast<unsigned long long>(callbacks));
  std::printf("ms_per_frame=%.4f\n", ms / g_frames);
  figures.clear();
  layer.reset();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  return 0;
}
