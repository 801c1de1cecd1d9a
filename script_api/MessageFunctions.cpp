// Script functions of the message family: the lines, pages, speaker, face,
// frame and font of the current message window, the text's speed, columns,
// size and place, the scene's background colour, whole backlog entries, the
// message menu of `_Message`, the list menus' default frame, the user icon
// sheet, and the debug message line written to the log.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "base/log_print.h"
#include "platform/d3d/d3d_font.h"
#include "platform/files/data_path.h"
#include "scenario/EffectCommands.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/choices/MessageMenu.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/TextLayout.h"
#include "script/LuaScript.h"
#include "script/ScriptBinding.h"
#include "script_api/ScriptAPI.h"

namespace {

using script::bind::optional;

// A nil text reads as the empty text.
const char* Text(const char* text) { return text ? text : ""; }

constexpr std::int32_t kUnset = 0x7FFFFFFF;
constexpr int kPicturePathRow = 18;

// A line the window would not show as written is said at the script's line.
bool Text_(const char* text) {
  const char* line = Text(text);
  const Script::TextFaults faults = Script::FindTextFaults(line);
  if (!faults.unclosed.empty()) LuaScript::LogAsked("%s: \"%s\"", faults.unclosed.c_str(), line);
  if (!faults.unshown.empty()) LuaScript::LogAsked("%s: \"%s\"", faults.unshown.c_str(), line);
  return Script::AppendText(line);
}

void Page(std::int32_t page, double wait, bool mark) { Script::EndPage(page, wait, mark); }

std::int32_t GetMsgLength(const char* text) {
  return static_cast<std::int32_t>(Script::GetMsgPlainText(Text(text)).size());
}

void Font(double scale, std::int32_t weight, bool italic, bool underline, bool strikeOut, const char* face,
          std::int32_t red, std::int32_t green, std::int32_t blue) {
  Script::SetFont(scale, weight, italic, underline, strikeOut, Text(face), red, green, blue);
}

void Frame(const char* frame, const char* background, bool force) {
  Script::SetFrame(Text(frame), Text(background), force);
}

void SetBgColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
  Script::GetScenarioState().stageColour = 0xFF000000u | (static_cast<std::uint32_t>(red) & 0xFF) << 16 |
                                           (static_cast<std::uint32_t>(green) & 0xFF) << 8 |
                                           (static_cast<std::uint32_t>(blue) & 0xFF);
}

void Name(const char* name) { Script::SetSpeaker(Text(name)); }

void Face(optional<const char*> face) { Script::SetFace(face.value_or(nullptr)); }

// The base font size b and the base line height.
std::int32_t GetTextFontSizeBase() { return Script::Metrics().lineH; }
std::int32_t GetTextHeightBase() { return static_cast<std::int32_t>(Script::Metrics().lineH * 1.45); }

std::int32_t GetTextFontSize() {
  const std::int32_t height = Script::CurrentWindow().fontDesc.logFont.lfHeight;
  return height > 0 ? height : GetTextFontSizeBase();
}

std::int32_t GetTextHeight() {
  const std::int64_t height =
      static_cast<std::int64_t>(GetTextFontSize()) + GetTextHeightBase() - GetTextFontSizeBase();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, INT32_MIN, INT32_MAX));
}

void SetTextDrawTime(optional<double> seconds) { Script::GetScenarioState().charInterval = seconds.value_or(0.0); }

void SetTextDrawPoint(std::int32_t x, std::int32_t y) {
  Script::ScenarioState& s = Script::GetScenarioState();
  s.textDrawPointX = x < -10000 ? kUnset : x;
  s.textDrawPointY = y < -10000 ? kUnset : y;
}

void SetTextColumn(std::int32_t columns) { Script::GetScenarioState().textColumns = columns < 1 ? 28 : columns; }

std::int32_t GetTextColumn() {
  return Script::CBacklog::GetInstance().Window() ? 28 : Script::GetScenarioState().textColumns;
}

void RecordLog(const char* text, const char* name, const char* voice, const char* face) {
  Script::CBacklog::GetInstance().Record(Text(text), Text(name), Text(voice), Text(face));
}

void DispDebugMsg(const char* text) { Script::DebugMessage(Text(text)); }

// How the page-end mark shows: at all, after the text, and as the text mark.
void SetEnterCursor(bool shown, bool followsText, bool asMark) {
  Script::GetScenarioState().enterCursor = {static_cast<std::uint8_t>(shown ? 1 : 0),
                                            static_cast<std::uint8_t>(followsText ? 1 : 0),
                                            static_cast<std::uint8_t>(asMark ? 1 : 0)};
}

