// The menus' table to the shell, filled for tests that run menus without the
// shell. Start-up fills it from the shell's settings; the test main empties it
// after every test.
#pragma once

#include "ui/ui_hooks.h"

namespace test_support {

inline void fill_ui_tables() { ui::fill_standalone_hooks(); }

}  // namespace test_support
