#include "battle/input/input_tests.h"

#include <cstring>

#include "core/frame_input.h"
#include "core/input_info.h"

namespace ostrel::battle {

namespace {

char fold_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The typed text ends with `text`, ASCII letters compared without case.
bool typed_ends_with(std::string_view typed, std::string_view text) {
  if (text.size() > typed.size()) return false;
  const std::string_view tail = typed.substr(typed.size() - text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (fold_ascii(tail[i]) != fold_ascii(text[i])) return false;
  }
  return true;
}

}  // namespace

bool mouse_button_released(const input_info::frame_input_t& input, std::int32_t index) {
  return input.mouse_released(index);
}

bool mouse_button_pressed(const input_info::frame_input_t& input, std::int32_t index) {
  return input.mouse_pressed(index);
}

bool mouse_button_down(const input_info::frame_input_t& input, std::int32_t index) { return input.mouse_down(index); }

bool pad_button_held(const input_info::frame_input_t& input, std::int32_t index) { return input.pad_down(index); }

bool key_just_pressed(const input_info::frame_input_t& input, std::int32_t code) {
  if (code <= 0) return false;
  if (input.key_pressed(code)) return true;
  // The left and right keys of a pair count as one key.
  const int twin = input_info::paired_key(code);
  return twin > 0 && twin < 256 && input.key_pressed(twin);
}

bool take_typed_suffix(char (&buffer)[typed_text_size], const char* text) {
  if (!text) {
    std::memset(buffer, 0, sizeof buffer);
    return false;
  }
  // The buffer is NUL-terminated by its writer; a full one is read to its end.
  if (!typed_ends_with(std::string_view(buffer, strnlen(buffer, typed_text_size)), text)) return false;
  buffer[0] = '\0';
  return true;
}

bool take_typed_suffix(std::string* typed, std::string_view text) {
  if (!typed || text.empty()) return false;
  const std::string_view all(*typed);
  if (!typed_ends_with(all.substr(all.size() > typed_text_size - 1 ? all.size() - (typed_text_size - 1) : 0), text))
    return false;
  typed->clear();
  return true;
}

}  // namespace ostrel::battle
