// The input object on the scripted (headless) devices: a keyboard with every
// key up, and pads plugged in by the test and unplugged after it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/input/headless/headless_input.h"
#include "platform/input/di_application.h"

namespace input_test {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    app = g_DIApplication;
    ASSERT_EQ(app->SetKeyboardDevice(nullptr), S_OK);
    host::input::headless::release_all_keys();
  }
  void TearDown() override {
    host::input::headless::release_all_keys();
    for (int id : pads) host::input::headless::unplug_pad(id);
    DIApplication::Uninitialize();
  }
  int Plug(bool controller) {
    host::input::headless::pad_description_t description;
    description.controller = controller;
    const int id = host::input::headless::plug_pad(description);
    pads.push_back(id);
    return id;
  }

  DIApplication* app = nullptr;
  std::vector<int> pads;
};

}  // namespace input_test
