/*
 * Checks the queue of script requests that a core works through during its updates. Requests are
 * pushed with an optional script, label and callbacks; an update with the body on top calls them
 * through the fixture, which logs each call and decides by its return value whether a script
 * started. Requests that start nothing are run one after another in the same update, while a
 * started script halts the queue and leaves its after callback for later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script_queue.h"
#include "core_fixture.h"
#include "platform/files/data_path.h"

namespace {

using core_test::CoreTest;
using ostrel::core::script_queue_t;

// A script name through the path table's script entry, as the queue resolves it.
std::string script_path(const char* name) { return DataPathA(g_PathTableA, 7, name); }

// The core holds a bare pointer to the queue, so the destructor ends the core before the queue.
// The body is not deleted here.
struct queued_scene {
  std::unique_ptr<script_queue_t> queue = std::make_unique<script_queue_t>();
  std::shared_ptr<ostrel::core::core_t> core =
      ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, queue.get());
  CProcess* body = new CProcess("Battle");
  ~queued_scene() {
    core.reset();
    queue.reset();
  }
  // A null argument leaves the field unset, which is not the same as an empty string.
  static script_queue_t::request_t request(const char* script, const char* label) {
    script_queue_t::request_t r;
    if (script) r.script = std::make_shared<const std::string>(script);
    if (label) r.label = std::make_shared<const std::string>(label);
    return r;
  }
};

TEST_F(CoreTest, DefaultScriptSkipsTestScriptsInAnyCase) {
  struct row {
    std::vector<std::string> stack;
    std::string expected;
  };
  // Test scripts are passed over whatever their case or extension. If the stack holds nothing
  // else, the test script is still used, and an empty stack gives an empty string.
  const row rows[] = {
      {{"main.lua", "BATTLE_TEST.Lua"}, script_path("main.lua")},
      {{"first.lua", "Test.txt"}, script_path("first.lua")},
      {{"test.lua"}, script_path("test.lua")},
      {{}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    surroundings.stack = r.stack;
    EXPECT_EQ(script_queue_t().default_script(), r.expected);
  }
}

TEST_F(CoreTest, RequestsThatDoNotStartRunBackToBackAndTheQueueDrains) {
  queued_scene scene;
  std::vector<std::string> order;
  auto r1 = queued_scene::request("a.lua", "one");
  r1.before = [&] { order.push_back("before 1"); };
  r1.after = [&] { order.push_back("after 1"); };
  auto r2 = queued_scene::request("b.lua", nullptr);
  r2.after = [&] { order.push_back("after 2"); };
  scene.queue->push(std::move(r1));
  scene.queue->push(std::move(r2));

  // A single update calls both requests, because the fixture's call reports no started script.
  scene.core->update(scene.body, false, 0.02);
  EXPECT_EQ(surroundings.only("call"),
            (std::vector<std::string>{"call " + script_path("a.lua") + " one", "call " + script_path("b.lua") + " "}));
  // "after 1" was replaced by the next request's before it could run.
  EXPECT_EQ(order, (std::vector<std::string>{"before 1", "after 2"}));
  EXPECT_EQ(scene.queue->pending(), 0u);
}

TEST_F(CoreTest, QueueWaitsForTopAndKeepsTheCoreAliveWhileAScriptRuns) {
  queued_scene scene;
  // Returning 1 reports that a script has started, so the queue takes over.
  surroundings.script_call = [](const std::string&, const std::string&) { return 1; };
  bool after_called = false;
  auto r = queued_scene::request(nullptr, "win");
  r.after = [&] { after_called = true; };
  scene.queue->push(std::move(r));
  // Puts another process above the body, which makes the queue wait.
  CProcess* menu = new CProcess("Menu");
  scene.core->update(scene.body, false, 0.02);
  EXPECT_TRUE(surroundings.only("call").empty());
  EXPECT_TRUE(scene.core->draw(scene.body));  // pending requests keep it alive

  delete menu;
  scene.core->update(scene.body, false, 0.02);
  // The unset script is logged as an empty name, hence the two spaces.
  EXPECT_EQ(surroundings.only("call"), (std::vector<std::string>{"call  win"}));
  EXPECT_TRUE(scene.queue->took_over());
  EXPECT_FALSE(after_called);  // the script runs first
  // Drained and on top: the token goes, input waits, the core lets go.
  EXPECT_FALSE(scene.core->draw(scene.body));
  EXPECT_GT(scene.core->state_maker().input_delay, 0.0);
  // Back on top with nothing left to start, the core now runs the callback left over from the
  // finished request.
  scene.core->update(scene.body, false, 0.3);
  EXPECT_TRUE(after_called);
}

}  // namespace
