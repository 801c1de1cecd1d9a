// Version, error-text, code-page and DPI helpers shared by the whole program.
#pragma once

#include <string>

#include "host/base/win_types.h"

// The name of an HRESULT: "success" for 0, the symbolic name of the Direct3D,
// D3DX and COM codes the program meets, else "0x%08x".
void HResultName(std::string& out, HRESULT hr);

// The text of an HRESULT for log lines ("%s: %s"); valid for the next 15 calls
// on the calling thread.
const char* HResultToText(HRESULT hr);
