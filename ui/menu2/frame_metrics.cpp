/*
 * Loads the frame metrics on first request into one function-local static that later calls share;
 * a reload overwrites that same object, so references handed out earlier see the new values.
 */
#include "ui/menu2/frame_metrics.h"

#include "base/log_print.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace menu2 {

namespace {

MainFrameMetrics ReadGridFrameMetrics() {
  MainFrameMetrics metrics{};
  DWORD size = 0;
  void* bytes = LoadFileA(DataPathA(g_PathTableA, kDataPathDataRow, "mainFrame.dat"), &size, 0);
  if (!bytes) return metrics;
  if (!ParseMainFrameMetrics(bytes, size, &metrics))
    print_log("error: mainFrame size error. %d != %d", static_cast<int>(sizeof metrics.values), static_cast<int>(size));
  // The loaded buffer is owned here and is freed whether or not the parse succeeded.
  LocalFree(bytes);
  return metrics;
}

MainFrameMetrics& GridFrameMetrics() {
  static MainFrameMetrics metrics = ReadGridFrameMetrics();
  return metrics;
}

}  // namespace

const MainFrameMetrics& GetMainFrameMetrics() { return GridFrameMetrics(); }

void ReloadMainFrameMetrics() { GridFrameMetrics() = ReadGridFrameMetrics(); }

}  // namespace menu2
