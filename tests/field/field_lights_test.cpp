// Lights, ambient colour and fog of a field definition on a null device,
// journalled: what each operation sets, in which order, and what it leaves.
#include "field/field_lights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/field_definition.h"
#include "tests/field/journal_device.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Render states carry a float as its raw bits in a DWORD, so the expected journal line shows those
// bits in hex: 10.0f reads 0x41200000 and 0 reads 0x0.
std::string FloatState(const char* name, float f) {
  DWORD bits;
  // Copies the bits as they are; a cast would convert 10.0f to the integer 10.
  std::memcpy(&bits, &f, sizeof bits);
  char text[64];
  std::snprintf(text, sizeof text, "state %s 0x%lX", name, static_cast<unsigned long>(bits));
  return text;
}

// Puts a journalling device between the code under test and the real one, so tests can check the
// order of calls as well as the state they leave.
class FieldLights : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    // The base has to run first, since it provides the app_ record and the device that gets
    // wrapped.
    DeviceTest::SetUp();
    journal_ = std::make_unique<field_test::JournalDevice>(app_->device);
    inner_ = app_->device;
    app_->device = journal_.get();
  }
  void TearDown() override {
    // The real device goes back before the base tears down, so that the base deals with the device
    // it set up. app_ can be null if the setup failed.
    if (app_) app_->device = inner_;
    DeviceTest::TearDown();
  }
  D3DLIGHT9 Light(DWORD index) {
    D3DLIGHT9 l{};
    // Asks the wrapped device directly: this shows what really reached it and adds nothing to the
    // journal.
    EXPECT_EQ(inner_->GetLight(index, &l), S_OK);
    return l;
  }
  Lines& journal() { return journal_->journal; }

  std::unique_ptr<field_test::JournalDevice> journal_;
  IDirect3DDevice9* inner_ = nullptr;
};

TEST_F(FieldLights, NoLightEnabledSwitchesLightingOffAndTouchesNoLight) {
  SFieldSetting s;
  ASSERT_EQ(ApplyFieldLights(&s), S_OK);
  EXPECT_EQ(journal(), Lines{"state LIGHTING 0x0"});
}

TEST_F(FieldLights, EnabledLightsAreSetAndEveryIndexSwitched) {
  SFieldSetting s;
  s.lightEnabled[0] = 1;
  // Copies the first light because the second and later ones have no usable defaults. Leaving
  // index 1 off between two enabled lights checks that it is switched off explicitly, so a light
  // left on by an earlier setting cannot stay on.
  s.lights[2] = s.lights[0];
  s.lightEnabled[2] = 1;
  ASSERT_EQ(ApplyFieldLights(&s), S_OK);
  EXPECT_EQ(journal(), (Lines{"state LIGHTING 0x1", "light 0", "enable 0 1", "enable 1 0", "light 2", "enable 2 1",
                              "enable 3 0", "enable 4 0", "enable 5 0", "enable 6 0", "enable 7 0"}));
  EXPECT_FLOAT_EQ(Light(2).Diffuse.r, 0.7f);
}

