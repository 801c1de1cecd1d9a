/*
 * Describes two dialogs as templates and registers them by number, so that they can later be
 * opened by that number. Control builds each entry and converts its label through online_ui::Text;
 * Format is a separate helper for building messages.
 */
#include "app/online_ui.h"

#include <cstdarg>
#include <cstdio>

#include "host/text/text.h"
#include "host/ui/ui.h"

namespace {

host::ui::control_template_t Control(int id, host::ui::control_kind_t kind, const char* utf8_text = "") {
  host::ui::control_template_t c;
  c.id = id;
  c.kind = kind;
  c.text = online_ui::Text(utf8_text);
  return c;
}

}  // namespace

void RegisterOnlineDialogs() {
  using kind = host::ui::control_kind_t;
  host::ui::dialog_template_t upload;
  upload.caption = online_ui::Text("スクリーンショットの投稿");
  upload.width = 520;
  upload.height = 320;
  upload.controls = {Control(1303, kind::text), Control(1304, kind::text, "タイトル"), Control(1305, kind::edit),
                     Control(1306, kind::check, "ネタバレ扱いにする（サムネイルに表示されません）"),
                     Control(IDOK, kind::button, "送信する"), Control(IDCANCEL, kind::button, "キャンセル")};
  // Index 4 is the IDOK button in the list above; it has to change if a control is inserted before
  // it.
  upload.controls[4].default_button = true;
  host::ui::register_dialog_template(125, std::move(upload));

  host::ui::dialog_template_t progress;
  progress.caption = online_ui::Text("更新プログラムをダウンロードしています...");
  progress.width = 420;
  progress.height = 140;
  progress.controls = {Control(1301, kind::text), Control(1302, kind::progress),
                       Control(IDCANCEL, kind::button, "キャンセル")};
  host::ui::register_dialog_template(130, std::move(progress));
}

namespace online_ui {

std::string Text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// Measures first, then writes. The first vsnprintf uses up args, so the second needs the copy. For
// "%d" with 42 the length is 2, and the size passed is 3 to leave room for the terminator. A
// formatting error or an empty result gives an empty string.
std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

}  // namespace online_ui
