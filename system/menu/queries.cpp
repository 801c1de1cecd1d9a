/*
 * Answers questions about the open top-level menus by walking their queue from the front and
 * testing the type and flags of its entries, and closes one layer or all of them. The finders hand
 * out shared pointers, so a found menu stays alive even if it leaves the queue.
 */
#include "system/menu/queries.h"

#include "system/menu/messagebox.h"

namespace ostrel::system {

namespace {

// The test is a plain function pointer, so a lambda passed here cannot capture anything.
template <class T>
std::shared_ptr<T> find_first(bool (*wanted)(const T&)) {
  for (const std::shared_ptr<toplevel_menu_t>& menu : TopLevelMenuQueue()) {
    if (auto typed = std::dynamic_pointer_cast<T>(menu); typed && wanted(*typed)) return typed;
  }
  return nullptr;
}

}  // namespace

bool IsMessageBoxOpen() {
  return find_first<messagebox_t>([](const messagebox_t&) { return true; }) != nullptr;
}

bool IsQuitBoxOpen() {
  return find_first<end_messagebox_t>([](const end_messagebox_t&) { return true; }) != nullptr;
}

bool IsSaveLoadMenuOpen() {
  return find_first<save_load_menu_t>([](const save_load_menu_t&) { return true; }) != nullptr;
}

bool IsScriptSaveLoadMenuOpen() {
  return find_first<save_load_menu_t>([](const save_load_menu_t& m) { return !m.system_menu(); }) != nullptr;
}

std::shared_ptr<save_load_menu_t> FindScriptSaveMenu() {
  return find_first<save_load_menu_t>(
      [](const save_load_menu_t& m) { return !m.system_menu() && m.kind() == save_load_menu_t::kSave; });
}

std::shared_ptr<save_load_menu_t> FindScriptLoadMenu() {
  return find_first<save_load_menu_t>(
      [](const save_load_menu_t& m) { return !m.system_menu() && m.kind() == save_load_menu_t::kLoad; });
}

std::shared_ptr<toplevel_menu_t> FindSystemLayerMenu() {
  return find_first<toplevel_menu_t>([](const toplevel_menu_t& m) { return m.system_menu(); });
}

bool CloseSystemMenuLayer(int value) {
  bool closed = false;
  // The search starts afresh after each Close, because closing changes the queue under any
  // iterator.
  while (std::shared_ptr<toplevel_menu_t> menu = FindSystemLayerMenu()) {
    menu->Close(value);
    closed = true;
  }
  return closed;
}

void CloseAllTopLevelMenus() {
  auto& queue = TopLevelMenuQueue();
  while (!queue.empty()) {
    // This copy keeps the menu alive while Close removes it from the queue.
    const std::shared_ptr<toplevel_menu_t> front = queue.front();
    front->Close(1);
    // A menu whose Close keeps it open would hold the loop: take it out.
    if (!queue.empty() && queue.front() == front) queue.pop_front();
  }
}

}  // namespace ostrel::system
