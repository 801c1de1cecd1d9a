// The staff roll: the process "Staffroll" shows text lines that scroll up the
// screen and pictures that scroll or fade, timed against the music's play
// time so that the roll keeps step with the ending song. When the roll has
// ended, or the player skips it (from the second viewing on), the screen
// fades to the background colour over four seconds, is captured into the
// scenario's default layer and the process ends.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/smart_ptr.h"
#include "core/process.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"


namespace Title {

#pragma pack(push, 1)
struct StaffRollRecord {
  std::int32_t code;
  std::int32_t value;
  char align;
  char text[256];
};
static_assert(sizeof(StaffRollRecord) == 265, "a staff-roll record is 265 bytes");
#pragma pack(pop)

// The records of a file, or none (logged) when its size is not a positive
// multiple of the record.
bool ReadStaffRecords(std::string_view bytes, std::vector<StaffRollRecord>& out);

class CStaffRoll {
 public:
  struct Line {
    double start = 0, end = 0;
    int font = 0;
    int x = 0;
    std::string text;
  };
  struct Picture {
    double start = 0, end = std::numeric_limits<double>::max();
    double fadeIn = 0, fadeOut = 0;
    int kind = 0;
    int x = 0;
    std::string name;
    com_ptr<D3DTexture> texture;
  };

  CStaffRoll();
  ~CStaffRoll();
  bool Load(const char* name);
  // Lays the records out (the second half of Load, apart for tests).
  void Build(const std::vector<StaffRollRecord>& records);
  // Draws the roll at its clock; true once it has reached its end.
  bool Draw(bool whiteText);
  // The roll's clock in milliseconds: the music's play time since the roll
  // began (without a track, the time of the frames it has drawn), plus the
  // fast-forward, at most the end time.
  double Clock() const;
  double SourceTime() const;

  std::vector<Line> pending, shown;
  std::vector<Picture> pendingPictures, shownPictures;
  double zero = 0;
  // The frames' time since the roll began, in milliseconds: the process
  // adds each frame's step.
  double elapsed = 0;
  double endTime = std::numeric_limits<double>::max();
  double fastForward = 0;
  bool musicClock = false;
  com_ptr<D3DFont> fonts[5];
  int lineHeights[5] = {60, 48, 28, 20, 16};
};

class CStaffProcess : public CProcess {
 public:
  CStaffProcess(bool whiteText);
  ~CStaffProcess() override;
  int Update(double dt) override;
  int Draw() override;

  std::vector<std::unique_ptr<CStaffRoll>> rolls;
  bool skipAllowed = false;
  bool whiteText = false;
  bool finished = false;
  double endTimer = std::numeric_limits<double>::max();
};

// `_BeginStaffroll`: the process and its roll; false (logged) when the
// roll's file could not be read, the process then fading out on its own.
bool BeginStaffroll(const char* name, bool whiteText);
CStaffProcess* StaffProcess();

}  // namespace Title
