#include "scenario/choices/Choices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/script_value.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_font.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScenarioHooks.h"
#include "scenario/state/ScriptFrames.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/Snapshot.h"
#include "script/LuaScript.h"
#include "ui/list_menu/list_menu.h"

// The choice menu: a list menu with its items' keyboard shortcuts.
class CSelectMenu : public CMenu {
 public:
  ~CSelectMenu() override = default;

  // The shortcut characters and their items; null until the first one.
  std::unique_ptr<std::map<char, int>> shortcuts;
  // The menu's place as fractions of the picture area (0.5 centres it).
  float positionX = 0.5f, positionY = 0.5f;
  // The shortcut keys as the last check found them, by virtual key.
  std::array<bool, 256> keysDown{};
  // The help state of the item under the cursor: shown as enabled.
  bool helpEnabled = false;
};

namespace Script {

namespace {

// "選択" and "キャンセル": the backlog's speaker of a choice and its cancel.
constexpr const char* kChoiceSpeaker = "\x91\x49\x91\xF0";
constexpr const char* kCancelText = "\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B";

bool InMenuList(const CMenu* menu) {
  const std::list<CMenu*>& list = CMenu::List();
  return menu && std::find(list.begin(), list.end(), menu) != list.end();
}

// The wheel mark starts over, as whenever input is taken.
void SyncWheelMark() {
  GetScenarioState().wheelMark = ostrel::input_info::frame_input().settings.half_wheel_step_less1;
}

// The pending menu, made when there is none (or it has gone).
CSelectMenu* PendingMenu() {
  ScenarioState& s = GetScenarioState();
  if (!s.pendingChoice || !InMenuList(s.pendingChoice)) {
    s.pendingChoice = CreateChoiceMenu();
    s.defaultChoice = -1;
  }
  return s.pendingChoice;
}

int AddItem(CSelectMenu& menu, std::uint32_t flags, const std::string& text, std::uint32_t colour, const char* note,
            std::int32_t value) {
  CMenuItem item{};
  item.flags = flags;
  item.text = text.c_str();
  item.colour = colour;
  item.tip = note && *note ? note : nullptr;
  item.value = value;
  return menu.AddItem(item);
}

// The virtual key of a shortcut character: letters and digits only.
int VirtualKey(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  return 0;
}

bool Enabled(const CMenuItem& item) { return !(item.flags & (CMenuItem::kSkipped | CMenuItem::kNoDecide)); }

// The help state follows the item's flags: enabled unless greyed.
void FollowHelp(CSelectMenu& menu, std::uint32_t flags) { menu.helpEnabled = (flags & 0x19) == 0; }

int Chosen(CSelectMenu& menu, intptr_t parameter) {
  if (parameter < 0 || menu.current < 0 || static_cast<std::size_t>(menu.current) >= menu.items.size()) return 0;
  ScenarioState& s = GetScenarioState();
  // While the question is still being written, the decision shows the rest
  // of it, as on every page, and the choice waits for the next one.
  if (AnyTimedTextPending(s)) {
    MakeTimedTextDue(s);
    return 1;
  }
  const CMenuItem& item = *menu.items[static_cast<std::size_t>(menu.current)];
  const std::int32_t result = static_cast<std::int32_t>(parameter);
  const std::int32_t code = item.value;
  RecordChoice(ScriptFrameScript(0), s.choiceSetNumber, static_cast<std::uint32_t>(code));
  SetVar("Result", result);
  SetVar("Code", code);
  if (!Replaying()) GetReplayRecord().choiceHistory.push_back({result, code});
  if (item.text && *item.text) CBacklog::GetInstance().Record(item.text, kChoiceSpeaker, "", "");
  ostrel::sound::play_se("se001");
  if (InMenuList(&menu)) delete &menu;
  return 1;
}

int Cancelled(CSelectMenu& menu) {
  if (!GetScenarioState().choiceCancelable) return 0;
  SetVar("Result", -1);
  SetVar("Code", -1);
  if (!Replaying()) GetReplayRecord().choiceHistory.push_back({-1, -1});
  CBacklog::GetInstance().Record(kCancelText, kChoiceSpeaker, "", "");
  ostrel::sound::play_se("se002");
  if (InMenuList(&menu)) delete &menu;
  SyncWheelMark();
  ostrel::core::poll_mouse_buttons();
  return 1;
}

// The keyboard shortcuts: the first whose key has just gone down chooses
// its item, when that item may be chosen.
int Shortcuts(CSelectMenu& menu) {
  if (!menu.shortcuts) return 0;
  std::array<bool, 256> now = menu.keysDown;
  int chosen = -1;
  const bool foreground = g_MainWindow && GetForegroundWindow() == g_MainWindow;
  for (const auto& [c, index] : *menu.shortcuts) {
    const int vk = VirtualKey(c);
    if (vk == 0) continue;
    const bool down = (GetAsyncKeyState(vk) & 0x8000) != 0;
    if (foreground && chosen < 0 && down && !menu.keysDown[static_cast<std::size_t>(vk)]) chosen = index;
    now[static_cast<std::size_t>(vk)] = down;
  }
  menu.keysDown = now;
  if (chosen < 0) return 0;
  if (chosen >= static_cast<int>(menu.items.size())) chosen = menu.current;
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= menu.items.size() ||
      !Enabled(*menu.items[static_cast<std::size_t>(chosen)]))
    return 0;
  menu.current = chosen;
  return Chosen(menu, chosen);
}

// The menu is gone. Its own part is destroyed by now (the list menu's
// destructor says so), so only its address is compared.
void Closed(const CMenu* menu) {
  ScenarioState& s = GetScenarioState();
  s.choiceOpen = 0;
  CurrentWindow().pageLines = -1;
  if (s.pendingChoice == menu) s.pendingChoice = nullptr;
  SyncWheelMark();
  ostrel::core::poll_mouse_buttons();
  s.cursorCallback.clear();
}

void CursorMoved(CSelectMenu& menu, intptr_t index) {
  if (index < 0) return;
  const std::string callback = GetScenarioState().cursorCallback;
  if (!callback.empty()) {
    const std::vector<ScriptValue> args = {ScriptValue::number(static_cast<double>(index))};
    LuaScript::CallFunction(callback.c_str(), nullptr, 0, &args);
  }
  if (InMenuList(&menu) && static_cast<std::size_t>(index) < menu.items.size())
    FollowHelp(menu, menu.items[static_cast<std::size_t>(index)]->flags);
}

}  // namespace

