// What the preference pages share: texts, tooltips, boxes, the reset
// question, the settings writes and the pieces of their templates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/base/win_types.h"
#include "host/ui/ui.h"

namespace ostrel::settings::page_kit {

// Program text (CP932) of a source text.
std::string cp(const char* utf8);

struct tip_t {
  int id;
  const char* text;  // UTF-8
};
// Attaches the tooltips in the order given.
void add_tips(HWND page, std::initializer_list<tip_t> tips);

bool checked(HWND page, int id);
void check(HWND page, int id, bool on);
void show(HWND page, int id, bool shown);
void enable(HWND page, int id, bool enabled);

// "このページの設定を全て初期設定に戻しますか？" with Yes and No, No first.
bool ask_reset(HWND page);

// Written to "main" when it differs from its default or is stored already.
void store(const char* name, std::int32_t value, std::int32_t default_value);
// Deletes the values from "main".
void forget(std::initializer_list<const char*> names);

// Template pieces: a control of a kind with its text (UTF-8).
host::ui::control_template_t control(int id, host::ui::control_kind_t kind, const char* text);
host::ui::control_template_t hidden(host::ui::control_template_t c);
// A slider or field that starts a row of controls, leaving `room` pixels of
// the line to those drawn beside it.
host::ui::control_template_t row_start(host::ui::control_template_t c, int room);
// A control drawn on the same row as the one before it; a field `width`
// pixels wide (0 keeps its own size).
host::ui::control_template_t beside(host::ui::control_template_t c, int width = 0);

}  // namespace ostrel::settings::page_kit
