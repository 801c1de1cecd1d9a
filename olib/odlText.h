// The shared text the document tree keys and reads with.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/basic_string.h"

using odlText = ostrel::basic_string_t;

inline odlText odlMakeText(const char* text, std::size_t length) { return odlText(std::string_view(text, length)); }
inline std::string_view odlTextView(const odlText& text) { return text.view(); }
