// Version, error-text, code-page and DPI helpers shared by the whole program.
#pragma once

#include "host/base/win_types.h"

// The text of an HRESULT for log lines ("%s: %s"); valid for the next 15 calls
// on the calling thread.
const char* HResultToText(HRESULT hr);
