// The debug text panel: switched by typed commands while the application key
// is held, and its lines gathered from the suppliers in order.
#include "core/debugdraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ostrel;

class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = debugdraw::services();
    auto& s = debugdraw::services();
    s.application_key_held = [this] { return key_held; };
    s.typed_text = [this] { return &typed; };
    s.play_se = [this](const char* name) { sounds.emplace_back(name); };
    state.window_active = true;
  }
  void TearDown() override { debugdraw::services() = saved_; }

  // Types the text and lets the panel read it.
  void type(const char* text) {
    typed += text;
    debug.raw->input(state);
  }
  int listed() {
    int n = 0;
    draw_nodes.for_each([&n](draw::node_t&) { ++n; });
    return n;
  }

  draw::container_t draw_nodes;
  debugdraw::debug_t debug{draw_nodes};
  inputter::state_t state;
  bool key_held = true;
  std::string typed;
  std::vector<std::string> sounds;
  debugdraw::services_t saved_;
};

TEST_F(DebugDrawTest, TypedCommandsSwitchThePanelAndItsParts) {
  EXPECT_FALSE(debug.raw->text->shown);
  type("xxDebugDRAW");
  EXPECT_TRUE(debug.raw->text->shown);
  EXPECT_EQ(1, listed());
  EXPECT_TRUE(typed.empty());
  EXPECT_TRUE(debug.raw->text_key_held());

  type("tvisible");
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_EQ(0, listed());
  type("tvisible");
  EXPECT_TRUE(debug.raw->text->shown);
  type("qvisible");  // no such part: the buffer is cleared anyway
  EXPECT_TRUE(typed.empty());

  type("debugdraw");
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_EQ((std::vector<std::string>{"se001", "se002", "se001", "se002"}), sounds);

  // With the panel off, part commands do nothing.
  type("tvisible");
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_TRUE(debug.raw->text->visible);
}

TEST_F(DebugDrawTest, NothingHappensWithoutTheKeyOrAnActiveWindow) {
  key_held = false;
  type("debugdraw");
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_EQ("debugdraw", typed);
  key_held = true;
  state.window_active = false;
  debug.raw->input(state);
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(DebugDrawTest, LinesComeFromLiveSuppliersInOrder) {
  auto first = debug.raw_push([](std::string& s) { s = "first"; });
  auto gone = debug.raw_push([](std::string& s) { s = "gone"; });
  auto empty = debug.raw_push([](std::string&) {});
  auto last = debug.raw_push([](std::string& s) { s = "last"; });
  gone.reset();
  draw::state_t ds;
  debug.raw->text->draw(ds);
  std::vector<std::string> lines;
  for (const std::string* l : debug.raw->text->lines) lines.push_back(*l);
  EXPECT_EQ((std::vector<std::string>{"first", "last"}), lines);
  EXPECT_EQ(28, debug.raw->text->height);
}

}  // namespace
