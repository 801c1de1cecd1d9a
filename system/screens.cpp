/*
 * Adapts the virtual screen interface to this namespace's free functions and to the g_Disguise
 * object, keeping no state of its own; while g_Disguise is null, the calls that go through it give
 * the same neutral answers as the base class.
 */
#include "system/screens.h"

#include <memory>

#include "system/disguise/disguise.h"
#include "system/menu/openers.h"
#include "system/menu/queries.h"
#include "system/menu/scenario_menus.h"
#include "system/quit_questions.h"
#include "system/save_load_flow.h"

namespace ostrel::system {

void screens_t::OnSaveLoadCommand(int command, int ask, int report) {
  // The full qualification matters: the bare name would find this member first and recurse. The
  // bool that tells a load from a save is dropped here.
  ostrel::system::OnSaveLoadCommand(command, ask, report);
}
void screens_t::ConfirmReturnToTitle() { ostrel::system::ConfirmReturnToTitle(); }
void screens_t::ConfirmQuit() { ostrel::system::ConfirmQuit(); }
bool screens_t::OpenSystemMenu() { return ostrel::system::OpenSystemMenu(); }
bool screens_t::ToggleSystemMenu() { return ostrel::system::ToggleSystemMenu(); }
bool screens_t::IsSystemMenuActive() { return ostrel::system::IsSystemMenuActive(); }
bool screens_t::IsSaveLoadMenuOpen() { return ostrel::system::IsSaveLoadMenuOpen(); }
bool screens_t::IsMessageBoxOpen() { return ostrel::system::IsMessageBoxOpen(); }
bool screens_t::IsQuitBoxOpen() { return ostrel::system::IsQuitBoxOpen(); }
void InstallSystemScreens() {
  RegisterDisguiseDialogs();
  // A repeated call keeps the object already installed, though the registrations before and after
  // it run again.
  if (!system_screens_slot().installed()) system_screens_slot().install(std::make_shared<screens_t>());
  InstallScenarioScreens();
}

// Message boxes count too, since they share the queue with the menus.
int screens_t::TopLevelCount() { return static_cast<int>(TopLevelMenuQueue().size()); }

bool screens_t::CanDisguise() { return IsDisguiseAvailable(); }
void screens_t::ToggleDisguise() { ostrel::system::ToggleDisguise(); }
int screens_t::AskQuit() { return g_Disguise ? g_Disguise->AskQuit(nullptr, nullptr, 0, 0) : 0; }
LRESULT screens_t::DisguiseWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // 1 means not consumed; 0 without a disguise would swallow the window's messages.
  return g_Disguise ? g_Disguise->WindowMessage(hwnd, message, wparam, lparam) : 1;
}
int screens_t::DisguiseShowCommand(int show) { return g_Disguise ? g_Disguise->Filter(show) : show; }
void screens_t::DisguiseNotify() {
  if (g_Disguise) g_Disguise->Notify();
}
bool screens_t::DrawDisguise() { return g_Disguise ? g_Disguise->Draw() : true; }

}  // namespace ostrel::system
