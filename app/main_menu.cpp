/*
 * Builds the window's menu bar and its keyboard shortcuts in code. LoadMainMenu creates the bar
 * and hangs four submenus on it; each builder makes its inner menus first and then attaches them
 * to their parent with popup. Where a menu item and an accelerator carry the same command id, a
 * click and a key press arrive as the same command. Text after a tab in a label is display only
 * and binds no key.
 */
#include "app/main_menu.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/save/SaveContainer.h"

namespace {

// The menu texts are written here in UTF-8; the program's text is CP932.
std::string menu_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

void add(HMENU m, UINT id, const char* utf8) { AppendMenuA(m, MF_STRING, id, menu_text(utf8).c_str()); }
void separator(HMENU m) { AppendMenuA(m, MF_SEPARATOR, 0, nullptr); }
// With MF_POPUP the id argument carries the submenu's handle instead of a command. The submenu
// then belongs to its parent and is destroyed with it, so it must not be destroyed separately.
void popup(HMENU m, HMENU sub, const char* utf8) {
  AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), menu_text(utf8).c_str());
}

// Ten slot items of one group, with the slot numbers as texts until the save
// screens write the slot names in.
HMENU slot_group(UINT first_command, int first_slot) {
  // The command is first_command plus the slot number, so the slot can be recovered by
  // subtraction. The fourth load group starts at slot 30, and its fifth item is kLoadCommandFirst
  // + 34, shown as 34.
  HMENU g = CreatePopupMenu();
  for (int i = 0; i < 10; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", first_slot + i);
    AppendMenuA(g, MF_STRING, first_command + static_cast<UINT>(first_slot + i), text);
  }
  return g;
}

HMENU file_menu() {
  HMENU load = CreatePopupMenu();
  // The position in this list decides the slots: entry g covers g * 10 to g * 10 + 9, so the last
  // one, Auto, covers 100 to 109. In "1&0" the ampersand makes 0 the access key of the tenth
  // group.
  static const char* const kLoadGroups[] = {"ロード項目 &1", "ロード項目 &2", "ロード項目 &3", "ロード項目 &4",
                                            "ロード項目 &5", "ロード項目 &6", "ロード項目 &7", "ロード項目 &8",
                                            "ロード項目 &9", "ロード項目 1&0", "ロード項目 &Auto"};
  for (int g = 0; g < static_cast<int>(std::size(kLoadGroups)); ++g)
    popup(load, slot_group(Script::kLoadCommandFirst, g * 10), kLoadGroups[g]);
  // The interrupt slot is a direct item of the load menu, outside the groups of ten.
  add(load, Script::kLoadCommandFirst + Script::kInterruptSlot, "中断");
  HMENU save = CreatePopupMenu();
  // Ten groups cover slots 0 to 99. The Auto group and the interrupt slot appear only in the load
  // menu.
  static const char* const kSaveGroups[] = {"セーブ項目 &1", "セーブ項目 &2", "セーブ項目 &3", "セーブ項目 &4",
                                            "セーブ項目 &5", "セーブ項目 &6", "セーブ項目 &7", "セーブ項目 &8",
                                            "セーブ項目 &9", "セーブ項目 1&0"};
  for (int g = 0; g < static_cast<int>(std::size(kSaveGroups)); ++g)
    popup(save, slot_group(Script::kSaveCommandFirst, g * 10), kSaveGroups[g]);
  HMENU m = CreatePopupMenu();
  popup(m, load, "ロード(&L)");
  popup(m, save, "セーブ(&S)");
  separator(m);
  add(m, ID_QUICK_LOAD, "クイックロード(&R)");
  add(m, ID_QUICK_SAVE, "クイックセーブ(&W)");
  separator(m);
  add(m, ID_RETURN_TO_TITLE, "タイトルに戻る(&T)");
  separator(m);
  add(m, ID_EXIT, "終了(&X)\tAlt+F4");
  return m;
}

