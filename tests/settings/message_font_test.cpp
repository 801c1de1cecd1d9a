// The font records and the loader of the stored message font.
#include "settings/message_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "base/registry_store.h"
#include "host/text/text.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "tests/support/temp_roots.h"

namespace {

// What the message window took from the loader.
struct applied_t {
  std::string face;
  LONG weight = 0, height = -1;
  float vertical_position = 0;
  int rendering_mode = -1;
  // The height the current window's description got (the loader leaves it open).
  LONG window_height = -1;
};

// Reads two places: the default description, which the loader writes, and the current window's own
// copy, in which the height has been worked out.
applied_t Applied() {
  const Script::MessageFontDesc& d = Script::DefaultMessageFontDesc();
  return {d.logFont.lfFaceName, d.logFont.lfWeight, d.logFont.lfHeight, d.verticalPosition, d.quality,
          Script::CurrentWindow().fontDesc.logFont.lfHeight};
}

class MessageFont : public ::testing::Test {
 protected:
  // The sets are built before each test, as the tests look up fonts in them and compare the
  // loader's results with the default font.
  void SetUp() override { ostrel::settings::BuildFontSets(); }
  // Writes a font record as the settings would hold it. A `size` below that of LOGFONTA stores
  // only the beginning of the record, for the test of values that are too short.
  void Store(const char* utf8_face, LONG weight, DWORD size = sizeof(LOGFONTA)) {
    LOGFONTA f{};
    // Height and width are deliberately not 0: the tests expect 0 for both after loading, which
    // shows that the stored size is dropped.
    f.lfHeight = 22;
    f.lfWidth = 9;
    f.lfWeight = weight;
    f.lfCharSet = 128;
    const std::string face = host::text::utf8_to_cp932(utf8_face);
    // At most 31 of the 32 bytes are copied into a record that was zeroed, so the name keeps its
    // closing NUL at any length.
    std::memcpy(f.lfFaceName, face.c_str(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    RegWriteValue(HKEY_CURRENT_USER, "main", "MessageFont", REG_BINARY, &f, size);
  }
  test_support::temp_roots_t roots;
};

TEST_F(MessageFont, RecordsAndSets) {
  ostrel::settings::font_set_t set;
  ostrel::settings::MakeFontSet(set, 128, 2, 0.25f, 3, "A");
  // The four entries of a set are regular and bold with smoothing, then regular and bold without
  // it.
  const LONG weights[] = {FW_NORMAL, FW_BOLD, FW_NORMAL, FW_BOLD};
  const BYTE qualities[] = {ANTIALIASED_QUALITY, ANTIALIASED_QUALITY, NONANTIALIASED_QUALITY, NONANTIALIASED_QUALITY};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(set[i].font.lfWeight, weights[i]);
    EXPECT_EQ(set[i].font.lfQuality, qualities[i]);
    EXPECT_STREQ(set[i].font.lfFaceName, "A");
    EXPECT_EQ(set[i].font.lfCharSet, 128);
    EXPECT_EQ(set[i].font.lfPitchAndFamily, 2);
    EXPECT_EQ(set[i].font.lfHeight, 0);
    EXPECT_EQ(set[i].vertical_position, 0.25f);
    EXPECT_EQ(set[i].rendering_mode, 3);
  }
  // With a second face given, entry 2, the first one without smoothing, takes "B" in place of "A".
  ostrel::settings::MakeFontSet(set, 0, 0, 0, 0, "A", "B");
  EXPECT_STREQ(set[2].font.lfFaceName, "B");
  // A face longer than the field is cut at a whole character, ended by NUL.
  const std::string long_face = host::text::utf8_to_cp932("あいうえおかきくけこさしすせそた");  // 32 bytes
  // The name has 16 characters of two bytes each. The field of 32 bytes has room for 31 and the
  // NUL, but the 31st byte would be half a character, so the cut falls at 30.
  ostrel::settings::MakeFontRecord(set[0], 400, 128, 4, 0, long_face.c_str(), 0, 0);
  EXPECT_EQ(std::strlen(set[0].font.lfFaceName), 30u);
  EXPECT_EQ(std::memcmp(set[0].font.lfFaceName, long_face.data(), 30), 0);
  EXPECT_STREQ(ostrel::settings::FontSet(1)[0].font.lfFaceName, "Arial");
  EXPECT_EQ(ostrel::settings::FontSet(4)[0].rendering_mode, 3);
}

TEST_F(MessageFont, AbsentOrShortValuesGiveTheDefault) {
  // Size 0 means that nothing is stored at all. 59 is one byte less than the 60 of a LOGFONTA, so
  // even a nearly whole record is refused as a whole.
  for (DWORD size : {0u, 59u}) {
    if (size) Store("ＭＳ 明朝", FW_NORMAL, size);
    ostrel::settings::LoadMessageFontSetting();
    EXPECT_EQ(Applied().face, ostrel::settings::DefaultMessageFont().font.lfFaceName) << size;
    EXPECT_EQ(Applied().rendering_mode, ostrel::settings::DefaultMessageFont().rendering_mode);
  }
}

TEST_F(MessageFont, TheRenderingModeFollowsFaceAndWeight) {
  const struct {
    const char* face;
    LONG weight;
    // The same face gives mode 0 in regular weight and 3 in bold, and a face without an entry of
    // its own gives 4, so neither face nor weight settles the mode alone.
    int mode;
  } cases[] = {{"ＭＳ 明朝", FW_NORMAL, 0}, {"ＭＳ 明朝", FW_BOLD, 3}, {"Some Face", FW_NORMAL, 4}};
  for (const auto& c : cases) {
    Store(c.face, c.weight);
    ostrel::settings::LoadMessageFontSetting();
    EXPECT_EQ(Applied().face, host::text::utf8_to_cp932(c.face));
    EXPECT_EQ(Applied().rendering_mode, c.mode) << c.face << " " << c.weight;
    EXPECT_EQ(Applied().height, 0);
    // The window sizes it: the line height of the base font size 25.
    EXPECT_EQ(Applied().window_height, 27);
    EXPECT_EQ(ostrel::settings::CurrentMessageFont().font.lfWidth, 0);
  }
}

TEST_F(MessageFont, TheVerticalPositionComesFromTheFacesStoredValue) {
  // Nothing is stored for the position yet, so 0.5 is the value built in for this face.
  Store("Gabriola", FW_NORMAL);
  ostrel::settings::LoadMessageFontSetting();
  EXPECT_EQ(Applied().vertical_position, 0.5f);
  for (float stored : {0.25f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    // The four bytes of the float are stored unchanged under the DWORD type, so the store can hold
    // any bit pattern, infinity and NaN included. The loader has to refuse those two and return to
    // 0.5.
    RegWriteValue(REG_ROOT_COMMON, "v1_font", "Gabriola", REG_DWORD, &stored, 4);
    ostrel::settings::LoadMessageFontSetting();
    EXPECT_EQ(Applied().vertical_position, std::isfinite(stored) ? stored : 0.5f) << stored;
  }
}

}  // namespace
