/*
 * Plays scrolling end credits from a file of fixed-size records. BeginStaffroll creates the
 * process and loads one roll, whose Build turns the records into lines and pictures with start and
 * end times. Drawing then depends on the roll's clock, taken from the music position or, without a
 * track, from time added up in Update. The process's Draw notes when its rolls are over or a skip
 * is asked for, and the next Update starts a closing fade and releases the process when it ends.
 */
#include "system/title/staff_roll.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/frame_input.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/sound/Music.h"
#include "scenario/layer/Layers.h"
#include "ui/screen_metrics.h"
#include "ui/text_measure.h"

namespace Title {

namespace {

constexpr double kFadeSeconds = 4.0;
// Indexed by record code minus 10, before the screen scale is applied.
constexpr int kFontHeights[5] = {60, 48, 28, 20, 16};
constexpr int kEscape = 0x01, kLeftControl = 0x1D, kRightControl = 0x9D;

CStaffProcess*& Current() {
  static CStaffProcess* current = nullptr;
  static const bool registered = (ostrel::on_restore([] {
    // The destructor calls Current() and clears the slot itself, so the process must be deleted
    // while the slot still exists.
    if (current) delete current;
    current = nullptr;
  }), true);
  (void)registered;
  return current;
}

IDirect3DDevice9* RollDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

double MusicTime() {
  // The constructor takes 0 to mean that no track is playing.
  if (!g_musicWindow) return 0;
  return static_cast<double>(SendMessageA(g_musicWindow, WM_MUSIC_ELAPSED, 0, 0));
}

int ScreenHeight() {
  const RECT& r = ui::ScreenMetrics().screen_rect;
  // Top plus bottom gives the full height including equal bars above and below: a rectangle from
  // 60 to 660 gives 720.
  return r.bottom + r.top;
}

// y of an entry from the screen height at its start to minus it at its end.
double ScrollY(double clock, double start, double end) {
  const double h = ScreenHeight();
  // Equal times would divide by zero; such an entry counts as scrolled out.
  if (start == end) return -h;
  // With h = 720, start 0 and end 10000, a clock of 2500 gives 0.75 * 1440 - 720 = 360, a quarter
  // of the way up from 720 to -720.
  return (clock - end) / (start - end) * 2 * h - h;
}

bool SkipRequested(const CStaffProcess& p) {
  const auto& in = ostrel::input_info::frame_input();
  return p.skipAllowed && (in.key_down(kEscape) || in.mouse_down(1));
}

}  // namespace

bool ReadStaffRecords(std::string_view bytes, std::vector<StaffRollRecord>& out) {
  // Cleared first, so a refused file leaves no old records behind.
  out.clear();
  if (bytes.empty() || bytes.size() % sizeof(StaffRollRecord) != 0) {
    print_log("SSRData load error(size:%lu %lu)", static_cast<unsigned long>(bytes.size()),
              static_cast<unsigned long>(sizeof(StaffRollRecord)));
    return false;
  }
  out.resize(bytes.size() / sizeof(StaffRollRecord));
  // A raw copy: StaffRollRecord must match the file's layout byte for byte.
  std::memcpy(out.data(), bytes.data(), bytes.size());
  // Forces an end on a text that fills its whole field, because Build reads it as a C string.
  for (StaffRollRecord& r : out) r.text[sizeof r.text - 1] = '\0';
  return true;
}

// Fonts and line heights have to be ready before Build, which adds them up to work out the timing.
CStaffRoll::CStaffRoll() {
  const double scale = ui::ScreenMetrics().screen_scale;
  for (int i = 0; i < 5; ++i) {
    D3DFontDesc desc = GuiFontDescription().variants[0];
    desc.logFont.lfHeight = ostrel::saturate_to_int32(kFontHeights[i] * scale);
    if (SUCCEEDED(D3DFont::GetShared(desc, fonts[i].put(), 0)) && fonts[i]) {
      const int feed = fonts[i]->LineFeed();
      if (feed > 0) lineHeights[i] = feed;
    } else {
      fonts[i].reset();
      // Without its font a line is not drawn but still takes up its nominal height, so the entries
      // around it keep their times.
      lineHeights[i] = ostrel::saturate_to_int32(kFontHeights[i] * scale);
    }
  }
  // Without a track the roll keeps its own time from 0, stepped by the
  // frames: the wall clock would run on through a slow first frame (or the
  // whole roll's length before it) and the roll would be over unseen.
  const double music = MusicTime();
  musicClock = music > 0;
  // Remembers where the track stood when the roll was made; Build and Clock both count from here.
  zero = musicClock ? music : 0.0;
}

CStaffRoll::~CStaffRoll() = default;

double CStaffRoll::SourceTime() const { return musicClock ? MusicTime() : elapsed; }

// Held at endTime, so the roll stops there instead of running on. The fast-forward time is added
// for good, so a roll that was sped up stays ahead of its music.
double CStaffRoll::Clock() const { return std::min(endTime, SourceTime() - zero + fastForward); }

bool CStaffRoll::Load(const char* name) {
  const char* path = name ? DataPathA(g_PathTableA, kDataPathDataRow, name) : nullptr;
  DWORD size = 0;
  void* block = path && FileExists(path, nullptr, nullptr) ? LoadFileA(path, &size, 0) : nullptr;
  std::string bytes;
  if (block) {
    bytes.assign(static_cast<const char*>(block), size);
    LocalFree(block);
  }
  std::vector<StaffRollRecord> records;
  // A missing or unreadable file arrives here as empty bytes and is refused and logged like a
  // damaged one.
  if (!ReadStaffRecords(bytes, records)) return false;
  Build(records);
  return true;
}

// Works in two passes: the first adds up the height of the whole roll, the second gives each entry
// a time in proportion to its position y. Both must advance y for the same records, or the times
// no longer fit the duration.
void CStaffRoll::Build(const std::vector<StaffRollRecord>& records) {
  const ui::screen_metrics_t& screen = ui::ScreenMetrics();
  const double scale = screen.screen_scale;
  const RECT& area = screen.screen_rect;
  const int margin = static_cast<int>(10 * scale);
  const double doubleScreen = 2.0 * ScreenHeight();
  double total = 0;
  for (const StaffRollRecord& r : records) {
    if (r.code >= 10 && r.code <= 14) total += lineHeights[r.code - 10];
    if (r.code == 100 || r.code == 101) total += r.value * scale;
    if (r.code == 101) break;
  }
  // Keeps the divisions by total defined when no record has a height.
  if (total <= 0) total = 1;
  double y = 0, s = 0, duration = 0;
  double lastEnd = 0;
  for (const StaffRollRecord& r : records) {
    switch (r.code) {
      // Turns a position on the track into one on the roll's own clock. It must come before the
      // duration record, which reads s.
      case 0: s = r.value - zero; break;
      case 1:
        duration = r.value;
        // The roll began after its start time on the track, so the part already gone is cut off: a
        // start of 2000 with zero at 5000 gives s = -3000, and a duration of 90000 becomes 87000
        // from 0.
        if (s < 0) {
          duration += s;
          s = 0;
        }
        break;
      case 10: case 11: case 12: case 13: case 14: {
        Line line;
        line.font = r.code - 10;
        line.text = r.text;
        // With a total of 2000, a duration of 100000 and a screen of 720, a line at y = 500 starts
        // at s + 25000 and ends at s + 97000. That is 1440 pixels in 72000, the same 50 per pixel
        // for each line.
        line.start = s + duration * y / total;
        line.end = s + duration * (y + doubleScreen) / total;
        int width = 0, height = 0;
        D3DFont* font = fonts[line.font].get();
        if (font) ui::MeasureText(font, line.text.data(), line.text.data() + line.text.size(), &width, &height);
        switch (r.align) {
          case 'C': line.x = area.left + (area.right - area.left - width) / 2; break;
          case 'L': line.x = area.left + margin; break;
          case 'R': line.x = area.right - width - margin; break;
          default: print_log("font pos err(%c)", r.align); break;
        }
        if (!font) line.x = 0;
        lastEnd = std::max(lastEnd, line.end);
        pending.push_back(std::move(line));
        y += lineHeights[r.code - 10];
        break;
      }
      // Codes 20 to 22 scroll like lines, while 23 to 25 stand at the top of the screen and can
      // fade. None of them advances y, so pictures lie beside the text without lengthening the
      // roll.
      case 20: case 21: case 22: case 23: case 24: case 25: {
        Picture p;
        p.kind = r.code;
        p.name = r.text;
        const char* path = DataPathA(g_PathTableA, 18, r.text);
        if (!path || FAILED(D3DTexture::Get(path, p.texture.put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) ||
            !p.texture) {
          print_log("staffroll visual load error(%s)", r.text);
          // Leaves out this one picture; the rest of the roll is still built.
          break;
        }
        const int width = static_cast<int>(p.texture->imageWidth * scale);
        switch (r.code) {
          case 20: case 23: p.x = area.left + (area.right - area.left - width) / 2; break;
          case 21: p.x = area.left + margin; break;
          case 22: p.x = area.right - width - margin; break;
          case 24: p.x = area.left; break;
          default: p.x = area.right - width; break;
        }
        p.start = s + duration * y / total;
        if (r.code <= 22) {
          p.end = s + duration * (y + doubleScreen) / total;
          lastEnd = std::max(lastEnd, p.end);
        } else {
          // A standing picture has no end yet; a later record 26 with the same name supplies it.
          p.fadeIn = r.value;
        }
        pendingPictures.push_back(std::move(p));
        break;
      }
      case 26:
        // Gives the end and fade-out to standing pictures of this name that are still open. Those
        // already closed keep their times, so one file can appear several times in a roll.
        for (Picture& p : pendingPictures)
          if (p.kind >= 23 && p.name == r.text && p.end == std::numeric_limits<double>::max()) {
            p.end = s + duration * y / total;
            p.fadeOut = r.value;
          }
        break;
      case 100: y += r.value * scale; break;
      case 101:
        y += r.value * scale;
        // Compares the heights of the two passes as whole numbers, which lets small rounding
        // differences through. On a mismatch endTime is not set here.
        if (static_cast<int>(y) != static_cast<int>(total))
          print_log("font time error(%d - %d)", static_cast<int>(y), static_cast<int>(total));
        else
          endTime = s + duration * y / total;
        break;
      default: print_log("EndingData Error!"); break;
    }
  }
  // Without a valid end record the roll ends once its last line has scrolled out.
  if (endTime == std::numeric_limits<double>::max()) endTime = lastEnd;
}

// Entries move from the waiting list to the shown one when their start is reached and are erased
// after their end. Returns true once the clock has reached endTime.
bool CStaffRoll::Draw(bool whiteText) {
  const double clock = Clock();
  const double scale = ui::ScreenMetrics().screen_scale;
  const RECT& area = ui::ScreenMetrics().screen_rect;
  for (auto it = pendingPictures.begin(); it != pendingPictures.end();) {
    if (it->start <= clock) {
      shownPictures.push_back(std::move(*it));
      it = pendingPictures.erase(it);
    } else {
      ++it;
    }
  }
  // A picture whose end is not before endTime is kept, so the closing picture stays on screen
  // while the process fades out.
  std::erase_if(shownPictures, [&](const Picture& p) { return p.end <= clock && p.end < endTime; });
  for (Picture& p : shownPictures) {
    if (!p.texture) continue;
    const float w = static_cast<float>(p.texture->imageWidth * scale);
    const float h = static_cast<float>(p.texture->imageHeight * scale);
    if (p.kind <= 22) {
      const float top = static_cast<float>(ScrollY(clock, p.start, p.end));
      const float dest[4] = {static_cast<float>(p.x), top, p.x + w, top + h};
      D3DTexture::Draw(p.texture.get(), dest, nullptr, 0xFFFFFFFF, 0);
    } else {
      double alpha = 255;
      // The fade-in is tested first and wins where both overlap: 500 into a fade of 2000 gives 255
      // * 500 / 2000, cut to 63.
      if (p.fadeIn > 0 && clock - p.start < p.fadeIn) alpha = 255 * (clock - p.start) / p.fadeIn;
      else if (p.fadeOut > 0 && p.end - clock < p.fadeOut) alpha = 255 * (p.end - clock) / p.fadeOut;
      const auto a = static_cast<D3DCOLOR>(std::clamp(static_cast<int>(alpha), 0, 255));
      const float dest[4] = {p.x + 1.0f, area.top + 1.0f, p.x + w - 1, area.top + h - 1};
      const float src[4] = {1, 1, static_cast<float>(p.texture->imageWidth) - 1,
                            static_cast<float>(p.texture->imageHeight) - 1};
      D3DTexture::Draw(p.texture.get(), dest, src, a << 24 | 0xFFFFFF, 0);
    }
  }
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->start <= clock) {
      shown.push_back(std::move(*it));
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(shown, [&](const Line& l) { return l.end <= clock; });
  for (const Line& line : shown) {
    D3DFont* font = fonts[line.font].get();
    const double y = ScrollY(clock, line.start, line.end);
    // A line lives until it is a whole screen height above the top. Past 100 scaled pixels even
    // the tallest font, 60, is out of sight, so it is not drawn.
    if (!font || y < -100 * scale) continue;
    const char* begin = line.text.data();
    const char* end = begin + line.text.size();
    // The grey shadow, one pixel right and down, goes first so that the text covers it.
    font->Draw(static_cast<float>(line.x + 1), static_cast<float>(y + 1), nullptr, 0, begin, end, nullptr, 0,
               0xFF808080, nullptr, nullptr, nullptr);
    font->Draw(static_cast<float>(line.x), static_cast<float>(y), nullptr, 0, begin, end, nullptr, 0,
               whiteText ? 0xFFFFFFFF : 0xFF000000, nullptr, nullptr, nullptr);
  }
  return endTime <= clock;
}

CStaffProcess::CStaffProcess(bool white) : CProcess("Staffroll"), whiteText(white) { Current() = this; }

CStaffProcess::~CStaffProcess() {
  rolls.clear();
  finished = false;
  endTimer = std::numeric_limits<double>::max();
  // Clears the slot only if it is still this process's own, as a newer one may have taken it.
  if (Current() == this) Current() = nullptr;
}

int CStaffProcess::Update(double dt) {
  // Steps the roll's own time in milliseconds from dt in seconds; a roll on the music clock does
  // not read it.
  for (auto& roll : rolls) roll->elapsed += dt * 1000.0;
  const auto& in = ostrel::input_info::frame_input();
  const bool fast = skipAllowed && (in.key_down(kLeftControl) || in.key_down(kRightControl));
  if (fast)
    for (auto& roll : rolls) roll->fastForward += dt * 10000;
  const bool skip = SkipRequested(*this);
  // The maximum value means that no fade has begun. Once it has, letting go of the skip key does
  // not stop it.
  if (endTimer == std::numeric_limits<double>::max()) {
    if (!skip && !finished) return 0;
    endTimer = 0;
  }
  // With fast-forward held the fade takes 0.4 seconds instead of 4.
  endTimer += fast ? dt * 10 : dt;
  if (endTimer >= kFadeSeconds) {
    Script::CaptureLayer(nullptr, nullptr, 1.0f, 0);
    ReleaseProcess(this);
  }
  return 0;
}

int CStaffProcess::Draw() {
  IDirect3DDevice9* d = RollDevice();
  const D3DCOLOR background = whiteText ? 0xFF000000 : 0xFFFFFFFF;
  const RECT area = ui::ScreenMetrics().screen_rect;
  if (d) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    g_D3DApplication->ColorFillI(&area, background);
  }
  // One unfinished roll is enough to clear this again. A process without rolls counts as finished
  // at once.
  finished = true;
  for (auto& roll : rolls)
    if (!roll->Draw(whiteText)) finished = false;
  if (d && endTimer != std::numeric_limits<double>::max()) {
    // The fade covers everything drawn before it with the background colour: after 1 second alpha
    // is 63, after 4 it is 255.
    const int alpha = std::clamp(static_cast<int>(endTimer * 255 / kFadeSeconds), 0, 255);
    const float dest[4] = {static_cast<float>(area.left), static_cast<float>(area.top),
                           static_cast<float>(area.right), static_cast<float>(area.bottom)};
    D3DTexture::Draw(nullptr, dest, nullptr, static_cast<D3DCOLOR>(alpha) << 24 | (background & 0xFFFFFF), 0);
  }
  // Keeps a short press: the next Update starts the fade even if the key is up again by then.
  if (SkipRequested(*this)) finished = true;
  return 0;
}

CStaffProcess* StaffProcess() { return Current(); }

bool BeginStaffroll(const char* name, bool whiteText) {
  // The old process is released before the new one's constructor takes the slot.
  if (CStaffProcess* previous = Current()) ReleaseProcess(previous);
  auto* process = new CStaffProcess(whiteText);
  DWORD skip = 0;
  // A missing or zero value means the credits have not been started before: the value is set and
  // this showing cannot be skipped or sped up. Later ones can.
  if (!RegReadDword("main", "StaffSkip", &skip, sizeof skip, nullptr) || skip == 0) {
    RegWriteDword("main", "StaffSkip", 1);
    process->skipAllowed = false;
  } else {
    process->skipAllowed = true;
  }
  auto roll = std::make_unique<CStaffRoll>();
  // On failure the process remains without a roll, so its next Draw marks it finished and Update
  // fades and releases it.
  if (!roll->Load(name)) {
    FormatAndLog("staffroll begin error(new CStaffRoll)");
    return false;
  }
  process->rolls.push_back(std::move(roll));
  return true;
}

}  // namespace Title
