// Start-up's part of the cursor: the table from "mainCursor.dat" and the
// cursor kind limited to it.
#include "app/input_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/cursor.h"
#include "base/registry_store.h"
#include "host/fs/fs.h"
#include "host/input/headless/headless_input.h"
#include "host/input/input.h"
#include "host/registry/registry.h"
#include "platform/input/di_application.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(InputSetup, TheCursorKindIsLimitedToTheTableThatLoaded) {
  struct row_t {
    const char* name;
    int bytes;  // -1: no file
    DWORD stored_kind;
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
    ASSERT_TRUE(RegWriteDword("main", "CursorImage", r.stored_kind));
    if (r.bytes >= 0) {
      const std::string folder = roots.root(host::fs::folder_t::data) + "data";
      ASSERT_TRUE(host::fs::create_folders(folder));
      ASSERT_TRUE(host::fs::replace_file(folder + "/mainCursor.dat", std::string(static_cast<std::size_t>(r.bytes), '\0')));
    }
    LoadCursorSettings();
    EXPECT_EQ(g_CursorTable.size(), r.records);
    EXPECT_EQ(g_CursorKind, r.kind);
    EXPECT_EQ(g_CursorSpeed, 4);
    EXPECT_EQ(g_CursorAutoMove, 1);
  }
  g_CursorTable.clear();
  g_CursorKind = 2;
}

TEST(InputSetup, TheStoredPadIsOpenedOrTheFirstOneFound) {
  namespace scripted = host::input::headless;
  struct row_t {
    const char* name;
    DWORD enable;
    DWORD state;
    int identity_size;  // 0: none stored
    bool opened_second;
    bool any;
  };
  const row_t rows[] = {
      {"the stored instance", 1, 1, 16, true, true},
      {"no identity: the first pad", 1, 1, 0, false, true},
      {"state off: the first pad", 1, 0, 16, false, true},
      {"an identity of another size: the first pad", 1, 1, 7, false, true},
      {"pads switched off", 0, 1, 16, false, false},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    test_support::temp_roots_t roots;
    // Two pads; the input layer's shut-down at the end of the row unplugs them.
    scripted::pad_spec_t stick;
    stick.controller = false;
    scripted::plug_pad(stick);
    stick.product[0] = 9;
    scripted::plug_pad(stick);
    const GUID wanted = host::input::enum_game_controllers()[1].instance;
    RegWriteDword("main", "PadEnable", r.enable);
    RegWriteDword("main", "PadState", r.state);
    BYTE identity[16] = {};
    std::memcpy(identity, &wanted, 16);
    if (r.identity_size) RegWriteValue(HKEY_CURRENT_USER, "main", "PadIdentity", REG_BINARY, identity, r.identity_size);
    StartInput(nullptr);
    ASSERT_NE(g_DIApplication, nullptr);
    EXPECT_EQ(g_DIApplication->HasPad(), r.any);
    if (r.any) EXPECT_EQ(g_DIApplication->m_padInstance == wanted, r.opened_second);
    StopInput();
    EXPECT_TRUE(host::input::enum_game_controllers().empty());
  }
}

}  // namespace
