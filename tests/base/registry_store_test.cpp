/*
 * Exercises the settings store through its free functions: writes, reads with a fallback, reading
 * into ranges, removal, and the key table and font scales built on top of it. A test that stores
 * something first makes a temp_roots_t and counts on finding nothing stored, so that object has to
 * stand before the first store call. Values go in through the write functions and come back
 * through several readers, which must agree. The key table is also cached for the run, so its test
 * resets the cache at both ends.
 */
#include "base/registry_store.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(RegistryStore, FreshStoreReadsMissingAndFirstWriteCreatesTheKey) {
  test_support::temp_roots_t roots;
  // Neither 77 nor 9 is a value the store would produce here, so the checks can tell untouched
  // from cleared: a failed read leaves value at 77 but sets size to 0.
  DWORD value = 77;
  DWORD size = 9;
  EXPECT_FALSE(RegValueExists("main", "SafetyQuit"));
  EXPECT_FALSE(RegReadDword("main", "SafetyQuit", &value, 4, &size));
  EXPECT_EQ(value, 77u);  // the caller's default stays
  EXPECT_EQ(size, 0u);
  // Without a fallback argument a missing value reads as 0; RegReadMainDword hands back the
  // fallback it was given, 95.
  EXPECT_EQ(RegReadDwordOr("main", "SafetyQuit"), 0u);
  EXPECT_EQ(RegReadMainDword("SeVolume", 95), 95u);
  // Removing a value that was never stored still reports success.
  EXPECT_TRUE(RegRemoveValue(HKEY_CURRENT_USER, "main", "SafetyQuit"));

  ASSERT_TRUE(RegWriteDword("main", "SafetyQuit", 1));
  // Key and value names match without regard to case, on the key side ("Main") as well as the
  // value side ("safetyquit").
  EXPECT_TRUE(RegValueExists("Main", "safetyquit"));
  EXPECT_TRUE(RegReadDword("main", "SafetyQuit", &value, 4, &size));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegReadMainDword("SAFETYQUIT", 5), 1u);
  EXPECT_TRUE(RegRemoveValue(HKEY_CURRENT_USER, "main", "SafetyQuit"));
  EXPECT_FALSE(RegValueExists("main", "SafetyQuit"));

  // A stored value larger than the reader's limit counts as missing.
  const unsigned char rect[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "main", "WindowRect", REG_BINARY, rect, 16));
  EXPECT_EQ(RegReadMainDword("WindowRect", 3), 3u);
  unsigned char back[16] = {};
  // The same value comes back whole once the limit is 16 bytes, so the miss above came from the
  // 4-byte limit and not from the data.
  EXPECT_TRUE(RegReadDword("main", "WindowRect", back, 16, &size));
  EXPECT_EQ(std::memcmp(back, rect, 16), 0);
}