int StoryMenuRow() { return static_cast<int>(static_cast<float>(Metrics().fontSize) * 1.2f); }

void SetStoryMenuFont(CMenu& menu) {
  LOGFONTA font = GuiFontDescription().variants[0].logFont;
  font.lfHeight = Metrics().fontSize;
  menu.SetFont(font);
}

CSelectMenu* CreateChoiceMenu() {
  ScenarioState& s = GetScenarioState();
  s.cursorCallback.clear();
  std::uint32_t style = 0x80000000u;
  if (ScenarioHooks().battle_shown()) style |= CMenu::kBokeh;
  auto* menu = new CSelectMenu();
  if (!CMenu::Create(menu, CMenu::kAuto, 0, 0, StoryMenuRow(), &OnChoiceMenuEvent, nullptr, style)) {
    s.menuPosition = NextMenuPosition{};
    s.menuFrame = MenuFrameColour{};
    return nullptr;
  }
  menu->positionX = s.menuPosition.menuPosX;
  menu->positionY = s.menuPosition.menuPosY;
  s.menuPosition = NextMenuPosition{};
  SetStoryMenuFont(*menu);
  menu->frameColour = static_cast<std::uint32_t>(s.menuFrame.menuColour);
  ShowPageEndMark(false);
  return menu;
}

void AddChoiceItem(const char* text, std::int32_t value, const char* note) {
  if (Replaying()) return;
  CSelectMenu* menu = PendingMenu();
  if (!text || !*text) {
    DiscardPendingChoice();
    return;
  }
  if (!menu) return;
  ScenarioState& s = GetScenarioState();

  // The leading marks, in any order, up to the first other character.
  std::uint32_t flags = 0;
  std::uint32_t colour = 0xFFFFFFFFu;
  bool isDefault = false, hasKey = false, showKey = false;
  char key = 0;
  std::size_t i = 0;
  const std::string_view t(text);
  for (bool marks = true; marks && i < t.size();) {
    switch (t[i]) {
      case '!': isDefault = true; ++i; break;
      case '*': flags |= CMenuItem::kSkipped; colour = kMarkedItemColour; ++i; break;
      case '@': flags |= CMenuItem::kNoDecide; colour = kMarkedItemColour; ++i; break;
      case '+': flags |= CMenuItem::kCentred; ++i; break;
      case '&': {
        ++i;
        showKey = true;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) showKey = t[i++] == '+';
        if (i >= t.size()) break;
        // A double-byte character is no key; it is passed over whole.
        const std::size_t n = host::text::char_length(t, i);
        if (n == 1) {
          key = t[i];
          hasKey = true;
        }
        i += n;
        break;
      }
      default: marks = false; break;
    }
  }
  const std::string rest(t.substr(std::min(i, t.size())));
  const bool shown = hasKey && showKey && std::isalnum(static_cast<unsigned char>(key));
  const std::string item = shown ? " " + rest + "(" + key + ") " : " " + rest + " ";
  const int index = AddItem(*menu, flags, item, colour, note, value);
  if (isDefault) s.defaultChoice = index;
  if (hasKey) {
    if (!menu->shortcuts) menu->shortcuts = std::make_unique<std::map<char, int>>();
    (*menu->shortcuts)[key] = index;
  }
  LayoutChoiceMenu();
}

void DiscardPendingChoice() {
  ScenarioState& s = GetScenarioState();
  if (InMenuList(s.pendingChoice)) delete s.pendingChoice;
  s.pendingChoice = nullptr;
  s.defaultChoice = -1;
}

