// Every test program runs headless: no window, display or audio device.
#include <gtest/gtest.h>

#include "host/base/headless.h"

int main(int argc, char** argv) {
  host::set_headless(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
