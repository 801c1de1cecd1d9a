// The online services' dialog resources (the screenshot upload and the
// update progress) and the text helpers their dialogs share. The dialogs
// themselves are the window layer's (host/ui).
#pragma once

#include <string>

// Registers the online dialogs' resources (125 upload, 130 update progress).
void RegisterOnlineDialogs();

namespace online_ui {
// UTF-8 text of the source as the program's CP932.
std::string Text(const char* utf8);
// printf-style into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace online_ui
