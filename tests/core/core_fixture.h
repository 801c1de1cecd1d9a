// Shared fixture of the scene-core tests: a recording double of what the
// cores ask above them, a headless main window with the pointer at
// (100, 100), a bare input object, an empty process list and a fresh
// cursor-owner stack, all restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/cursor_owner.h"
#include "core/frame_input.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/surroundings_service.h"
#include "host/base/win_types.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"
#include "tests/support/core_surroundings_double.h"
#include "tests/support/main_window.h"

namespace core_test {

class CoreTest : public ::testing::Test {
 private:
  std::shared_ptr<ostrel::test::core_surroundings_double_t> recorder_ =
      std::make_shared<ostrel::test::core_surroundings_double_t>();

 protected:
  void SetUp() override {
    saved_processes_.swap(ProcessVector);
    ostrel::core::surroundings_service_slot().install(recorder_);
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    window.move_pointer(100, 100);
    ostrel::core::cursor_owner_stack().reset();
    ostrel::core::detail::reset_fine_step_minimum();
  }
  void TearDown() override {
    while (!ProcessVector.empty()) delete ProcessVector.back();
    saved_processes_.swap(ProcessVector);
    ostrel::core::cursor_owner_stack().reset();
    ostrel::core::detail::reset_fine_step_minimum();
    DIApplication::Uninitialize();
    drop_null_device();
  }

  // A device record on the null device at 1280 x 720 (presenting without
  // waiting for the retrace when vsync is false), gone after the test.
  IDirect3DDevice9* use_null_device(bool vsync = true) {
    saved_record_ = g_D3DApplication;
    device_record_ = new D3DApplication();
    device_record_->direct3d = host::gpu::create_direct3d("null");
    g_D3DApplication = device_record_;
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    // Depth and stencil, so a full clear (target, depth, stencil) is valid.
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    EXPECT_EQ(S_OK, D3DApp::SetDevice(&params, D3DDEVTYPE_HAL));
    if (!vsync) device_record_->presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return device_record_->device;
  }
  void drop_null_device() {
    if (!device_record_) return;
    device_record_->Destroy();
    device_record_ = nullptr;
    g_D3DApplication = saved_record_;
  }

  // Left Ctrl held (or let go) in the frame's input record.
  void hold_ctrl(bool held) { ostrel::input_info::frame_input().now.keys[29] = held; }

  // What a core asks above itself, recorded or answered here; the window,
  // the input object and the device are the real ones (a headless main
  // window, an input object without devices, no device record).
  ostrel::test::core_surroundings_double_t& surroundings = *recorder_;
  test_support::main_window_t window;

 private:
  ProcessList saved_processes_;
  D3DApplication* device_record_ = nullptr;
  D3DApplication* saved_record_ = nullptr;
};

// An advancer that records what each step gave it.
struct probe_t : ostrel::advancer::node_t, ostrel::suicider::node_t {
  probe_t() : ostrel::advancer::node_t(0) {}
  void advance(ostrel::inputter::state_t& state) override {
    dts.push_back(state.dt);
    ready.push_back(state.input_ready);
    if (on_advance) on_advance(state);
  }
  std::vector<double> dts;
  std::vector<bool> ready;
  std::function<void(ostrel::inputter::state_t&)> on_advance;
};

inline std::shared_ptr<ostrel::core::core_t> make_core() {
  return ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
}

}  // namespace core_test
