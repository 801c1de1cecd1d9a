// The page "その他": the cursor's auto-move and speed, the balloons and their
// delay, the screen disguise of both modes, the texture filters, the image
// cache, pausing while inactive, the scenario effects, the cursor image and
// the battle options. Combos and sliders take effect at once, the boxes
// when the page goes; the filters are stored at once, the rest then.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/main_window.h"
#include "base/registry_store.h"
#include "core/graphic.h"
#include "host/sys/sys.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/image_cache.h"
#include "scenario/state/MessageSettings.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"

namespace ostrel::settings {

namespace options_page_parts {

using namespace page_kit;

// The ids tie the template, the handlers and the hooks together. The tooltip list in
// OptionsPageProc repeats many of them as plain numbers, and the battle hooks work on 1336, 1337,
// 1358 and 1359, so a changed id must be changed there too.
constexpr int kAutoMoveBox = 1203, kSpeedLabel = 1204, kSpeedSlider = 1205, kBalloonBox = 1206, kBalloonLabel = 1207,
              kBalloonSlider = 1208, kWindowDisguise = 1209, kFullDisguise = 1210, kCursorCombo = 1211,
              kPauseBox = 1212, kEffectBox = 1213, kFilterMin = 1214, kFilterMag = 1215, kResetButton = 1216,
              kImageCacheBox = 1352, kSkipBox = 1336, kTextBox = 1337, kExclamationBox = 1358, kSortCombo = 1359;
// Sent by the page to itself, with the id of the label to redraw in wparam.
constexpr UINT kLabelRefresh = WM_USER + 24;

// The index is the stored disguise type, so the order is part of the saved settings. The
// full-screen combo takes only the first three.
constexpr const char* kDisguiseTexts[] = {"偽装しない", "全面真っ黒にする", "メモ帳を装う", "タスクトレイに格納"};
// The index is the stored filter setting. From 2 on it stands for an anisotropy of 2 to the power
// index - 1, which filter_supported relies on.
constexpr const char* kFilterTexts[] = {"なし", "線形", "異方性(x2)", "異方性(x4)", "異方性(x8)", "異方性(x16)"};
// Indexed by CursorSpeed - 1: speed 1 is the instant jump, 4 the slowest.
constexpr const char* kSpeedNames[] = {"瞬時", "高速", "中速", "低速"};

bool full_screen() { return !g_Windowed; }

// The default depends on the machine: on from 1 GiB (2^30 bytes) of physical memory, else off.
// Both reset and the closing store use it, so they agree on what counts as the default.
std::int32_t image_cache_default() { return host::sys::physical_memory() >= (1ull << 30) ? 1 : 0; }

int default_cursor() { return PreferencesHooks().DefaultCursor(); }

// Whether the device offers the filter index for minification (or magnification).
bool filter_supported(int index, bool minification) {
  // Without a device the two plain filters stand.
  if (!g_D3DApplication || !g_D3DApplication->device) return index <= 1;
  // The answer comes from the device's capability bits. An anisotropic entry also needs a high
  // enough MaxAnisotropy: index 2 asks for 1 << 1 = 2, index 5 for 1 << 4 = 16.
  const D3DCAPS9& caps = g_D3DApplication->caps;
  const DWORD bits = caps.TextureFilterCaps;
  switch (index) {
    case 0: return (bits & (minification ? D3DPTFILTERCAPS_MINFPOINT : D3DPTFILTERCAPS_MAGFPOINT)) != 0;
    case 1: return (bits & (minification ? D3DPTFILTERCAPS_MINFLINEAR : D3DPTFILTERCAPS_MAGFLINEAR)) != 0;
    default:
      return (bits & (minification ? D3DPTFILTERCAPS_MINFANISOTROPIC : D3DPTFILTERCAPS_MAGFANISOTROPIC)) != 0 &&
             caps.MaxAnisotropy >= (1u << (index - 1));
  }
}

// Lists only the filters the device offers, so a position in the combo need not equal the filter
// index. Each entry therefore carries its index as item data: if index 0 is not offered, linear
// sits at position 0 with data 1. A setting that is not offered leaves the combo without a
// selection.
void fill_filter(HWND page, int id, std::int32_t setting) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 6; ++i) {
    if (!filter_supported(i, id == kFilterMin)) continue;
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp(kFilterTexts[i]).c_str()));
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    if (i == setting) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

