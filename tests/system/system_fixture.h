// The system screens' tests: the save container's fixture (a temp write
// folder, a new game's data, the scenario's later steps journalled, the
// headless answerer), a headless main window, the script host's Lua state
// for the `system_voice` hooks, and the sound device with the three
// interface sounds told apart by their lengths. Sounds and questions are
// read back in the order they happened.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/frame_input.h"
#include "host/input/input_types.h"
#include "core/sound/sound.h"
#include "host/fs/fs.h"
#include "platform/sound/DirectSound.h"
#include "system/menu/messagebox.h"
#include "system/menu/queries.h"
#include "system/menu/toplevel.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/scenario/save/save_fixture.h"
#include "tests/support/main_window.h"
#include "tests/ui/menu2/widget_fixture.h"

namespace system_test {

using ostrel::system::messagebox_t;
using ostrel::system::TopLevelMenuQueue;

class SystemTest : public save_test::SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    window_ = std::make_unique<test_support::main_window_t>();
    widget_test::ResetWidgets();
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    ostrel::sound::clear_cache();
    ostrel::sound::volume_levels() = {};
    const std::string data = roots.root(host::fs::folder_t::data);
    for (std::size_t i = 0; i < kSounds.size(); ++i)
      sound_test::WriteAll(data + "sound/" + kSounds[i] + ".wav",
                           sound_test::WavBytes(std::vector<std::int16_t>(100 * (i + 1), 1000)));
    hook_calls().clear();
    hook_answers().clear();
    // Every system_voice hook is a recorder that answers as the test says.
    LuaScript::ScriptHooks().open_api = [](lua_State* L) { lua_register(L, "note_hook", &note_hook); };
    files["\\g\\script\\_global.scb"] =
        "system_voice = setmetatable({}, {__index = function(t, name) "
        "return function() return note_hook(name) end end})\n";
    ASSERT_TRUE(Script::Startup());
    ostrel::input_info::frame_input() = {};
  }
  void TearDown() override {
    auto& queue = TopLevelMenuQueue();
    while (!queue.empty()) queue.pop_front();
    ostrel::sound::clear_cache();
    DirectSound::Shutdown();
    window_.reset();
    SaveTest::TearDown();
  }

  // The hooks called, in order, and what each answers: absent nothing at
  // all (handled), true or false.
  static std::vector<std::string>& hook_calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  static std::map<std::string, bool>& hook_answers() {
    static std::map<std::string, bool> answers;
    return answers;
  }
  static int note_hook(lua_State* L) {
    const std::string name = lua_tostring(L, 1);
    hook_calls().push_back(name);
    const auto it = hook_answers().find(name);
    if (it == hook_answers().end()) return 0;
    lua_pushboolean(L, it->second);
    return 1;
  }

  // Runs Lua in the script host's state (the hooks' table).
  void lua(const std::string& code) {
    lua_State* L = g_ScriptManager->state;
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
  }

  // The interface sounds started since the last call, in order.
  std::vector<std::string> sounds() {
    std::vector<DSSound*> fresh;
    for (DSSound* s : g_DirectSound->m_buffers)
      if (s->m_serial > last_sound_) fresh.push_back(s);
    std::sort(fresh.begin(), fresh.end(), [](const DSSound* a, const DSSound* b) { return a->m_serial < b->m_serial; });
    std::vector<std::string> out;
    for (const DSSound* s : fresh) {
      last_sound_ = s->m_serial;
      const std::size_t n = s->m_bytes / 200;
      out.push_back(n >= 1 && n <= kSounds.size() ? kSounds[n - 1] : "unknown sound");
    }
    return out;
  }

  // The newest open message box, or null.
  static std::shared_ptr<messagebox_t> front_box() {
    auto& queue = TopLevelMenuQueue();
    return queue.empty() ? nullptr : std::dynamic_pointer_cast<messagebox_t>(queue.front());
  }
  // The box's lines and buttons as UTF-8, "|" between them.
  static std::string texts(messagebox_t& box) {
    std::string out;
    for (const menu2::CMenu2Item& item : box.menu().columns[0].items) {
      if (!out.empty()) out += '|';
      out += host::text::cp932_to_utf8(item.text);
    }
    return out;
  }
  // The player chooses the button with that code.
  static void choose(messagebox_t& box, int code) {
    menu2::CMenu2& m = box.menu();
    for (int row = 0; row < static_cast<int>(m.columns[0].items.size()); ++row) {
      if (m.columns[0].items[static_cast<std::size_t>(row)].GetIntValue() == code) {
        m.cursor = menu2::Grid{0, row};
        m.Decide(true, &m.cursor, false);
        return;
      }
    }
    ADD_FAILURE() << "no button " << code;
  }
  static void cancel(messagebox_t& box) { box.menu().Decide(false, nullptr, false); }

  // One frame of the host with these keys (DirectInput codes) down; whether
  // the scene under it steps.
  static bool frame(std::initializer_list<int> keys = {}) {
    ostrel::input_info::reading_t r;
    for (int k : keys) r.keys[static_cast<std::size_t>(k)] = true;
    ostrel::input_info::frame_input().step(r);
    CProcess* host = FindProcessByName("SystemMenu");
    return host ? host->Update(1.0 / 60) != 0 : true;
  }

  const std::vector<std::string> kSounds{"se001", "se002", "se003"};
  std::unique_ptr<test_support::main_window_t> window_;

 private:
  std::uint64_t last_sound_ = 0;
};

}  // namespace system_test
