/*
 * Turns a held key code into timed firings, tests the arrow and keypad keys, and takes back one
 * pending link wait when an armed guard is destroyed.
 */
#include "scenario/text/KeyRepeat.h"

#include <algorithm>

#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "scenario/state/ScenarioState.h"

namespace Script {

std::uint16_t KeyRepeat::Step(double dt, std::uint16_t code) {
  if (code == lastCode) {
    if (remaining > 0) remaining = std::max(0.0, remaining - dt);
    if (remaining != 0) {
      first = false;
      return 0;
    }
  } else {
    remaining = 0;
    first = true;
  }
  if (code == 0) {
    first = true;
    lastCode = 0;
    return 0;
  }
  const auto& settings = ostrel::input_info::frame_input().settings;
  // With a first delay of 0.5 and an interval of 0.25, a key held from time 0 fires at 0, 0.5 and
  // 0.75 in steps of 0.25.
  remaining = first ? settings.first_delay : settings.repeat_interval;
  first = remaining == 0;
  lastCode = code;
  return code;
}

bool IsLeftKeyDown() {
  const auto& in = ostrel::input_info::frame_input();
  return in.key_down(DIK_LEFT) || in.key_down(DIK_NUMPAD4);
}

bool IsRightKeyDown() {
  const auto& in = ostrel::input_info::frame_input();
  return in.key_down(DIK_RIGHT) || in.key_down(DIK_NUMPAD6);
}

LinkWaitGuard::~LinkWaitGuard() {
  if (!armed_) return;
  --GetScenarioState().linkWaitPending;
  armed_ = false;
}

}  // namespace Script
