// The safety notice shown at start-up when the previous run did not end
// cleanly, and the support mail that hands the previous run's log over.
#pragma once

#include <string>

#include "host/base/win_types.h"
#include "host/win/win_types.h"

constexpr int kSafetyNoticeResource = 116;
constexpr int kEmergencyTextControl = 1267;
constexpr int kSupportMailButton = 1266;
constexpr int kManualButton = 41028;

// Registers the notice's dialog template.
void RegisterSafetyNoticeTemplate();
INT_PTR SafetyNoticeDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Start-up's decision: no notice after a clean run; otherwise (after forcing
// "PauseInactive" on when the last run was left going in the background) the
// notice. False when the player chose to end the program. A scripted run
// (frames, a screenshot or an input file asked for) has nobody to answer it:
// it logs that it skipped the notice and goes on.
bool ShowSafetyNoticeIfNeeded(bool scripted = false);

// Puts the previous run's log and the support text on the clipboard and opens
// a new mail to the support address.
void SendSupportMail(HWND hwnd);
// The mail address line: subject and body percent-encoded as UTF-8.
std::string SupportMailAddress();
// Percent-encodes UTF-8 text for an address (unreserved characters stay).
std::string PercentEncode(const std::string& utf8);
