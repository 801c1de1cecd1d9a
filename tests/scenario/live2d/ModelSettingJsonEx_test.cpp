// The settings reader: its defaults for absent keys, the layout beside the
// files, the lip lists with entries of the wrong type, and a document that
// does not parse.
#include "scenario/live2d/ModelSettingJsonEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ModelSettingJsonEx Parse(const std::string& text) {
  return ModelSettingJsonEx(reinterpret_cast<const std::uint8_t*>(text.data()),
                            static_cast<std::uint32_t>(text.size()));
}

constexpr const char* kSettings = R"({
  "FileReferences": {
    "Moc": "m.moc3", "Textures": ["t0.png", 5, "t2.png"], "Physics": "p.physics3.json", "Pose": "p.pose3.json",
    "UserData": "u.userdata3.json", "Layout": {"CenterX": 0.5, "Width": 2, "Bad": "x"},
    "Expressions": [{"Name": "smile", "File": "smile.exp3.json", "PartsNo": 1, "LipId": ["A", 7, "B"]}],
    "Motions": {
      "Idle": [{"File": "idle.motion3.json"},
               {"File": "b.motion3.json", "FadeInTime": 0.25, "FadeOutTime": "slow", "JumpIndex": 0, "EndDelay": 1.5,
                "BreathWeight": 0.5, "LipId": ["A", "B"], "LipWeight": [0.5, "x"], "LipTimer": [1.5, null]}],
      "Tap": []
    }
  },
  "Groups": [{"Name": "LipSync", "Ids": ["M"]}, {"Name": "EyeBlink", "Ids": ["L", "R"]}],
  "HitAreas": [{"Id": "HitHead", "Name": "Head"}]
})";

TEST(ModelSettingJsonEx, AbsentKeysReadAsTheirDefaults) {
  ModelSettingJsonEx s = Parse(kSettings);
  ASSERT_TRUE(s.IsValid());
  // A motion entry without the keys: -1, -1, -1 and 0; "BreathWeight" 1.0.
  EXPECT_EQ(s.GetMotionFadeInTimeValue("Idle", 0), -1.0f);
  EXPECT_EQ(s.GetMotionFadeOutTimeValue("Idle", 0), -1.0f);
  EXPECT_EQ(s.GetMotionJumpIndex("Idle", 0), -1);
  EXPECT_EQ(s.GetMotionEndDelay("Idle", 0), 0.0f);
  EXPECT_EQ(s.GetMotionEntry("Idle", 0)["BreathWeight"].ToFloat(1.0f), 1.0f);
  EXPECT_STREQ(s.GetMotionSoundFileName("Idle", 0), "");
  // The entry that has them; a fade-out that is no number reads as absent.
  EXPECT_EQ(s.GetMotionFadeInTimeValue("Idle", 1), 0.25f);
  EXPECT_EQ(s.GetMotionFadeOutTimeValue("Idle", 1), -1.0f);
  EXPECT_EQ(s.GetMotionJumpIndex("Idle", 1), 0);
  EXPECT_EQ(s.GetMotionEndDelay("Idle", 1), 1.5f);
  EXPECT_EQ(s.GetMotionEntry("Idle", 1)["BreathWeight"].ToFloat(1.0f), 0.5f);
  // Groups that do not exist or are empty have no motion.
  EXPECT_EQ(s.GetMotionCount("Tap"), 0);
  EXPECT_EQ(s.GetMotionCount("Nope"), 0);
  EXPECT_STREQ(s.GetMotionFileName("Nope", 0), "");
  EXPECT_EQ(s.GetMotionGroupCount(), 2);
  EXPECT_STREQ(s.GetMotionGroupName(0), "Idle");
  EXPECT_STREQ(s.GetMotionGroupName(1), "Tap");
  EXPECT_EQ(s.GetMotionGroupName(2), nullptr);
  // The files, the texture that is no text, the groups and hit areas.
  EXPECT_STREQ(s.GetModelFileName(), "m.moc3");
  EXPECT_EQ(s.GetTextureCount(), 3);
  EXPECT_STREQ(s.GetTextureFileName(1), "");
  EXPECT_STREQ(s.GetTextureFileName(2), "t2.png");
  EXPECT_STREQ(s.GetUserDataFile(), "u.userdata3.json");
  EXPECT_EQ(s.GetEyeBlinkParameterCount(), 2);
  EXPECT_EQ(s.GetEyeBlinkParameterId(1)->GetString(), "R");
  EXPECT_EQ(s.GetLipSyncParameterCount(), 1);
  EXPECT_STREQ(s.GetHitAreaName(0), "Head");
  EXPECT_EQ(s.GetHitAreaId(0)->GetString(), "HitHead");
  EXPECT_EQ(s.GetExpressionEntry(0)["PartsNo"].ToInt(0), 1);
}

