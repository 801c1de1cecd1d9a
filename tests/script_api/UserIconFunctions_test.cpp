// The user icon sheet from the scripts: `_LoadUserIcon` with its BOOL
// answer, a relative name taken from the picture folder, an empty name
// releasing the sheet, a sheet without cells refused, and what
// `_GetUserIconInfo` and `_GetUserIconPath` report; and the list menus'
// default frame pictures of `_SetMenuDefaultFrame`.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <tolua++.h>

#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "script_api/ScriptAPI.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/story_harness.h"
#include "ui/list_menu/list_menu.h"

namespace {

class UserIconFunctions : public test_support::StoryHarness {
 protected:
  UserIconFunctions() : StoryHarness(&OpenScriptAPI) {}
  void SetUp() override {
    StoryHarness::SetUp();
    pictures_.Png("bmp\\icons.png", 64, 32);
    // Written before the story starts, which indexes the folders.
    pictures_.Png("bmp\\menu0.png", 16, 16);
    pictures_.Png("bmp\\menu1.png", 16, 16);
    app_ = d3d_test::StartNullDevice();
    ASSERT_NE(app_, nullptr);
    script("start", "return nil");
    ASSERT_TRUE(start());
  }
  void TearDown() override {
    D3DFont::ClearUserIcon();
    StoryHarness::TearDown();
    if (g_D3DApplication) g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
  }

  // Runs Lua in the story's state; the error, or nothing.
  static std::string Eval(const std::string& code) {
    lua_State* L = g_ScriptManager->state;
    std::string out;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
      lua_pop(L, 1);
    }
    return out;
  }
  // The value a BOOL global holds.
  static std::int32_t Bool(const char* global) {
    lua_State* L = g_ScriptManager->state;
    lua_getglobal(L, global);
    const auto* b = static_cast<const ScriptBOOL*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    return b ? b->value : -1;
  }
  static std::string Text(const char* global) {
    lua_State* L = g_ScriptManager->state;
    lua_getglobal(L, global);
    const char* s = lua_tostring(L, -1);
    std::string out = s ? s : "nil";
    lua_pop(L, 1);
    return out;
  }

  D3DApplication* app_ = nullptr;
  d3d_test::PictureFiles pictures_;
};

TEST_F(UserIconFunctions, LoadReportAndRelease) {
  ASSERT_EQ(Eval("b = _LoadUserIcon('icons', 8, 4, 32) i = _GetUserIconInfo() "
                 "info = i.div_x .. ',' .. i.div_y .. ',' .. i.size path = _GetUserIconPath()"),
            "");
  EXPECT_EQ(Bool("b"), 1);
  EXPECT_EQ(Text("info"), "8,4,32");
  const std::string full = Text("path");
  EXPECT_TRUE(full.ends_with("\\bmp\\icons.png")) << full << ": the picture folder's file";
  // A copy changes only itself.
  ASSERT_EQ(Eval("i.div_x = 2 j = _GetUserIconInfo() again = j.div_x"), "");
  EXPECT_EQ(Text("again"), "8");

  // A sheet without cells is refused and the loaded one stays.
  for (const char* args : {"0, 4, 32", "8, -1, 32", "8, 4, 0"}) {
    SCOPED_TRACE(args);
    log.clear();
    ASSERT_EQ(Eval(std::string("b = _LoadUserIcon('icons', ") + args + ") path = _GetUserIconPath()"), "");
    EXPECT_EQ(Bool("b"), 0);
    EXPECT_EQ(Text("path"), full);
    EXPECT_NE(log.text().find("_LoadUserIcon: refused"), std::string::npos) << log.text();
  }

  // A missing picture: no sheet, BOOL 0.
  ASSERT_EQ(Eval("b = _LoadUserIcon('none', 8, 4, 32) path = _GetUserIconPath()"), "");
  EXPECT_EQ(Bool("b"), 0);
  EXPECT_EQ(Text("path"), "");

  // An empty name releases the sheet.
  ASSERT_EQ(Eval("_LoadUserIcon('icons', 8, 4, 32) b = _LoadUserIcon('', 1, 1, 1) i = _GetUserIconInfo() "
                 "info = i.div_x .. ',' .. i.div_y .. ',' .. i.size path = _GetUserIconPath()"),
            "");
  EXPECT_EQ(Bool("b"), 0);
  EXPECT_EQ(Text("info"), "16,16,16");
  EXPECT_EQ(Text("path"), "");
  ASSERT_EQ(Eval("_LoadUserIcon('icons', 8, 4, 32) _ReleaseUserIcon() path = _GetUserIconPath()"), "");
  EXPECT_EQ(Text("path"), "");
}

TEST_F(UserIconFunctions, TheDefaultMenuFrameTakesTheNumberedPictures) {
  const auto framed = [] {
    auto* menu = CMenu::Create(new CMenu(), CMenu::kAuto, 0, 0, 20, nullptr, nullptr, 0);
    std::vector<bool> out;
    for (const com_ptr<D3DTexture>& p : menu->pictures) out.push_back(p != nullptr);
    delete menu;
    return out;
  };
  ASSERT_EQ(Eval("_SetMenuDefaultFrame('menu')"), "");
  EXPECT_EQ(framed(), (std::vector<bool>{true, true, false, false, false}));
  ASSERT_EQ(Eval("_SetMenuDefaultFrame()"), "");
  EXPECT_EQ(framed(), (std::vector<bool>(5, false)));
}

}  // namespace