HMENU view_menu() {
  HMENU format = CreatePopupMenu();
  add(format, ID_FORMAT_JPEG, "&JPEG");
  add(format, ID_FORMAT_PNG, "&PNG");
  HMENU m = CreatePopupMenu();
  add(m, ID_SCREEN_MODE, "画面モード切替(&F)\tAlt+Enter");
  separator(m);
  add(m, ID_SAVE_SCREENSHOT, "画像を保存する(&S)\tPrintScreen");
  add(m, ID_UPLOAD_SCREENSHOT, "画像を保存して投稿する(&P)...\tCtrl+PrintScreen");
  popup(m, format, "画像のフォーマット(&T)");
  add(m, ID_OPEN_SCREENSHOT_FOLDER, "画像フォルダを開く(&D)");
  return m;
}

HMENU settings_menu() {
  HMENU m = CreatePopupMenu();
  add(m, ID_PREFERENCES, "環境設定(&E)...");
  separator(m);
  add(m, ID_SKIP, "早送りモード(&S)\tF3");
  add(m, ID_AUTO, "自動送りモード(&A)\tF4");
  add(m, ID_BACKLOG, "読み返し(&L)\tF5");
  separator(m);
  add(m, ID_SYSTEM_MENU, "システムメニュー(&M)\tF6");
  return m;
}

HMENU help_menu() {
  HMENU web = CreatePopupMenu();
  add(web, ID_LINK_MAKER, "公式サイトへ移動(&O)");
  add(web, ID_LINK_PRODUCT, "製品のページへ移動(&P)");
  add(web, ID_LINK_APPEND, "アペンドのページへ移動(&A)");
  add(web, ID_LINK_DOWNLOAD_SHOP, "ダウンロード販売サイトへ移動(&D)");
  add(web, ID_LINK_SHOP_1, "オンラインショップ ハルニレ堂へ移動(&1)");
  add(web, ID_LINK_SHOP_2, "オンラインショップ 灯台書房へ移動(&2)");
  add(web, ID_LINK_SHOP_3, "オンラインショップ モミジ電気へ移動(&3)");
  add(web, ID_LINK_SHOP_4, "オンラインショップ 北斗ソフトへ移動(&4)");
  HMENU m = CreatePopupMenu();
  popup(m, web, "ウェブサイトに移動(&W)");
  add(m, ID_SUPPORT_MAIL, "サポートメールを送る(&S)");
  separator(m);
  add(m, ID_DISGUISE, "画面偽装(&D)\tF1");
  separator(m);
  add(m, ID_MANUAL, "マニュアルの表示(&M)");
  add(m, ID_ABOUT, "バージョン情報(&A)");
  return m;
}

}  // namespace

// The order of the popup calls sets the positions in the bar, so a menu inserted here shifts the
// index of those after it.
HMENU LoadMainMenu() {
  HMENU bar = CreateMenu();
  popup(bar, file_menu(), "ファイル(&F)");
  popup(bar, view_menu(), "表示(&V)");
  popup(bar, settings_menu(), "設定(&C)");
  popup(bar, help_menu(), "ヘルプ(&H)");
  return bar;
}

// FVIRTKEY makes the second field a virtual key code, and the modifiers must match exactly: F4
// alone is ID_AUTO, while Alt+F4 is ID_EXIT. The plain numbers 41011 and 41013 to 41015 fall in
// the range ID_PREFERENCES_FIRST to ID_PREFERENCES_LAST.
HACCEL LoadMainAccelerators() {
  static const ACCEL kTable[] = {
      {FVIRTKEY, VK_F1, ID_DISGUISE},
      {FVIRTKEY, VK_F3, ID_SKIP},
      {FVIRTKEY, VK_F4, ID_AUTO},
      {FVIRTKEY, VK_F5, ID_BACKLOG},
      {FVIRTKEY, VK_F6, ID_SYSTEM_MENU},
      {FVIRTKEY, VK_F7, 41011},
      {FVIRTKEY, VK_F8, ID_PREFERENCES},
      {FVIRTKEY, VK_F9, 41013},
      {FVIRTKEY, VK_F10, 41014},
      {FVIRTKEY, VK_F11, 41015},
      {FVIRTKEY, VK_F12, ID_BATTLE_TEXT},
      {FVIRTKEY | FSHIFT, 'I', ID_FPS_OVERLAY},
      {FVIRTKEY | FALT, VK_F4, ID_EXIT},
      {FVIRTKEY | FALT, VK_RETURN, ID_SCREEN_MODE},
  };
  return CreateAcceleratorTableA(kTable, static_cast<int>(std::size(kTable)));
}
