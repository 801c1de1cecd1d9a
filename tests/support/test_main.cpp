// Every test program runs headless: no window, display or audio device. After
// every test the installed services and hook tables go back to their first
// state, so no test leaves a double or an entry behind for the next one.
#include <gtest/gtest.h>

#include "base/installed.h"
#include "host/base/headless.h"

namespace {
class restore_listener_t : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { ostrel::restore_installed(); }
};
}  // namespace

int main(int argc, char** argv) {
  host::set_headless(true);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new restore_listener_t);
  return RUN_ALL_TESTS();
}
