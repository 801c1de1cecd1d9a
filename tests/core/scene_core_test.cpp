/*
 * Drives a core directly through update, draw and on_message, with a process body standing in the
 * list for the top-of-list checks. Small probe nodes, added as inputters, advancers or drawers,
 * record what the core hands them: step lengths, input readiness, call order and device state.
 * Time is given by the dt arguments, so the expected steps can be worked out by hand. Tests that
 * look at rendering use a null Direct3D device and set its states or back buffer to telltale
 * values first, so that a change, or its absence, shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/input_info.h"
#include "core_fixture.h"
#include "host/gpu/gpu.h"
#include "host/win/win_types.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "platform/d3d/d3d_application.h"

namespace {

using core_test::CoreTest;
using core_test::make_core;
using core_test::probe_t;
using ostrel::core::tiny_step;

struct camp_core : ostrel::core::core_t {
  using ostrel::core::core_t::core_t;
  // Keeps the step at its plain length even on top with Ctrl held, where the default core runs
  // five times as fast.
  double step_rate() override { return 1.0; }
};

// A core on top of the process list, warmed up past its zero first step.
struct scene_t {
  CProcess* body = new CProcess("Camp");
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<probe_t> probe;
  explicit scene_t(std::shared_ptr<ostrel::core::core_t> c) : core(std::move(c)) {
    probe = core->add_advancer(std::make_shared<probe_t>());
    // A core passes its first positive step on as zero. Spending it here and clearing the records
    // lets tests count from their own first update.
    core->update(body, false, 0.01);
    probe->dts.clear();
    probe->ready.clear();
  }
};

TEST_F(CoreTest, FineSteppingSplitsBoostedFrames) {
  struct row {
    const char* name;
    bool vsync;
    double dt;
    std::vector<double> expected;
  };
  // On vsync the frame is split into equal parts that add up to it: 1/15 s gives four steps of
  // 1/60, and 1/60 s gives two of 1/120. Without vsync the 1/60 s step stays whole and a tiny_step
  // follows it.
  const row rows[] = {
      {"1/15 s, vsync on", true, 1.0 / 15, {1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60}},
      {"1/60 s, vsync on", true, 1.0 / 60, {1.0 / 120, 1.0 / 120}},
      {"1/60 s, vsync off", false, 1.0 / 60, {1.0 / 60, tiny_step}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The minimum lives outside the core, so it is reset for each row to keep the rows independent
    // of their order.
    ostrel::core::detail::reset_fine_step_minimum();
    use_null_device(r.vsync);
    scene_t scene(make_core());
    // Ten seconds outlast the single update of the row, so the booster is active throughout.
    scene.core->boost(10.0);
    scene.core->update(scene.body, false, r.dt);
    ASSERT_EQ(scene.probe->dts.size(), r.expected.size());
    for (std::size_t i = 0; i < r.expected.size(); ++i) EXPECT_DOUBLE_EQ(scene.probe->dts[i], r.expected[i]);
    delete scene.body;
    drop_null_device();
  }
}

TEST_F(CoreTest, FirstPositiveStepIsZeroAndFastForwardOnlyOnTop) {
  auto core = make_core();
  auto probe = core->add_advancer(std::make_shared<probe_t>());
  CProcess* body = new CProcess("Camp");
  hold_ctrl(true);
  core->update(body, false, 0.0);
  // The 0.0 update before did not count as the first step; this one does, and its 0.02 reaches the
  // probe as 0.0.
  core->update(body, false, 0.02);
  core->update(body, false, 0.02);
  EXPECT_EQ(probe->dts[0], 0.0);
  EXPECT_EQ(probe->dts[1], 0.0);
  EXPECT_DOUBLE_EQ(probe->dts[2], 0.1);  // Ctrl held: five times
  EXPECT_TRUE(core->boosting());

  new CProcess("Menu");  // no longer on top: no fast-forward
  core->update(body, false, 0.02);
  EXPECT_DOUBLE_EQ(probe->dts.back(), 0.02);

  // The new body is on top and Ctrl is still held, so only the overridden step rate keeps 0.02
  // from becoming 0.1.
  scene_t camp(ostrel::pre_shared::make_pre_shared<camp_core>(nullptr, nullptr));
  camp.core->update(camp.body, false, 0.02);
  EXPECT_DOUBLE_EQ(camp.probe->dts.back(), 0.02);
}

TEST_F(CoreTest, InputWaitsAQuarterSecondAfterReactivation) {
  scene_t scene(make_core());
  // Each update after a fresh poll of the input.
  const auto polled_update = [&] {
    ostrel::core::poll_input(7);
    scene.core->update(scene.body, false, 0.1);
  };
  scene.core->on_message(g_MainWindow, WM_ACTIVATE, 0, scene.body);
  polled_update();
  EXPECT_FALSE(scene.probe->ready.back());  // just deactivated
  scene.core->on_message(g_MainWindow, WM_ACTIVATE, 1, scene.body);
  // Readiness is judged on the time before each step. The four updates start 0, 0.1, 0.2 and 0.3 s
  // after reactivation, so only the last is past the quarter second; the first false in the list
  // comes from the deactivated update.
  for (int i = 0; i < 4; ++i) polled_update();
  EXPECT_EQ(scene.probe->ready, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(CoreTest, HeldObjectIsReleasedTheUpdateAfterItsTimeRunsOut) {
  scene_t scene(make_core());
  auto object = std::make_shared<int>(1);
  std::weak_ptr<int> watch = object;
  // Moving the pointer in makes the core the only owner, so the weak pointer shows exactly when it
  // lets go.
  scene.core->hold(1.0, std::move(object));
  for (int update = 1; update <= 4; ++update) {
    SCOPED_TRACE(update);
    scene.core->update(scene.body, false, 0.4);
    // The time held reaches 0.4, 0.8 and 1.2 s. It runs out during the third update, but the
    // object is still there until the fourth.
    EXPECT_EQ(watch.expired(), update == 4);
  }
}

TEST_F(CoreTest, DrawReportsKeepAliveAndPrunesPastThreshold) {
  auto core = make_core();
  CProcess* body = new CProcess("Camp");
  EXPECT_FALSE(core->draw(body));

  auto live = std::make_shared<int>(0);
  // Each temporary dies at the end of its statement, which leaves 40 expired entries. With the
  // live one added there are 41, and the draw prunes them to 1.
  for (int i = 0; i < 40; ++i) core->keep_alive().add(std::make_shared<int>(i));
  core->keep_alive().add(live);
  EXPECT_TRUE(core->draw(body));
  EXPECT_EQ(core->keep_alive().entries.size(), 1u);
  EXPECT_EQ(core->keep_alive().threshold, 33u);
  live.reset();
  EXPECT_FALSE(core->draw(body));
}

TEST_F(CoreTest, StepAndDrawCallTheirPartsInOrder) {
  // Logs to the same list as the other parts, so their relative order can be compared.
  struct input_probe : ostrel::inputter::node_t, ostrel::suicider::node_t {
    explicit input_probe(std::vector<std::string>& log) : log(log) {}
    void input(ostrel::inputter::state_t&) override { log.push_back("input node"); }
    std::vector<std::string>& log;
  };
  // Before its prepare the target was cleared (black); before its draw the
  // screen transform was put back as the world transform.
  struct paint_probe : ostrel::draw::node_t, ostrel::suicider::node_t {
    explicit paint_probe(std::vector<std::string>& log) : ostrel::draw::node_t(5), log(log) {}
    void prepare(ostrel::draw::state_t&) override {
      IDirect3DSurface9* back = nullptr;
      // GetBackBuffer adds a reference to the surface, which is why it is released after reading.
      g_D3DApplication->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
      const D3DCOLOR pixel = d3d_test::ReadSurfacePixel(g_D3DApplication->device, back, 1, 1);
      back->Release();
      // The mask drops alpha; only the colour has to be black.
      log.push_back((pixel & 0xFFFFFF) == 0 ? "prepare on cleared" : "prepare");
    }
    void draw(ostrel::draw::state_t&) override {
      D3DMATRIX world{};
      g_D3DApplication->device->GetTransform(D3DTS_WORLD, &world);
      const bool restored =
          std::memcmp(&world, &ostrel::core::screen_transform(), sizeof world) == 0;
      log.push_back(restored ? "draw node in screen transform" : "draw node");
    }
    std::vector<std::string>& log;
  };
  IDirect3DDevice9* device = use_null_device();
  auto core = make_core();
  CProcess* body = new CProcess("Camp");
  core->add_inputter(std::make_shared<input_probe>(surroundings.log));
  auto probe = core->add_advancer(std::make_shared<probe_t>());
  probe->on_advance = [&](ostrel::inputter::state_t&) { surroundings.log.push_back("advance node"); };
  core->add_drawer(std::make_shared<paint_probe>(surroundings.log));

  surroundings.log.clear();
  // Read just before the update, since only the difference made by this one update matters.
  const std::uint32_t record_updates = core->cursor().update_counter;
  core->update(body, false, 0.01);
  // The input record is read once before the input nodes; the mouse has not
  // moved since the scene began: the cursor stays hidden.
  EXPECT_EQ(core->cursor().update_counter, record_updates + 1);
  EXPECT_EQ(surroundings.log, (std::vector<std::string>{"input node", "advance node", "cursor 4", "cursor 0"}));

  surroundings.log.clear();
  // Fills the target with red, so that black in prepare can only come from the core's own clear.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  D3DMATRIX moved{};
  // A world transform scaled by two differs from the screen transform, so the draw node notices if
  // it is not put back.
  moved._11 = moved._22 = moved._33 = moved._44 = 2.0f;
  device->SetTransform(D3DTS_WORLD, &moved);
  core->draw(body);
  // The 2D scope around prepare, draw and letterbox: see the next test.
  EXPECT_EQ(surroundings.log, (std::vector<std::string>{"prepare on cleared", "draw node in screen transform"}));
}

TEST_F(CoreTest, TheTwoDPassDrawsInTheTwoDScopeAndAsksForItsFilterAndBlend) {
  // A device record on the null device, so the scope's states can be read.
  IDirect3DDevice9* d = use_null_device();
  // Depth test on and an anisotropic filter are the opposite of what the 2D scope sets, so both
  // entering and leaving it can be seen.
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
  // Depth test, alpha test, clamping, the 2D filter and blend preset 0's source blend.
  const auto states = [d] {
    std::vector<DWORD> v(5);
    d->GetRenderState(D3DRS_ZENABLE, &v[0]);
    d->GetRenderState(D3DRS_ALPHATESTENABLE, &v[1]);
    d->GetSamplerState(0, D3DSAMP_ADDRESSU, &v[2]);
    d->GetSamplerState(0, D3DSAMP_MINFILTER, &v[3]);
    d->GetRenderState(D3DRS_SRCBLEND, &v[4]);
    return v;
  };
  const std::vector<DWORD> before = states();
  const DWORD filter = ostrel::graphic::texture_filter();
  const std::vector<DWORD> in_scope = {FALSE, TRUE, D3DTADDRESS_CLAMP, filter, D3DBLEND_SRCALPHA};
  std::vector<std::vector<DWORD>> seen;
  ostrel::draw::state_t given;
  struct paint_probe : ostrel::draw::node_t, ostrel::suicider::node_t {
    std::function<void(ostrel::draw::state_t&)> on;
    void prepare(ostrel::draw::state_t& s) override { on(s); }
    void draw(ostrel::draw::state_t& s) override { on(s); }
  };
  auto probe = std::make_shared<paint_probe>();
  probe->on = [&](ostrel::draw::state_t& s) {
    seen.push_back(states());
    // Overwritten by each call, so the checks at the end see the state given to the draw pass, not
    // to prepare.
    given = s;
  };
  // The last node of the pass, after the letterbox.
  auto last = std::make_shared<paint_probe>();
  // The largest int; drawers run in ascending priority, so none can sort after it.
  last->priority = 2147483647;
  last->on = [&](ostrel::draw::state_t&) { seen.push_back(states()); };
  {
    auto core = make_core();
    core->add_drawer(probe);
    core->add_drawer(last);
    core->draw(new CProcess("Camp"));
  }
  // The probe's prepare and draw, the last node's prepare and its draw after the letterbox.
  EXPECT_EQ(seen, (std::vector<std::vector<DWORD>>{in_scope, in_scope, in_scope, in_scope}));
  EXPECT_EQ(states(), before);
  // The pass leaves the current filter and blend at 0 and -1 and states what it wants in the
  // requested fields; a node must not read one pair for the other.
  EXPECT_EQ(given.filter, 0u);
  EXPECT_EQ(given.requested_filter, filter);
  EXPECT_EQ(given.blend, -1);
  EXPECT_EQ(given.requested_blend, 1);
  // Filter values below D3DTEXF_LINEAR are none and point, which both mean no interpolation.
  EXPECT_EQ(given.point_sampling, filter < D3DTEXF_LINEAR);
  EXPECT_EQ(given.opacity, 1.0);
}

TEST_F(CoreTest, ShowBeneathDrawsTheVisibleProcessBelowWithBodyHidden) {
  struct below_t : CProcess {
    // Takes the address of the body pointer because this process must be created first, to lie
    // beneath, while the body does not exist yet.
    below_t(CProcess** body, std::vector<bool>* seen) : CProcess("Script"), body(body), seen(seen) {}
    int Draw() override {
      // Reads the flag in the middle of the core's draw; after the draw it is true again.
      seen->push_back((*body)->visible);
      return 1;
    }
    CProcess** body;
    std::vector<bool>* seen;
  };
  CProcess* body = nullptr;
  std::vector<bool> body_visible_during_draw;
  new below_t(&body, &body_visible_during_draw);
  body = new CProcess("Camp");
  IDirect3DDevice9* device = use_null_device();
  auto core = make_core();
  core->show_beneath = true;
  // Red stands for what the process beneath has painted. The same draw without show_beneath would
  // clear it to black.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  core->draw(body);
  EXPECT_EQ(body_visible_during_draw, (std::vector<bool>{false}));
  EXPECT_TRUE(body->visible);
  // Only depth and stencil are cleared: what the process beneath drew stays.
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  EXPECT_EQ(d3d_test::ReadSurfacePixel(device, back, 1, 1) & 0xFFFFFF, 0xFF0000u);
  back->Release();
}

TEST_F(CoreTest, SettingsMessageCallsLiveHandlersAndDropsDeadOnes) {
  auto core = make_core();
  std::vector<int> called;
  // The returned pointer keeps the handler registered, so it has to stay in scope; resetting the
  // other one is enough to drop its handler.
  auto keep = core->add_message_handler([&](WPARAM w) { called.push_back(1 + static_cast<int>(w)); });
  auto dropped = core->add_message_handler([&](WPARAM w) { called.push_back(100); });
  dropped.reset();
  core->on_message(nullptr, WM_USER + 22, 1, nullptr);
  core->on_message(nullptr, WM_USER + 22, 2, nullptr);
  // The handler adds 1 to the message's WPARAM, so 1 and 2 come back as 2 and 3. A 100 would mean
  // that the dropped handler still ran.
  EXPECT_EQ(called, (std::vector<int>{2, 3}));
}

TEST_F(CoreTest, BoosterEndsAfterItsTimeOfEnabledSteps) {
  scene_t scene(make_core());
  scene.core->boost(0.05);
  scene.core->update(scene.body, false, 0.02);
  scene.core->update(scene.body, false, 0.02);
  // Ensures the count is at least one, since before - 1 below is unsigned.
  EXPECT_TRUE(scene.core->registry().size() >= 1);
  std::size_t before = scene.core->registry().size();
  // Two steps make 0.04 s, short of 0.05; this third one reaches 0.06, and the booster leaves the
  // registry.
  scene.core->update(scene.body, false, 0.02);
  EXPECT_EQ(scene.core->registry().size(), before - 1);
}

TEST_F(CoreTest, ThreeDScenesPrepareTheirNodesInTheOverlayAndDrawThemInTwoLayers) {
  // Nodes prepared in the overlay pass note sampler 0's filter.
  static bool in_overlay = false;
  static std::vector<DWORD> overlay_filters;
  in_overlay = false;
  overlay_filters.clear();
  // The sign of the priority picks the layer: -5 is drawn behind the models, 5 in front of them.
  struct paint : ostrel::draw::node_t, ostrel::suicider::node_t {
    paint(std::vector<std::string>& log, int priority) : ostrel::draw::node_t(priority), log(log) {}
    void prepare(ostrel::draw::state_t&) override {
      log.push_back("prepared " + std::to_string(priority));
      if (!in_overlay) return;
      DWORD filter = 0;
      g_D3DApplication->device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
      overlay_filters.push_back(filter);
    }
    void draw(ostrel::draw::state_t&) override { log.push_back("node " + std::to_string(priority)); }
    std::vector<std::string>& log;
  };
  // Renders as the field's holder does: the overlay first, the layers
  // around the models.
  struct holder : ostrel::core::has_3d_t {
    explicit holder(std::vector<std::string>& log) : log(log) {}
    void attach(ostrel::core::core_t&) override { log.push_back("attach"); }
    // The holder decides when the core's callbacks run. The flag around overlay() lets the nodes
    // tell whether they are prepared inside it.
    void render(const std::function<void(int)>& layer, const std::function<void()>& overlay) override {
      in_overlay = true;
      overlay();
      in_overlay = false;
      layer(0);
      log.push_back("models");
      layer(1);
    }
    std::vector<std::string>& log;
  };
  IDirect3DDevice9* device = use_null_device();
  // A filter that differs from the 2D one, so the overlay's change and the later restore are both
  // visible.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
  {
    // The core receives a bare pointer to the holder, so the holder is declared first and
    // destroyed last.
    holder h(surroundings.log);
    auto core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&h, nullptr);
    // Attaches the core to its 3D holder, exactly once; the log is cleared later so that it holds
    // a single frame.
    core->start();
    EXPECT_EQ(surroundings.only("attach").size(), 1u);
    core->add_drawer(std::make_shared<paint>(surroundings.log, -5));
    core->add_drawer(std::make_shared<paint>(surroundings.log, 5));
    surroundings.log.clear();
    CProcess* body = new CProcess("Battle");
    core->draw(body);
    // Each node draws once, in its layer: behind the models or in front.
    EXPECT_EQ(surroundings.only("node"), (std::vector<std::string>{"node -5", "node 5"}));
    const std::vector<std::string> frame = surroundings.log;
    // Gives the index of an entry in the frame's log, or the log's size if it is absent; the
    // comparisons below rely on the entries being there.
    auto at = [&](const std::string& what) { return std::find(frame.begin(), frame.end(), what) - frame.begin(); };
    EXPECT_LT(at("node -5"), at("models"));
    EXPECT_GT(at("node 5"), at("models"));
    // Every node's first pass runs once, in the overlay, before the layers.
    EXPECT_EQ(surroundings.only("prepared"), (std::vector<std::string>{"prepared -5", "prepared 5"}));
    EXPECT_LT(at("prepared 5"), at("node -5"));
    // The 2D filter for the overlay, then the saved one again.
    EXPECT_EQ(overlay_filters, (std::vector<DWORD>{ostrel::graphic::texture_filter(), ostrel::graphic::texture_filter()}));
    DWORD after = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &after);
    EXPECT_EQ(after, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
  }
}

}  // namespace
