// The shell's input and cursor set-up as start-up uses it: the cursor
// table with the cursor kind limited to it, and the pad opened by its stored
// identity or found on its own.
#include "app/input_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/cursor.h"
#include "base/registry_store.h"
#include "core/surroundings_service.h"
#include "host/fs/fs.h"
#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "platform/input/di_application.h"
#include "tests/support/temp_roots.h"

namespace {

class InputSetup : public ::testing::Test {
 protected:
  // The scene cores' cursor requests reach the cursor, as start-up installs it.
  void SetUp() override {
    struct cursor_requests_t : ostrel::core::surroundings_service_t {
      void set_cursor_mode(int mode) override { SetCursorMode(mode); }
    };
    ostrel::core::surroundings_service_slot().install(std::make_shared<cursor_requests_t>());
  }
  void TearDown() override {
    g_CursorTable.clear();
    g_CursorKind = 2;
  }
};

TEST_F(InputSetup, TheCursorKindIsLimitedToTheTableThatLoaded) {
  struct row_t {
    const char* name;
    int bytes;  // -1: no file
    int kind_before;
    std::size_t records;
    int kind;
  };
  const row_t rows[] = {
      {"two records and a partial one", 1000, 5, 2, 1},
      {"a kind inside the table stays", 1000, 0, 2, 0},
      {"shorter than one record", 359, 5, 0, -1},
      {"no file keeps the kind", -1, 5, 0, 5},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    test_support::temp_roots_t roots;
    if (r.bytes >= 0) {
      const std::string folder = roots.root(host::fs::folder_t::data) + "data";
      ASSERT_TRUE(host::fs::create_folders(folder));
      ASSERT_TRUE(host::fs::replace_file(folder + "/mainCursor.dat", std::string(static_cast<std::size_t>(r.bytes), '\0')));
    }
    g_CursorKind = r.kind_before;
    LoadCursorTableAndLimitKind();
    EXPECT_EQ(g_CursorTable.size(), r.records);
    EXPECT_EQ(g_CursorKind, r.kind);
    EXPECT_FALSE(CursorHasImage());
  }
}

TEST_F(InputSetup, APadOpensByItsStoredIdentityOrOnItsOwn) {
  namespace scripted = host::input::headless;
  // Two twin sticks and a controller; the input layer's shut-down at the end
  // unplugs them.
  InitializeInput();
  ASSERT_NE(g_DIApplication, nullptr);
  scripted::pad_description_t stick;
  stick.controller = false;
  scripted::plug_pad(stick);
  scripted::plug_pad(stick);
  scripted::pad_description_t pad;
  pad.product[0] = 5;
  scripted::plug_pad(pad);
  const GUID second = host::input::enum_game_controllers()[1].instance;
  BYTE identity[16];
  std::memcpy(identity, &second, sizeof identity);

  EXPECT_TRUE(OpenPadDevice(nullptr, identity, 0xFFFFFFFF));
  EXPECT_TRUE(g_DIApplication->PadInstance() == second);
  EXPECT_TRUE(OpenPadDevice(nullptr, nullptr, 0));  // an XInput user
  EXPECT_TRUE(g_DIApplication->IsXInputPad());
  EXPECT_TRUE(OpenPadDevice(nullptr, nullptr, 0xFFFFFFFF));  // the controller comes first
  EXPECT_TRUE(g_DIApplication->IsXInputPad());
  identity[0] ^= 0xFF;  // a pad that is not there
  EXPECT_FALSE(OpenPadDevice(nullptr, identity, 0xFFFFFFFF));
  EXPECT_FALSE(g_DIApplication->HasPad());

  UninitializeInput();
  EXPECT_EQ(g_DIApplication, nullptr);
  EXPECT_TRUE(host::input::enum_game_controllers().empty());
}

}  // namespace
