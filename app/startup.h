// The life of the program: start-up, the message loop and the release of
// what start-up made, in order.
#pragma once

#include <string>
#include <vector>

struct startup_options_t {
  bool headless = false;
  long frames = -1;        // quit after this many frames of the loop; -1 runs until WM_QUIT
  std::string screenshot;  // where to save the last frame, empty for none
  std::string input;       // key and pad events to replay (headless only), empty for none
  long seed = -1;          // the seed of every random draw, -1 for a fresh one each run
  // The effect numbers the gallery plays instead of the start script; empty
  // runs the start script.
  std::vector<int> effect_gallery;
};

// The screen scale (the logical screen's size in the configured screen),
// the letterbox's aspect, the base text size ((int)(scale x 25)) and whether
// a pad was opened at start-up.
extern double g_ScreenScale;
extern double g_LetterboxAspect;
extern int g_BaseTextSize;
extern int g_PadState;

// The log file's path: "solmarch_21.log" in the write folder.
std::wstring StartupLogFilePath();

// Fills every hook table and installs every service that start-up gives the
// parts of the program; needs no window.
void InstallHooks();
// Logs one line per entry the hook tables still leave empty; how many.
int ReportEmptyTables();
// Logs one line per service class still answering with its neutral object
// ("start-up: service <name> is neutral"), in name order; how many.
int ReportNeutralServices();

// Runs the program; the process's exit code.
int RunProgram(const startup_options_t& options);
