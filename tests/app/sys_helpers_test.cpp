/*
 * Checks how HResultToText names result codes, and how long the text it returns stays valid when
 * more calls follow on the same thread or on another.
 */
#include "app/sys_helpers.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A code without a name comes back as 0x and eight lowercase hex digits, padded with zeros.
TEST(SysHelpers, HResultNames) {
  struct case_t {
    HRESULT hr;
    const char* text;
  } cases[] = {
      {0, "success"},
      {E_FAIL, "E_FAIL"},
      {MAKE_HRESULT(1, 0x876, 2152), "D3DERR_DEVICELOST"},
      {MAKE_HRESULT(1, 0x876, 2908), "D3DXERR_CANNOTREMOVELASTITEM"},
      {MAKE_HRESULT(0, 0x876, 2168), "S_PRESENT_OCCLUDED"},
      {0x00000abc, "0x00000abc"},
      {static_cast<HRESULT>(0x8badf00d), "0x8badf00d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(HResultToText(c.hr), c.text);
  }
}

TEST(SysHelpers, HResultTextsLastSixteenCallsPerThread) {
  const char* first = HResultToText(1);
  std::string first_text = first;
  std::thread other([] {
    for (int i = 0; i < 100; ++i) HResultToText(E_FAIL);
  });
  other.join();
  EXPECT_EQ(std::string(first), first_text) << "another thread overwrote this thread's text";
  // These fifteen calls bring this thread to sixteen, the last point at which the first text must
  // still be intact.
  for (int i = 2; i <= 16; ++i) HResultToText(i);
  EXPECT_EQ(std::string(first), first_text);
  const char* seventeenth = HResultToText(17);
  EXPECT_EQ(seventeenth, first);  // the 17th result reuses the first slot
}

}  // namespace
