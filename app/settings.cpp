/*
 * Loads the "main" settings over the values already in a main_settings_t and keeps the window
 * colour in two matching forms, ARGB and HSV. ReadMainSettings walks one table, settles the
 * colour, then walks the second table, all through registry reads that leave the current value
 * alone when nothing usable is stored. The record must therefore hold its defaults before the
 * call. The conversion functions work on integers and cut fractions off, so a colour taken there
 * and back can differ slightly.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/registry_store.h"

main_settings_t g_MainSettings;
std::int32_t g_DefaultCursorImage = 2;

namespace {

// Pairs a stored name with a member pointer, so one loop can fill fields that main_settings_t
// inherits from different bases. A new entry needs a 32-bit signed field.
struct setting_ref_t {
  const char* name;
  std::int32_t main_settings_t::*field;
};

// Reading order of the 32-bit settings.
constexpr setting_ref_t kMainSettings[] = {
    {"MsgSkipUnseen", &main_settings_t::MsgSkipUnseen},
    {"MsgSkipLowCancel", &main_settings_t::MsgSkipLowCancel},
    {"TextSpeed", &main_settings_t::TextSpeed},
    {"MsgAutoInterval", &main_settings_t::MsgAutoInterval},
    {"MsgAutoUnit", &main_settings_t::MsgAutoUnit},
    {"MsgAutoNoVoiceToSkip", &main_settings_t::MsgAutoNoVoiceToSkip},
    {"MsgUseRuby", &main_settings_t::MsgUseRuby},
    {"MsgAlreadyColor", &main_settings_t::MsgAlreadyColor},
    {"MsgBtnAutoHide", &main_settings_t::MsgBtnAutoHide},
    {"VoiceSkip", &main_settings_t::VoiceSkip},
    {"MasterVolume", &main_settings_t::MasterVolume},
    {"SoundVolume", &main_settings_t::SoundVolume},
    {"MusicVolume", &main_settings_t::MusicVolume},
    {"VoiceVolume", &main_settings_t::VoiceVolume},
    {"BackVolume", &main_settings_t::BackVolume},
    {"MasterMute", &main_settings_t::MasterMute},
    {"SoundMute", &main_settings_t::SoundMute},
    {"MusicMute", &main_settings_t::MusicMute},
    {"VoiceMute", &main_settings_t::VoiceMute},
    {"BackMute", &main_settings_t::BackMute},
    {"VoicePower", &main_settings_t::VoicePower},
    {"MusicDevice", &main_settings_t::MusicDevice},
    {"AdvEffectEnable", &main_settings_t::AdvEffectEnable},
    {"EnableImageCache", &main_settings_t::EnableImageCache},
    {"LimitDifferenceCG", &main_settings_t::LimitDifferenceCG},
    {"PauseInactive", &main_settings_t::PauseInactive},
    {"MipMap", &main_settings_t::MipMap},
    {"DwmComposition", &main_settings_t::DwmComposition},
    {"MovieSkip", &main_settings_t::MovieSkip},
    {"EvrMode2", &main_settings_t::EvrMode2},
    {"HSceneSkip", &main_settings_t::HSceneSkip},
    {"ShadowEnable", &main_settings_t::ShadowEnable},
    {"GlareEnable", &main_settings_t::GlareEnable},
    {"BumpEnable", &main_settings_t::BumpEnable},
    {"ReflectLevel", &main_settings_t::ReflectLevel},
};

// Read after the window colour, which sits between the two tables in the reading order.
constexpr setting_ref_t kLateSettings[] = {
    {"BalloonEnable", &main_settings_t::BalloonEnable},
    {"BalloonTime", &main_settings_t::BalloonTime},
    {"CursorAutoMove", &main_settings_t::CursorAutoMove},
    {"CursorSpeed", &main_settings_t::CursorSpeed},
    {"CursorImage", &main_settings_t::CursorImage},
    {"WindowDisguiseType", &main_settings_t::WindowDisguiseType},
    {"FullScreenDisguiseType", &main_settings_t::FullScreenDisguiseType},
    {"CaptureFormat", &main_settings_t::CaptureFormat},
};

// A 32-bit value of exactly 4 bytes; anything else leaves the variable.
void read_32(const char* name, std::int32_t& value) {
  // Reads into a local first: a failed read or a value shorter than 4 bytes must not touch the
  // caller's default.
  std::int32_t v = 0;
  DWORD size = 0;
  if (RegReadDword("main", name, &v, sizeof v, &size) && size == sizeof v) value = v;
}

// The conversion's integer arithmetic holds for a hue of 0 to 359 and the
// other three of 0 to 255; a stored record outside them is not taken.
bool HSVInRange(const std::int32_t (&hsv)[4]) {
  if (hsv[0] < 0 || hsv[0] > 359) return false;
  for (int i = 1; i < 4; ++i)
    if (hsv[i] < 0 || hsv[i] > 255) return false;
  return true;
}

}  // namespace

void ReadMainSettings(main_settings_t& s) {
  for (const setting_ref_t& r : kMainSettings) read_32(r.name, s.*(r.field));
  // The colour: the HSV record when it is exactly 16 bytes, else the ARGB value.
  std::int32_t hsv[4] = {};
  DWORD size = 0;
  // The size test matters because a shorter record would leave zeros in the rest of hsv, and those
  // would pass the range test as a real colour.
  if (RegReadDword("main", "WndColorHSV", hsv, sizeof hsv, &size) && size == sizeof hsv && HSVInRange(hsv)) {
    std::memcpy(s.WndColorHSV, hsv, sizeof hsv);
    s.WndColor = WindowColorFromHSV(s.WndColorHSV);
  } else {
    // Starts from the current colour, so a missing "WndColor" keeps it. The HSV record is then
    // derived from the result, which keeps both forms in step.
    std::int32_t argb = static_cast<std::int32_t>(s.WndColor);
    read_32("WndColor", argb);
    s.WndColor = static_cast<std::uint32_t>(argb);
    HSVFromWindowColor(s.WndColor, s.WndColorHSV);
  }
  for (const setting_ref_t& r : kLateSettings) read_32(r.name, s.*(r.field));
}

// An excessive level returns to its default, not to the limit: a SoundVolume of 101 becomes 95 and
// a MusicVolume of 101 becomes 35. Negative values pass unchanged.
void ClampVolumes(main_settings_t& s) {
  if (s.SoundVolume > 100) s.SoundVolume = 95;
  if (s.MusicVolume > 100) s.MusicVolume = 35;
  if (s.VoiceVolume > 100) s.VoiceVolume = 100;
  if (s.BackVolume > 100) s.BackVolume = 100;
}

std::uint32_t WindowColorFromHSV(const std::int32_t (&hsv)[4]) {
  return ostrel::settings::HsvToArgb(hsv[0], hsv[1], hsv[2], hsv[3]);
}

// Hue comes from the largest channel and its distance to the others, saturation from the spread.
// For 0xFF804020 the channels are 128, 64 and 32, the spread is 96, the hue 32 * 60 / 96 = 20 and
// the saturation 96 * 255 / 128 = 191; value is 128 and alpha 255.
void HSVFromWindowColor(std::uint32_t argb, std::int32_t (&hsv)[4]) {
  const std::int32_t a = static_cast<std::int32_t>(argb >> 24);
  const std::int32_t r = static_cast<std::int32_t>((argb >> 16) & 0xFF);
  const std::int32_t g = static_cast<std::int32_t>((argb >> 8) & 0xFF);
  const std::int32_t b = static_cast<std::int32_t>(argb & 0xFF);
  const std::int32_t max = std::max({r, g, b});
  const std::int32_t min = std::min({r, g, b});
  std::int32_t hue = 0, saturation = 0;
  // Greys keep hue and saturation 0; the test also keeps both divisions below from dividing by
  // zero.
  if (max != min) {
    const std::int32_t d = max - min;
    if (r == max)
      hue = (g - b) * 60 / d;
    else if (g == max)
      hue = (b - r) * 60 / d + 120;
    else
      hue = (r - g) * 60 / d + 240;
    // Only the red case can go negative: red 255, green 0, blue 128 gives -30, which becomes 330.
    if (hue < 0) hue += 360;
    saturation = d * 255 / max;
  }
  hsv[0] = hue;
  hsv[1] = saturation;
  hsv[2] = max;
  hsv[3] = a;
}

// The limit is inclusive: 0x40000000 bytes give 1, one byte less gives 0.
std::int32_t ImageCacheDefault(std::uint64_t total_physical) {
  return (total_physical >= 0x40000000ull || (total_physical >> 32) != 0) ? 1 : 0;
}
