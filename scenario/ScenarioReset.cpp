#include "scenario/ScenarioReset.h"

#include <algorithm>
#include <vector>

#include "base/log_print.h"
#include "core/has_3d_services.h"
#include "core/process.h"
#include "core/util/lua_call.h"
#include "data/game_document.h"
#include "data/script_bodies.h"
#include "platform/d3d/image_cache.h"
#include "platform/sound/Music.h"
#include "scenario/Links.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/Script.h"
#include "scenario/ScriptProcess.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/choices/Choices.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/layer/Layers.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowFont.h"
#include "scenario/message/PageRender.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/message/Snapshot.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/state/ScenarioScreens.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/MusicCommands.h"
#include "scenario/voice/Voice.h"
#include "script/LuaScript.h"
#include "ui/list_menu/list_menu.h"

namespace Script {

namespace {

// Every scene process goes, each after its end hook. The system screens'
// host is owned by its menus, which the reset has closed already. A process
// whose step is running holds its own reference and goes when the step ends;
// taking each off the list first keeps the loop finite either way.
void ReleaseAllProcesses() {
  std::vector<CProcess*> processes;
  for (auto it = ProcessVector.rbegin(); it != ProcessVector.rend(); ++it)
    if (!(*it)->is_named("SystemMenu")) processes.push_back(*it);
  for (CProcess* p : processes) {
    const auto it = std::find(ProcessVector.begin(), ProcessVector.end(), p);
    if (it == ProcessVector.end()) continue;  // an earlier one took it with it
    ProcessVector.erase(it);
    p->Hook();
    ReleaseProcess(p);
  }
}

// A script function is running in the host's state (a script that loads a
// game from inside its own call).
bool ScriptCallRunning() {
  lua_State* L = g_ScriptManager ? g_ScriptManager->state : nullptr;
  lua_Debug level;
  return L && lua_getstack(L, 0, &level) != 0;
}

// Ends the host, unless a script call is running in its state: closing the
// state under that call would pull its stack away, so then only the frames
// (with their processes) and the variables go, and the state stays.
void EndScriptHost() {
  if (!ScriptCallRunning()) {
    Shutdown();
    return;
  }
  print_log("%s:%s: warning. reset inside a script call: the script state stays", "script", "ResetScenario");
  for (std::size_t n = g_ScriptManager->frames.size(); n > 0; --n) ReleasePoppedScriptProcess();
  g_ScriptManager->frames.clear();
  ClearVariables();
}

}  // namespace

void ClearScenarioScreen(bool full) {
  ScenarioState& s = GetScenarioState();
  if (full) ClearLayers(nullptr);
  ClearLinks();
  s.faceOnRight = 0;
  s.twoWindowMode = 0;
  s.currentWindow = 0;
  ReleaseMessageWindows();  // with the page-end mark's sprite
  DestroyButtonSprites();
  s.markState = 0;
  ClearBacklogFonts();
  // The models go with the stage; they are deleted two scene passes later.
  // Their reactions go with them.
  if (full) {
    Live2DReset();
    s.live2dInteractions.clear();
  }
}

void ResetScenario() {
  GetScenarioScreens().CloseAllTopLevelMenus();
  EndScriptHost();
  ClearScenarioScreen(true);

  ScenarioState& s = GetScenarioState();
  ReleaseSnapshots();
  CBacklog::GetInstance().Clear();
  ClearTimedText();

  s.wheelAccumulator = 0;
  s.pageEndDelay = 0;
  s.charInterval = -1.0;
  s.textDrawPointX = s.textDrawPointY = 0x7FFFFFFF;
  s.textColumns = 28;

  ReleaseAllProcesses();
  ostrel::core::has_3d_services().DestroyAllEffects();
  // The whole game data goes back to its state before a new game: cleared,
  // with the run's seed words drawn afresh.
  ostrel::data::clear_game_data();
  ostrel::data::reset_game_data();
  DiscardPendingChoice();
  while (!CMenu::List().empty()) delete CMenu::List().back();

  s.loadAllowed = s.saveAllowed = s.titleAllowed = 1;
  for (std::int32_t* flag : {&s.autoMode, &s.skipDisabled, &s.backlogDisabled, &s.backlogOff, &s.programClosing,
                             &s.inputDisabled, &s.snapshotHold, &s.spareSwitch, &s.screenshotPosting, &s.skipActive,
                             &s.frameRequest, &s.frameRequestCompanion, &s.ctrlSkipOff, &s.realTimeTimelines,
                             &s.skipLatched, &s.ctrlHeldOver, &s.smallSnapshot})
    *flag = 0;
  s.clickWait = 0;
  s.linkWaitActive = s.linkWaitPending = 0;
  s.stageColour = 0xFF000000;
  if (s.strictWaitState != 0) s.strictWaitState = -1;
  s.waitMs = 0;
  s.layerWait.clear();
  s.strictWaitUntil = 0;
  s.buttonSlide = MessageValues().MsgBtnAutoHide ? 0.0 : 1.0;
  s.wheelMark = 0;
  s.enterCursor = {};
  s.choiceOpen = 0;

  std::vector<std::int32_t> channels;
  for (const auto& [number, channel] : BackVoiceChannelMap()) channels.push_back(number);
  for (const std::int32_t number : channels) DestroyBackVoiceChannel(number);
  BackVoiceChannelMap().clear();
  s.curtainClosed = 0;
  StopMusic();
  StopAllVoices();
  StopAllSoundChannels();

  InitScenarioVariables(true, true);

  s.pageUnread = 0;
  GetReadTextRecord().currentIndex = -1;
  ImageCache::Instance().Clear();
  GetReplayRecord() = ReplayRecord{};  // the choice history and the page count with it
  GetSaveContainerState().savePointWithoutLabel = true;
}

}  // namespace Script
