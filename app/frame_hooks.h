// The services the frame calls in other parts of the program. Each part fills
// its own entries at start-up; an empty entry does nothing (and answers no,
// zero or S_OK), so the frame runs with whatever exists.
#pragma once

#include <functional>

#include "host/base/win_types.h"

struct frame_hooks_t {
  // Clock and pacing: the program clock and a sleep in milliseconds. Empty
  // entries use GetTime and a real sleep.
  std::function<double()> get_time;
  std::function<void(DWORD)> sleep;

  // The device of the device record. Without has_device (or when it answers
  // false) no frame advances or draws.
  std::function<bool()> has_device;
  std::function<HRESULT()> test_cooperative_level;
  std::function<HRESULT()> begin_scene;
  std::function<HRESULT()> end_scene;
  // Clear of the render target to opaque black (colour 0xFF000000, z 1, stencil 0).
  std::function<void()> clear_black;
  // Point filtering on stage 0; z-write, z-test and fog off; alpha blending on
  // with source alpha over inverse source alpha.
  std::function<void()> set_overlay_states;
  std::function<HRESULT()> present;
  // Reset with the requested presentation parameters.
  std::function<void()> reset_device;

  // Screen mode and cursor (the cursor mode, the input clock and poll and the
  // open system screens are the core hooks' entries, shared with the scene).
  std::function<bool(int mode)> switch_screen_mode;
  // The cursor's update, its auto-move step and the software cursor.
  std::function<void(double dt)> update_cursor;

  // Input: the mouse-button-changed flag (answer it and clear it).
  std::function<bool()> take_mouse_button_change;

  // Scene services, in the order the frame advances them.
  std::function<void(double dt)> update_sprites;
  // Every plane with an update callback once, under the texture lock.
  std::function<void(double dt)> update_planes;
  std::function<void(double dt)> update_menus;
  std::function<void(double dt)> update_widgets;
  // Clears bit 0 of every tooltip balloon's state.
  std::function<void()> reset_balloons;

  // True while the script host has running scripts (processes draw only then).
  std::function<bool()> scripts_running;

  // Drawing services, in the order the frame draws them.
  // Under the texture lock: the three blend states again, then every plane
  // of the frame pass in list order.
  std::function<void()> draw_planes;
  std::function<void()> draw_sprites;  // screen-space sprites not drawn yet this frame
  std::function<void()> draw_menus;
  std::function<void()> frame_widgets;  // the widgets' frame and their draw generation
  std::function<void()> draw_balloons;
  std::function<void()> capture_snapshot;  // takes the snapshot when one is requested
  std::function<void()> draw_fps_overlay;
  // Draws the disguise's cover; answers whether the frame may be shown.
  std::function<bool()> draw_disguise;
};

// The program's one set of frame services.
frame_hooks_t& FrameHooks();
