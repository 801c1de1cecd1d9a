// The page "メッセージ": the message window's opacity, the text speed with a
// live sample, the auto-advance speed, the skip, ruby, read-colour and
// button options and the message font. Speeds and the colour take effect at
// once, the boxes when the page goes; everything is stored then.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/main_window.h"
#include "base/registry_store.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/message/MessageWindow.h"
#include "settings/message_font.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"

namespace ostrel::settings {

namespace message_page_parts {

using namespace page_kit;

constexpr int kSkipUnseen = 1257, kSkipLowCancel = 1258, kUseRuby = 1262, kSpeedSlider = 1253, kSample = 1255,
              kAutoLabel = 1259, kAutoSlider = 1260, kAutoNoVoice = 1261, kAlreadyColor = 1263, kBtnAutoHide = 1264,
              kOpacitySlider = 1325, kOpacityField = 1251, kFaceField = 1340, kFontButton = 1339,
              kPositionButton = 1347, kPositionValue = 1348, kResetButton = 1265;
constexpr UINT_PTR kSampleTimer = 3;
constexpr std::int32_t kDefaultHsv[4] = {0, 0, 255, 153};

// Seconds per character of the sample, indexed by TextSpeed. The last entry, 0, means the whole
// text at once.
constexpr double kTextSpeedSeconds[13] = {0.115, 0.095, 0.08, 0.065, 0.05, 0.04, 0.03,
                                          0.02,  0.015, 0.01, 0.005, 0.0025, 0};

// One position of the auto-advance slider: its label and the two values written to MsgAutoUnit and
// MsgAutoInterval together.
struct auto_step_t {
  const char* label;
  std::int32_t unit;
  std::int32_t interval;
};
// Ordered from slow to fast with falling units; auto_step_of relies on that order.
constexpr auto_step_t kAutoSteps[5] = {{"速度（鈍速）", 100, 2000},
                                       {"速度（低速）", 80, 1500},
                                       {"速度（普通）", 60, 1000},
                                       {"速度（高速）", 35, 700},
                                       {"速度（超速）", 10, 300}};

// State of the open page. The first array holds hue, saturation, value and alpha; the rest is the
// running state of the text sample.
struct page_state_t {
  std::int32_t hsv[4] = {0, 0, 255, 153};  // the page's copy of the colour record
  int shown = -1;                           // characters of the sample shown
  double accumulated = 0;                   // seconds
  bool have_last = false;
  std::uint64_t last_ms = 0;
};
page_state_t g_page;

// With saturation 0 all three channels equal the value 255, and alpha is 153, so this is
// 0x99FFFFFF.
std::uint32_t default_colour() { return HsvToArgb(kDefaultHsv[0], kDefaultHsv[1], kDefaultHsv[2], kDefaultHsv[3]); }

// The window colour of the page's record becomes the game's.
void publish_colour() {
  std::memcpy(PageValues().WndColorHSV, g_page.hsv, sizeof g_page.hsv);
  Script::MessageValues().WndColor = HsvToArgb(g_page.hsv[0], g_page.hsv[1], g_page.hsv[2], g_page.hsv[3]);
  Script::ApplyWindowColour();
  if (g_MainWindow) InvalidateRect(g_MainWindow, nullptr, FALSE);
}

// Keeps slider, field and colour record in step, whichever of the two controls was moved. Each is
// written only when it differs: changing the field raises EN_UPDATE, which calls this again, and
// the second call finds everything equal and ends there.
void set_opacity(HWND page, int value) {
  value = std::clamp(value, 0, 255);
  if (SendDlgItemMessageA(page, kOpacitySlider, TBM_GETPOS, 0, 0) != value)
    SendDlgItemMessageA(page, kOpacitySlider, TBM_SETPOS, TRUE, value);
  BOOL ok = FALSE;
  const UINT shown = GetDlgItemInt(page, kOpacityField, &ok, FALSE);
  if (!ok || shown != static_cast<UINT>(value)) SetDlgItemInt(page, kOpacityField, static_cast<UINT>(value), FALSE);
  if (value != g_page.hsv[3]) {
    g_page.hsv[3] = value;
    publish_colour();
  }
}

// Finds the slider step for a stored unit: the first one whose unit is not above it. 60 gives step
// 2 and 90 gives step 1; a value below 10 matches none and gives the middle step, 2.
int auto_step_of(std::int32_t unit) {
  for (int i = 0; i < 5; ++i)
    if (kAutoSteps[i].unit <= unit) return i;
  return 2;
}

void show_auto_step(HWND page, int step) {
  SendDlgItemMessageA(page, kAutoSlider, TBM_SETPOS, TRUE, step);
  SetDlgItemTextA(page, kAutoLabel, cp(kAutoSteps[step].label).c_str());
}

void show_font(HWND page) {
  const message_font_t& f = CurrentMessageFont();
  SetDlgItemTextA(page, kFaceField, f.font.lfFaceName);
  SetDlgItemInt(page, kPositionValue,
                static_cast<UINT>(static_cast<int>(GetFontScale(f.font.lfFaceName, true) * 100.0f)), TRUE);
}

// The sample starts over; the clock's next reading only marks the start.
void restart_sample(HWND page) {
  // -1 marks a sample that has not begun; the step below turns it into 0, or into the full length
  // at the fastest speed.
  g_page.shown = -1;
  g_page.accumulated = 0;
  g_page.have_last = false;
  MessageSampleStep(page, 0);
  // The call with time 0 has left have_last set and last_ms at 0. Without this line the next timer
  // tick would count the whole clock reading as elapsed time.
  g_page.have_last = false;
}

// A steady clock does not jump when the system time is changed, so the differences between two
// readings stay usable.
std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Puts the game's values, the controls and the registry back to the defaults. The controls have to
// be changed along with the values, because the boxes are read again when the page goes.
void reset(HWND page) {
  // The page's copy changes before the opacity field does, so an update notice from the field
  // finds the same alpha and publishes nothing.
  std::memcpy(g_page.hsv, kDefaultHsv, sizeof g_page.hsv);
  std::memcpy(PageValues().WndColorHSV, kDefaultHsv, sizeof kDefaultHsv);
  Script::MessageValues().WndColor = default_colour();
  SendDlgItemMessageA(page, kOpacitySlider, TBM_SETPOS, TRUE, kDefaultHsv[3]);
  SetDlgItemInt(page, kOpacityField, static_cast<UINT>(kDefaultHsv[3]), FALSE);
  Script::ApplyWindowColour();
  if (g_MainWindow) InvalidateRect(g_MainWindow, nullptr, FALSE);
  Script::MessageSettings& m = Script::MessageValues();
  m.MsgUseRuby = 1;
  m.MsgSkipUnseen = m.MsgSkipLowCancel = 0;
  check(page, kUseRuby, true);
  check(page, kSkipUnseen, false);
  check(page, kSkipLowCancel, false);
  m.TextSpeed = 8;
  SendDlgItemMessageA(page, kSpeedSlider, TBM_SETPOS, TRUE, 8);
  m.MsgAutoUnit = 60;
  m.MsgAutoInterval = 1000;
  show_auto_step(page, 2);
  m.MsgAutoNoVoiceToSkip = m.MsgAlreadyColor = m.MsgBtnAutoHide = 0;
  for (int id : {kAutoNoVoice, kAlreadyColor, kBtnAutoHide}) check(page, id, false);
  // LoadMessageFontSetting reads this value, so it has to be forgotten first; in the other order
  // the old font would come back.
  forget({"MessageFont"});
  LoadMessageFontSetting();
  show_font(page);
  forget({"MsgSkipUnseen", "MsgSkipLowCancel", "MsgUseRuby", "TextSpeed", "MsgAutoInterval", "MsgAutoUnit",
          "MsgAutoNoVoiceToSkip", "MsgAlreadyColor", "MsgBtnAutoHide", "WndColor", "WndColorHSV"});
}

// The boxes are read only here, so a change to them reaches the game when the page goes. Text
// speed, auto-advance and colour are already in the records and are just stored. The last argument
// of each store call is the default that reset also uses.
void take_over_and_store(HWND page) {
  Script::MessageSettings& m = Script::MessageValues();
  m.MsgSkipUnseen = checked(page, kSkipUnseen);
  m.MsgSkipLowCancel = checked(page, kSkipLowCancel);
  m.MsgUseRuby = checked(page, kUseRuby);
  m.MsgAutoNoVoiceToSkip = checked(page, kAutoNoVoice);
  m.MsgAlreadyColor = checked(page, kAlreadyColor);
  m.MsgBtnAutoHide = checked(page, kBtnAutoHide);
  store("MsgSkipUnseen", m.MsgSkipUnseen, 0);
  store("MsgSkipLowCancel", m.MsgSkipLowCancel, 0);
  store("MsgUseRuby", m.MsgUseRuby, 1);
  store("TextSpeed", m.TextSpeed, 8);
  store("MsgAutoInterval", m.MsgAutoInterval, 1000);
  store("MsgAutoUnit", m.MsgAutoUnit, 60);
  store("MsgAutoNoVoiceToSkip", m.MsgAutoNoVoiceToSkip, 0);
  store("MsgAlreadyColor", m.MsgAlreadyColor, 0);
  store("MsgBtnAutoHide", m.MsgBtnAutoHide, 0);
  // The colour uses all 32 bits, so both it and its default are cast to the signed type in the
  // same way.
  store("WndColor", static_cast<std::int32_t>(m.WndColor), static_cast<std::int32_t>(default_colour()));
  SaveWindowColorHSV(PageValues().WndColorHSV);
  // The read-text colour shows from the next message's planes.
  Script::RefreshTextPlanes();
}


// Whole-number HSV conversion: hue in degrees, the other three from 0 to 255. Each 60-degree
// sector picks which channel gets the value v, the low level p and the rising or falling level t
// or q. The constant 15300 is 60 * 255. For h = 30, s = 255, v = 255: f = 30, p = 0, t = 127,
// sector 0, so the colour is (255, 127, 0).
std::uint32_t HsvToArgb(std::int32_t h, std::int32_t s, std::int32_t v, std::int32_t a) {
  std::int32_t r = v, g = v, b = v;
  // Saturation 0 is a grey, and the hue has no effect on it.
  if (s != 0) {
    const std::int32_t f = h % 60;
    const std::int32_t p = (255 - s) * v / 255;
    const std::int32_t q = (15300 - f * s) * v / 15300;
    const std::int32_t t = ((f - 60) * s + 15300) * v / 15300;
    switch ((h / 60) % 6) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  return (static_cast<std::uint32_t>(a & 0xFF) << 24) | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
         (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
}

// Advances the sample by the time since the last call and shows its first characters. Once
// complete, the text stays for half a second and starts over. The speed is read anew on each call,
// so moving the slider acts on the running sample.
void MessageSampleStep(HWND page, std::uint64_t now) {
  double elapsed = 0;
  // The first reading, or one that lies before the last, counts as no time at all.
  if (g_page.have_last && now >= g_page.last_ms) elapsed = static_cast<double>(now - g_page.last_ms) / 1000.0;
  g_page.have_last = true;
  g_page.last_ms = now;
  const std::string text = cp("メッセージ表示のサンプルです。");
  // Every character of the sample takes two bytes in CP932, so 30 bytes make 15 characters; the
  // cut at the end doubles the count again for the same reason.
  const int length = static_cast<int>(text.size() / 2);
  const int speed = std::clamp(Script::MessageValues().TextSpeed, 0, 12);
  const double interval = kTextSpeedSeconds[speed];
  if (interval == 0) {
    g_page.shown = length;
  } else if (g_page.shown < 0) {
    g_page.shown = 0;
  } else {
    g_page.accumulated += elapsed;
    if (g_page.shown < length) {
      // One tick can cover several characters, and the remainder is kept for the next. At speed 11
      // a tick of 16 ms shows six characters of 2.5 ms each and leaves 1 ms.
      while (g_page.accumulated >= interval && g_page.shown < length) {
        ++g_page.shown;
        g_page.accumulated -= interval;
      }
    } else if (g_page.accumulated >= 0.5) {
      g_page.accumulated -= 0.5;
      g_page.shown = 0;
    }
  }
  SetDlgItemTextA(page, kSample, text.substr(0, static_cast<size_t>(std::clamp(g_page.shown, 0, length)) * 2).c_str());
}

void RegisterMessagePage() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = cp("メッセージ");
  auto add = [&](int id, control_kind_t kind, const char* text) { t.controls.push_back(control(id, kind, text)); };
  add(0, control_kind_t::group, "メッセージ表示速度");
  add(kSample, control_kind_t::edit, "");
  add(0, control_kind_t::text, "遅い ← → 速い");
  add(kSpeedSlider, control_kind_t::trackbar, "");
  add(0, control_kind_t::group, "自動送り");
  add(kAutoLabel, control_kind_t::text, "");
  add(kAutoSlider, control_kind_t::trackbar, "");
  add(kAutoNoVoice, control_kind_t::check, "台詞以外を読み飛ばす");
  add(0, control_kind_t::group, "透明度");
  t.controls.push_back(page_kit::row_start(control(kOpacitySlider, control_kind_t::trackbar, ""), 80));
  t.controls.push_back(page_kit::beside(control(kOpacityField, control_kind_t::edit, ""), 64));
  add(0, control_kind_t::group, "");
  add(kSkipUnseen, control_kind_t::check, "未読メッセージも早送りする");
  add(kSkipLowCancel, control_kind_t::check, "早送りをできるだけ解除しない");
  add(kUseRuby, control_kind_t::check, "ルビを表示する");
  add(kAlreadyColor, control_kind_t::check, "既読メッセージは色を変えて表示する");
  add(kBtnAutoHide, control_kind_t::check, "ボタンを自動的に隠す");
  add(0, control_kind_t::group, "フォント");
  add(kFaceField, control_kind_t::edit, "");
  add(0, control_kind_t::text, "縦方向の位置");
  add(kPositionValue, control_kind_t::text, "");
  add(kFontButton, control_kind_t::button, "変更");
  add(kPositionButton, control_kind_t::button, "調整");
  add(kResetButton, control_kind_t::button, "このページを初期設定に戻す");
  // The sample and the face name are edit controls that only display text.
  for (auto& c : t.controls)
    if (c.id == kSample || c.id == kFaceField) c.read_only = true;
  host::ui::register_dialog_template(kMessagePage, std::move(t));
}

INT_PTR MessagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  Script::MessageSettings& m = Script::MessageValues();
  switch (message) {
    case WM_INITDIALOG: {
      EnableDialogTheme(page);
      // A stored record out of range shows its nearest values.
      const std::int32_t* hsv = PageValues().WndColorHSV;
      // The page's copy is filled before any control is set, so notices raised while the fields
      // are filled compare against the right alpha.
      g_page.hsv[0] = std::clamp(hsv[0], 0, 359);
      for (int i = 1; i < 4; ++i) g_page.hsv[i] = std::clamp(hsv[i], 0, 255);
      // The range goes in before the position: a trackbar starts with 0 to 100 and would hold an
      // alpha of 153 back to 100.
      SendDlgItemMessageA(page, kOpacitySlider, TBM_SETRANGE, FALSE, MAKELONG(0, 255));
      SendDlgItemMessageA(page, kOpacityField, EM_LIMITTEXT, 3, 0);
      SendDlgItemMessageA(page, kOpacitySlider, TBM_SETPOS, TRUE, g_page.hsv[3]);
      SetDlgItemInt(page, kOpacityField, static_cast<UINT>(g_page.hsv[3]), FALSE);
      check(page, kSkipUnseen, m.MsgSkipUnseen != 0);
      check(page, kSkipLowCancel, m.MsgSkipLowCancel != 0);
      check(page, kUseRuby, m.MsgUseRuby != 0);
      check(page, kAutoNoVoice, m.MsgAutoNoVoiceToSkip != 0);
      check(page, kAlreadyColor, m.MsgAlreadyColor != 0);
      check(page, kBtnAutoHide, m.MsgBtnAutoHide != 0);
      SendDlgItemMessageA(page, kSpeedSlider, TBM_SETTICFREQ, 1, 0);
      SendDlgItemMessageA(page, kSpeedSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 12));
      SendDlgItemMessageA(page, kSpeedSlider, TBM_SETPOS, TRUE, m.TextSpeed);
      restart_sample(page);
      // The timer only sets how often the sample is looked at; its speed comes from the clock, so
      // late ticks do not slow it down.
      SetTimer(page, kSampleTimer, 10, nullptr);
      SendDlgItemMessageA(page, kAutoSlider, TBM_SETTICFREQ, 1, 0);
      SendDlgItemMessageA(page, kAutoSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 4));
      show_auto_step(page, auto_step_of(m.MsgAutoUnit));
      show_font(page);
      add_tips(page,
               {{1257, "早送りモードの時、まだ読んでいないメッセージも早送りします。\r\nCtrlキーを押している時は、"
                       "この設定にかかわらず早送りします。"},
                {1258, "早送りモードをできるだけ解除しないようにします。"},
                {1262, "難しい漢字にルビを振ります。\r\n次のメッセージから有効になります。"},
                {1253, "メッセージの表示速度を調整します。"},
                {1260, "自動送りモードの時、次のメッセージへ進める速さを調整します。"},
                {1261, "自動送りモードの時、音声のないメッセージを読み飛ばします。"},
                {1325, "メッセージウィンドウの透明度を調整します。"},
                {1251, "メッセージウィンドウの透明度を調整します。"},
                {1265, ""},
                {1263, "既に読んだことのあるメッセージを、いつもと違う色で表示します。\r\n次のメッセージから有効になります。"},
                {1264, "メッセージウィンドウのボタンを、使っていないときに隠します。"},
                {1339, "メッセージウィンドウに表示する文字のフォントを変更します。\r\n表示する高さがおかしい場合、"
                       "『縦方向の位置』を調整してください。\r\n次のメッセージから有効になります。"},
                {1347, "メッセージウィンドウに表示する文字の縦方向の位置を調整します。\r\n次のメッセージから有効になります。"}});
      return TRUE;
    }
    case WM_HSCROLL: {
      HWND from = reinterpret_cast<HWND>(lparam);
      // The position is asked from the trackbar itself, since the message carries it only for some
      // kinds of scrolling.
      const int pos = static_cast<int>(SendMessageA(from, TBM_GETPOS, 0, 0));
      if (from == GetDlgItem(page, kSpeedSlider)) {
        m.TextSpeed = std::clamp(pos, 0, 12);
      } else if (from == GetDlgItem(page, kAutoSlider)) {
        const int step = std::clamp(pos, 0, 4);
        // Both values come from the same step, so the unit that auto_step_of looks up later leads
        // back to this step.
        m.MsgAutoUnit = kAutoSteps[step].unit;
        m.MsgAutoInterval = kAutoSteps[step].interval;
        SetDlgItemTextA(page, kAutoLabel, cp(kAutoSteps[step].label).c_str());
      } else if (from == GetDlgItem(page, kOpacitySlider)) {
        set_opacity(page, pos);
      }
      return TRUE;
    }
    case WM_TIMER:
      if (wparam == kSampleTimer) MessageSampleStep(page, now_ms());
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == kOpacityField && code == static_cast<int>(EN_UPDATE)) {
        // A field that holds no number stands for 0, which it then shows.
        BOOL ok = FALSE;
        const UINT typed = GetDlgItemInt(page, kOpacityField, &ok, FALSE);
        // Limited while still unsigned, so that a huge typed number cannot turn negative in the
        // cast: 300 becomes 255, and the field then shows 255.
        set_opacity(page, ok ? static_cast<int>(std::min<UINT>(typed, 255)) : 0);
      } else if (id == kFontButton && code == static_cast<int>(BN_CLICKED)) {
        ChooseMessageFont(page);
        show_font(page);
      } else if (id == kPositionButton && code == static_cast<int>(BN_CLICKED)) {
        // Cancelling the position dialog stores nothing, so the shown values need refreshing only
        // after OK.
        if (DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kFontPositionDialog), page, &MessageFontPageProc, 0) == IDOK)
          show_font(page);
      } else if (id == kResetButton && code == static_cast<int>(BN_CLICKED) && ask_reset(page)) {
        reset(page);
      }
      return TRUE;
    }
    case WM_DESTROY:
      // The parent gets WM_DESTROY while its child controls still exist, so the boxes can still be
      // read on the next line.
      KillTimer(page, kSampleTimer);
      take_over_and_store(page);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace message_page_parts

// Outer names for the functions above. The inner code uses some of them too: restart_sample and
// default_colour call MessageSampleStep and HsvToArgb before the inner definitions appear.
std::uint32_t HsvToArgb(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) { return message_page_parts::HsvToArgb(a, b, c, d); }
void MessageSampleStep(HWND a, std::uint64_t b) { message_page_parts::MessageSampleStep(a, b); }
void RegisterMessagePage() { message_page_parts::RegisterMessagePage(); }
INT_PTR MessagePageProc(HWND a, UINT b, WPARAM c, LPARAM d) { return message_page_parts::MessagePageProc(a, b, c, d); }

}  // namespace ostrel::settings
