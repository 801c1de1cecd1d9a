/*
 * Keeps the text, frames, faces and planes of the two message windows and draws them. AppendText
 * only queues; EndPage flushes the queue through ConsumeTextQueue, which draws onto the page
 * texture and copies the page into the backlog, then sets the waits and shows the windows.
 * LoadMessageFrame turns a frame's points into the layout that text, buttons and choices stand on,
 * and SetFrame drops that layout so that the next load makes it anew. The shared displayState and
 * messageFade decide what is drawn and how strongly, and PlaneColour carries them to the planes.
 */
#include "scenario/message/MessageWindow.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "host/text/font_raster.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptFrames.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/choices/Choices.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/PageRender.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/Snapshot.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/text/TextLayout.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/voice/ListedSound.h"
#include "scenario/voice/Voice.h"

namespace Script {

namespace {

constexpr const char* kDefaultFrame = "message";
constexpr const char* kDefaultBackground = "MsgBack.png";

// Whether the default frame's sprite file exists: looked up once per run.
std::optional<bool>& DefaultFrameExists() {
  static std::optional<bool> exists;
  static const bool registered = (ostrel::on_restore([] { exists.reset(); }), true);
  (void)registered;
  return exists;
}

bool StartsWith(const char* text, char c) { return text && text[0] == c; }
bool StartsWith(const std::string& text, char c) { return !text.empty() && text[0] == c; }

// The fade of the windows' planes: 0 fully shown, 1 gone.
float FadeFactor() {
  // messageFade holds the part of the fade still to run, so it reads the other way round for
  // showing and hiding: with a quarter left the result is 0.25 while the current window comes in
  // and 0.75 while it goes. The planes of both windows use this one value.
  const float fade = GetScenarioState().messageFade / kWindowFadeSeconds;
  return CurrentWindow().displayState == 2 ? fade : 1.0f - fade;
}

// How opaque a window's background and frame are drawn (0 to 1).
double WindowOpacity(const MessageWindow& w) {
  const double fade = GetScenarioState().messageFade / kWindowFadeSeconds;
  return w.displayState == 2 ? 1.0 - fade : fade;
}

// Whether a window is drawn: shown, both in the two-window mode, and the
// current one while it fades.
bool Drawn(int index) {
  const ScenarioState& s = GetScenarioState();
  const MessageWindow& w = GetMessageWindow(index);
  // The last test keeps a closing window, whose displayState is no longer 2, on the screen until
  // its fade has run out.
  return w.displayState == 2 || s.twoWindowMode || (index == s.currentWindow && s.messageFade > 0);
}

void SetPlaneFilter(D3DPlane& plane, double scale) { plane.filter = scale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR; }

// Where a text plane stands before the fade moves it.
POINT TextPlaneBase(int index, int kind) {
  const MessageMetrics m = Metrics();
  const ScenarioState& s = GetScenarioState();
  POINT p;
  // 0x7FFFFFFF means no point was set, and the plane then takes the window's own page top. A point
  // that is set gets scaled and moved into the picture: at scale 1.5 with the picture starting at
  // 100, an x of 200 lands at 400.
  if (s.textDrawPointX != 0x7FFFFFFF) {
    const int shift = static_cast<int>(m.scale * 0.25);
    p.x = ostrel::saturate_to_int32(s.textDrawPointX * m.scale + m.picture.left) - shift;
    p.y = ostrel::saturate_to_int32(s.textDrawPointY * m.scale + m.picture.top) - 4 * m.lineH / 9 - shift;
  } else {
    p.x = m.picture.left;
    p.y = PageTop(index);
  }
  if (kind == kPlaneShadow) {
    p.x += 2;
    p.y += 2;
  }
  return p;
}

// The current window's frame; `index` is the window (the current one is
// switched for the call).
bool LoadFrameOf(int index) {
  ScenarioState& s = GetScenarioState();
  const std::int32_t saved = s.currentWindow;
  s.currentWindow = index;
  const bool loaded = LoadMessageFrame();
  s.currentWindow = saved;
  return loaded;
}

// The first entry of the playing voices still sounds.
bool FirstVoicePlaying() {
  std::vector<ListedSound>& voices = PlayingVoices();
  return !voices.empty() && voices.front().Playing() != nullptr;
}

}  // namespace

// The text waits unexpanded until FlushTextQueue, so global words take the value they have then.
// Null is queued as an empty line.
bool AppendText(const char* text) {
  CurrentWindow().textQueue.emplace_back(text ? text : "");
  return true;
}

// A name after '#' is looked up at once, unlike words in the text. One beginning with '*' clears
// the name, since a stored '*' has a meaning of its own: ConsumeTextQueue leaves it behind for a
// name already drawn.
void SetSpeaker(const char* name) {
  MessageWindow& w = CurrentWindow();
  if (StartsWith(name, '#'))
    w.speakerName = GlobalWordOf(name + 1);
  else if (!name || StartsWith(name, '*'))
    w.speakerName.clear();
  else
    w.speakerName = name;
  // A new speaker starts a new page: -1 says that no line stands on it, the old picture is blacked
  // out and the face goes too.
  w.pageLines = -1;
  if (w.pageTexture) w.pageTexture->ColorFill(nullptr, 0xFF000000);
  SetFace(nullptr);
}

void SetFace(const char* name) {
  const int index = CurrentWindowIndex();
  MessageWindow& w = CurrentWindow();
  const ScenarioState& s = GetScenarioState();
  w.facePlane.reset();
  w.faceOnRight = s.faceOnRight;
  if (name && *name && name[0] != '*') {
    const MessageMetrics m = Metrics();
    const std::string file = std::string("face\\") + name;
    const char* path = DataPathA(g_PathTableA, 18, file.c_str());
    D3DPlane* raw = nullptr;
    const HRESULT hr = path ? D3DPlane::CreateFromFile(&raw, path, true, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED) : E_FAIL;
    com_ptr<D3DPlane> plane = com_ptr<D3DPlane>::attach(raw);
    if (SUCCEEDED(hr) && plane) {
      // Anchored at its bottom-left corner on the left, mirrored about it on
      // the right, so either way it stands inside the picture.
      plane->scaleX = static_cast<float>(w.faceOnRight ? -m.scale : m.scale);
      plane->scaleY = static_cast<float>(m.scale);
      plane->pivotX = 0;
      plane->pivotY = static_cast<float>(plane->height);
      plane->x = static_cast<float>(w.faceOnRight ? m.picture.right : m.picture.left);
      plane->y = static_cast<float>(BaseY(index));
      SetPlaneFilter(*plane, m.scale);
      plane->updateCallback = &PlaneColour;
      plane->updateValue = kPlaneFace | index << 8;
      plane->flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty;
      w.facePlane = std::move(plane);
      w.facePlane->Update(0);
    }
  }
  // The name is noted even when no picture could be loaded; while the backlog is open its record
  // stays untouched.
  if (!CBacklog::GetInstance().IsOpen()) CBacklog::GetInstance().Current().face = name ? name : "";
}

void SetFrame(const char* frameName, const char* backgroundName, bool force) {
  MessageWindow& current = CurrentWindow();
  const std::string frame = frameName ? frameName : "";
  const std::string background = backgroundName ? backgroundName : "";
  if (!force && frame == current.frameName && background == current.backgroundName) return;
  current.frameName = frame;
  current.backgroundName = background;
  for (MessageWindow& w : MessageWindows()) {
    w.frameSprite.reset();
    w.backgroundPlane.reset();
    // These values are signals as well: a text point with y 0 makes LoadMessageFrame compute the
    // layout, a zero indicator point makes MessageFrameLoaded false, and a background point of -1,
    // -1 makes DrawMessageWindows align the picture by its bottom edge.
    w.indicatorPoint = w.namePoint = w.textPoint = POINT{};
    w.backgroundPoint = POINT{-1, -1};
    // The page texture is cut to the window's geometry, which is made again.
    w.shadowPlane.reset();
    w.maskPlane.reset();
    w.wordPlane.reset();
    w.pageTexture.reset();
  }
  // The buttons are copies of window 0's frame and come back with it in LoadMessageFrame.
  DestroyButtonSprites();
}

void SetFont(double sizeFactor, std::int32_t weight, bool italic, bool underline, bool strikeOut, const char* face,
             std::int32_t red, std::int32_t green, std::int32_t blue) {
  MessageWindow& w = CurrentWindow();
  const D3DFontDesc& gui = GuiFontDescription().variants[0];
  MessageFontDesc desc{};
  // Without a face the default description is the base; with one, the GUI font is, with just its
  // face name replaced. Height and the three styles are set over either base.
  if (!face || !*face) {
    desc = DefaultMessageFontDesc();
    w.defaultFace = 1;
  } else {
    desc.logFont = gui.logFont;
    std::memset(desc.logFont.lfFaceName, 0, sizeof desc.logFont.lfFaceName);
    // LF_FACESIZE - 1 leaves room for the closing zero that the cleared field supplies, and the
    // cut falls on a boundary, so no character is split.
    const std::size_t n = host::text::cut_at_boundary(face, LF_FACESIZE - 1);
    std::memcpy(desc.logFont.lfFaceName, face, n);
    w.defaultFace = 0;
  }
  if (weight >= 0) desc.logFont.lfWeight = weight;
  // A script's factor may be anything: the height is bounded to what a
  // glyph sheet can hold, so every size computed from it stays in range.
  desc.logFont.lfHeight = std::clamp<LONG>(
      ostrel::saturate_to_int32(static_cast<float>(Metrics().lineH) * static_cast<float>(sizeFactor)),
      -host::text::max_face_pixels, host::text::max_face_pixels);
  desc.logFont.lfItalic = italic ? 1 : 0;
  desc.logFont.lfUnderline = underline ? 1 : 0;
  desc.logFont.lfStrikeOut = strikeOut ? 1 : 0;
  desc.verticalPosition = GetFontScale(desc.logFont.lfFaceName, true);
  desc.quality = (desc.logFont.lfWeight != gui.logFont.lfWeight || (gui.flags & 3) != 0) ? 3 : 4;
  w.fontDesc = desc;
  // Each channel keeps its low byte alone, so 256 becomes 0 and -1 becomes 255.
  w.textColour = 0xFF000000u | (static_cast<std::uint32_t>(red) & 0xFF) << 16 |
                 (static_cast<std::uint32_t>(green) & 0xFF) << 8 | (static_cast<std::uint32_t>(blue) & 0xFF);
}

// Tells whether the layout has been computed, not whether a sprite exists: LoadMessageFrame sets
// the default points before it can give up on the file.
bool MessageFrameLoaded() {
  const MessageWindow& w = CurrentWindow();
  return w.indicatorPoint.x != 0 || w.indicatorPoint.y != 0;
}

// Lays out the current window and loads its frame sprite; the result tells whether a sprite is
// there. The points are set first, so a window whose frame is switched off with '*' or not found
// still has places for its text and name.
bool LoadMessageFrame() {
  const int index = CurrentWindowIndex();
  MessageWindow& w = CurrentWindow();
  if (w.frameSprite) return true;
  if (index == 1 && !GetMessageWindow(0).frameSprite) LoadFrameOf(0);

  const MessageMetrics m = Metrics();
  const int baseY = BaseY(index);
  const bool defaults = w.textPoint.y == 0;
  if (defaults) {
    const int W = m.screenWidth;
    w.framePos = POINT{m.picture.left, baseY};
    // The text block is 28 line heights wide and centred: with a screen of 1280 and a line height
    // of 32 it starts at 192 and the indicator stands at 1120. With baseY 700 and a pitch of 40,
    // the text begins at 560 and the name at 536.
    w.indicatorPoint = POINT{(W - 28 * m.lineH) / 2 + 29 * m.lineH, static_cast<LONG>(baseY - m.pitch / 2 + 2 * m.scale)};
    w.namePoint = POINT{(W - 28 * m.lineH) / 2, baseY - m.pitch / 2 - 4 * m.pitch + m.lineH / 2};
    w.textPoint = POINT{(W - 28 * m.lineH) / 2, baseY - m.pitch / 2 - 3 * m.pitch};
  }
  // Before the new sprites are made, so that no rectangle of the old frame is kept for them.
  if (index == 0) ResetButtonLayout();

  std::string file = w.frameName;
  if (file.empty()) {
    std::optional<bool>& exists = DefaultFrameExists();
    if (!exists) {
      const char* path = DataPathA(g_PathTableA, 6, kDefaultFrame);
      exists = path && FileExists(path, nullptr, nullptr);
    }
    if (!*exists) return false;
    file = kDefaultFrame;
  } else if (file[0] == '*') {
    return false;
  }

  std::unique_ptr<ISprite> sprite(ISprite::Create(file.c_str(), 1));
  if (!sprite || !sprite->SetAnimation("FRAME", 0, ISprite::kPlaying | ISprite::kLoop)) return false;
  // The frame steps with the program's sprites and is drawn with the window.
  sprite->flags &= ~ISprite::kAutoDraw;
  sprite->scaleX = sprite->scaleY = static_cast<float>(m.scale);
  sprite->depthPull = static_cast<float>(m.scale);
  sprite->filter = m.scale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  sprite->x = static_cast<float>(w.framePos.x);
  sprite->y = static_cast<float>(w.framePos.y);
  w.frameSprite = std::move(sprite);
  if (index == 0) RebuildButtonSprites(*w.frameSprite);

  if (defaults) {
    // The frame animation's points: pairs of signed 16-bit x (low half) and
    // y (high half) in the group list of the animation's number.
    const ISprite& f = *w.frameSprite;
    const int animation = f.data->FindAnimation(f.animation);
    const std::vector<std::int32_t>* points =
        animation >= 0 && static_cast<std::size_t>(animation) < f.data->groups.size()
            ? &f.data->groups[static_cast<std::size_t>(animation)]
            : nullptr;
    // A missing list, a short one or the word 0x7FFF7FFF leaves the default point alone. Each half
    // is sign-extended before scaling: 0xFFF60014 at scale 1.5 gives x 30 and y -15.
    const auto point = [&](std::size_t n, POINT& out) {
      if (!points || n >= points->size()) return false;
      const auto word = static_cast<std::uint32_t>((*points)[n]);
      if (word == 0x7FFF7FFFu) return false;
      out.x = ostrel::saturate_to_int32(static_cast<std::int16_t>(word & 0xFFFF) * m.scale);
      out.y = ostrel::saturate_to_int32(static_cast<std::int16_t>(word >> 16) * m.scale);
      return true;
    };
    POINT p;
    if (point(0, p)) w.indicatorPoint = POINT{m.picture.left + p.x, baseY + p.y};
    if (point(1, p)) w.namePoint = POINT{p.x, baseY + p.y - m.lineH / 2};
    if (point(2, p)) w.textPoint = POINT{p.x, baseY + p.y};
    if (point(3, p)) w.backgroundPoint = POINT{m.picture.left + p.x, baseY + p.y};
  }
  if (index == 0) {
    SetButtonSplitLine(w.textPoint.y + m.pitch);
    // The choices' limit mirrors the picture's bottom about the top of the text: with the name at
    // 536, the text at 560 and the bottom at 720 it is 352, so 184 pixels lie on either side of
    // 536.
    SetChoiceBottomLimit(2 * std::min(w.namePoint.y, w.textPoint.y) - m.picture.bottom);
  }
  return true;
}

bool ConsumeTextQueue(const std::string& line) {
  MessageWindow& w = CurrentWindow();
  ScenarioState& s = GetScenarioState();
  const MessageSettings& settings = MessageValues();
  CBacklog& backlog = CBacklog::GetInstance();
  const bool backlogOpen = CBacklog::GetInstance().IsOpen();

  const std::string text = ExpandGlobalWords(line.c_str());
  // A '*' means an earlier line of this page has drawn the name, so the entry's name is left as it
  // is.
  if (!StartsWith(w.speakerName, '*') && !backlogOpen) backlog.Current().name = w.speakerName;
  if (!backlogOpen) backlog.Current().lines.push_back(text);
  if (s.pageTextReset || Replaying()) {
    s.pageTextReset = 0;
    s.pageText.clear();
  }
  s.pageText += text;

  EnsureWindowFont();
  const com_ptr<TextFont> own = com_ptr<TextFont>::attach(GetFontForDesc(w.fontDesc));
  TextFont* font = own ? own.get() : w.textFont.get();
  if (font && !backlogOpen) backlog.Current().font = font->Desc();

  // The reading time before this line, taken ahead of the drawing calls because those can raise
  // autoWaitMs. A page without lines starts from the interval.
  const std::uint32_t t = w.pageLines < 1 ? static_cast<std::uint32_t>(settings.MsgAutoInterval) : s.autoWaitMs;
  bool shown = true;
  if (PreparePageTexture()) {
    bool first = true;
    if (!w.speakerName.empty() && w.speakerName[0] != '*') {
      std::size_t position = 0;
      D3DCOLOR colour = 0;
      const std::string name = w.speakerName;
      // BreakLine stands left of the && so that it still draws after an earlier piece has failed.
      shown = BreakLine(name, position, colour, first, true, w.textFont.get(), true) && shown;
      first = !first;
      // Marks the name as drawn for the queue's remaining lines; EndPage clears the mark.
      w.speakerName = "*";
    }
    std::size_t position = 0;
    D3DCOLOR colour = 0;
    bool firstPiece = true;
    while (position < text.size()) {
      shown = BreakLine(text, position, colour, first, false, font, firstPiece) && shown;
      firstPiece = false;
    }
    if (s.autoWaitMs > t) {
      // A line that adds reading time adds at least 200 ms, or the interval if longer: with t at
      // 1000, an interval of 500 and a raised value of 1050 the page gets 1500.
      const std::uint32_t growth = s.autoWaitMs - t;
      const std::uint32_t least = static_cast<std::uint32_t>(std::max(200, settings.MsgAutoInterval));
      s.autoWaitMs = t + std::max(least, growth);
    }
  }
  // The reason, and the page it is on (not the page before, which the
  // newest committed entry of the backlog would be); the script line that
  // queued it was named by _text.
  if (!shown) {
    print_log_s("");
    print_log("%s:%s: warning. %s: a byte that is no character the window shows is drawn as a space", "script",
              "_text", line.c_str());
    if (backlogOpen)
      backlog.DumpLast();
    else
      backlog.DumpCurrent();
    print_log_s("");
  }
  return shown;
}

void FlushTextQueue() {
  MessageWindow& w = CurrentWindow();
  // Taken out first, so that text queued while a line is being consumed waits for the next flush
  // and can't disturb the loop.
  std::vector<std::string> lines = std::move(w.textQueue);
  w.textQueue.clear();
  for (const std::string& line : lines) ConsumeTextQueue(line);
}

// The order matters: the queue is drawn before the snapshot is requested and before the speaker's
// name is cleared, since the drawing still needs the name, and the wait is worked out after that
// from where the reveal stands.
void EndPage(std::int32_t pageNumber, double delaySeconds, bool markRead) {
  ScenarioState& s = GetScenarioState();
  const MessageSettings& settings = MessageValues();
  ++GetReplayRecord().pageCount;
  if (markRead) {
    const char* script = ScriptFrameScript(0);
    MarkTextRead(script ? script : "", pageNumber);
  }
  FlushTextQueue();
  RequestSnapshotAtPageEnd();
  GetVoicePlayback().replay = true;
  CurrentWindow().speakerName.clear();

  s.waitMs = 0;
  s.clickWait = 1;
  if (s.strictWaitState != 0) s.strictWaitState = -1;
  s.strictWaitUntil = 0;

  RefreshButtonEnables();
  if (s.autoMode || s.skipActive)
    BeginModeAnimation();
  else
    EndModeAnimation();
  ShowPageEndMark(true);

  // The time the reveal still needs, in milliseconds: a cursor at 2.5 s and a clock at 1.0 s leave
  // 1500.
  const std::uint32_t r = ostrel::saturate_to_uint32((s.revealCursor - CharTime()) * 1000.0);
  if (delaySeconds > 0) {
    // A delay given by the call goes before auto mode's timing; 2 s on top of 1500 ms make 3500.
    s.pageEndDelay = delaySeconds;
    s.waitMs = r + ostrel::saturate_to_uint32(delaySeconds * 1000.0);
  } else if (s.autoMode) {
    const std::uint32_t interval = static_cast<std::uint32_t>(std::max(0, settings.MsgAutoInterval));
    std::uint32_t d = r + interval;
    // While a voice sounds only the bare interval is set. Otherwise the longer of reading time and
    // reveal plus interval counts: 2000 against 1500 + 1000 gives 2500, or 2000 when
    // MsgAutoNoVoiceToSkip takes the second part out.
    if (FirstVoicePlaying()) {
      s.waitMs = interval;
    } else {
      if (settings.MsgAutoNoVoiceToSkip) d = 0;
      s.waitMs = std::max(s.autoWaitMs, d);
    }
  }
  ShowWindowsNow();
  ShowPageEndMark(!s.inputDisabled && CurrentWindow().pageLines > 0);
}

namespace {

// The shared part of ShowWindows and ShowWindowsNow.
void ShowStates() {
  const ScenarioState& s = GetScenarioState();
  for (MessageWindow& w : MessageWindows())
    if (w.displayState == 1) w.displayState = s.twoWindowMode ? 2 : 0;
  CurrentWindow().displayState = 2;
}

bool EffectsOn() { return MessageValues().AdvEffectEnable != 0; }

}  // namespace

void ShowWindows() {
  ShowStates();
  // A full fade with displayState 2 means opacity 0, so the window starts invisible and comes in
  // as messageFade falls; without effects it stands there at once.
  GetScenarioState().messageFade = EffectsOn() ? kWindowFadeSeconds : 0.0f;
}

void ShowWindowsNow() {
  ShowStates();
  GetScenarioState().messageFade = 0;
  // The planes take their place and colour from PlaneColour, so they have to be updated to show
  // the ended fade.
  RefreshTextPlanes();
}

void HideWindows(bool immediate) {
  HideWindowStates(immediate);
  if (immediate) RefreshTextPlanes();
}

bool WindowShown() { return CurrentWindow().displayState == 2; }

void ResetWindows() {
  for (MessageWindow& w : MessageWindows()) {
    w.displayState = 0;
    w.pageLines = -1;
  }
}

void EndPageLines(bool otherWindow) {
  const int index = CurrentWindowIndex();
  GetMessageWindow(otherWindow ? 1 - index : index).pageLines = -1;
}

// Called back by a plane's update; value holds the plane's kind in its low byte and the window
// above it, as packed at creation. The fade enters through a: with f at 0.25 it is 255 - 63 = 192.
int PlaneColour(D3DPlane* plane, double /*dt*/, int value) {
  if (!plane) return 0;
  const int kind = value & 0xFF;
  const int index = (value >> 8) == 1 ? 1 : 0;
  const MessageMetrics m = Metrics();
  const float f = FadeFactor();
  const DWORD a = static_cast<DWORD>(255 - static_cast<int>(f * 255));
  switch (kind) {
    case kPlaneShadow:
    case kPlaneMask:
    case kPlaneWord: {
      const POINT base = TextPlaneBase(index, kind);
      // The shadow comes from the upper left and the other two planes from the lower right, up to
      // 4 pixels, and they meet their places as f reaches 0.
      const float shift = kind == kPlaneShadow ? -4 * f : 4 * f;
      plane->x = static_cast<float>(base.x) + shift;
      plane->y = static_cast<float>(base.y) + shift;
      // Text fades in brightness and stays opaque: 192 becomes 0xFFC0C0C0.
      plane->color = 0xFF000000u | a * 0x010101u;
      plane->flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty;
      break;
    }
    case kPlaneBackground: {
      const std::uint32_t colour = MessageValues().WndColor;
      // Multiplied before dividing, or the integer division would lose the fade: an alpha of 128
      // with a at 192 gives 96.
      plane->color = ((colour >> 24) * a / 255) << 24 | (colour & 0x00FFFFFFu);
      plane->flags |= D3DPlane::kColorDirty;
      break;
    }
    case kPlaneFace: {
      const MessageWindow& w = GetMessageWindow(index);
      // The face slides out past its side of the picture: 200 pixels wide with f at 0.25 and scale
      // 1, it stands 50 beyond its place.
      const float slide = static_cast<float>(plane->width) * f * static_cast<float>(m.scale);
      plane->x = w.faceOnRight ? static_cast<float>(m.picture.right) + slide : static_cast<float>(m.picture.left) - slide;
      plane->y = static_cast<float>(BaseY(index));
      plane->color = a << 24 | 0x00FFFFFFu;
      plane->flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty;
      break;
    }
    default: break;
  }
  return 1;
}

void RefreshTextPlanes() {
  for (MessageWindow& w : MessageWindows())
    for (D3DPlane* plane : {w.shadowPlane.get(), w.maskPlane.get(), w.wordPlane.get(), w.backgroundPlane.get(),
                            w.facePlane.get()})
      if (plane) plane->Update(0);
}

// Needed after WndColor changes, because a plane keeps its colour until the next update.
void ApplyWindowColour() {
  for (MessageWindow& w : MessageWindows())
    if (w.backgroundPlane) w.backgroundPlane->Update(0);
}

void DrawMessageWindows() {
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!d) return;
  const ScenarioState& s = GetScenarioState();
  const MessageMetrics m = Metrics();
  const int current = CurrentWindowIndex();

  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // Depth is tested but not written, so among the windows' parts the order of drawing decides what
  // covers what.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