// Selects by item data instead of position, as the filter combos may have gaps. The selection is
// cleared first, so data that no entry carries leaves nothing selected.
void select_data(HWND page, int id, LPARAM data) {
  HWND combo = GetDlgItem(page, id);
  const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  for (LRESULT i = 0; i < n; ++i)
    if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data)
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// Fills a disguise combo with the first `count` texts. A `selected` outside that range leaves the
// combo unselected, and the setting itself stays as it was until the user picks an entry.
void fill_texts(HWND page, int id, int count, std::int32_t selected) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cp(kDisguiseTexts[i]).c_str()));
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Rewrites a label from the page values and greys it and its slider while the matching box is off.
// The value must be changed before the call, since the text is read from the record and not from
// the slider.
void refresh_label(HWND page, int label) {
  const page_values_t& v = PageValues();
  char text[64];
  if (label == kBalloonLabel) {
    // Shown in seconds with one decimal, cut off and not rounded: 1500 ms gives 1500 / 1000 = 1
    // and 1500 / 100 % 10 = 5, so "1.5". A negative time shows as 0.0.
    const int ms = std::max(v.BalloonTime, 0);
    std::snprintf(text, sizeof text, cp("表示まで %d.%d秒").c_str(), ms / 1000, ms / 100 % 10);
    SetDlgItemTextA(page, kBalloonLabel, text);
    enable(page, kBalloonLabel, v.BalloonEnable != 0);
    enable(page, kBalloonSlider, v.BalloonEnable != 0);
  } else if (label == kSpeedLabel) {
    // The clamp keeps the index into kSpeedNames within 0 to 3 even when the stored speed is out
    // of range.
    const int speed = std::clamp(v.CursorSpeed, 1, 4);
    std::snprintf(text, sizeof text, cp("速度(%s)").c_str(), cp(kSpeedNames[speed - 1]).c_str());
    SetDlgItemTextA(page, kSpeedLabel, text);
    enable(page, kSpeedLabel, v.CursorAutoMove != 0);
    enable(page, kSpeedSlider, v.CursorAutoMove != 0);
  }
}

LRESULT selection(HWND page, int id) { return SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0); }