namespace {

// A menu's edge: its share of the picture's span away from the centre, and
// the centring room left beside it. A script's fraction may be anything
// (huge, infinite, NaN), so the sum saturates, short of the value that
// means "placed by the menu itself".
int MenuCoordinate(int span, float fraction, int room) {
  const float offset = static_cast<float>(span) * (fraction - 0.5f);
  const std::int32_t edge = ostrel::saturate_to_int32(static_cast<double>(ostrel::saturate_to_int32(offset)) + room / 2);
  return std::max(edge, CMenu::kAuto + 1);
}

}  // namespace

void LayoutChoiceMenu() {
  ScenarioState& s = GetScenarioState();
  CSelectMenu* menu = s.pendingChoice;
  if (!menu) return;
  if (!MessageFrameLoaded()) LoadMessageFrame();
  const MessageMetrics m = Metrics();
  // Four rows between the picture's top and the lowest line stay free; a
  // longer list scrolls in the height that is left.
  const int bottom = IsButtonBarActive() ? s.choiceBottomLimit : m.picture.bottom;
  const int top = m.picture.top;
  const int row = std::max(StoryMenuRow(), 1);
  const int rows = std::min(static_cast<int>(menu->items.size()), (bottom - top) / row - 4);
  menu->height = std::max(rows, 0) * row;
  menu->width = CMenu::kAuto;
  menu->Layout();
  const list_menu_env_t& env = ListMenuEnv();
  const int width = menu->autoWidth;
  const int height = menu->height;
  menu->y = MenuCoordinate(m.picture.bottom - m.picture.top, menu->positionY, env.back_buffer_height - height);
  menu->x = MenuCoordinate(m.picture.right - m.picture.left, menu->positionX, env.back_buffer_width - width);
  menu->Layout();
}

void RunSelect(std::int32_t choiceSetNumber, bool cancelable, std::int32_t defaultIndex,
               const std::array<const char*, 16>& items) {
  ScenarioState& s = GetScenarioState();
  RequestSnapshotAtPageEnd();
  ReplayRecord& replay = GetReplayRecord();
  if (replay.replayActive) {
    if (replay.replayChoiceIndex < replay.choiceHistory.size()) {
      const auto& [result, code] = replay.choiceHistory[replay.replayChoiceIndex];
      SetVar("Result", result);
      SetVar("Code", code);
    } else {
      print_log("Script Loading Error. select(%d)", choiceSetNumber);
    }
    ++replay.replayChoiceIndex;
    return;
  }
  CSelectMenu* menu = PendingMenu();
  // Without a menu the story goes on with the last answer still in "Result".
  if (!menu) return;
  s.choiceOpen = 1;
  s.choiceCancelable = cancelable ? 1 : 0;

  std::size_t first = 0;
  if (items[0] && items[0][0] == '$') {
    s.cursorCallback = items[0] + 1;
    first = 1;
  }
  for (std::size_t i = first; i < items.size() && items[i] && *items[i]; ++i) {
    // Appended piece by piece: a literal put in front of a temporary string
    // makes gcc warn of an overlap that cannot happen.
    std::string label(1, ' ');
    label.append(items[i]).push_back(' ');
    AddItem(*menu, 0, label, 0xFFFFFFFFu, nullptr, static_cast<std::int32_t>(i - first));
  }

  s.choiceSetNumber = choiceSetNumber;
  menu->Activate();
  LayoutChoiceMenu();
  // The cursor starts on the item asked for, else on the "!" item; an index
  // outside the items is ignored.
  const int count = static_cast<int>(menu->items.size());
  int cursor = -1;
  if (defaultIndex > 0 && defaultIndex < count)
    cursor = defaultIndex;
  else if (s.defaultChoice >= 0 && s.defaultChoice < count)
    cursor = s.defaultChoice;
  if (cursor >= 0 && InMenuList(menu)) menu->MoveCursor(cursor - menu->current);

  s.defaultChoice = -1;
  s.pendingChoice = nullptr;
  ShowWindowsNow();
  if (!MessageValues().MsgSkipLowCancel) {
    s.skipLatched = 0;
    s.skipActive = 0;
    s.autoMode = 0;
  }
  // The question stays on the window above the choice.
  FlushTextQueue();
}

int OnChoiceMenuEvent(CMenu* menu, int event, std::intptr_t parameter, void*) {
  if (event == 20) {
    Closed(menu);
    return 1;
  }
  auto* select = dynamic_cast<CSelectMenu*>(menu);
  if (!select) return 0;
  switch (event) {
    case 1: return Chosen(*select, parameter);
    case 2: return Cancelled(*select);
    case 14: CursorMoved(*select, parameter); return 1;
    // Before an item's text is drawn; the item is still drawn (a non-zero
    // answer would leave its text out).
    case 16:
      if (const auto* draw = reinterpret_cast<const CMenuItemDraw*>(parameter)) FollowHelp(*select, draw->flags);
      return 0;
    case 17: return Shortcuts(*select);
    case 18: select->helpEnabled = false; return 0;
    default: return 0;
  }
}

bool ChoiceHelpEnabled(const CMenu& menu) {
  const auto* select = dynamic_cast<const CSelectMenu*>(&menu);
  return select && select->helpEnabled;
}

void SetChoiceBottomLimit(int y) { GetScenarioState().choiceBottomLimit = y; }

}  // namespace Script
