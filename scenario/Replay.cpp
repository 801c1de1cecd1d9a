/*
 * Brings a loaded story from its save point to the saved page by running the script in a loop with
 * the sound muted. ReplayToSavedPoint takes the page count as its target, starts the shared replay
 * record over and calls ReplayStep until the count is reached or ReplayEnds gives a reason to
 * stop. The master level is restored when the loop's block ends, and ResumeSounds then starts the
 * music and the looping sounds.
 */
#include "scenario/Replay.h"

#include <string>
#include <vector>

#include "base/log_print.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/Timeline.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/MusicCommands.h"
#include "scenario/voice/Voice.h"
#include "script/LuaScript.h"

namespace Script {

namespace {

constexpr double kReplayTimelineStep = 0.1;

// The master level when there is no sound device.
LONG g_storedMasterLevel = 0;

LONG MasterLevel() { return g_DirectSound ? g_DirectSound->m_masterCeiling : g_storedMasterLevel; }
void SetMasterLevel(LONG level) {
  if (g_DirectSound)
    g_DirectSound->m_masterCeiling = level;
  else
    g_storedMasterLevel = level;
}

// Silence for the replay, lifted on every way out of it.
class MasterSilence {
 public:
  // The initialiser reads the old level before the body overwrites it.
  MasterSilence() : saved_(MasterLevel()) { SetMasterLevel(DSBVOLUME_MIN); }
  ~MasterSilence() { SetMasterLevel(saved_); }
  MasterSilence(const MasterSilence&) = delete;
  MasterSilence& operator=(const MasterSilence&) = delete;

 private:
  LONG saved_;
};

// 0 and -1 both mean that no strict wait runs; ReplayStep sets -1 on one it cuts short.
bool ReplayStrictWaitRunning(const ScenarioState& s) { return s.strictWaitState != 0 && s.strictWaitState != -1; }

// Why the replay stops before its target, or null to go on.
// (The script step runs nothing while a script error stands.)
const char* ReplayEnds(const ReplayRecord& r, std::int32_t steps) {
  if (r.replayStop) return "interrupted";
  if (!g_ScriptManager || g_ScriptManager->frames.empty()) return "the script ended";
  if (ScriptErrorCount != 0) return "a script error";
  if (steps >= kReplayStepLimit) return "the step limit";
  return nullptr;
}

// The sounds, the music and the back voices as after a normal run.
void ResumeSounds() {
  ReplayRecord& r = GetReplayRecord();
  const PendingMusic music = r.pendingMusic;
  if (music.number != 0)
    PlayScenarioMusic(music.number, music.mode, music.volume);
  else
    StopScenarioMusic();

  struct Looping {
    std::string file, channel;
    std::int32_t volume;
  };
  std::vector<Looping> looping;
  // Copied by value first, so the restart does not depend on what the stop leaves of the list.
  for (const SoundChannel& node : SoundChannelList()) looping.push_back({node.file, node.channel, node.volume});
  StopAllSoundChannels();
  for (const Looping& node : looping) PlaySoundChannel(node.file.c_str(), node.channel.c_str(), node.volume, 1);

  for (auto& [number, channel] : BackVoiceChannelMap()) channel.active = !channel.voices.empty();
}

}  // namespace

void ReplayStep() {
  ScenarioState& s = GetScenarioState();
  if (s.clickWait && WindowShown()) {
    s.clickWait = 0;
    s.waitMs = 0;
    s.strictWaitUntil = 0;
    if (ReplayStrictWaitRunning(s)) s.strictWaitState = -1;
    if (s.twoWindowMode) {
      EndPageLines(true);
    } else {
      EndPageLines(false);
      HideWindows(true);
    }
    if (MessageValues().VoiceSkip) StopAllVoices();
  }
  s.autoMode = 0;
  s.skipLatched = 0;
  s.wheelMark = 0;
  ReplayRecord& r = GetReplayRecord();
  // Zeroed before the script runs, so the total covers this step alone.
  r.totalQueuedDuration = 0;
  RunScript();
  // The division truncates and the loop includes n: a queued 0.25 gives n = 2 and three steps, 0.3
  // in all, so the steps cover the whole total. A total of 0 still gives one step.
  const auto n = static_cast<std::int64_t>(r.totalQueuedDuration / kReplayTimelineStep);
  for (std::int64_t i = 0; i <= n && n >= 0; ++i) AdvanceTimelines(kReplayTimelineStep);
}

bool ReplayToSavedPoint() {
  if (!g_ScriptManager) return false;
  ReplayRecord& r = GetReplayRecord();
  // Taken before the count is zeroed below; the loop then waits for it to climb back from 0.
  const std::int32_t target = r.pageCount;
  if (target == 0) return true;

  ScenarioState& s = GetScenarioState();
  {
    MasterSilence silence;
    r.pageCount = 0;
    r.replayStop = 0;
    r.replayChoiceIndex = 0;
    r.totalQueuedDuration = 0;
    r.pendingMusic = {};
    r.replayActive = 1;
    r.replayTarget = target;

    std::int32_t steps = 0;
    while (target > 0) {
      ReplayStep();
      ++steps;
      if (const char* why = ReplayEnds(r, steps)) {
        if (!r.replayStop) print_log("%s:%s: warning. the replay stops at page %d of %d: %s", "script",
                                     "ReplayToSavedPoint", r.pageCount, target, why);
        break;
      }
      if (CurrentWindow().pageLines > 0) {
        // With a target of 3, counts 1 and 2 close their entry with backlogOff forced to 1, while
        // 3 closes it under the setting in force and shows the windows.
        if (r.pageCount < target) {
          // The pages before the saved one stay out of the backlog.
          const std::int32_t off = s.backlogOff;
          s.backlogOff = 1;
          CBacklog::GetInstance().CloseEntry();
          s.backlogOff = off;
        } else {
          CBacklog::GetInstance().CloseEntry();
          ShowWindowsNow();
        }
      }
      // ReplayStep lets a waiting page go at its start, so leaving before the next call keeps the
      // target page waiting.
      if (r.pageCount >= target) break;
    }
    r.replayActive = 0;
    r.replayTarget = 0;
  }
  // The master level is back before the sounds start again.
  ResumeSounds();
  return true;
}

}  // namespace Script
