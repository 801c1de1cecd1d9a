// The debug text panel: switched by typed commands while the application key
// is held, and its lines gathered from the suppliers in order.
#include "core/debugdraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_input.h"

namespace {

using namespace ostrel;

class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    debugdraw::panel_hooks().typed_text = [this] { return &typed; };
    hold_key(true);
    state.window_active = true;
  }

  // The keyboard's application key (DirectInput 0xDD) in the input record.
  void hold_key(bool held) { input_info::frame_input().now.keys[0xDD] = held; }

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
  std::string typed;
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

  // With the panel off, part commands do nothing.
  type("tvisible");
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_TRUE(debug.raw->text->visible);
}

TEST_F(DebugDrawTest, NothingHappensWithoutTheKeyOrAnActiveWindow) {
  hold_key(false);
  type("debugdraw");
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_EQ("debugdraw", typed);
  hold_key(true);
  state.window_active = false;
  debug.raw->input(state);
  EXPECT_FALSE(debug.raw->text->shown);
  EXPECT_EQ("debugdraw", typed);  // untouched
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
