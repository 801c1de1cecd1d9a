// The settings of subkey "main" that start-up reads into program-wide
// variables, with their defaults, and the message-window colour conversions.
#pragma once

#include <cstdint>

#include "host/base/win_types.h"
#include "scenario/state/MessageSettings.h"
#include "settings/display_settings.h"
#include "settings/pages/pages.h"
#include "settings/volume.h"

// Every variable holds its default until start-up reads the stored value.
// The volumes and mutes are the volume settings' record, which the levels
// and the volume page work on; the display values the display settings'; the
// message values the scenario's.
// The preference pages' own settings (the image cache, the graphics
// switches, the window colour, balloons, cursor, disguise and filters) are
// the pages' record; "EnableImageCache" holds the machine's default, see
// ImageCacheDefault.
struct main_settings_t : ostrel::settings::volume_values_t,
                         ostrel::settings::display_values_t,
                         Script::MessageSettings,
                         ostrel::settings::page_values_t {
  std::int32_t CaptureFormat = 3;
  // Read later in start-up.
  std::int32_t ConnectNetwork = 1;
  std::int32_t AutoUpdate = 1;
};

extern main_settings_t g_MainSettings;
// The value the preference page restores for "CursorImage".
extern std::int32_t g_DefaultCursorImage;

// Reads the settings of "main" over the defaults in reading order, each with
// a 4-byte limit (a longer stored value counts as missing); then the window
// colour (from "WndColorHSV" when it is exactly 16 bytes of a hue 0-359 and
// saturation, value and alpha 0-255, else from "WndColor") and the volume
// clamps.
void ReadMainSettings(main_settings_t& s);
// A volume above 100 goes back to its default; other values stay.
void ClampVolumes(main_settings_t& s);

// The message window's ARGB colour of an HSV record (hue, saturation, value,
// alpha), in integer arithmetic.
std::uint32_t WindowColorFromHSV(const std::int32_t (&hsv)[4]);
// The HSV record of an ARGB colour.
void HSVFromWindowColor(std::uint32_t argb, std::int32_t (&hsv)[4]);

// The default of "EnableImageCache": 1 with at least 1 GiB of memory.
std::int32_t ImageCacheDefault(std::uint64_t total_physical);