  // Backgrounds and frames, the window that is not current first.
  bool any = false;
  for (const int index : {1 - current, current}) {
    MessageWindow& w = GetMessageWindow(index);
    const double opacity = WindowOpacity(w);
    if (StartsWith(w.backgroundName, '*')) {
      w.backgroundPlane.reset();
    } else if (!w.backgroundPlane && LoadFrameOf(index)) {
      const std::string name = w.backgroundName.empty() ? kDefaultBackground : w.backgroundName;
      const char* path = DataPathA(g_PathTableA, 6, name.c_str());
      D3DPlane* raw = nullptr;
      const HRESULT hr = path ? D3DPlane::CreateFromFile(&raw, path, true, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED) : E_FAIL;
      com_ptr<D3DPlane> plane = com_ptr<D3DPlane>::attach(raw);
      if (SUCCEEDED(hr) && plane) {
        const std::uint32_t colour = MessageValues().WndColor;
        plane->color = static_cast<DWORD>((colour >> 24) * opacity) << 24 | (colour & 0x00FFFFFFu);
        // Without a point the picture stands on the bottom of the window's area: 200 high at scale
        // 1.5 with a bottom of 1080, it starts at 780.
        if (w.backgroundPoint.x < 0 && w.backgroundPoint.y < 0) {
          const int bottom = index == 0 ? m.picture.bottom : m.upperY;
          plane->x = static_cast<float>(m.picture.left);
          plane->y = static_cast<float>(bottom - static_cast<int>(plane->height * m.scale));
        } else {
          plane->x = static_cast<float>(w.backgroundPoint.x);
          plane->y = static_cast<float>(w.backgroundPoint.y);
        }
        plane->scaleX = plane->scaleY = static_cast<float>(m.scale);
        SetPlaneFilter(*plane, m.scale);
        plane->updateCallback = &PlaneColour;
        plane->updateValue = kPlaneBackground | index << 8;
        plane->flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty;
        w.backgroundPlane = std::move(plane);
      }
    }
    if (!Drawn(index)) continue;
    any = true;
    if (w.backgroundPlane) w.backgroundPlane->Draw(true);
    if (w.frameSprite) {
      const int alpha = std::clamp(static_cast<int>(255 * opacity), 0, 255);
      w.frameSprite->color = (w.frameSprite->color & 0x00FFFFFFu) | static_cast<DWORD>(alpha) << 24;
      if (alpha > 0 || s.twoWindowMode) w.frameSprite->Draw(true);
    }
  }

