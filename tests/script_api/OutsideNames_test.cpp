// The script functions that name a file (a picture, a stand, a face, a
// field) read nothing beside the data folder, however many ".." parts the
// name holds, with loose files there to find.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "scenario/layer/Layers.h"
#include "scenario/text/WindowRecords.h"
#include "script_api/ScriptAPI.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/log_capture.h"

// A named namespace: the script functions' tests share unity chunks.
namespace outside_names {

class OutsideNames : public script_test::ApiHost {
 protected:
  void SetUp() override {
    script_test::ApiHost::SetUp();
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(app_, nullptr);
    script_api::SystemHooks().LimitDifferenceCG = [] { return 0; };
  }
  void TearDown() override {
    Eval("EFFTEST_Release()");
    Script::ClearLayers(nullptr);
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
    script_test::ApiHost::TearDown();
  }
  D3DApplication* app_ = nullptr;
};

bool HasTexture(const char* layer) {
  const Script::CLayer* l = Script::FindPictureLayer(layer);
  return l && l->texture;
}

// The top-left texel of a picture layer's texture.
D3DCOLOR FirstTexel(const char* layer) {
  const Script::CLayer* l = Script::FindPictureLayer(layer);
  IDirect3DTexture9* t = l && l->texture ? l->texture->Texture2D() : nullptr;
  D3DLOCKED_RECT locked{};
  if (!t || FAILED(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
  D3DCOLOR value;
  std::memcpy(&value, locked.pBits, 4);
  t->UnlockRect(0);
  return value;
}

TEST_F(OutsideNames, NamesThatLeaveTheDataFolderOpenNothing) {
  d3d_test::PictureFiles files;
  files.Png("bmp\\visual\\room.png", 16, 16, 0xFF000000);
  // Beside the data folder: each name below reaches these through its folder.
  files.Png("..\\outside.png", 4, 4, 0xFFFF0000);
  files.Raw("..\\outside_field.x", "xof 0303txt 0032\n");
  const struct {
    const char* name;
    const char* script;
    std::function<bool()> read_nothing;
  } cases[] = {
      {"_layer", "_layer('..\\\\..\\\\..\\\\outside', 'BG', 255, 0, 0, 0, -1, -1, -1)",
       [] { return !HasTexture("BG"); }},
      {"_patch",
       "_layer('room', 'BG', 255, 0, 0, 0, -1, -1, -1) _patch('..\\\\..\\\\..\\\\outside', 'BG', 0, 0)",
       [] { return FirstTexel("BG") == 0xFF000000u; }},
      {"_stand", "_stand('..\\\\..\\\\..\\\\outside', 4, 0, 0)", [] { return !HasTexture("..\\..\\..\\outside"); }},
      {"_face", "_face('..\\\\..\\\\..\\\\outside')", [] { return !Script::CurrentWindow().facePlane; }},
      {"EFFTEST_Create", "EFFTEST_Create('..\\\\..\\\\outside_field', '')", [] { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    EXPECT_EQ(Eval(c.script), "");
    EXPECT_TRUE(c.read_nothing()) << log.text();
    EXPECT_NE(log.text().find("leaves its folder"), std::string::npos) << log.text();
    Script::ClearLayers(nullptr);
  }
}

}  // namespace outside_names
