// Version, error-text, code-page and DPI helpers shared by the whole program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "host/base/win_types.h"


// ---- Executable and version ----

// The executable's full path as a program path (CP932, '\'), computed once.
const char* GetModulePath();
// The executable's file name without its extension, computed once.
const char* GetModuleName();

// The executable's fixed version record (the Windows layout, 52 bytes).
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The program's version record; built into the program (there is no version
// resource on this platform), so never null here.
const VS_FIXEDFILEINFO* GetProgramVersion();
// Bits 31-24 the low byte of major, 23-16 the low byte of minor, 15-0 the
// revision; 0 without a version record. Save headers store it.
DWORD GetPackedProgramVersion();
// ' ' for revision 0, else 'a' for 1, 'b' for 2 and so on.
char GetRevisionLetter();

// A version string by name ("FileDescription", "ProductName", "CompanyName",
// "LegalCopyright"); empty when the program has none of that name.
std::string GetVersionString(const char* name);
const char* GetFileDescription();  // or GetModuleName when empty
const char* GetProductName();      // or GetModuleName when empty
const char* GetCompanyName();      // or "VorleskWorks" when empty

struct VersionInfoW {
  std::wstring description;
  std::wstring copyright;
  WORD major = 0;
  WORD minor = 0;
  WORD revision = 0;
};
VersionInfoW GetVersionInfoW();
// "<description> Ver.<major>.<minor 2 digits><revision letter>\r\nCopyright <copyright>".
const std::wstring& GetVersionText();

// ---- HRESULT texts ----

// The name of an HRESULT: "success" for 0, the symbolic name of the Direct3D,
// D3DX and COM codes the program meets, else "0x%08x".
void HResultName(std::string& out, HRESULT hr);

// The text of an HRESULT for log lines ("%s: %s"); valid for the next 15 calls
// on the calling thread.
const char* HResultToText(HRESULT hr);

// ---- Code pages ----

using multibyte_to_wide_t = int (*)(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out,
                                    int out_size);
// length -1: up to the terminating zero (which is not part of the result).
// Code pages the conversion does not know give an empty string.
std::wstring MultiByteToWide(UINT code_page, const char* text, int length, multibyte_to_wide_t convert);
std::string WideToMultiByte(UINT code_page, const wchar_t* text, int length);

// System libraries that do not exist here: always null / 0.
HMODULE GetMlangModule();
HMODULE GetKernel32Module();
BOOL SetDllDirectorySafe(const char* path);

// ---- Wide-text clean-up ----
// length -1: up to the terminating zero; a null text gives an empty string.

std::wstring TrimBlanksW(const wchar_t* text, int length);
// Every CR LF, lone CR and lone LF becomes CR LF.
std::wstring NormalizeLineBreaksW(const wchar_t* text, int length);
// Control characters that are white space become one blank (CR LF one blank
// too); other control characters are dropped.
std::wstring ControlCharsToBlanks(const wchar_t* text, int length);

// ---- Text tests ----

// The text ends in the tail, ASCII letters compared without their case (the
// typed commands and the file extensions the program looks for).
bool EndsWithNoCase(std::string_view text, std::string_view tail);

// ---- Sizes, memory, CRC ----

// "512byte", "1KB" (kilobytes without a fraction), "1.50MB", ... "EB".
void FormatByteSize(char* buffer, std::size_t size, std::uint64_t value);
// The same for a signed count into one of the calling thread's 4 rotating
// 32-byte buffers.
const char* FormatByteSizeText(std::int64_t value);
std::uint64_t GetTotalPhysicalMemory();
// CRC-32 (zlib's: the IEEE 802.3 one, reflected 0xEDB88320, initial value
// and final inversion 0xFFFFFFFF) of the bytes, and of exactly 128 bytes.
std::uint32_t Crc32(const void* data, std::size_t size);
std::uint32_t Crc32Of128(const void* block);

// ---- DPI ----

struct DpiXY {
  std::int32_t x;
  std::int32_t y;
};
struct DpiScale {
  float x;
  float y;
};
// The monitor's DPI as its display reports it (the window's monitor, or the
// primary one, when none is given); 96 when the display reports none.
DpiXY GetMonitorDpi(HMONITOR monitor, HWND window);
// The DPI of the window's monitor over 96, horizontal first.
DpiScale GetWindowDpiScale(HWND window);

// ---- Locks ----

// The lock the battle text table takes while it loads lazily.
std::mutex& GetBattleTextLock();
