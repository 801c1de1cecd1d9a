/*
 * Installs a sink that keeps the last line, then checks the text that log and log_fail hand to it
 * and the result log_fail passes back.
 */
#include "host/base/host_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_last;
void capture(const char* line) { g_last = line; }

TEST(HostLog, LinesReachTheInstalledSinkAndLongLinesAreCut) {
  // The sink is shared by the whole process, so each test puts the previous one back at its end.
  auto previous = host::set_log_sink(&capture);
  host::log("D3DTexture::Load: %s \"%s\"", "not found", "sys\\title.png");
  EXPECT_EQ(g_last, "D3DTexture::Load: not found \"sys\\title.png\"");
  host::log("%s", std::string(10000, 'x').c_str());
  EXPECT_EQ(g_last.size(), 4095u);
  host::set_log_sink(previous);
}

TEST(HostLog, LogFailWritesOneLineAndReturnsTheResult) {
  auto previous = host::set_log_sink(&capture);
  EXPECT_EQ(host::log_fail(E_FAIL, "D3DXSaveSurfaceToFile", "surface cannot be read"), E_FAIL);
  EXPECT_EQ(g_last, "D3DXSaveSurfaceToFile: surface cannot be read");
  EXPECT_EQ(host::log_fail(E_INVALIDARG, "D3DXLoadSurfaceFromFileInMemory", std::string("bad header")),
            E_INVALIDARG);
  EXPECT_EQ(g_last, "D3DXLoadSurfaceFromFileInMemory: bad header");
  host::set_log_sink(previous);
}

}  // namespace
