// The font chooser: a program dialog over the installed scalable faces, with
// the styles of the chosen face narrowed by the caller's filter.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/text/font_raster.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"

namespace host::ui {

namespace {

// Runs a modal font dialog over the faces from text::scalable_faces and writes the choice into the
// caller's LOGFONTA. choose_font keeps the state on its stack, publishes it through g_chooser and
// runs the dialog with ChooserProc. Picking a face refills the style list through fill_styles, and
// OK stores name, weight and slant in a working copy that reaches the caller only when the dialog
// ends with IDOK. The size and script lists are disabled, so those fields keep the caller's
// values.
constexpr int kFaceCombo = 1136, kStyleCombo = 1137, kSizeCombo = 1138, kScriptCombo = 1140;

// The combo boxes carry no item data: a row number in the face or style list is used directly as
// an index into faces or shown, so each list and its vector must be filled in the same order.
struct chooser_state_t {
  std::vector<text::face_family_t> faces;
  // Both a null pointer and an empty function let every style through.
  const std::function<bool(const std::string&)>* keep_style = nullptr;
  LOGFONTA* font = nullptr;
  std::vector<text::face_style_t> shown;  // the styles the style list holds
};
// ChooserProc gets no pointer of its own, so it finds the run's state here. It is null while no
// chooser runs, and the procedure then handles nothing.
chooser_state_t* g_chooser = nullptr;

std::string cp932(const char* utf8) { return text::utf8_to_cp932(utf8); }

// Fills the style list for the chosen face and selects the style nearest
// the wanted weight and slant.
void fill_styles(HWND dialog, LONG weight, bool italic) {
  chooser_state_t& s = *g_chooser;
  HWND styles = GetDlgItem(dialog, kStyleCombo);
  SendMessageA(styles, CB_RESETCONTENT, 0, 0);
  // Cleared together with the combo box, so a return on the next lines leaves both empty rather
  // than rows without styles.
  s.shown.clear();
  const LRESULT face = SendDlgItemMessageA(dialog, kFaceCombo, CB_GETCURSEL, 0, 0);
  if (face < 0 || static_cast<size_t>(face) >= s.faces.size()) return;
  for (const text::face_style_t& style : s.faces[static_cast<size_t>(face)].styles) {
    if (s.keep_style && *s.keep_style && !(*s.keep_style)(style.name)) continue;
    s.shown.push_back(style);
    SendMessageA(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style.name.c_str()));
  }
  int best = -1;
  long best_distance = 0;
  for (size_t i = 0; i < s.shown.size(); ++i) {
    // A wrong slant costs more than a weight difference on the usual scale. For upright 400, an
    // upright 700 is at 300 and an italic 400 at 10000, so the upright bold wins. On a tie the
    // style listed first stays.
    const long distance = std::abs(s.shown[i].weight - weight) + (s.shown[i].italic != italic ? 10000 : 0);
    if (best < 0 || distance < best_distance) {
      best = static_cast<int>(i);
      best_distance = distance;
    }
  }
  if (best >= 0) SendMessageA(styles, CB_SETCURSEL, static_cast<WPARAM>(best), 0);
}

INT_PTR ChooserProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  chooser_state_t* s = g_chooser;
  if (!s) return 0;
  switch (message) {
    case WM_INITDIALOG: {
      HWND faces = GetDlgItem(dialog, kFaceCombo);
      int chosen = 0;
      for (size_t i = 0; i < s->faces.size(); ++i) {
        SendMessageA(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->faces[i].family.c_str()));
        // Compared in upper case, so the case of the caller's face name does not matter. With no
        // match the first face is chosen.
        if (text::upper_case_name_cp932(s->faces[i].family) == text::upper_case_name_cp932(s->font->lfFaceName))
          chosen = static_cast<int>(i);
      }
      SendMessageA(faces, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
      // Must follow the selection above, because fill_styles reads the chosen face back from the
      // combo box.
      fill_styles(dialog, s->font->lfWeight, s->font->lfItalic != 0);
      EnableWindow(GetDlgItem(dialog, kSizeCombo), FALSE);
      EnableWindow(GetDlgItem(dialog, kScriptCombo), FALSE);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kFaceCombo:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            // The style chosen before stays chosen when the new face has it.
            const LRESULT before = SendDlgItemMessageA(dialog, kStyleCombo, CB_GETCURSEL, 0, 0);
            // A copy, not a reference: fill_styles clears shown before it looks for the nearest
            // style.
            const text::face_style_t was =
                before >= 0 && static_cast<size_t>(before) < s->shown.size() ? s->shown[before] : text::face_style_t{};
            // Selects the nearest style first; the loop below overrides that only when a style of
            // the same name exists.
            fill_styles(dialog, was.weight, was.italic);
            for (size_t i = 0; i < s->shown.size(); ++i)
              if (s->shown[i].name == was.name) SendDlgItemMessageA(dialog, kStyleCombo, CB_SETCURSEL, i, 0);
          }
          return 1;
        case IDOK: {
          const LRESULT face = SendDlgItemMessageA(dialog, kFaceCombo, CB_GETCURSEL, 0, 0);
          const LRESULT style = SendDlgItemMessageA(dialog, kStyleCombo, CB_GETCURSEL, 0, 0);
          if (face < 0 || static_cast<size_t>(face) >= s->faces.size()) return 1;  // nothing chosen yet
          const std::string& family = s->faces[static_cast<size_t>(face)].family;
          // The whole field is zeroed first and at most LF_FACESIZE - 1 bytes are copied, so a
          // terminating zero remains even after a long name.
          std::memset(s->font->lfFaceName, 0, sizeof s->font->lfFaceName);
          std::memcpy(s->font->lfFaceName, family.data(), text::cut_at_boundary(family, LF_FACESIZE - 1));
          // The filter can leave a face without styles; then nothing is selected and the font
          // becomes upright at normal weight.
          if (style >= 0 && static_cast<size_t>(style) < s->shown.size()) {
            s->font->lfWeight = s->shown[static_cast<size_t>(style)].weight;
            s->font->lfItalic = s->shown[static_cast<size_t>(style)].italic ? 1 : 0;
          } else {
            s->font->lfWeight = FW_NORMAL;
            s->font->lfItalic = 0;
          }
          EndDialog(dialog, IDOK);
          return 1;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

void register_chooser() {
  dialog_template_t t;
  t.caption = cp932("フォント");
  t.width = 420;
  t.height = 300;
  // Appends in call order. The texts go in as CP932, the encoding the drawing side converts from.
  auto add = [&](int id, control_kind_t kind, const char* text, bool is_default = false) {
    control_template_t c;
    c.id = id;
    c.kind = kind;
    c.text = cp932(text);
    c.default_button = is_default;
    t.controls.push_back(c);
  };
  add(0, control_kind_t::text, "フォント名");
  add(kFaceCombo, control_kind_t::combo, "");
  add(0, control_kind_t::text, "スタイル");
  add(kStyleCombo, control_kind_t::combo, "");
  add(0, control_kind_t::text, "サイズ");
  add(kSizeCombo, control_kind_t::combo, "");
  add(0, control_kind_t::text, "文字セット");
  add(kScriptCombo, control_kind_t::combo, "");
  add(IDOK, control_kind_t::button, "OK", true);
  add(IDCANCEL, control_kind_t::button, "キャンセル");
  register_dialog_template(kFontChooserResource, std::move(t));
}

}  // namespace

bool choose_font(HWND owner, LOGFONTA& font, const std::function<bool(const std::string& style)>& keep_style) {
  chooser_state_t state;
  state.faces = text::scalable_faces();
  if (state.faces.empty()) return false;
  state.keep_style = &keep_style;
  // The dialog edits this copy, so a cancelled run leaves the caller's font as it was, and fields
  // the dialog never sets carry over.
  LOGFONTA working = font;
  state.font = &working;
  register_chooser();
  // Saved and put back after the dialog, so a chooser opened while another runs does not leave the
  // outer one without its state.
  chooser_state_t* outer = g_chooser;
  g_chooser = &state;
  const INT_PTR answer = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kFontChooserResource), owner, &ChooserProc, 0);
  g_chooser = outer;
  if (answer != IDOK) return false;
  font = working;
  return true;
}

}  // namespace host::ui
