#include "scenario/save/SaveContainer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "core/sound/sound.h"
#include "data/game_document.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "platform/files/data_path.h"
#include "platform/sound/Music.h"
#include "scenario/state/ScenarioHooks.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptFrames.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/save/SaveDisk.h"
#include "scenario/save/SlotFiles.h"
#include "scenario/message/Snapshot.h"
#include "scenario/voice/MusicCommands.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"

namespace Script {

namespace {

// The messages are written here in UTF-8; the program's text is CP932.
std::string Text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// A message box of the save and load commands, with the shell's dialog mode
// on around it.
int Ask(const std::string& text, const char* captionUtf8, UINT type) {
  const scenario_hooks_t& hooks = ScenarioHooks();
  hooks.enable_dialog_box(true);
  const int answer = MessageBoxA(g_MainWindow, text.c_str(), Text(captionUtf8).c_str(), type);
  hooks.enable_dialog_box(false);
  return answer;
}

const ScriptFrame* TopFrame() {
  if (!g_ScriptManager || g_ScriptManager->frames.empty()) return nullptr;
  return &g_ScriptManager->frames.back();
}

std::wstring FilePath(int fileNumber) {
  const wchar_t* path = DataPathW(g_PathTableW, 1, fileNumber);
  return path ? std::wstring(path) : std::wstring();
}

const char* SaveKind(int slot) {
  if (slot >= kFirstAutoSlot && slot < kAutoSlotEnd) return "Auto";
  return slot == kInterruptSlot ? "Interrupt" : "Normal";
}

// Why the save's script could not start at its label, or null when it can:
// the script it names is there and, where the script host runs, the script
// (the running one when the save names none) knows the label. Asked before
// the game is reset, so a save that would leave no script running is
// refused while the game still runs.
const char* Unstartable(const SaveRecord& record) {
  const std::string script(HeaderText(record.header.scriptName));
  const std::string label(HeaderText(record.header.label));
  std::string path;
  if (!script.empty()) {
    path = script_source::ScriptPath(script.c_str());
    std::string bytes;
    if (path.empty() || !script_source::ReadScript(path.c_str(), bytes)) return "its script cannot be found";
  }
  if (label.empty() || !g_ScriptManager || !g_ScriptManager->state) return nullptr;
  if (path.empty() && g_ScriptManager->frames.empty()) return nullptr;
  // The question must not clear an error the running script stopped on.
  const std::uint32_t errors = ScriptErrorCount;
  const bool known = LuaScript::HasLabel(path.empty() ? nullptr : path.c_str(), label.c_str());
  ScriptErrorCount = errors;
  return known ? nullptr : "its script has no such label";
}

// Why a read record cannot be loaded (the checks a load makes before it
// changes anything), or null when it can.
const char* Unloadable(const SaveRecord& record, VariableStore& store) {
  const std::string_view script = HeaderText(record.header.scriptName);
  if (!script.empty() && !IsSafeScriptName(script)) return "the script name leaves the scripts folder";
  if (const char* why = Unstartable(record)) return why;
  if (record.body.empty()) return nullptr;
  if (!ReadStoreChunk(store, record.body)) return "the script chunk is damaged";
  const std::span<const std::uint8_t> data = GameDataPartOf(record);
  if (!ostrel::data::check_sections(data.data(), data.size())) return "the game data part is damaged";
  return nullptr;
}

}  // namespace

SaveContainerState& GetSaveContainerState() {
  static SaveContainerState state;
  static const bool registered = (ostrel::on_restore([] { state = SaveContainerState{}; }), true);
  (void)registered;
  return state;
}

int SaveFileNumber(int slot) { return slot <= 111 ? slot + 1 : slot; }

std::wstring SaveSlotPath(int slot, const wchar_t* extension) {
  std::wstring path = FilePath(SaveFileNumber(slot));
  if (path.empty() || !extension) return path;
  const std::size_t dot = path.rfind(L'.');
  if (dot != std::wstring::npos) path.resize(dot);
  return path + extension;
}

int SaveCommandSlot(int command) {
  const int slot = command - kSaveCommandFirst;
  return slot >= 0 && slot < kSlotCount ? slot : -1;
}

int LoadCommandSlot(int command) {
  const int slot = command - kLoadCommandFirst;
  return slot >= 0 && slot < kSlotCount ? slot : -1;
}

int GetData(const char* saveName, const char* label, bool write, bool ask, bool overwrite, int kind) {
  SaveContainerState& state = GetSaveContainerState();
  SaveRecord& record = kind == 1 ? state.interruptSaveRecord : state.currentSaveRecord;
  if (saveName) {
    SaveHeader& h = record.header;
    h.size = kSaveHeaderSize;
    h.version = kSaveVersion;
    h.marker = kSavePointMarker;
    h.programVersion = PackedProgramVersion();
    SetHeaderText(h.productTag, kSaveProductTag);
    // An empty name or one beginning with "*" keeps the save name before.
    if (*saveName != 0 && *saveName != '*') SetHeaderText(h.saveName, saveName);
    const ScriptFrame* top = TopFrame();
    SetHeaderText(h.scriptName, top ? top->name : std::string());
    if (label && *label != 0)
      SetHeaderText(h.label, label);
    else
      SetHeaderText(h.label, top ? top->label : std::string());
    BuildScriptChunk(record, Variables());
  } else if (record.body.size() >= 4 && !record.chunks.empty()) {
    // Only the game data part is built again.
    const std::size_t keep = std::min<std::size_t>(record.chunks.front().length, record.body.size());
    record.body.resize(keep);
    record.chunks.resize(1);
  } else {
    BuildScriptChunk(record, Variables());
  }

  const std::uint32_t start = static_cast<std::uint32_t>(record.body.size());
  record.chunks.push_back({start, 0});
  if (!ostrel::data::save_sections(record.body)) {
    print_log("%s:%s: error. the game data part cannot be built", "saveload", "GetData");
    record.body.resize(start);
    record.chunks.pop_back();
    return kSaveGameDataFailed;
  }
  record.chunks.back().length = static_cast<std::uint32_t>(record.body.size()) - start;
  if (!write) return kSaveDone;

  int command = kSaveCommandFirst + kInterruptSlot;
  if (kind != 1 && state.autoSlotCursor == -1) FindCurrentAutoSlot();
  const int cursorBefore = state.autoSlotCursor;
  if (kind != 1) {
    // The automatic slot loaded less than a second ago is written again.
    const bool justLoaded = state.lastLoadedSlot == state.autoSlotCursor && state.lastLoadTime + 1.0 > GetTime();
    if (!justLoaded) {
      state.lastLoadedSlot = -1;
      const int next = state.autoSlotCursor + 1;
      state.autoSlotCursor = next >= kFirstAutoSlot && next < kAutoSlotEnd ? next : kFirstAutoSlot;
    }
    command = kSaveCommandFirst + state.autoSlotCursor;
  }
  const int result = SaveGameData(command, ask, overwrite);
  // The ring names the slot written last: a save that failed leaves it where it was.
  if (kind != 1 && result == kSaveWriteFailed) state.autoSlotCursor = cursorBefore;
  return result;
}

int SaveGameData(int saveCommand, bool ask, bool overwrite) {
  const int slot = SaveCommandSlot(saveCommand);
  if (slot < 0) return kNotASlotCommand;
  SaveContainerState& state = GetSaveContainerState();
  SaveRecord& record = slot == kInterruptSlot ? state.interruptSaveRecord : state.currentSaveRecord;

  if (!overwrite && slot < kFirstAutoSlot && GetSaveSlotInfo(slot).valid) {
    if (!ask) return kSaveSlotOccupied;
    std::string text = OverwriteQuestionText(slot);
    text.resize(host::text::cut_at_boundary(text, 1023));
    // Only a yes overwrites: a box that could not be shown keeps the save.
    if (Ask(text, "確認", MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return kSaveSlotOccupied;
  }

  ReplayPart replay;
  const ReplayRecord& replayRecord = GetReplayRecord();
  replay.pageCount = state.savePointWithoutLabel && !GetSystemFlag(11) ? replayRecord.pageCount : 0;
  replay.choices = replayRecord.choiceHistory;
  record.replay = BuildReplayPart(replay);

  const std::wstring path = SaveSlotPath(slot);
  const bool automatic = slot >= kFirstAutoSlot && slot < kAutoSlotEnd;
  // Every automatic save refreshes the memory save with the same file; both
  // go in one write, which syncs the data once.
  const std::wstring memory = automatic ? FilePath(kMemorySaveFile) : std::wstring();
  std::vector<std::wstring> paths{path};
  if (!memory.empty()) paths.push_back(memory);
  const std::size_t written = path.empty() ? 0 : WriteSaveRecordCopies(paths, record);
  if (written >= 1) {
    if (automatic) {
      if (written < 2 && !WriteSaveRecord(memory, record))
        print_log("%s:%s: error. Global game data save error.", "saveload", "SaveGameData");
      DeleteSlotThumbnail(slot);
      if (!Replaying()) state.pendingThumbnailSlots.push_back(slot);
    } else {
      WriteSnapshotThumbnail(slot);
    }
  } else {
    // Whatever the slot, a save that was not written is no save: the slot
    // keeps what it held, and the caller hears the failure and tells the
    // player (an automatic or interrupt save included).
    print_log("%s:%s: error. %s game data save error.", "saveload", "SaveGameData", SaveKind(slot));
    if (ask) Ask(SaveFailedText(), "警告！", MB_OK);
    return kSaveWriteFailed;
  }

  SaveSlotInfo& entry = state.slotDirectory[static_cast<std::size_t>(slot)];
  entry.header = record.header;
  entry.lastWriteTime = GetSaveDisk().Now();
  entry.valid = true;
  if (slot < kFirstAutoSlot && ask) Ask(SavedText(), "お知らせ", MB_OK);
  return kSaveDone;
}

int ReadSaveForLoad(int slot, bool showError, SaveRecord& loaded) {
  // Everything is read and checked before the running game changes.
  VariableStore store;
  const std::wstring path = SaveSlotPath(slot);
  bool readable = !path.empty() && ReadSaveRecord(path, loaded);
  if (readable) {
    if (const char* reason = Unloadable(loaded, store)) {
      print_log("%s:%s: error. slot %d cannot be loaded: %s", "saveload", "LoadGameData", slot, reason);
      readable = false;
    }
  }
  if (!readable) {
    if (showError) Ask(std::string(), "警告！", MB_OK);
    return kLoadUnreadable;
  }

  SaveContainerState& state = GetSaveContainerState();
  CopySaveRecord(slot == kInterruptSlot ? state.interruptSaveRecord : state.currentSaveRecord, loaded);
  return kSaveDone;
}

bool RestoreLoadedSave(const SaveRecord& loaded) {
  if (!loaded.body.empty()) {
    if (!ReadStoreChunk(Variables(), loaded.body)) {
      print_log("%s:%s: error. Script::SetData", "script", "LoadScriptData");
      print_log("%s:%s: error. LoadScriptData", "saveload", "LoadGameData");
      return false;
    }
    ostrel::sound::play_se("se001");
    SetSystemFlag(0, true);
    SetSystemFlag(1, true);
    SetSystemFlag(2, true);
    SetSystemFlag(13, false);
    StopMusic();
    // The replay's first music request starts even the number recorded as playing.
    GetScenarioMusicState().forceRestart = true;
    const std::span<const std::uint8_t> data = GameDataPartOf(loaded);
    if (!ostrel::data::load_sections(data.data(), data.size())) {
      print_log("%s:%s: error. LoadScriptData", "saveload", "LoadGameData");
      return false;
    }
  }

  LoadMemoryVariables();
  return true;
}

bool TakeLoadedReplay(const SaveRecord& loaded) {
  if (loaded.header.version < 2 || loaded.replay.empty()) return false;
  ReplayPart replay;
  ParseReplayPart(loaded.replay, replay);  // checked when the file was read
  ReplayRecord& record = GetReplayRecord();
  record.pageCount = replay.pageCount;
  record.choiceHistory = std::move(replay.choices);
  return true;
}

void FinishLoad(int slot) {
  SaveContainerState& state = GetSaveContainerState();
  if (slot == kInterruptSlot) {
    // A loaded interrupt save is used up; its companion keeps it for the
    // next start. Without the companion the save stays where it is.
    const std::wstring path = SaveSlotPath(slot);
    const std::wstring companion = FilePath(kInterruptCompanionFile);
    if (GetSaveDisk().Copy(companion, path) == ERROR_SUCCESS)
      GetSaveDisk().Delete(path);
    else
      print_log("%s:%s: error. the interrupt save stays: no companion", "saveload", "LoadGameData");
    ScanSaveSlots(true);
  }
  state.lastLoadTime = GetTime();
  state.lastLoadedSlot = slot;
}

void ScanSaveSlots(bool force) {
  SaveContainerState& state = GetSaveContainerState();
  if (state.directoryScanned && !force) return;
  // A new player has no save folder yet, and the look-up of each of the 111
  // slots would walk the missing folder's path on disk again: each folder is
  // looked for once a scan.
  std::vector<std::pair<std::wstring, bool>> folders;
  const auto in_folder = [&folders](const std::wstring& path) {
    const std::wstring folder = path.substr(0, path.find_last_of(L"\\/") + 1);
    for (const auto& [known, exists] : folders)
      if (known == folder) return exists;
    return folders.emplace_back(folder, SaveFolderExists(folder)).second;
  };
  for (int slot = 0; slot < kSlotCount; ++slot) {
    SaveSlotInfo& entry = state.slotDirectory[static_cast<std::size_t>(slot)];
    entry = SaveSlotInfo{};
    const std::wstring path = SaveSlotPath(slot);
    ULONGLONG written = 0;
    if (path.empty() || !in_folder(path) || !SaveFileExists(path, &written)) continue;
    // Only the header is unpacked: a slot's whole image may be large, and
    // the list is asked for on the first frame. A slot whose later bytes are
    // damaged is listed and refused when it is loaded.
    SaveHeader header;
    std::string why;
    if (!ReadSaveHeader(path, header, &why)) {
      print_log("ScanSaveSlots: slot %d is not listed: %s", slot, why.c_str());
      continue;
    }
    if (header.size == 0 || header.marker != kSavePointMarker) continue;
    entry.header = header;
    entry.lastWriteTime = written;
    entry.valid = true;
  }
  state.directoryScanned = true;
}

const SaveSlotInfo& GetSaveSlotInfo(int slot) {
  static const SaveSlotInfo kNone{};
  if (slot < 0 || slot >= kSlotCount) return kNone;
  ScanSaveSlots(false);
  return GetSaveContainerState().slotDirectory[static_cast<std::size_t>(slot)];
}

void FindCurrentAutoSlot() {
  SaveContainerState& state = GetSaveContainerState();
  state.autoSlotCursor = kAutoSlotEnd - 1;
  ScanSaveSlots(false);
  ULONGLONG best = 0;
  for (int slot = kFirstAutoSlot; slot < kAutoSlotEnd; ++slot) {
    const SaveSlotInfo& entry = state.slotDirectory[static_cast<std::size_t>(slot)];
    if (entry.valid && entry.lastWriteTime >= best) {
      state.autoSlotCursor = slot;
      best = entry.lastWriteTime;
    }
  }
  // Among equal newest times the ring's order decides: the cursor stops at
  // the last slot of the run that begins the ring.
  for (int slot = kFirstAutoSlot; slot < kAutoSlotEnd; ++slot) {
    const SaveSlotInfo& entry = state.slotDirectory[static_cast<std::size_t>(slot)];
    if (!entry.valid) continue;
    if (entry.lastWriteTime != best) break;
    state.autoSlotCursor = slot;
  }
}

bool LoadMemoryVariables() {
  const std::wstring path = FilePath(kMemorySaveFile);
  if (path.empty() || !SaveFileExists(path)) return false;
  SaveRecord record;
  if (!ReadSaveRecord(path, record) || record.body.empty()) return false;
  VariableStore memory;
  if (!ReadStoreChunk(memory, record.body)) return false;
  VariableStore& store = Variables();
  for (const std::string& name : MemoryVarNames()) {
    const auto it = memory.find(name);
    store[name] = it == memory.end() ? VariableCell{0} : it->second;
  }
  return true;
}

bool UpdateMemorySave(const char* name) {
  const std::wstring path = FilePath(kMemorySaveFile);
  SaveRecord record;
  if (path.empty() || !ReadSaveRecord(path, record) || record.body.empty()) return false;
  VariableStore memory;
  if (!ReadStoreChunk(memory, record.body)) return false;
  const VariableStore& store = Variables();
  auto take = [&](const std::string& key) {
    const auto it = store.find(key);
    memory[key] = it == store.end() ? VariableCell{0} : it->second;
  };
  if (!name) {
    for (const std::string& key : MemoryVarNames()) take(key);
  } else {
    if (*name == 0) return false;
    take(name);
  }
  if (!UpdateStoreChunk(record.body, &memory)) return false;
  return WriteSaveRecord(path, record);
}

void RestoreInterruptSave() {
  const std::wstring file = SaveSlotPath(kInterruptSlot);
  const std::wstring companion = FilePath(kInterruptCompanionFile);
  if (file.empty() || companion.empty() || SaveFileExists(file) || !SaveFileExists(companion)) return;
  SaveDisk& disk = GetSaveDisk();
  if (disk.Copy(file, companion) != ERROR_SUCCESS) {
    print_log("%s:%s: error. the interrupt save cannot come back", "saveload", "RestoreInterruptSave");
    return;
  }
  disk.Delete(companion);
  DeleteSlotThumbnail(kInterruptSlot);
  ScanSaveSlots(true);
}

std::optional<std::string> SavedLabel() {
  const SaveHeader& header = GetSaveContainerState().currentSaveRecord.header;
  if (header.marker != kSavePointMarker) return std::nullopt;
  return std::string(HeaderText(header.label));
}

std::string OverwriteQuestionText(int slot) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", slot + 1);
  const std::string current(HeaderText(GetSaveContainerState().currentSaveRecord.header.saveName));
  const SaveSlotInfo& held = GetSaveSlotInfo(slot);
  const std::string title = held.valid ? std::string(HeaderText(held.header.saveName)) : std::string();
  return Text("   『") + current + Text("』を\r\n") + number + Text("『") + title +
         Text("』に\r\n上書き保存します。よろしいですか？");
}

std::string SavedText() { return Text("ゲームデータを保存しました。"); }

std::string SaveFailedText() {
  return Text("ゲームデータの保存に失敗しました。\r\n \r\n"
              "セーブが出来ない原因としてセキュリティソフトの影響が考えられます。\r\n"
              "お手数ですが、一時的に機能を停止するか除外指定してみてください。\r\n"
              "詳しくはお使いのセキュリティソフトのマニュアルをご覧ください。");
}

}  // namespace Script
