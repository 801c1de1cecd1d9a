#include "system/save_load_flow.h"

#include <memory>
#include <string>
#include <utility>

#include "base/log_print.h"
#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "scenario/LoadGame.h"
#include "scenario/save/SaveContainer.h"
#include "system/menu/messagebox.h"
#include "system/menu/queries.h"
#include "system/system_voice.h"

namespace ostrel::system {

namespace {

// A question's buttons: Yes and No, with no cancel sound of the box's own.
constexpr UINT kFlowQuestionStyle = 0x10000004u;

std::string flow_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

std::string slot_title(int slot) {
  const Script::SaveSlotInfo& info = Script::GetSaveSlotInfo(slot);
  return info.valid ? std::string(Script::HeaderText(info.header.saveName)) : std::string();
}

void open_box(bool system_menu, const std::string& text, const char* caption, UINT style,
              messagebox_t::answer_t answer = nullptr) {
  OpenTopLevelMenu(std::make_shared<messagebox_t>(system_menu, text.c_str(), caption, style, std::move(answer)));
}

// The pending step of one flow, kept by the question box until the answer.
struct step_t {
  int slot;
  int command;
  bool system_menu;
  int report;
  int mode;  // -1 a question was asked, -2 not
  saveload_callback_t callback;

  void set(int s, int c, bool menu, int r, saveload_callback_t done) {
    slot = s;
    command = c;
    system_menu = menu;
    report = r;
    mode = -2;
    callback = std::move(done);
  }
  int command_or_derived(int first) const {
    if (command != 0) return command;
    return slot <= Script::kInterruptSlot ? first + slot : 0;
  }
  // No: the callback hears -1, "se002" plays; true when the step goes on.
  bool accepted(int answer) const {
    if (answer == 6) return true;
    if (callback) callback(-1);
    ostrel::sound::play_se("se002");
    return false;
  }
};

struct save_step_t : step_t {
  void operator()(int answer) const {
    if (!accepted(answer)) return;
    const int saved = command_or_derived(Script::kSaveCommandFirst);
    const int result = Script::SaveGameData(saved, false, true);
    if (callback) callback(result);
    if (result == 0) {
      // The slot by the number its screen shows.
      print_log("save: slot %d saved", Script::SaveCommandSlot(saved) + 1);
      CallSystemVoiceHook("post_save", "se001");
      if (report >= 0) open_box(system_menu, Script::SavedText(), flow_text("お知らせ").c_str(), MB_OK);
      return;
    }
    ostrel::sound::play_se("se003");
    open_box(system_menu, Script::SaveFailedText(), flow_text("警告！").c_str(), MB_OK);
  }
};

struct load_step_t : step_t {
  void operator()(int answer) const {
    if (!accepted(answer)) return;
    const int loaded = command_or_derived(Script::kLoadCommandFirst);
    const int result = Script::LoadGameData(loaded, false);
    if (result == 0) print_log("load: slot %d loaded", Script::LoadCommandSlot(loaded) + 1);
    if (result == 0 || result == 3) {
      MarkMenuCallerChanged();
      // The load's scenario reset closes the open menus; they are closed
      // here as well, so none stands over the story it no longer belongs to.
      CloseAllTopLevelMenus();
    }
    if (callback) callback(result);
    if (result != 0) {
      ostrel::sound::play_se("se003");
      // Only a load that had already reset the game restarts the story when
      // the box closes; a load that changed nothing leaves the game running.
      messagebox_t::answer_t restart;
      if (result == 3) restart = [](int) { PostMessageA(g_MainWindow, WM_COMMAND, kRestartCommand, 0); };
      open_box(system_menu, flow_text("ゲームデータのロードに失敗しました。"), flow_text("警告！").c_str(), MB_OK,
               std::move(restart));
      return;
    }
    CallSystemVoiceHook("post_load", nullptr);
    if (report > 0) open_box(system_menu, flow_text("ゲームデータをロードしました。"), flow_text("お知らせ").c_str(), MB_OK);
  }
};

}  // namespace

void SaveAndNotify(int slot, int command, bool system_menu, int ask, int report, saveload_callback_t callback) {
  save_step_t step;
  step.set(slot, command, system_menu, report, std::move(callback));
  if (ask >= 0 && slot >= 0 && slot < Script::kFirstAutoSlot && Script::GetSaveSlotInfo(slot).valid) {
    CallSystemVoiceHook("pre_save", nullptr);
    step.mode = -1;
    ostrel::sound::play_se("se001");
    open_box(system_menu, Script::OverwriteQuestionText(slot), GetFileDescription(), kFlowQuestionStyle, step);
    return;
  }
  CallSystemVoiceHook("pre_save_no_ask", nullptr);
  step.mode = -2;
  step(6);
}

void LoadAndNotify(int slot, int command, bool system_menu, int ask, int report, saveload_callback_t callback) {
  load_step_t step;
  step.set(slot, command, system_menu, report, std::move(callback));
  if (ask < 0 || slot >= Script::kFirstAutoSlot) {
    CallSystemVoiceHook("pre_load_no_ask", nullptr);
    step.mode = -2;
    step(6);
    return;
  }
  CallSystemVoiceHook("pre_load", nullptr);
  step.mode = -1;
  ostrel::sound::play_se("se001");
  const std::string text = flow_text("『") + slot_title(slot) + flow_text("』を\r\nロードします。よろしいですか？");
  open_box(system_menu, text, GetFileDescription(), kFlowQuestionStyle, step);
}

bool OnSaveLoadCommand(int command, int ask, int report) {
  if (const int slot = Script::SaveCommandSlot(command); slot >= 0) {
    SaveAndNotify(slot, command, false, ask, report, {});
    return false;
  }
  if (const int slot = Script::LoadCommandSlot(command); slot >= 0) {
    LoadAndNotify(slot, command, false, ask, report, {});
    return true;
  }
  ostrel::sound::play_se("se003");
  return false;
}

}  // namespace ostrel::system