// A setting of "main" with a range reads into it, through every reader: a
// switch is on for any value but 0, a number is clamped to its ends.
// Settings without a range read as stored.
TEST(RegistryStore, StoredSettingsAreReadIntoTheirRanges) {
  test_support::temp_roots_t roots;
  // The lowest signed 32-bit number. CursorSpeed turns it into 1, its low end, and not into 4,
  // which shows that ranges compare as signed; likewise 0xFFFFFFFE is -2 for EvrMode2 and is
  // raised to -1.
  constexpr DWORD kMin = 0x80000000u;
  const struct {
    const char* name;
    DWORD stored;
    DWORD read;
  } cases[] = {
      {"CursorSpeed", kMin, 1},       {"CursorSpeed", 9, 4},          {"CursorSpeed", 3, 3},
      {"TextSpeed", 0xFFFFFFFFu, 0},  {"TextSpeed", 40, 12},          {"BalloonTime", 7000, 1500},
      {"BalloonTime", 700, 700},      {"WindowDisguiseType", 5, 5},   {"BalloonEnable", 7, 1},
      {"TextureFilterMin", 6, 5},     {"TextureFilterMag", kMin, 0},  {"BtlSortMode", 9, 3},
      {"MsgAutoInterval", kMin, 0},   {"MsgAutoUnit", 5, 5},          {"EvrMode2", 0xFFFFFFFEu, 0xFFFFFFFFu},
      {"CursorAutoMove", 5, 1},       {"MsgUseRuby", kMin, 1},        {"BtlTextVisible", 0, 0},
      {"cursorspeed", 0, 1},          {"CaptureFormat", 2, 2},        {"MasterVolume", 150, 150},
      {"SafetyQuit", kMin, kMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
    ASSERT_TRUE(RegWriteDword("main", c.name, c.stored));
    // No row expects 77, so a reader that fell back to its default could not pass for one that
    // found the stored value.
    EXPECT_EQ(RegReadMainDword(c.name, 77), c.read);
    EXPECT_EQ(RegReadDwordOr("Main", c.name), c.read);
    DWORD value = 0, size = 0;
    EXPECT_TRUE(RegReadDword("main", c.name, &value, sizeof value, &size));
    EXPECT_EQ(value, c.read);
  }
  // Only the 32-bit value of "main" is a setting: another key's value of the
  // same name reads as stored.
  ASSERT_TRUE(RegWriteDword("voice", "CursorSpeed", 9));
  EXPECT_EQ(RegReadDwordOr("voice", "CursorSpeed"), 9u);
}

TEST(RegistryStore, WriteIfChangedSkipsDefaultsNotYetStored) {
  test_support::temp_roots_t roots;
  // -1 means nothing was written: no value is stored and 8 equals the default given last.
  EXPECT_EQ(RegWriteDwordIfChanged("main", "MsgSpeed", 8, 8), -1);
  EXPECT_FALSE(RegValueExists("main", "MsgSpeed"));
  EXPECT_EQ(RegWriteDwordIfChanged("main", "MsgSpeed", 9, 8), 1);
  // Here 8 is the default again, but 9 is stored, so it must be written; skipping every default
  // would leave the old 9 in force.
  EXPECT_EQ(RegWriteDwordIfChanged("main", "MsgSpeed", 8, 8), 1);
  EXPECT_EQ(RegReadMainDword("MsgSpeed", 0), 8u);

  std::int32_t colour[4] = {0, 0, 255, 153};
  // This colour counts as the default, so a fresh store stays empty; changing one of the four
  // components is enough to store all 16 bytes.
  EXPECT_EQ(SaveWindowColorHSV(colour), -1);
  colour[3] = 200;
  EXPECT_EQ(SaveWindowColorHSV(colour), 1);
  std::int32_t back[4] = {};
  // The size pointer may be null when the caller doesn't need the size.
  EXPECT_TRUE(RegReadDword("main", "WndColorHSV", back, 16, nullptr));
  EXPECT_EQ(back[3], 200);
}

TEST(RegistryStore, SettingsLiveInTheProductFolder) {
  test_support::temp_roots_t roots;
  // The folders and the settings key are named by the same word.
  EXPECT_EQ(host::fs::product_key_word(), GetProductKeyWord());
  EXPECT_EQ(std::string(GetProductKeyWord()), std::string("solmarch_21_") + GetBuildWord());
  ASSERT_TRUE(RegWriteDword("main", "SafetyQuit", 1));
  // A key is a file of its own name inside the product folder, under the settings root.
  EXPECT_TRUE(host::fs::is_file(roots.root(host::fs::folder_t::settings) + GetProductKeyWord() + "/main"));
}

// A size other than 0 is taken as given, even 9 for "abc". With 0 the type decides: "abc" gives 3
// + 1 = 4, the list a, 0, b, 0, 0 gives 5, and the fixed-size types need no data at all.
TEST(RegistryStore, ValueSizes) {
  struct case_t {
    const char* name;
    DWORD type;
    const void* data;
    DWORD size;
    DWORD expected;
  } cases[] = {
      {"given size wins", REG_SZ, "abc", 9, 9},
      {"sz counts its zero", REG_SZ, "abc", 0, 4},
      {"dword", REG_DWORD, nullptr, 0, 4},
      {"qword", REG_QWORD, nullptr, 0, 8},
      {"multi_sz to its double zero", REG_MULTI_SZ, "a\0b\0\0", 0, 5},
      {"binary needs a size", REG_BINARY, "abc", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RegValueSize(c.type, c.data, c.size), c.expected);
  }
}

TEST(RegistryStore, KeyCustomTable) {
  test_support::temp_roots_t roots;
  // The cache outlives temp_roots_t, so a table loaded earlier in the process would hide this
  // test's store.
  ResetKeyCustomCache();
  const DWORD too_long[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "custom", "KeyCustom", REG_BINARY, too_long, 52));
  // 13 entries make 52 bytes, over the 48 that 12 entries take. The value is refused whole, not
  // cut to its first 12.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(GetKeyCustom(i), 0u);

  const DWORD two[2] = {0x1C, 0x39};
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "custom", "KeyCustom", REG_BINARY, two, 8));
  // Seen without a reset in between, so the refused value above did not count as the one load.
  EXPECT_EQ(GetKeyCustom(0), 0x1Cu);
  EXPECT_EQ(GetKeyCustom(1), 0x39u);
  EXPECT_EQ(GetKeyCustom(2), 0u);
  // Loaded once: later writes are not seen during the run.
  const DWORD other[1] = {5};
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "custom", "KeyCustom", REG_BINARY, other, 4));
  EXPECT_EQ(GetKeyCustom(0), 0x1Cu);
  ResetKeyCustomCache();
}

TEST(RegistryStore, FontScales) {
  test_support::temp_roots_t roots;
  const float stored = 0.75f;
  // The float's four bytes are stored under the DWORD type and must come back bit for bit, not as
  // a converted integer.
  ASSERT_TRUE(RegWriteValue(REG_ROOT_COMMON, "v1_font", "Candara", REG_DWORD, &stored, 4));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(RegWriteValue(REG_ROOT_COMMON, "v1_font", "Gabriola", REG_DWORD, &nan, 4));
  ASSERT_TRUE(RegWriteValue(REG_ROOT_COMMON, "v1_font", "Gadugi", REG_BINARY, "\x01\x02", 2));
  struct case_t {
    const char* face;
    bool use_registry;
    float expected;
  } cases[] = {
      {"Candara", true, 0.75f},
      {"Candara", false, 0.07f},
      {"Gabriola", true, 0.5f},  // NaN stored: built-in value
      {"Gadugi", true, -0.07f},  // 2 bytes stored: built-in value
      {"cambria math", false, 0.0f},
      {"Cambria Math", false, 2.48f},
      {"\x8c\xb9\x83\x6d\x8a\x70\x83\x53\x83\x56\x83\x62\x83\x4e Heavy", true, 0.34f},
      {"Unknown", true, 0.0f},
  };
  // Built-in face names match by exact case: "cambria math" finds nothing and gives 0, "Cambria
  // Math" gives 2.48.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    EXPECT_EQ(GetFontScale(c.face, c.use_registry), c.expected);
  }
  EXPECT_TRUE(RegRemoveValue(REG_ROOT_COMMON, "v1_font", "Candara"));
  // The same call gave 0.75 in the loop above, so stored scales are looked up anew and not cached.
  EXPECT_EQ(GetFontScale("Candara", true), 0.07f);
}

}  // namespace
