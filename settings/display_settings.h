// The display settings the start-up settings page stores and the device is
// made with: window or full screen, colour depth, resolution and adapter,
// vertical sync, hardware cursor, shaders, mip-maps, the wheel; the list of
// resolutions the page offers; and dialog 112, which the main window shows
// when a switch of the screen mode failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/win_types.h"

struct IDirect3D9;
struct D3DPRESENT_PARAMETERS;

namespace ostrel::settings {

// The display settings of subkey "main", named after their registry values.
struct display_values_t {
  std::int32_t MipMap = 1;
  std::int32_t DwmComposition = 1;
  std::int32_t MovieSkip = 0;
  std::int32_t EvrMode2 = 0;
  std::int32_t Fullscreen = 0;
  std::int32_t Fullcolor = 1;
  std::int32_t ScreenWidth = 1280;
  std::int32_t ScreenHeight = 720;
  std::int32_t RefreshRate = 0;
  std::int32_t DisplayAdapter = 0;
  std::int32_t Vsync = 1;
  std::int32_t HWCursor = 1;
  std::int32_t ShaderEnable = 1;
  std::int32_t WheelEnable = 1;
  std::int32_t DevType = 1;
  std::int32_t DrawMode = 0;
  std::int32_t DepthFormat = 0;
  std::int32_t FieldReduce = 0;
  std::int32_t CharReduce = 0;
};

// The program-wide display settings: the record start-up hands over (the
// program's settings), else one of this file's own.
display_values_t& DisplayValues();
void UseDisplayValues(display_values_t* values);
// The aspect ratio of the chosen resolution.
double& DisplayAspect();

// One entry of the resolution list.
struct display_mode_t {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t refresh = 0;
  std::int32_t format = 0;
  std::int32_t adapter = 0;
  bool operator==(const display_mode_t&) const = default;
};

// The device parameters from "Fullcolor", "DepthFormat" and "Vsync", the
// stored resolution and the window mode.
void LoadDisplaySettings(IDirect3D9* d3d, D3DPRESENT_PARAMETERS& pp);
// The modes of the back-buffer format: the primary adapter's sizes smaller
// than the desktop in window mode, every adapter's up to its desktop size in
// full screen; none below 800x600.
std::vector<display_mode_t> EnumDisplayModes(IDirect3D9* d3d, bool windowed, std::int32_t format);
// The order of the resolution list: quality (the smaller of the scales to
// 1280x720), then size, then refresh rate, then adapter.
bool CompareDisplayModes(const display_mode_t& a, const display_mode_t& b);

// The resolution the page and the device use: the stored one when listed,
// else the largest listed one not above it (else the desktop size), with the
// window mode's fallbacks to 1280x720 or 800x600. Sorts `modes` and may add
// the fallback size to them; an adapter beyond the count becomes 0.
struct display_choice_t {
  display_mode_t mode;
  double aspect = 1280.0 / 720.0;
};
display_choice_t ChooseDisplayMode(bool windowed, std::vector<display_mode_t>& modes, const display_mode_t& desktop,
                                   int adapter_count, const display_values_t& stored);
// The text of a resolution entry; `full_screen_sizes` is the full-screen list
// (window mode marks sizes without a full-screen mode).
std::string DisplayModeText(const display_mode_t& m, bool windowed, bool several_adapters,
                            const std::vector<display_mode_t>& full_screen_sizes);

// The display controls of dialog 129: re-reads the settings, applies them to
// the device parameters and fills the boxes and the resolution list.
void DisplayPageProc(HWND page);
// The page's display commands (resolution, the resolution buttons, the
// boxes, the quality command); true when the command was one of them.
bool DisplayPageCommand(HWND page, int id, int code);
// True when the last fill found no resolution.
bool FullScreenModesEmpty();

// Dialog 112 (registered with the other templates); its procedure answers
// 1 (go on), 7 (end the game) or 2 (cancel).
void RegisterDisplayErrorDialog();
INT_PTR DisplayErrorDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int ShowDisplayErrorDialog(HWND owner, int window_mode_failed);

}  // namespace ostrel::settings