TEST_F(FieldLights, LightScaleHalvesDiffuseAndAmbientButNotSpecular) {
  SFieldSetting s;
  s.lightScale = 0.5f;
  // Index 5 stands apart from 0, so scaling only the first light would be noticed.
  for (int i : {0, 5}) {
    s.lightEnabled[i] = 1;
    D3DLIGHT9& l = s.lights[i];
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Direction = {0, -1, 0};
    l.Diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
    l.Ambient = {0.2f, 0.2f, 0.2f, 0.1f};
    l.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  ASSERT_EQ(ApplyFieldLights(&s), S_OK);
  for (DWORD i : {0u, 5u}) {
    SCOPED_TRACE(i);
    const D3DLIGHT9 l = Light(i);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 0.4f);
    // Alpha is scaled with the colours: 1.0 becomes 0.5 here and the ambient 0.1 becomes 0.05.
    EXPECT_FLOAT_EQ(l.Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(l.Ambient.g, 0.1f);
    EXPECT_FLOAT_EQ(l.Ambient.a, 0.05f);
    EXPECT_FLOAT_EQ(l.Specular.r, 1.0f);
  }
  EXPECT_FLOAT_EQ(s.lights[0].Diffuse.r, 0.8f);  // the record keeps its colours
}

TEST_F(FieldLights, AmbientIsScaledChannelByChannelAlphaIncluded) {
  // Each byte is scaled, rounded and held within 0 to 255. At 0.5, 0x21 is 33 and gives 16.5,
  // rounded to 17 (0x11), and 0xFF gives 127.5, rounded to 0x80. At 2, 0xC0 would be 384 and stops
  // at 0xFF.
  const struct {
    const char* name;
    std::uint32_t ambient;
    float scale;
    const char* expected;
  } cases[] = {
      {"scale 1 sets the colour as it is", 0x80402010u, 1.0f, "state AMBIENT 0x80402010"},
      {"scale 0.5 halves every channel, rounding", 0xFF804021u, 0.5f, "state AMBIENT 0x80402011"},
      {"scale 2 saturates at 255", 0x80C04010u, 2.0f, "state AMBIENT 0xFFFF8020"},
      {"a negative scale gives black", 0xFFFFFFFFu, -1.0f, "state AMBIENT 0x0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal lives as long as the test, so it is emptied before each case to hold only that
    // case's calls.
    journal().clear();
    SFieldSetting s;
    s.ambient = c.ambient;
    s.lightScale = c.scale;
    ASSERT_EQ(ApplyFieldAmbient(&s), S_OK);
    EXPECT_EQ(journal(), Lines{c.expected});
  }
}

TEST_F(FieldLights, FogOffSetsOnlyTheSwitch) {
  SFieldSetting s;
  ASSERT_EQ(ApplyFieldFog(&s), S_OK);
  EXPECT_EQ(journal(), Lines{"state FOGENABLE 0x0"});
}

TEST_F(FieldLights, FogIsLinearRangeFogWithItsDistances) {
  const struct {
    const char* name;
    float start, end, reference, distance;
    // With a reference distance, both limits move by distance - reference: 80 - 100 = -20 turns 30
    // and 500 into 10 and 480, and 150 - 100 = 50 turns 10 into 60. Each limit stops at 0, so 10
    // and 15 both become 0. A reference of 0 turns the shift off.
    float expectedStart, expectedEnd;
  } cases[] = {
      {"no reference distance keeps start and end", 10, 500, 0, 80, 10, 500},
      {"reference 100 at distance 80 draws the fog 20 closer", 30, 500, 100, 80, 10, 480},
      {"never below 0", 10, 15, 100, 80, 0, 0},
      {"a farther camera pushes the fog away", 10, 500, 100, 150, 60, 550},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    SFieldSetting s;
    s.fogEnabled = 1;
    s.fogColor = 0xFF102030u;
    s.fogStart = c.start;
    s.fogEnd = c.end;
    s.fogReferenceDistance = c.reference;
    s.distance = c.distance;
    ASSERT_EQ(ApplyFieldFog(&s), S_OK);
    EXPECT_EQ(journal(), (Lines{"state FOGENABLE 0x1", "state FOGVERTEXMODE 0x3", "state FOGTABLEMODE 0x0",
                                "state FOGCOLOR 0xFF102030", "state RANGEFOGENABLE 0x1",
                                FloatState("FOGSTART", c.expectedStart), FloatState("FOGEND", c.expectedEnd)}));
    EXPECT_EQ(s.fogStart, c.start);  // the record keeps its own values
  }
}

TEST_F(FieldLights, ADeviceWithoutVertexFogGetsTableFog) {
  // Only the linear value of this state is refused, so setting the vertex mode to 0 later still
  // succeeds.
  journal_->refuseState = D3DRS_FOGVERTEXMODE;
  journal_->refuseValue = D3DFOG_LINEAR;
  SFieldSetting s;
  s.fogEnabled = 1;
  // The refused state is not passed on as an error, because table fog takes its place.
  ASSERT_EQ(ApplyFieldFog(&s), S_OK);
  // Only the first four calls differ from the usual sequence. Taking them needs at least four
  // entries in the journal.
  const Lines head(journal().begin(), journal().begin() + 4);
  EXPECT_EQ(head, (Lines{"state FOGENABLE 0x1", "state FOGVERTEXMODE 0x3 refused", "state FOGTABLEMODE 0x3",
                         "state FOGVERTEXMODE 0x0"}));
  DWORD table = 0;
  // Read from the wrapped device, to confirm that the fallback took effect there and was not
  // merely journalled.
  inner_->GetRenderState(D3DRS_FOGTABLEMODE, &table);
  EXPECT_EQ(table, static_cast<DWORD>(D3DFOG_LINEAR));
}

}  // namespace
