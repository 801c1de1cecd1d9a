/*
 * Builds layer timeline commands one call at a time, hands them over as a batch, and writes
 * debugging text to the log. AddEffectCommand appends to one shared build list, scaling its
 * arguments by the command code, until a call with code 0 gives the list to a layer and runs that
 * timeline at time 0. The list belongs to no layer until then, so it is emptied even when the
 * layer is not found. The other functions report on a layer's timeline, clear the stage for a
 * movie, and dump the scenario's state.
 */
#include "scenario/EffectCommands.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/float_cast.h"
#include "base/log_file.h"
#include "base/log_print.h"
#include "core/process.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "scenario/live2d/CL2DModel.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/save/SaveContainer.h"
#include "script/LuaScript.h"
#include "ui/list_menu/list_menu.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

constexpr int kMoviePathRow = 3;
constexpr std::size_t kDebugBuffer = 32768;
constexpr char kRule[] = "--------------------------------------------";

// Rounds toward zero and saturates, so 127.5 gives 127 and a script value beyond the int32 range
// gives the nearest end of it instead of an undefined cast.
std::int32_t Trunc(double v) { return ostrel::saturate_to_int32(std::trunc(v)); }

// Hands the built commands to the layer named by the text (the current
// layer without one) and runs its timeline once at time 0.
void ApplyBuiltCommands(double x, const char* text) {
  // This is a reference to the shared build list, not a copy. Both ways out clear it, or the
  // commands would also go to the next layer.
  std::vector<TimelineCommand>& built = TimelineBuild();
  const std::string name = text && *text ? text : CurrentLayerName();
  LayerEntry* e = FindLayer(name.c_str());
  if (!e) {
    built.clear();
    return;
  }
  const std::int32_t mode = x >= 1 ? Trunc(x) : 0;
  int result = 1;
  if (e->picture) {
    // A reference of its own keeps the picture alive through the run, even if the layer entry lets
    // go of it meanwhile.
    const com_ptr<CLayer> hold = e->picture;
    SetLayerTimeline(hold->timeline, built, mode);
    if (TimelineHasMove(hold->timeline)) hold->standSlot = 1;
    result = CLayer::RunTimeline(hold.get(), 0);
  } else if (e->sprite) {
    CSprite* sprite = e->sprite.get();
    SetLayerTimeline(sprite->timeline, built, mode);
    if (TimelineHasMove(sprite->timeline)) sprite->standSlot = 1;
    result = CSprite::RunTimeline(sprite, 0);
  } else if (CL2DModel* model = e->model) {
    SetLayerTimeline(model->timeline, built, mode);
    if (TimelineHasMove(model->timeline)) model->standSlot = 1;
    result = CL2DModel::RunTimeline(model, 0);
  }
  built.clear();
  // A result of 0 asks for the layer's removal; an entry with no picture, sprite or model keeps
  // the initial 1 and stays.
  if (result == 0) {
    // The entry's own name: the look-up matched a prefix.
    const std::string removed = e->name;
    // The name is a copy because clearing the layer can destroy the entry that owns the original
    // string.
    ClearLayers(removed.c_str());
  }
}

}  // namespace

void AddEffectCommand(std::int32_t code, double x, double y, std::int32_t colour1, std::int32_t colour2,
                      std::int32_t colour3, std::int32_t colour4, const char* text, double duration,
                      std::int32_t ease) {
  if (code == 0) {
    ApplyBuiltCommands(x, text);
    return;
  }
  double time = GetSystemFlag(9) ? duration : 0;
  if (time == 1000) time = 0;
  TimelineCommand c;
  // The sign of the duration picks the flags: 2 gives a blocking command of length 2, -2 a
  // non-blocking one of the same length, and 0 a non-blocking one of no length.
  if (time > 0) {
    c.flags = TimelineCommand::kPending | TimelineCommand::kBlocking;
    c.duration = time;
  } else {
    c.flags = TimelineCommand::kPending;
    c.duration = std::fabs(time);
  }
  c.code = code;
  c.easing = ease == 1000 ? 0 : ease;
  const ui::screen_metrics_t& screen = ui::ScreenMetrics();
  const double scale = screen.screen_scale;
  switch (code) {
    case 1:
    case 3:
      // x and y are fractions of a 1280 by 720 screen: 0.5 and 0.5 at a scale of 1.5 give 960 and
      // 540.
      c.a.f = static_cast<float>(x * 1280 * scale);
      c.b.f = static_cast<float>(y * 720 * scale);
      break;
    case 2:
      // Unlike codes 1 and 3 this adds the corner of the screen rectangle; with left at 100 the
      // 960 above becomes 1060.
      c.a.f = static_cast<float>(x * 1280 * scale + screen.screen_rect.left);
      c.b.f = static_cast<float>(y * 720 * scale + screen.screen_rect.top);
      break;
    case 4: c.a.i = Trunc(x * 255); break;
    case 5:
    case 14:
      c.a.f = static_cast<float>(x);
      c.b.f = static_cast<float>(y);
      break;
    case 6: c.a.f = static_cast<float>(x * 360); break;
    case 8:
      c.a.f = static_cast<float>(x * scale);
      c.b.f = static_cast<float>(y * 720 * scale);
      break;
    case 9:
      c.a.i = Trunc(x);
      c.b.i = Trunc(y);
      break;
    case 11:
    case 13: c.a.i = Trunc(x); break;
    case 15: {
      const std::int32_t effectVolume = ostrel::sound::volume_levels().se / 100;
      c.a.i = Trunc(static_cast<double>(Trunc(x)) * effectVolume / 100);
      break;
    }
    case 16:
      // Each colour keeps its low 8 bits, the first in the top byte: 255, 16, 32, 48 pack to
      // 0xFF102030. The shifts are done unsigned because 255 << 24 does not fit a signed int.
      c.a.i = static_cast<std::int32_t>((static_cast<std::uint32_t>(colour1) & 0xFF) << 24 |
                                        (static_cast<std::uint32_t>(colour2) & 0xFF) << 16 |
                                        (static_cast<std::uint32_t>(colour3) & 0xFF) << 8 |
                                        (static_cast<std::uint32_t>(colour4) & 0xFF));
      break;
    default: break;
  }
  // Codes 12 and 17 have no case above: the text is all they carry besides their timing.
  if (code == 11 || code == 12 || code == 15 || code == 17) c.label = text ? text : "";
  TimelineBuild().push_back(c);
  if (Replaying() && !GetSystemFlag(20)) GetReplayRecord().totalQueuedDuration += c.duration;
}