  // Faces, with clamped addressing.
  DWORD addressU = 0, addressV = 0;
  d->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
  d->GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV);
  for (const int index : {1 - current, current}) {
    MessageWindow& w = GetMessageWindow(index);
    if (!Drawn(index) || !w.facePlane) continue;
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    w.facePlane->Draw(true);
  }
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);

  if (any) DrawButtonSprites(WindowOpacity(CurrentWindow()));

  // The text planes; the window that is not current at half brightness.
  const DWORD filter = s.messageFade != 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  for (const int index : {1 - current, current}) {
    MessageWindow& w = GetMessageWindow(index);
    if (!Drawn(index)) continue;
    for (D3DPlane* plane : {w.shadowPlane.get(), w.maskPlane.get(), w.wordPlane.get()}) {
      if (!plane) continue;
      // Linear during a fade, when PlaneColour puts the planes between whole pixels.
      plane->filter = filter;
      if (index == current) {
        plane->Draw(true);
        continue;
      }
      const D3DCOLOR colour = plane->color;
      // The mask drops the bit each channel would shift into the next: 0xFFC0C0C0 becomes
      // 0xFF606060.
      plane->color = (colour & 0xFF000000u) | (colour >> 1 & 0x007F7F7Fu);
      plane->flags |= D3DPlane::kColorDirty;
      plane->Draw(true);
      // Put back, or the next draw would halve the halved colour again.
      plane->color = colour;
      plane->flags |= D3DPlane::kColorDirty;
    }
  }
  if (CurrentWindow().displayState == 2) CBacklog::GetInstance().CloseEntry();
  // Leaves ordinary alpha blending for what is drawn next, whatever the drawing above has set.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void ReleaseMessageWindows() {
  ResetWindowRecords();
  // The page-end mark's sprite holds the device's textures too.
  ReleasePageEndMark();
}

}  // namespace Script
