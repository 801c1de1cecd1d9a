// The per-frame callback list: priority order with later entries after
// equal ones, and a top-level drawing entry cleared by its hook only.
#include "core/frame_callbacks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_calls;
void draw_a(void* hook) { g_calls += *static_cast<const char*>(hook); }
void draw_b(void* hook) { g_calls += static_cast<char>(*static_cast<const char*>(hook) - 'a' + 'A'); }

void run_all() {
  for (FrameCallback& c : FrameCallbackList)
    if (c.function) c.function(c.argument);
}

TEST(FrameCallbacks, EntriesRunByPriorityAndOnlyTheHooksOwnEntryIsRemoved) {
  g_calls.clear();
  char x = 'x', y = 'y', z = 'z';
  AddFrameCallback(0, &draw_a, &x);
  AddFrameCallback(-1, &draw_a, &y);
  AddFrameCallback(0, &draw_b, &x);
  AddFrameCallback(0, &draw_a, &z);
  run_all();
  EXPECT_EQ(g_calls, "yxXz");
  EXPECT_FALSE(RemoveToplevelDraw(&y, &draw_b)) << "another callback for the same object";
  EXPECT_TRUE(RemoveToplevelDraw(&x, &draw_a));
  EXPECT_FALSE(RemoveToplevelDraw(&x, &draw_a)) << "already cleared";
  g_calls.clear();
  run_all();
  EXPECT_EQ(g_calls, "yXz");
  EXPECT_EQ(FrameCallbackList.size(), 4u) << "the frame drops the dead entry on its walk";
}

}  // namespace
