// The small input tests the battle's key handling and debug commands read
// beside the key configuration's own binding tests: mouse and pad button
// edges on the frame's input record, and the typed-text suffix test over
// the buffer the main window fills with the characters the player types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::input_info {
class frame_input_t;
}

namespace ostrel::battle {

inline constexpr std::size_t typed_text_size = 80;

// Mouse button `index` (0 left, 1 right, 2 middle, 3 and 4 the side
// buttons) was down at the previous poll and is up now.
bool mouse_button_released(const input_info::frame_input_t& input, std::int32_t index);
// Down now and up at the previous poll.
bool mouse_button_pressed(const input_info::frame_input_t& input, std::int32_t index);
bool mouse_button_down(const input_info::frame_input_t& input, std::int32_t index);
// Pad button `index` (counted from 0, below 128) is down now.
bool pad_button_held(const input_info::frame_input_t& input, std::int32_t index);
// Keyboard key `code`, or its left/right twin, went down at this poll.
bool key_just_pressed(const input_info::frame_input_t& input, std::int32_t code);

// Null text: empties the whole buffer, false. Otherwise true when the typed
// text ends with `text` (ASCII letters compared without case); the buffer is
// then emptied. A text longer than what was typed never matches.
bool take_typed_suffix(char (&buffer)[typed_text_size], const char* text);
// The same test on the window's typed text as a string, of which only the
// last 79 characters count; a null buffer or an empty text never matches.
bool take_typed_suffix(std::string* typed, std::string_view text);

}  // namespace ostrel::battle
