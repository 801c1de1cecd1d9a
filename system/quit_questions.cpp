#include "system/quit_questions.h"

#include <memory>
#include <string>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/Script.h"
#include "scenario/voice/Voice.h"
#include "system/menu/messagebox.h"
#include "system/menu/queries.h"
#include "system/system_voice.h"

namespace ostrel::system {

namespace {

// A question box belongs to the system-menu layer while that layer is open.
bool in_system_layer() { return FindSystemLayerMenu() != nullptr; }

bool& quit_answered_by_script() {
  static bool answered = false;
  static const bool registered = (on_restore([] { answered = false; }), true);
  (void)registered;
  return answered;
}

}  // namespace

bool ConfirmReturnToTitle() {
  CallSystemVoiceHook("pre_restart", nullptr);
  ostrel::sound::play_se("se001");
  const std::string text = host::text::utf8_to_cp932("タイトルに戻ってもよろしいですか？");
  OpenTopLevelMenu(std::make_shared<messagebox_t>(in_system_layer(), text.c_str(), GetFileDescription(), MB_YESNO,
                                                  &OnRestartAnswer));
  return true;
}

void OnRestartAnswer(int answer) {
  if (answer != IDYES) return;
  MarkMenuCallerChanged();
  Script::RestartFromStartScript();
  // The restart's scenario reset closes the menus still open; they are
  // closed here as well, so none outlives the story it stood over.
  CloseAllTopLevelMenus();
  CallSystemVoiceHook("post_restart", "se001");
}

void AnswerQuitQuestionByScript(bool scripted) { quit_answered_by_script() = scripted; }

void ConfirmQuit() {
  if (IsQuitBoxOpen()) return;
  CallSystemVoiceHook("pre_quit", "se001");
  const std::string text = host::text::utf8_to_cp932("本当に終了してもよろしいですか？");
  if (quit_answered_by_script()) {
    // Nobody sits at the run to answer a box in the game: the scripted
    // answerer does, as it answers the program's other questions.
    const int answer = MessageBoxA(g_MainWindow, text.c_str(), GetFileDescription(), MB_YESNO);
    print_log("quit: the scripted answerer answered the quit question %s", answer == IDYES ? "yes" : "no");
    OnQuitAnswer(answer);
    return;
  }
  auto box = std::make_shared<end_messagebox_t>(in_system_layer(), text.c_str(), GetFileDescription(), MB_YESNO,
                                                &OnQuitAnswer);
  EnableMenuItem(GetSystemMenu(g_MainWindow, FALSE), static_cast<UINT>(SC_CLOSE), MF_GRAYED | MF_DISABLED);
  OpenTopLevelMenu(std::move(box));
}

void OnQuitAnswer(int answer) {
  EnableMenuItem(GetSystemMenu(g_MainWindow, FALSE), static_cast<UINT>(SC_CLOSE), MF_ENABLED);
  if (answer != IDYES) return;
  if (CallSystemVoiceHook("post_quit", "se001")) {
    // The hook's own voice plays out before the program ends; the window
    // shrinks to one pixel meanwhile.
    const double seconds = Script::GetVoiceTime(nullptr);
    if (g_Windowed) {
      HRGN region = CreateRectRgn(0, 0, 1, 1);
      if (!SetWindowRgn(g_MainWindow, region, TRUE)) DeleteRgn(region);
    }
    const WPARAM ms = seconds > 0.0 ? static_cast<WPARAM>(seconds * 1000.0) : 0;
    PostMessageA(g_MainWindow, kQuitWaitMessage, ms, 1);
  }
  MarkMenuCallerChanged();
  PostMessageA(g_MainWindow, kQuitMessage, 0, 0);
}

}  // namespace ostrel::system