// Reads the filter index from the item data, because the position shifts when the device lacks a
// filter. It stores the choice itself, as take_over_and_store leaves the filters out.
void filter_chosen(HWND page, int id) {
  const LRESULT at = selection(page, id);
  if (at < 0) return;
  page_values_t& v = PageValues();
  const auto data = static_cast<std::int32_t>(SendDlgItemMessageA(page, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  const bool min = id == kFilterMin;
  (min ? v.TextureFilterMin : v.TextureFilterMag) = data;
  store(min ? "TextureFilterMin" : "TextureFilterMag", data, 1);
  // Both filters are passed together, so the one not just chosen is handed over again with its
  // current value.
  graphic::set_model_filters(static_cast<std::uint32_t>(v.TextureFilterMin),
                             static_cast<std::uint32_t>(v.TextureFilterMag));
  // Draws a frame at once so that the new filter is seen behind the dialog.
  PreferencesHooks().RunFrame();
}

// Sets the values, the controls and the registry back together. Setting a box or a combo by
// message sends no WM_COMMAND, so the handlers do not run and each value has to be set here by
// hand.
void reset(HWND page) {
  page_values_t& v = PageValues();
  Script::MessageSettings& m = Script::MessageValues();
  v.CursorAutoMove = 1;
  v.CursorSpeed = 4;
  check(page, kAutoMoveBox, true);
  // The speed slider runs against the setting: position 1 stands for speed 5 - 1 = 4, the slowest.
  SendDlgItemMessageA(page, kSpeedSlider, TBM_SETPOS, TRUE, 1);
  refresh_label(page, kSpeedLabel);
  v.CursorImage = default_cursor();
  SendDlgItemMessageA(page, kCursorCombo, CB_SETCURSEL, static_cast<WPARAM>(v.CursorImage), 0);
  v.BalloonEnable = 1;
  v.BalloonTime = 500;
  check(page, kBalloonBox, true);
  // One step is 500 ms, so position 1 matches the BalloonTime of 500 set above.
  SendDlgItemMessageA(page, kBalloonSlider, TBM_SETPOS, TRUE, 1);
  refresh_label(page, kBalloonLabel);
  v.WindowDisguiseType = v.FullScreenDisguiseType = 2;
  SendDlgItemMessageA(page, kWindowDisguise, CB_SETCURSEL, 2, 0);
  SendDlgItemMessageA(page, kFullDisguise, CB_SETCURSEL, 2, 0);
  // The running filters keep their values until the next start.
  select_data(page, kFilterMin, 1);
  // Only the combos change here. The record keeps the running filters and filter_chosen is not
  // called.
  select_data(page, kFilterMag, 1);
  // A stored filter is overwritten with 1 instead of deleted, and one that was never stored stays
  // absent.
  for (const char* name : {"TextureFilterMin", "TextureFilterMag"})
    if (RegValueExists("main", name)) RegWriteDword("main", name, 1);
  v.PauseInactive = 0;
  m.AdvEffectEnable = 1;
  v.EnableImageCache = image_cache_default();
  v.LimitDifferenceCG = 0;
  v.HSceneSkip = 1;
  // In full screen the box stays ticked, as WM_INITDIALOG shows it, although the value is 0. The
  // tick is not taken over in that mode.
  check(page, kPauseBox, full_screen());
  // The boxes must follow the values, because take_over_and_store reads them back when the page
  // goes and an old tick would undo the reset.
  check(page, kEffectBox, true);
  check(page, kImageCacheBox, v.EnableImageCache != 0);
  // When the page closes, store leaves out a default value that is not in the registry, so names
  // deleted here stay deleted as long as their values are at the default.
  forget({"BalloonEnable", "BalloonTime", "AdvEffectEnable", "EnableImageCache", "ShadowEnable", "GlareEnable",
          "BumpEnable", "ReflectLevel", "CursorAutoMove", "CursorSpeed", "CursorImage", "LimitDifferenceCG",
          "HSceneSkip", "WindowDisguiseType", "FullScreenDisguiseType", "PauseInactive"});
  PreferencesHooks().ResetBattleOptions();
  // The hook resets the options but is not given the page, so their controls are set here.
  // SaveBattleOptions takes them back from the page at closing and would otherwise bring the old
  // choices back.
  check(page, kSkipBox, false);
  check(page, kTextBox, true);
  check(page, kExclamationBox, true);
  SendDlgItemMessageA(page, kSortCombo, CB_SETCURSEL, 2, 0);
  forget({"BtlSkipEnable", "BtlTextVisible", "BtlReopen", "BtlExclamation", "BtlSortMode"});
}

// Runs from WM_DESTROY, when the child controls still exist and can be read. Sliders, combos and
// the boxes with a WM_COMMAND case are already in the record; the remaining boxes are read here
// before anything is stored.
void take_over_and_store(HWND page) {
  page_values_t& v = PageValues();
  Script::MessageSettings& m = Script::MessageValues();
  // The battle's boxes and combo are the battle's to take (it keeps the options).
  PreferencesHooks().SaveBattleOptions(page);
  m.AdvEffectEnable = checked(page, kEffectBox);
  v.EnableImageCache = checked(page, kImageCacheBox);
  // In full screen the box is ticked and greyed whatever the setting is, so neither reading nor
  // storing it there keeps the user's choice for windowed mode.
  if (!full_screen()) v.PauseInactive = checked(page, kPauseBox);
  // The last argument is the default that decides whether a value is written, so it has to match
  // what reset sets. A BalloonTime of 500 with nothing stored writes nothing, while 1000 is
  // written.
  store("BalloonEnable", v.BalloonEnable, 1);
  store("BalloonTime", v.BalloonTime, 500);
  store("AdvEffectEnable", m.AdvEffectEnable, 1);
  // With 512 MB of memory the default is 0, so switching the cache on is written and leaving it
  // off is not.
  store("EnableImageCache", v.EnableImageCache, image_cache_default());
  // The shadow, glare, bump and reflection values have no control on this page and are stored as
  // the record holds them; the same goes for LimitDifferenceCG and HSceneSkip below.
  store("ShadowEnable", v.ShadowEnable, 1);
  store("GlareEnable", v.GlareEnable, 1);
  store("BumpEnable", v.BumpEnable, 1);
  store("ReflectLevel", v.ReflectLevel, 1);
  store("CursorAutoMove", v.CursorAutoMove, 1);
  store("CursorSpeed", v.CursorSpeed, 4);
  store("CursorImage", v.CursorImage, default_cursor());
  store("LimitDifferenceCG", v.LimitDifferenceCG, 0);
  store("HSceneSkip", v.HSceneSkip, 1);
  store("WindowDisguiseType", v.WindowDisguiseType, 2);
  store("FullScreenDisguiseType", v.FullScreenDisguiseType, 2);
  if (!full_screen()) store("PauseInactive", v.PauseInactive, 0);
  // The cache follows the box only when the page closes, and switching it off also empties it.
  ImageCache::Instance().SetEnabled(v.EnableImageCache != 0);
  if (!v.EnableImageCache) ImageCache::Instance().Clear();
}


// Describes the controls in order and hands the finished template over under kOptionsPage.
// Captions and group frames get id 0, since no code here addresses them.
void RegisterOptionsPage() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = cp("その他");
  auto add = [&](int id, control_kind_t kind, const char* text) { t.controls.push_back(control(id, kind, text)); };
  add(kAutoMoveBox, control_kind_t::check, "マウスカーソル自動移動");
  // The backslashes keep the question marks and the bracket from being read as a trigraph. The
  // text is a placeholder that refresh_label replaces when the page opens.
  add(kSpeedLabel, control_kind_t::text, "速度(?\?\?)");
  add(kSpeedSlider, control_kind_t::trackbar, "");
  add(kBalloonBox, control_kind_t::check, "説明ウィンドウ");
  add(kBalloonLabel, control_kind_t::text, "表示まで ?秒");
  add(kBalloonSlider, control_kind_t::trackbar, "");
  add(0, control_kind_t::text, "マウスカーソル");
  add(kCursorCombo, control_kind_t::combo, "");
  add(0, control_kind_t::group, "画面偽装      ゲーム中にF1を押すと偽装します");
  add(0, control_kind_t::text, "ウィンドウ");
  add(kWindowDisguise, control_kind_t::combo, "");
  add(0, control_kind_t::text, "フルスクリーン");
  add(kFullDisguise, control_kind_t::combo, "");
  add(0, control_kind_t::group, "3D処理");
  add(0, control_kind_t::text, "フィルタ(min)");
  add(kFilterMin, control_kind_t::combo, "");
  add(0, control_kind_t::text, "フィルタ(max)");
  add(kFilterMag, control_kind_t::combo, "");
  add(kImageCacheBox, control_kind_t::check, "画像を再利用し高速化する");
  add(kPauseBox, control_kind_t::check, "非アクティブ時に一時停止する");
  add(kEffectBox, control_kind_t::check, "シナリオパートのエフェクトを有効化");
  add(0, control_kind_t::group, "戦闘");
  add(kSkipBox, control_kind_t::check, "バトル中のスキップを常時有効");
  add(kTextBox, control_kind_t::check, "ユニット情報の表示を常時有効");
  add(kExclamationBox, control_kind_t::check, "遭遇時にびっくりして立ち止まる");
  add(0, control_kind_t::text, "整頓");
  add(kSortCombo, control_kind_t::combo, "");
  add(kResetButton, control_kind_t::button, "このページを初期設定に戻す");
  host::ui::register_dialog_template(kOptionsPage, std::move(t));
}

// WM_INITDIALOG fills the controls from the record, WM_HSCROLL and WM_COMMAND write changes back
// into it, and WM_DESTROY takes over the remaining boxes and stores.
INT_PTR OptionsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  page_values_t& v = PageValues();
  switch (message) {
    case WM_INITDIALOG: {
      EnableDialogTheme(page);
      // Full screen shows the box ticked and greyed, whatever PauseInactive holds.
      check(page, kPauseBox, v.PauseInactive != 0 || full_screen());
      enable(page, kPauseBox, !full_screen());
      check(page, kEffectBox, Script::MessageValues().AdvEffectEnable != 0);
      check(page, kImageCacheBox, v.EnableImageCache != 0);
      HWND cursors = GetDlgItem(page, kCursorCombo);
      SendMessageA(cursors, CB_RESETCONTENT, 0, 0);
      // The names come in CP932 already, so they are added without cp(). An entry's position is
      // the CursorImage value.
      for (const std::string& name : PreferencesHooks().CursorNames())
        SendMessageA(cursors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SendMessageA(cursors, CB_SETCURSEL, static_cast<WPARAM>(v.CursorImage), 0);
      fill_texts(page, kWindowDisguise, 4, v.WindowDisguiseType);
      // Three entries only: the tray entry is offered for windowed mode alone.
      fill_texts(page, kFullDisguise, 3, v.FullScreenDisguiseType);
      check(page, kBalloonBox, v.BalloonEnable != 0);
      SendDlgItemMessageA(page, kBalloonSlider, TBM_SETTICFREQ, 1, 0);
      SendDlgItemMessageA(page, kBalloonSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 3));
      // Division by 500 rounds down to a step: 1200 ms puts the slider at 2, yet the record keeps
      // 1200 until the slider is moved.
      SendDlgItemMessageA(page, kBalloonSlider, TBM_SETPOS, TRUE, std::clamp(v.BalloonTime, 0, 1500) / 500);
      SendMessageA(page, kLabelRefresh, kBalloonLabel, 0);
      check(page, kAutoMoveBox, v.CursorAutoMove != 0);
      SendDlgItemMessageA(page, kSpeedSlider, TBM_SETTICFREQ, 1, 0);
      SendDlgItemMessageA(page, kSpeedSlider, TBM_SETRANGE, FALSE, MAKELONG(1, 4));
      // Mirrored so that further right is faster: speed 4 gives position 1, speed 1 gives position
      // 4.
      SendDlgItemMessageA(page, kSpeedSlider, TBM_SETPOS, TRUE, 5 - std::clamp(v.CursorSpeed, 1, 4));
      SendMessageA(page, kLabelRefresh, kSpeedLabel, 0);
      // The filters are read again from the registry because reset writes there without touching
      // the record. A value that is missing or not the size of a DWORD leaves the record as it is.
      for (const char* name : {"TextureFilterMin", "TextureFilterMag"}) {
        DWORD value = 0;
        DWORD size = 0;
        if (RegReadDword("main", name, &value, sizeof value, &size) && size == sizeof value)
          (std::string(name) == "TextureFilterMin" ? v.TextureFilterMin : v.TextureFilterMag) = static_cast<std::int32_t>(value);
      }
      fill_filter(page, kFilterMin, v.TextureFilterMin);
      fill_filter(page, kFilterMag, v.TextureFilterMag);
      PreferencesHooks().FillBattleOptionControls(page);
      // The ids are written as numbers here and must be kept equal to the constants at the top.
      add_tips(page,
               {{1206, "特定のメニューで説明が吹き出しで表示されます。"},
                {1208, "説明ウィンドウを表示するまでの時間を調整します。"},
                {1203, "メニューが表示されたときに自動的にマウスカーソルが移動します。"},
                {1205, "自動的に移動するときのマウスカーソルの速度を調整します。"},
                {1211, "マウスカーソルの見た目を変更します。"},
                {1213, "シナリオパートのエフェクトを有効にします。\r\n無効にするとエフェクトが抑えられ、より高速に動作するようになります。"},
                {1352, "画像を再利用し、高速に早送りやパートの切り替えをできるようにします。\r\nメモリが少ない環境では効果が弱い場合があります。"},
                {1214, "画像を表示するときの補間の種類を選びます。\r\n基本的に下のものほど滑らかになります。"},
                {1215, "画像を表示するときの補間の種類を選びます。\r\n基本的に下のものほど滑らかになります。"},
                {1209, "ウィンドウモード時の偽装の種類です。\r\nゲーム中にF1を押すと偽装します。"},
                {1210, "フルスクリーン時の偽装の種類です。\r\nゲーム中にF1を押すと偽装します。"},
                {1216, ""},
                {1212, "デスクトップやほかのウィンドウをクリックするなどして\r\nゲームを非アクティブにしたときに、ゲームの進行を一時的に停止します。"}});
      return TRUE;
    }
    case kLabelRefresh: refresh_label(page, static_cast<int>(wparam)); return TRUE;
    case WM_HSCROLL: {
      HWND from = reinterpret_cast<HWND>(lparam);
      // The position is asked of the slider itself, since the scroll message carries it only for
      // thumb movements.
      const int pos = static_cast<int>(SendMessageA(from, TBM_GETPOS, 0, 0));
      if (from == GetDlgItem(page, kSpeedSlider)) {
        // The inverse of the mapping in WM_INITDIALOG: position 3 gives speed 5 - 3 = 2.
        v.CursorSpeed = 5 - std::clamp(pos, 1, 4);
        refresh_label(page, kSpeedLabel);
      } else if (from == GetDlgItem(page, kBalloonSlider)) {
        // Position 3 gives 1500 ms, the longest delay the slider can set; 0 means no delay.
        v.BalloonTime = std::clamp(pos, 0, 3) * 500;
        refresh_label(page, kBalloonLabel);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // Combos also notify on focus and on opening or closing their list; only a changed selection
      // counts.
      const bool changed = HIWORD(wparam) == CBN_SELCHANGE;
      switch (id) {
        case kBalloonBox:
          v.BalloonEnable = checked(page, kBalloonBox);
          refresh_label(page, kBalloonLabel);
          break;
        case kAutoMoveBox:
          v.CursorAutoMove = checked(page, kAutoMoveBox);
          refresh_label(page, kSpeedLabel);
          break;
        case kWindowDisguise:
        case kFullDisguise:
        case kCursorCombo:
          // CB_GETCURSEL answers -1 when nothing is selected, and that must not get into the
          // settings. The position can be used as the value because these lists are filled without
          // gaps.
          if (changed && selection(page, id) >= 0) {
            const auto at = static_cast<std::int32_t>(selection(page, id));
            (id == kWindowDisguise ? v.WindowDisguiseType : id == kFullDisguise ? v.FullScreenDisguiseType
                                                                                : v.CursorImage) = at;
          }
          break;
        case kSortCombo:
          // The sort mode goes straight to the battle options, as the page's record has no field
          // for it.
          if (changed && selection(page, id) >= 0)
            PreferencesHooks().SetBattleSortMode(static_cast<int>(selection(page, id)));
          break;
        case kFilterMin:
        case kFilterMag:
          if (changed) filter_chosen(page, id);
          break;
        case kResetButton:
          // The question is asked only on a real click, and nothing changes unless it is
          // confirmed.
          if (HIWORD(wparam) == BN_CLICKED && ask_reset(page)) reset(page);
          break;
        default: break;
      }
      return TRUE;
    }
    case WM_DESTROY: take_over_and_store(page); return TRUE;
    default: return FALSE;
  }
}

}  // namespace options_page_parts

// These two carry the page's entry points out of the inner namespace, where the short helper names
// such as reset and selection stay apart from the other pages.
void RegisterOptionsPage() { options_page_parts::RegisterOptionsPage(); }
INT_PTR OptionsPageProc(HWND a, UINT b, WPARAM c, LPARAM d) { return options_page_parts::OptionsPageProc(a, b, c, d); }

}  // namespace ostrel::settings
