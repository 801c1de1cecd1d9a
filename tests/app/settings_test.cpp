// The settings start-up reads: defaults, stored values, the volume clamps and
// the message-window colour both ways.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/registry_store.h"
#include "tests/support/temp_roots.h"

namespace {

// Nothing is stored in the temporary roots, so every field checked here holds its default after
// the read. ClampVolumes must then leave 95 and 35 alone, as both are within a hundred.
TEST(MainSettings, MissingValuesKeepTheirDefaults) {
  test_support::temp_roots_t roots;
  main_settings_t s;
  ReadMainSettings(s);
  ClampVolumes(s);
  EXPECT_EQ(s.TextSpeed, 8);
  EXPECT_EQ(s.MsgAutoInterval, 1000);
  EXPECT_EQ(s.SoundVolume, 95);
  EXPECT_EQ(s.MusicVolume, 35);
  EXPECT_EQ(s.CursorImage, 2);
  EXPECT_EQ(s.CaptureFormat, 3);
  EXPECT_EQ(s.WndColor, 0x99FFFFFFu);
}

// A volume past 100 falls back to its own field's default, not to the limit: SoundVolume 150
// becomes 95, while 100 itself is kept. The MasterVolume and TextSpeed rows check that
// ClampVolumes leaves those two as read.
TEST(MainSettings, VolumesAboveAHundredGoBackToTheirDefaults) {
  test_support::temp_roots_t roots;
  const struct {
    const char* name;
    DWORD stored;
    std::int32_t main_settings_t::*field;
    std::int32_t expected;
  } cases[] = {
      {"SoundVolume", 150, &main_settings_t::SoundVolume, 95},
      {"MusicVolume", 150, &main_settings_t::MusicVolume, 35},
      {"VoiceVolume", 101, &main_settings_t::VoiceVolume, 100},
      {"BackVolume", 200, &main_settings_t::BackVolume, 100},
      {"SoundVolume", 100, &main_settings_t::SoundVolume, 100},
      {"MasterVolume", 150, &main_settings_t::MasterVolume, 150},
      {"TextSpeed", 3, &main_settings_t::TextSpeed, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The roots outlive the loop, so values from earlier rows stay stored; the second SoundVolume
    // row overwrites the first one's 150. Each row therefore checks only its own field.
    RegWriteDword("main", c.name, c.stored);
    main_settings_t s;
    ReadMainSettings(s);
    ClampVolumes(s);
    EXPECT_EQ(s.*(c.field), c.expected);
  }
}

// The preference pages compute with the settings they show (a slider's
// position of 5 - "CursorSpeed"): a stored value outside its range is read
// into it at start-up.
TEST(MainSettings, StoredSettingsAreReadIntoTheirRanges) {
  test_support::temp_roots_t roots;
  // As a signed number this is INT32_MIN, for which 5 - CursorSpeed would overflow. ClampVolumes
  // is not called here, so ReadMainSettings itself has to apply these ranges.
  RegWriteDword("main", "CursorSpeed", 0x80000000u);
  RegWriteDword("main", "TextSpeed", 99);
  RegWriteDword("main", "BalloonTime", 0xFFFFFFFFu);
  main_settings_t s;
  ReadMainSettings(s);
  EXPECT_EQ(s.CursorSpeed, 1);
  EXPECT_EQ(s.TextSpeed, 12);
  EXPECT_EQ(s.BalloonTime, 0);
}

TEST(MainSettings, AValueLongerThanFourBytesCountsAsMissing) {
  test_support::temp_roots_t roots;
  const std::uint64_t wide = 5;
  // In little-endian order the first four of these eight bytes hold 5, which would pass for a
  // speed. Getting 8 shows that the value is refused whole, not cut short.
  RegWriteValue(HKEY_CURRENT_USER, "main", "TextSpeed", REG_BINARY, &wide, sizeof wide);
  main_settings_t s;
  ReadMainSettings(s);
  EXPECT_EQ(s.TextSpeed, 8);
}

TEST(MainSettings, TheColourComesFromTheHsvRecordOrElseFromTheArgbValue) {
  test_support::temp_roots_t roots;
  RegWriteDword("main", "WndColor", 0x80FF0000u);
  main_settings_t red;
  ReadMainSettings(red);
  EXPECT_EQ(red.WndColorHSV[0], 0);
  EXPECT_EQ(red.WndColorHSV[1], 255);
  EXPECT_EQ(red.WndColorHSV[2], 255);
  EXPECT_EQ(red.WndColorHSV[3], 128);
  // The order is hue, saturation, value, alpha. The red ARGB value is still stored, so a green
  // result shows that the record wins: hue 120 gives 00FF00 and alpha 200 is C8.
  const std::int32_t hsv[4] = {120, 255, 255, 200};
  RegWriteValue(HKEY_CURRENT_USER, "main", "WndColorHSV", REG_BINARY, hsv, sizeof hsv);
  main_settings_t green;
  ReadMainSettings(green);
  EXPECT_EQ(green.WndColor, 0xC800FF00u);
}

TEST(MainSettings, AnHsvRecordOutsideItsRangesIsNotTaken) {
  test_support::temp_roots_t roots;
  RegWriteDword("main", "WndColor", 0x80FF0000u);
  // Each row breaks one bound and keeps the other three numbers valid, so a missing check shows up
  // under its own name.
  const struct {
    const char* name;
    std::int32_t hsv[4];
  } cases[] = {
      {"hue past 359", {360, 255, 255, 255}},
      {"negative hue", {-60, 255, 255, 255}},
      {"huge saturation", {100, 0x7FFFFFFF, 255, 255}},
      {"huge value", {100, 255, 0x7FFFFFFF, 255}},
      {"negative value", {100, 255, INT32_MIN, 255}},
      {"alpha past 255", {100, 255, 255, 256}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegWriteValue(HKEY_CURRENT_USER, "main", "WndColorHSV", REG_BINARY, c.hsv, sizeof c.hsv);
    main_settings_t s;
    ReadMainSettings(s);
    EXPECT_EQ(s.WndColor, 0x80FF0000u) << "the ARGB value";
    EXPECT_EQ(s.WndColorHSV[0], 0);
    EXPECT_EQ(s.WndColorHSV[3], 128);
  }
}

TEST(WindowColor, HsvAndArgbConvertWithIntegerArithmetic) {
  // Hue 359 is one step of 60 short of red, so blue is 255 * 1 / 60 = 4 after truncation. With
  // saturation 0 the hue has no effect: value 40 gives the grey 282828.
  const struct {
    std::int32_t hsv[4];
    std::uint32_t argb;
  } cases[] = {
      {{0, 0, 255, 153}, 0x99FFFFFFu},
      {{359, 255, 255, 255}, 0xFFFF0004u},
      {{60, 255, 255, 255}, 0xFFFFFF00u},
      {{200, 0, 40, 1}, 0x01282828u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argb);
    EXPECT_EQ(WindowColorFromHSV(c.hsv), c.argb);
  }
  std::int32_t out[4];
  HSVFromWindowColor(0xFF00FF00u, out);
  EXPECT_EQ(out[0], 120);
  HSVFromWindowColor(0x10808080u, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 128);
  EXPECT_EQ(out[3], 16);
}

TEST(MainSettings, TheImageCacheIsOnWithAGigabyte) {
  // The limit is inclusive: exactly 1 GiB already turns the cache on.
  EXPECT_EQ(ImageCacheDefault(512ull << 20), 0);
  EXPECT_EQ(ImageCacheDefault(1ull << 30), 1);
  EXPECT_EQ(ImageCacheDefault(8ull << 30), 1);
}

}  // namespace
