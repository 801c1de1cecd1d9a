#include "scenario/choices/MessageMenu.h"

#include <algorithm>
#include <list>
#include <string>

#include "base/float_cast.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "host/text/text.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/choices/Choices.h"
#include "scenario/state/ScenarioHooks.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/BacklogButton.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/TextLayout.h"
#include "scenario/message/Snapshot.h"
#include "ui/list_menu/list_menu.h"

namespace Script {

namespace {

bool MessageMenuListed(const CMenu* menu) {
  const std::list<CMenu*>& list = CMenu::List();
  return menu && std::find(list.begin(), list.end(), menu) != list.end();
}

// The wheel mark starts over and the mouse buttons are read anew, so the
// input that made or ended the message does not act again.
void MessageFreshInput() {
  GetScenarioState().wheelMark = ostrel::input_info::frame_input().settings.half_wheel_step_less1;
  ostrel::core::poll_mouse_buttons();
}

int CloseMessageMenu(CMenu* menu, void* user) {
  if (CBacklog::GetInstance().IsOpen() || GetScenarioState().effectHoldTimer > 0) return 0;
  if (MessageMenuListed(menu)) delete menu;
  auto* previous = static_cast<CMenu*>(user);
  if (previous && MessageMenuListed(previous)) previous->Activate();
  return 1;
}

bool IsMessageCut(char c) { return c == '\r' || c == '\n' || c == '/'; }

}  // namespace

void StripBraceGroups(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '{') {
      std::size_t close = i + 1;
      while (close < text.size() && text[close] != '}') close += host::text::char_length(text, close);
      if (close >= text.size()) break;
      i = close + 1;
      continue;
    }
    const std::size_t n = host::text::char_length(text, i);
    out.append(text, i, n);
    i += n;
  }
  text = std::move(out);
}

CMenu* ShowMessageMenu(std::string_view text, bool styleChoice, std::int32_t y) {
  std::uint32_t style = styleChoice ? CMenu::kModal : CMenu::kNoCursor;
  auto* menu = CMenu::Create(new CMenu(), y, 0, 0, StoryMenuRow(), &MessageMenuNotify, CMenu::Active(), style);
  if (!menu) return nullptr;
  // The rows are sized by the base font size, so the text is drawn at it too:
  // the list menu's own font is made for full-size screens and outgrows the
  // rows on a smaller one.
  SetStoryMenuFont(*menu);
  if (ScenarioHooks().battle_shown()) menu->flags |= CMenu::kBokeh;

  // Lines of any length; a run of cuts is one cut.
  std::string log;
  for (std::size_t i = 0; i < text.size();) {
    if (IsMessageCut(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !IsMessageCut(text[end])) end += host::text::char_length(text, end);
    end = std::min(end, text.size());
    std::string line(text.substr(i, end - i));
    i = end;
    CMenuItem item{};
    item.flags = CMenuItem::kNoBar;
    item.colour = 0xFFFFFFFFu;
    if (line[0] == '*') {
      line.erase(0, 1);
      item.flags |= CMenuItem::kSkipped;
      item.colour = kMessageMarkColour;
    } else if (line[0] == '+') {
      line.erase(0, 1);
      item.flags |= CMenuItem::kCentred;
    }
    item.text = line.c_str();
    menu->AddItem(item);
    log += line;
    log += '\n';
  }
  MessageFreshInput();
  menu->Activate();
  StripBraceGroups(log);
  CBacklog::GetInstance().Record(log.c_str(), nullptr, nullptr, nullptr);
  return menu;
}

int MessageMenuNotify(CMenu* menu, int code, std::intptr_t item, void* user) {
  CBacklog& backlog = CBacklog::GetInstance();
  switch (code) {
    case 1:
    case 2: return CloseMessageMenu(menu, user);
    case 5:
    case 9:
      if (!backlog.IsOpen() && item == 0) BacklogButton(true);
      return 0;
    case 10: {
      const auto count = static_cast<std::intptr_t>(menu ? menu->items.size() : 0);
      return item < count - 1 ? 0 : CloseMessageMenu(menu, user);
    }
    case 13:
      if (backlog.IsOpen() || item == 0) return 0;
      if (item > 0) return CloseMessageMenu(menu, user);
      BacklogButton(true);
      return 0;
    case 20: MessageFreshInput(); return 0;
    default: return 0;
  }
}

void SetDefaultMenuFrame(const char* name) {
  if (!name) {
    CMenu::ReleaseFrameImages();
    return;
  }
  // The picture folder's program path: the list menu looks the numbered
  // files up as loose files or archive entries.
  std::string path = std::string("bmp\\") + name;
  const std::size_t slash = path.find_last_of('\\');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".png";
  CMenu::SetFrameImages(path.c_str());
}

void ShowMessage(const char* text, bool styleChoice, double position) {
  if (Replaying()) return;
  RequestSnapshotAtPageEnd();
  const std::string expanded = ExpandGlobalWords(text ? text : "");
  const MessageMetrics m = Metrics();
  const float span = static_cast<float>(m.picture.bottom - m.picture.top) * static_cast<float>(position);
  // A script's position may be anything: the place saturates, short of the
  // value that means "placed by the menu itself".
  const std::int32_t y = std::max(
      ostrel::saturate_to_int32(static_cast<double>(m.picture.top) + ostrel::saturate_to_int32(span)), CMenu::kAuto + 1);
  ShowMessageMenu(expanded, styleChoice, y);
}

}  // namespace Script
