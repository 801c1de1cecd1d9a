/*
 * Keeps the five options as plain 32-bit globals and ties each to its registry name and default in
 * one table. Reading and writing both walk that table, while the page set-up copies the current
 * values into the dialog's controls and never changes them.
 */
#include "battle/options.h"

#include "base/registry_store.h"

namespace ostrel::battle {

namespace options {
std::uint32_t skip_enable = 0;
std::uint32_t text_visible = 1;
std::uint32_t reopen = 1;
std::uint32_t exclamation = 1;
std::uint32_t sort_mode = 2;

// Each default stands in three places: the initialisers above, here, and the fallback column of
// kOptions. They must agree, because write_options compares with the fallback to decide whether a
// value needs storing.
void reset_defaults() {
  skip_enable = 0;
  text_visible = 1;
  reopen = 1;
  exclamation = 1;
  sort_mode = 2;
}
}  // namespace options

namespace {

struct option_t {
  const char* name;
  std::uint32_t* value;
  std::uint32_t fallback;
};

const option_t kOptions[] = {
    {"BtlSkipEnable", &options::skip_enable, 0}, {"BtlTextVisible", &options::text_visible, 1},
    {"BtlReopen", &options::reopen, 1},          {"BtlExclamation", &options::exclamation, 1},
    {"BtlSortMode", &options::sort_mode, 2},
};

}  // namespace

void read_options() {
  for (const option_t& o : kOptions) {
    // Only a 4-byte value is an option; anything else leaves the current one.
    DWORD value = 0;
    DWORD size = 0;
    if (RegReadDword("main", o.name, &value, sizeof value, &size) && size == sizeof value) *o.value = value;
  }
}

void write_options() {
  for (const option_t& o : kOptions) {
    // With sort_mode at 2 and nothing stored, nothing is written. If 3 was stored earlier, 2 is
    // written over it, or the next read would bring the 3 back.
    if (*o.value != o.fallback)
      RegWriteDword("main", o.name, *o.value);
    else if (RegValueExists("main", o.name))
      RegWriteDword("main", o.name, o.fallback);
  }
}

void init_options_page(options_page_t& page) {
  page.set_check(1336, options::skip_enable != 0);
  page.set_check(1337, options::text_visible != 0);
  // The page has no control for reopening; ticking it changes nothing.
  page.set_check(1338, options::reopen != 0);
  page.set_check(1358, options::exclamation != 0);
  // The order of the entries is the meaning of sort_mode: its value 0 to 3 is used directly as the
  // index to select.
  for (const char* entry : {"整頓しない", "ダンジョンでは整頓しない", "整頓できる", "自動で整頓する"})
    page.add_combo_entry(1359, entry);
  page.select_combo(1359, static_cast<std::int32_t>(options::sort_mode));
  for (const std::int32_t control : {1334, 1335}) {
    page.enable(control, false);
    page.show(control, false);
  }
  page.show(1318, false);
  page.set_help_text(1336, "敵と接近中や、何かの上に乗ってもスキップ状態を解除しません。");
  page.set_help_text(1337, "敵の残りＨＰや、罠の名前などを常に表示します。");
  page.set_help_text(1338, "ターンを消費しない行動を行った後、コマンドメニューを開きなおします。");
  page.set_help_text(1359,
                     "道具を整頓するかどうかを決めます。\n\n"
                     "整頓しない\t\t整頓コマンドが表示されません。\n"
                     "ダンジョンでは整頓しない\tダンジョン内では整頓コマンドが表示されません。\n"
                     "整頓できる\t\t整頓コマンドが表示されます。\n"
                     "自動で整頓する\t\t道具一覧を開くたびに自動で整頓します。\n\n"
                     "Shiftキーを押しながら道具一覧を開いたときは この設定を無視し、整頓コマンドを表示します。");
  page.set_help_text(1358, "通路で敵と遭遇した時に、！マークを表示し一瞬立ち止まります。");
}

}  // namespace ostrel::battle
