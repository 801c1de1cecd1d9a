/*
 * Logs a short block of labelled lines about the running program. WriteLogHeader gathers each
 * value and sends it to print_log as narrow text or to WriteLogFormatW as wide text.
 * FormatLogTimeLine only formats the time it is given and never reads the clock, and the
 * HostSeparators overloads prepare the paths for display.
 */
#include "app/log_header.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log_file.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"

std::string FormatLogTimeLine(const std::tm& t, bool have_zone, long offset_minutes) {
  char line[96];
  if (have_zone) {
    // The sign is written apart from the hours so that offsets under an
    // hour west of UTC keep their minus (-00:30).
    long magnitude = std::labs(offset_minutes);
    // An offset of -210 minutes has magnitude 210 and prints as -03:30; an offset of zero takes
    // the plus sign.
    std::snprintf(line, sizeof line, "Time:            %04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  } else {
    std::snprintf(line, sizeof line, "Time:            %04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  }
  return line;
}

namespace {

// The program's paths as the host writes them: '/' between the parts (a
// CP932 trail byte that looks like '\\' stays as it is).
std::string HostSeparators(const char* program_path) {
  // A null path gives an empty string. The loop advances by whole characters, so a trail byte is
  // never compared.
  std::string out = program_path ? program_path : "";
  for (std::size_t i = 0; i < out.size(); i += host::text::char_length(out, i))
    if (out[i] == '\\') out[i] = '/';
  return out;
}

std::wstring HostSeparators(const wchar_t* program_path) {
  std::wstring out = program_path ? program_path : L"";
  std::replace(out.begin(), out.end(), L'\\', L'/');
  return out;
}

}  // namespace

void WriteLogHeader() {
  const VS_FIXEDFILEINFO* version = GetProgramVersion();
  // Without version data the line shows Ver.0.00. A dwProductVersionMS of 0x00010002 gives 1.02.
  int major = version ? HIWORD(version->dwProductVersionMS) : 0;
  int minor = version ? LOWORD(version->dwProductVersionMS) : 0;
  print_log("Product:         %s%s%s Ver.%d.%02d%c%s", GetFileDescription(), "", "", major, minor,
            GetRevisionLetter(), "");
  WriteLogFormatW(L"Locale:          %s", L"ja-JP");

  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_gmtoff is in seconds: 32400 becomes 540 minutes, printed as +09:00. If the local conversion
  // fails, the same instant is logged in UTC.
  if (localtime_r(&now, &local)) {
    print_log("%s", FormatLogTimeLine(local, true, local.tm_gmtoff / 60).c_str());
  } else {
    std::tm utc{};
    gmtime_r(&now, &utc);
    print_log("%s", FormatLogTimeLine(utc, false, 0).c_str());
  }

  print_log("ExecutePath:     %s", HostSeparators(GetModulePath()).c_str());
  WriteLogFormatW(L"WritePath:       %s", HostSeparators(DataPathW(g_PathTableW, 0, L"")).c_str());
  WriteLogFormatW(L"LogPath:         %s", HostSeparators(GetLogFilePath().c_str()).c_str());
}
