#include "app/startup.h"

#include <string>

#include <gtest/gtest.h>

#include "app/online_install.h"
#include "host/fs/fs.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(Startup, LogFileLivesInTheWriteFolder) {
  test_support::temp_roots_t roots;
  EXPECT_EQ(host::fs::to_disk_path(std::wstring_view(StartupLogFilePath())),
            roots.root(host::fs::folder_t::write) + "solmarch_21.log");
}

// Start-up fills every hook table completely: the report that start-up logs
// finds no empty entry once the hooks are installed (and finds the holes
// before).
TEST(Startup, InstallingTheHooksLeavesNoTableEntryEmpty) {
  EXPECT_GT(ReportEmptyTables(), 0);
  // The online services come first (the network consent asks them before
  // the other parts are installed).
  InstallOnlineServices();
  InstallHooks();
  EXPECT_EQ(ReportEmptyTables(), 0);
}

}  // namespace
