// The dialogs' row of buttons: a button that would pass the window's right
// edge goes on the next line, one that fits stays beside the last.
#include "host/ui/imgui/imgui_layout.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

namespace {

TEST(ImguiLayout, AButtonGoesBelowWhenItWouldPassTheRightEdge) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(800.0f, 600.0f);
  io.IniFilename = nullptr;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // the atlas is built before a frame
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
  ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoSavedSettings);
  ImGui::Button("first##b1");
  struct case_t {
    const char* name;
    std::string label;
    bool fits;
  };
  const case_t cases[] = {
      {"a short one fits", "ok##b2", true},
      {"a long one does not", std::string(40, 'x') + "##b3", false},
      {"the hidden id takes no room", "ok##" + std::string(200, 'y'), true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::ui::draw::fits_beside_last(c.label), c.fits);
  }
  ImGui::End();
  ImGui::EndFrame();
  ImGui::DestroyContext(context);
}

}  // namespace