// A short message over the scene, held until the player dismisses it.
void Message(const char* text, bool styleChoice, double position) { Script::ShowMessage(text, styleChoice, position); }

// The five frame pictures of every list menu made from now on: "<name>0"
// to "<name>4" of the picture folder; none without a name.
void SetMenuDefaultFrame(optional<const char*> name) { Script::SetDefaultMenuFrame(name.value_or(nullptr)); }

// A path of the program's own shape that names a place on its own.
bool IsAbsolutePath(const char* file) {
  return file[0] == '\\' || file[0] == '/' || (file[0] != 0 && file[1] == ':');
}

ScriptBOOL* LoadUserIcon(const char* file, std::int32_t divX, std::int32_t divY, std::int32_t size) {
  auto* result = new ScriptBOOL{0};
  if (!file || !*file) {
    D3DFont::ClearUserIcon();
    return result;
  }
  // A sheet without cells would divide by zero when an icon is drawn.
  if (divX <= 0 || divY <= 0 || size <= 0) {
    LuaScript::LogAsked("refused \"%s\": div_x %d, div_y %d, size %d", file, divX, divY, size);
    return result;
  }
  const std::string path = IsAbsolutePath(file) ? std::string(file) : std::string(DataPathA(g_PathTableA, kPicturePathRow, file));
  result->value = D3DFont::SetUserIcon(divX, path.c_str(), divY, size) ? 1 : 0;
  return result;
}

void ReleaseUserIcon() { D3DFont::ClearUserIcon(); }

std::string GetUserIconPath() {
  const std::shared_ptr<D3DFont_UserIcon> sheet = D3DFont::UserIcon();
  return sheet && sheet->texture ? sheet->sourcePath : std::string();
}

USERICONINF* GetUserIconInfo() {
  const std::shared_ptr<D3DFont_UserIcon> sheet = D3DFont::UserIcon();
  if (!sheet) return new USERICONINF{16, 16, 16};
  return new USERICONINF{sheet->columns, sheet->rows, sheet->size};
}

}  // namespace

void script_api::RegisterMessageFunctions(lua_State* L) {
  SCRIPT_FUNCTION(L, "_text", Text_);
  SCRIPT_FUNCTION(L, "_page", Page);
  SCRIPT_FUNCTION(L, "_GetMsgLength", GetMsgLength);
  SCRIPT_FUNCTION(L, "_DispDebugMsg", DispDebugMsg);
  SCRIPT_FUNCTION(L, "_font", Font);
  SCRIPT_FUNCTION(L, "_frame", Frame);
  SCRIPT_FUNCTION(L, "_setbgcolor", SetBgColor);
  SCRIPT_FUNCTION(L, "_name", Name);
  SCRIPT_FUNCTION(L, "_face", Face);
  SCRIPT_FUNCTION(L, "_GetTextFontSizeBase", GetTextFontSizeBase);
  SCRIPT_FUNCTION(L, "_GetTextHeightBase", GetTextHeightBase);
  SCRIPT_FUNCTION(L, "_GetTextFontSize", GetTextFontSize);
  SCRIPT_FUNCTION(L, "_GetTextHeight", GetTextHeight);
  SCRIPT_FUNCTION(L, "_SetTextDrawTime", SetTextDrawTime);
  SCRIPT_FUNCTION(L, "_SetTextDrawPoint", SetTextDrawPoint);
  SCRIPT_FUNCTION(L, "_SetTextColumn", SetTextColumn);
  SCRIPT_FUNCTION(L, "_GetTextColumn", GetTextColumn);
  SCRIPT_FUNCTION(L, "_RecordLog", RecordLog);
  SCRIPT_FUNCTION(L, "_SetEnterCursor", SetEnterCursor);
  SCRIPT_FUNCTION(L, "_Message", Message);
  SCRIPT_FUNCTION(L, "_SetMenuDefaultFrame", SetMenuDefaultFrame);
  SCRIPT_FUNCTION(L, "_LoadUserIcon", LoadUserIcon);
  SCRIPT_FUNCTION(L, "_ReleaseUserIcon", ReleaseUserIcon);
  SCRIPT_FUNCTION(L, "_GetUserIconPath", GetUserIconPath);
  SCRIPT_FUNCTION(L, "_GetUserIconInfo", GetUserIconInfo);
}