TEST(ModelSettingJsonEx, LipListsReadWrongTypesAsTheirDefaults) {
  ModelSettingJsonEx s = Parse(kSettings);
  std::vector<float> numbers;
  EXPECT_EQ(s.GetMotionLipWeights("Idle", 1, numbers), 2);
  EXPECT_EQ(numbers, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(s.GetMotionLipTimers("Idle", 1, numbers), 2);
  EXPECT_EQ(numbers, (std::vector<float>{1.5f, -1.0f}));
  std::vector<Live2D::Cubism::Framework::CubismIdHandle> ids;
  EXPECT_EQ(s.GetMotionLipIds("Idle", 1, ids), 2);
  EXPECT_EQ(ids[1]->GetString(), "B");
  // An id that is no text is left out; an entry without the list clears.
  EXPECT_EQ(s.GetExpressionLipIds(0, ids), 2);
  EXPECT_EQ(s.GetMotionLipIds("Idle", 0, ids), 0);
  EXPECT_TRUE(ids.empty());
}

TEST(ModelSettingJsonEx, TheLayoutIsReadBesideTheFilesOnly) {
  Live2D::Cubism::Framework::csmMap<std::string, float> layout;
  ModelSettingJsonEx s = Parse(kSettings);
  ASSERT_TRUE(s.GetLayoutMap(layout));
  EXPECT_EQ(layout.GetSize(), 2);
  EXPECT_EQ(*layout.Find("CenterX"), 0.5f);
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"at the root", R"({"Layout": {"CenterX": 0}, "FileReferences": {}})"},
               {"null", R"({"FileReferences": {"Layout": null}})"},
               {"no keys", R"({"FileReferences": {"Layout": {}}})"},
               {"a list", R"({"FileReferences": {"Layout": [1]}})"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelSettingJsonEx other = Parse(c.text);
    Live2D::Cubism::Framework::csmMap<std::string, float> none;
    EXPECT_FALSE(other.GetLayoutMap(none));
    EXPECT_EQ(none.GetSize(), 0);
  }
}

TEST(ModelSettingJsonEx, ADocumentThatDoesNotParseHasNoDocument) {
  for (const char* text : {"", "{", "{\"FileReferences\": }", "not json"}) {
    SCOPED_TRACE(text);
    ModelSettingJsonEx s = Parse(text);
    EXPECT_FALSE(s.IsValid());
    EXPECT_STREQ(s.GetModelFileName(), "");
    EXPECT_EQ(s.GetMotionCount("Idle"), 0);
    EXPECT_EQ(s.GetExpressionCount(), 0);
  }
  // Keys of the wrong type read as absent, never as a throw.
  ModelSettingJsonEx odd = Parse(R"({"FileReferences": {"Moc": 3, "Motions": [], "Textures": "t.png"}, "Groups": 1})");
  ASSERT_TRUE(odd.IsValid());
  EXPECT_STREQ(odd.GetModelFileName(), "");
  EXPECT_EQ(odd.GetMotionGroupCount(), 0);
  EXPECT_EQ(odd.GetTextureCount(), 0);
  EXPECT_STREQ(odd.GetTextureDirectory(), "t.png");
  EXPECT_EQ(odd.GetEyeBlinkParameterCount(), 0);
}

}  // namespace
