// The screenshot upload: a modal dialog that shows the gallery's posting
// rules, takes a title and the spoiler flag, confirms, and posts the picture
// with the stored account to the information service.
#pragma once

#include <string>
#include <string_view>

#include "host/base/win_types.h"

struct HttpForm;

// Dialog resource 125 and its controls.
inline constexpr int kUploadDialogId = 125;
inline constexpr int kUploadRulesText = 1303;
inline constexpr int kUploadTitleLabel = 1304;
inline constexpr int kUploadTitleEdit = 1305;
inline constexpr int kUploadSpoilerCheck = 1306;
inline constexpr int kUploadMaxTitle = 140;

// The dialog procedure; its creation parameter is the screenshot's program
// path (CP932 text). Results: -1 when it closed without a post, else 1.
INT_PTR UploadDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the dialog for a saved screenshot when network use is allowed and an
// account is stored; false when it is not offered.
bool ShowScreenshotUpload(HWND owner, const std::string& path);

// Posts the form with the account to the service's upload page and reads the
// answer (at most 4,095 bytes). False, without any traffic, when network use
// is not allowed, no account is stored or no service address is configured.
bool PostToInfoService(HttpForm& form, std::string& answer);

// The upload answer: the first token (up to a blank) as a decimal status and
// the rest of the first line as the message. False when there is no token.
// A status that is not a number reads as 0.
bool ReadUploadAnswer(std::string_view answer, int& status, std::string& message);
