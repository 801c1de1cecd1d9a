// The program's menu and accelerator resources: the main menu (menu 134) and
// the accelerator table (103), and the command ids they use.
#pragma once

#include "host/base/win_types.h"
#include "host/win/win_types.h"

enum MainCommand : WORD {
  ID_QUICK_LOAD = 41000,
  ID_QUICK_SAVE = 41001,
  ID_RETURN_TO_TITLE = 41002,
  ID_EXIT = 41003,
  ID_SCREEN_MODE = 41004,
  ID_SAVE_SCREENSHOT = 41005,
  ID_UPLOAD_SCREENSHOT = 41006,
  ID_FORMAT_JPEG = 41007,
  ID_FORMAT_PNG = 41008,
  ID_FORMAT_BMP = 41009,
  ID_OPEN_SCREENSHOT_FOLDER = 41010,
  ID_PREFERENCES_FIRST = 41011,
  ID_PREFERENCES = 41012,
  ID_PREFERENCES_LAST = 41015,
  ID_FPS_OVERLAY = 41016,
  ID_SKIP = 41017,
  ID_AUTO = 41018,
  ID_BACKLOG = 41019,
  ID_SYSTEM_MENU = 41020,
  ID_LINK_MAKER = 41021,
  ID_LINK_PRODUCT = 41022,
  ID_LINK_APPEND = 41023,
  ID_LINK_SHOP_1 = 41025,
  ID_SUPPORT_MAIL = 41026,
  ID_DISGUISE = 41027,
  ID_MANUAL = 41028,
  ID_ABOUT = 41029,
  ID_DISGUISE_END = 41032,
  ID_RESTART = 41036,
  ID_LINK_DOWNLOAD_SHOP = 41037,
  ID_LINK_SHOP_3 = 41038,
  ID_LINK_SHOP_4 = 41039,
  ID_LINK_SHOP_2 = 41040,
  ID_FULLSCREEN_MENU = 41041,
  ID_FULLSCREEN_MENU_BACK = 41042,
  ID_BATTLE_TEXT = 1337,
};

constexpr int kMainMenuResource = 134;
constexpr int kAcceleratorResource = 103;

// Builds menu 134 (not yet adjusted by UpdateHelpMenu).
HMENU LoadMainMenu();
// Builds accelerator table 103.
HACCEL LoadMainAccelerators();
