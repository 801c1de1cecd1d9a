// The grid-menu toolkit's copy of the frame set metrics ("mainFrame.dat"),
// loaded on first use and kept for the program's life.
#pragma once

#include "ui/main_frame_metrics.h"

namespace menu2 {

// All 0 when the file is missing or not exactly 64 bytes (logged).
const MainFrameMetrics& GetMainFrameMetrics();

// Reads the file again (start-up data changes and tests).
void ReloadMainFrameMetrics();

}  // namespace menu2