bool PlayMovie(const char* name) {
  SetFace(nullptr);
  ClearLayers(nullptr);
  if (!Replaying() && !GetSystemFlag(10)) (void)DataPathA(g_PathTableA, kMoviePathRow, name ? name : "");
  return false;
}

std::string DebugMessageLine(const char* text) {
  std::string line = text ? text : "";
  if (line.size() > kDebugBuffer - 1) {
    // Cut before the character that would not fit whole.
    std::size_t end = 0;
    while (end < line.size()) {
      const std::size_t next = end + host::text::char_length(line, end);
      if (next > kDebugBuffer - 1) break;
      end = next;
    }
    line.resize(end);
  }
  line += "\r\n";
  return line;
}

void DebugMessage(const char* text) { WriteLogIfEnabled(DebugMessageLine(text).c_str()); }

std::int32_t LayerTimelineState(const char* name) {
  if (const CLayer* l = FindPictureLayer(name)) return l->timeline.empty() ? 1 : 2;
  if (const CSprite* s = FindSpriteLayer(name)) return s->timeline.empty() ? 1 : 2;
  if (const CL2DModel* m = FindLive2DLayer(name)) return m->timeline.empty() ? 1 : 2;
  return 0;
}

namespace {

// The script's file name without its folder and extension.
std::string BareName(const std::string& path) {
  std::size_t start = path.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  std::string name = path.substr(start);
  const std::size_t dot = name.rfind('.');
  // A dot in first place is part of the name: "a/b.c.lua" gives "b.c", while ".init" stays whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The header fields are fixed-size arrays; a full one may lack a terminating zero, so the length
// is bounded by the size.
std::string HeaderText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

void DumpScriptState() {
  const SaveHeader& h = GetSaveContainerState().currentSaveRecord.header;
  print_log("%s", "");
  print_log("AutoSave   : %s", HeaderText(h.saveName, sizeof h.saveName).c_str());
  print_log("%s", kRule);
  print_log("size       : %u", h.size);
  print_log("version    : %u", h.version);
  // The version packs 8, 8 and 16 bits: 0x01020003 prints as 1.2.3.
  print_log("ProductVer : %u.%u.%u", h.programVersion >> 24, (h.programVersion >> 16) & 0xFF,
            h.programVersion & 0xFFFF);
  print_log("ProductName: %s", HeaderText(h.productTag, sizeof h.productTag).c_str());
  print_log("filename   : %s", HeaderText(h.scriptName, sizeof h.scriptName).c_str());
  print_log("label      : %s", HeaderText(h.label, sizeof h.label).c_str());

  const std::vector<ScriptFrame>* frames = g_ScriptManager ? &g_ScriptManager->frames : nullptr;
  print_log("%s", "");
  print_log("ProcessStack: %d", static_cast<int>(ProcessVector.size()));
  print_log("ScriptStack: %d", frames ? static_cast<int>(frames->size()) : 0);
  print_log("%s", kRule);
  std::string indent;
  std::size_t scripts = 0;
  for (const CProcess* p : ProcessVector) {
    if (p->is_named("Script")) {
      // Script processes and script frames are paired by order: the nth process named "Script"
      // takes the nth frame. A process beyond the last frame, or without a script manager, prints
      // blanks.
      const ScriptFrame* f = frames && scripts < frames->size() ? &(*frames)[scripts] : nullptr;
      ++scripts;
      print_log("%s|- %s \"%s\" [%s]", indent.c_str(), "Script", f ? BareName(f->script).c_str() : "",
                f ? f->label.c_str() : "");
    } else {
      print_log("%s|- %s", indent.c_str(), p->GetName() ? p->GetName() : "");
    }
    indent += "  ";
  }

  print_log("%s", "");
  print_log("ScreenInfo");
  print_log("%s", kRule);
  CBacklog::GetInstance().DumpLast();
  if (const CMenu* menu = CMenu::Active()) {
    print_log("<select>");
    for (const CMenuItem* item : menu->items) print_log("%s", item && item->text ? item->text : "");
  }
  print_log("%s", "");
}

}  // namespace Script
