// The message font's choice (the font chooser without slanted styles) and
// the dialog that sets where the glyphs of a face sit vertically, with its
// preview of the default and the chosen face between two red lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/text/font_raster.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/text/WindowRecords.h"
#include "settings/message_font.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"

namespace ostrel::settings {

namespace message_font_page_parts {

using namespace page_kit;

constexpr int kField = 1341, kUpDown = 1342, kStandardButton = 1344, kPreview = 1345, kDefaultFace = 1346,
              kCurrentFace = 1268;
constexpr int kPreviewWidth = 427, kPreviewHeight = 96;

// State shared by the dialog's messages. While live is false, EN_UPDATE from the number field is
// ignored, which lets the code set the text without treating it as typing.
struct dialog_state_t {
  std::string accepted;  // the last accepted text of the field
  bool live = false;
};
dialog_state_t g_dialog;

// "-", "-5", "12" and the empty text: an optional minus, then digits.
bool signed_digits(const std::string& text) {
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::string field_text(HWND dialog) {
  char text[65] = {};
  GetDlgItemTextA(dialog, kField, text, sizeof text);
  return text;
}

// The field's number through the checked parser, clamped; 0 while it holds none.
bool field_number(HWND dialog, int& out) {
  BOOL ok = FALSE;
  const int n = static_cast<int>(GetDlgItemInt(dialog, kField, &ok, TRUE));
  out = ok ? std::clamp(n, -999, 999) : 0;
  return ok != FALSE;
}

// 22 stands in while the message window's metrics hold no positive font size.
int base_font_size() {
  const int size = Script::Metrics().fontSize;
  return size > 0 ? size : 22;
}

void redraw_preview(HWND dialog) {
  HWND canvas = GetDlgItem(dialog, kPreview);
  if (canvas) host::ui::redraw_canvas(canvas);
}

// Repaints the whole canvas: white ground, the default face centred at three quarters of the
// width, the chosen face at one quarter, then the two lines.
void draw_preview(HWND dialog, const DRAWITEMSTRUCT& item) {
  host::ui::canvas_t* canvas = host::ui::canvas_of(item.hwndItem);
  if (!canvas) return;
  const DpiScale scale = GetWindowDpiScale(dialog);
  // The size is cut to a whole number before scaling: 22 * 1.1 gives 24, and a scale of 1.5 then
  // gives 36.
  const int h = static_cast<int>(static_cast<int>(base_font_size() * 1.1) * scale.y);
  const int width = canvas->width;
  const int height = canvas->height;
  // The two lines lie h apart around the middle: a canvas 96 high with h = 24 gives y1 = 60 and y0
  // = 36.
  const int y1 = height / 2 + h / 2;
  const int y0 = y1 - h;
  // FontPreviewDraw blends into the pixels already there, so the old picture has to be wiped
  // first.
  std::fill(canvas->pixels.begin(), canvas->pixels.end(), 0xFFFFFFFFu);
  int number = 0;
  // The result is ignored on purpose of the preview: a field without a number draws the face at
  // position 0.
  field_number(dialog, number);
  const message_font_t& standard = DefaultMessageFont();
  FontPreviewDraw(item.hwndItem, width * 3 / 4, y0, standard.font, h, standard.vertical_position);
  FontPreviewDraw(item.hwndItem, width / 4, y0, CurrentMessageFont().font, h, static_cast<float>(number) / 100.0f);
  for (int y : {y1, y0}) {
    // A large font can push a line off the canvas; filling that row would write outside the pixel
    // buffer.
    if (y < 0 || y >= height) continue;
    std::fill_n(canvas->pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, 0xFFFF0000u);
  }
}

// Stores the position for this face in hundredths of the font height. A value equal to the
// built-in one is removed instead, so the face goes back to following the built-in position.
void stored_position(const char* face, int hundredths) {
  const int builtin = static_cast<int>(GetFontScale(face, false) * 100.0f);
  if (hundredths == builtin) {
    RegRemoveValue(REG_ROOT_COMMON, "v1_font", face);
    return;
  }
  const float value = static_cast<float>(hundredths) / 100.0f;
  DWORD bits = 0;
  // The registry value is a DWORD that carries the bits of the float, not a rounded number: 5 is
  // stored as the bits of 0.05f.
  std::memcpy(&bits, &value, sizeof bits);
  RegWriteValue(REG_ROOT_COMMON, "v1_font", face, REG_DWORD, &bits, sizeof bits);
}


void RegisterFontPositionDialog() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = cp("メッセージ文字の縦方向の位置の調整");
  t.width = 560;
  t.height = 320;
  host::ui::control_template_t current = control(kCurrentFace, control_kind_t::edit, "");
  current.read_only = true;
  t.controls.push_back(current);
  t.controls.push_back(control(kDefaultFace, control_kind_t::text, ""));
  host::ui::control_template_t preview = control(kPreview, control_kind_t::canvas, "");
  preview.width = kPreviewWidth;
  preview.height = kPreviewHeight;
  t.controls.push_back(preview);
  t.controls.push_back(control(kField, control_kind_t::edit, ""));
  t.controls.push_back(control(kStandardButton, control_kind_t::button, "標準に戻す"));
  host::ui::control_template_t ok = control(IDOK, control_kind_t::button, "OK");
  ok.default_button = true;
  t.controls.push_back(ok);
  t.controls.push_back(control(IDCANCEL, control_kind_t::button, "キャンセル"));
  host::ui::register_dialog_template(kFontPositionDialog, std::move(t));
}

bool FontChooserHookProc(const std::string& style) {
  // Compared as UTF-8 because the words below are UTF-8 literals; in CP932 they would not match.
  // The search is case-sensitive, hence the several spellings. "Bold Italic" gives false, "Bold"
  // gives true.
  const std::string text = host::text::cp932_to_utf8(style);
  for (const char* slanted : {"斜体", "イタリック", "italic", "Italic", "ITALIC", "oblique", "Oblique", "OBLIQUE"})
    if (text.find(slanted) != std::string::npos) return false;
  return true;
}

bool ChooseMessageFont(HWND page) {
  const message_font_t& standard = DefaultMessageFont();
  LOGFONTA font = standard.font;
  // The chooser opens on the current face and weight, with the other fields from the default
  // record. The height 22 is only for the chooser, since LoadMessageFontSetting resets it to 0.
  std::memcpy(font.lfFaceName, CurrentMessageFont().font.lfFaceName, sizeof font.lfFaceName);
  font.lfWeight = CurrentMessageFont().font.lfWeight;
  font.lfHeight = 22;
  if (!host::ui::choose_font(page, font, &FontChooserHookProc)) return false;
  StoreMessageFontChoice(font);
  return true;
}

// Works on its own copy of the font. Only weight and face decide whether the choice equals the
// default; in that case the value is removed rather than written. The reload at the end makes
// either outcome take effect.
void StoreMessageFontChoice(LOGFONTA font) {
  const message_font_t& standard = DefaultMessageFont();
  font.lfItalic = font.lfUnderline = font.lfStrikeOut = 0;
  font.lfFaceName[LF_FACESIZE - 1] = '\0';
  if (font.lfWeight == standard.font.lfWeight && std::strcmp(font.lfFaceName, standard.font.lfFaceName) == 0) {
    RegRemoveValue(HKEY_CURRENT_USER, "main", "MessageFont");
  } else {
    RegWriteValue(HKEY_CURRENT_USER, "main", "MessageFont", REG_BINARY, &font, sizeof font);
  }
  LoadMessageFontSetting();
}

// Draws the sample text centred on x, with its top at y moved by v times h. The glyphs are
// gathered in a coverage buffer first and blended into the canvas in one pass.
void FontPreviewDraw(HWND item, int x, int y, const LOGFONTA& font, int h, float v) {
  host::ui::canvas_t* canvas = host::ui::canvas_of(item);
  if (!canvas || h <= 0) return;
  LOGFONTA f = font;
  // In a LOGFONT a negative height means the character height, a positive one the cell height.
  f.lfHeight = -h;
  f.lfQuality = ANTIALIASED_QUALITY;
  auto face = host::text::font_face_t::open(f);
  if (!face) return;
  const std::u32string sample = host::text::cp932_to_utf32(cp("Aaあぁアァ亜宇＿"));
  float width = 0;
  for (char32_t c : sample) width += face->advance(c);
  // The shift is cut towards zero: h = 24 and v = 0.05 give 1.2, so one pixel down.
  const int top = y + (v != 0 ? static_cast<int>(static_cast<float>(h) * v) : 0);
  std::vector<std::uint8_t> coverage(canvas->pixels.size(), 0);
  float pen = static_cast<float>(x) - width / 2;
  for (char32_t c : sample) {
    // Only the drawing position is cut to whole pixels. The pen keeps its fraction, so rounding
    // errors do not add up along the text.
    face->draw(c, static_cast<int>(pen - face->padding()), top, coverage.data(), canvas->width, canvas->height,
               canvas->width);
    pen += face->advance(c);
  }
  // Black text over what is there.
  for (size_t i = 0; i < coverage.size(); ++i) {
    if (!coverage[i]) continue;
    const std::uint32_t p = canvas->pixels[i];
    auto blend = [&](int shift) {
      const std::uint32_t channel = (p >> shift) & 0xFF;
      // Black ink darkens each channel by its coverage: 255 under coverage 128 becomes 127, and
      // under 255 becomes 0.
      return (channel * (255u - coverage[i]) / 255u) << shift;
    };
    canvas->pixels[i] = 0xFF000000u | blend(16) | blend(8) | blend(0);
  }
}

INT_PTR MessageFontPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Points into the live current record, which LoadMessageFontSetting rewrites, so the face must
  // be used before that call.
  const char* face = CurrentMessageFont().font.lfFaceName;
  switch (message) {
    case WM_INITDIALOG: {
      g_dialog.live = false;
      SetDlgItemTextA(dialog, kCurrentFace, face);
      SetDlgItemTextA(dialog, kDefaultFace, DefaultMessageFont().font.lfFaceName);
      // Typing stops at three characters, so typed numbers run from -99 to 999.
      SendDlgItemMessageA(dialog, kField, EM_LIMITTEXT, 3, 0);
      SetDlgItemInt(dialog, kField, static_cast<UINT>(static_cast<int>(GetFontScale(face, true) * 100.0f)), TRUE);
      // The fallback text must be taken before live is set, since a refused key restores it.
      g_dialog.accepted = field_text(dialog);
      g_dialog.live = true;
      redraw_preview(dialog);
      add_tips(dialog, {{kStandardButton, "メッセージウィンドウに表示する文字の縦方向の位置を標準設定に戻します。"},
                        {kField, "メッセージウィンドウに表示する文字の縦方向の位置を調整します。\r\n次のメッセージから有効になります。"},
                        {kUpDown, "メッセージウィンドウに表示する文字の縦方向の位置を調整します。\r\n次のメッセージから有効になります。"}});
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wparam == static_cast<WPARAM>(kPreview) && lparam)
        draw_preview(dialog, *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kField:
          // EN_UPDATE arrives before the edit control redraws, so a refused character can be taken
          // out before it is shown.
          if (HIWORD(wparam) != EN_UPDATE || !g_dialog.live) return TRUE;
          {
            const std::string text = field_text(dialog);
            if (text.empty() || signed_digits(text)) {
              g_dialog.accepted = text;
            } else {
              // The refused key goes: the last accepted text comes back.
              g_dialog.live = false;
              SetDlgItemTextA(dialog, kField, g_dialog.accepted.c_str());
              g_dialog.live = true;
              MessageBeep(MB_ICONERROR);
            }
            redraw_preview(dialog);
          }
          return TRUE;
        case IDOK: {
          int number = 0;
          // An empty field or a lone minus keeps the dialog open with a beep.
          if (!field_number(dialog, number)) {
            MessageBeep(MB_ICONERROR);
            return TRUE;
          }
          // Stored first, because the reload asks GetFontScale for the position again.
          stored_position(face, number);
          LoadMessageFontSetting();
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case kStandardButton:
          if (MessageBoxA(dialog, cp("標準設定に戻しますか？").c_str(), cp("確認").c_str(),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            // Only the field and the preview change here; the registry is written when OK is
            // pressed, and cancelling still keeps the old position.
            g_dialog.live = false;
            SetDlgItemInt(dialog, kField, static_cast<UINT>(static_cast<int>(GetFontScale(face, false) * 100.0f)),
                          TRUE);
            g_dialog.accepted = field_text(dialog);
            g_dialog.live = true;
            redraw_preview(dialog);
          }
          SetFocus(GetDlgItem(dialog, kField));
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(dialog, IDCANCEL); return TRUE;
    case WM_DESTROY: g_dialog.live = false; return TRUE;
    default: return FALSE;
  }
}

}  // namespace message_font_page_parts

// Forwards from the outer namespace to the code above. Calls inside the inner namespace that stand
// before a function's definition there, such as draw_preview's call to FontPreviewDraw, also go
// through these.
void RegisterFontPositionDialog() { message_font_page_parts::RegisterFontPositionDialog(); }
bool FontChooserHookProc(const std::string& a) { return message_font_page_parts::FontChooserHookProc(a); }
bool ChooseMessageFont(HWND a) { return message_font_page_parts::ChooseMessageFont(a); }
void StoreMessageFontChoice(LOGFONTA a) { message_font_page_parts::StoreMessageFontChoice(a); }
void FontPreviewDraw(HWND a, int b, int c, const LOGFONTA& d, int e, float f) { message_font_page_parts::FontPreviewDraw(a, b, c, d, e, f); }
INT_PTR MessageFontPageProc(HWND a, UINT b, WPARAM c, LPARAM d) { return message_font_page_parts::MessageFontPageProc(a, b, c, d); }

}  // namespace ostrel::settings
