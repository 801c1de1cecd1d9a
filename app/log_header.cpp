#include "app/log_header.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log_file.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "platform/files/data_path.h"

std::string FormatLogTimeLine(const std::tm& t, bool have_zone, long offset_minutes) {
  char line[96];
  if (have_zone) {
    // The sign is written apart from the hours so that offsets under an
    // hour west of UTC keep their minus (-00:30).
    long magnitude = std::labs(offset_minutes);
    std::snprintf(line, sizeof line, "Time:            %04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  } else {
    std::snprintf(line, sizeof line, "Time:            %04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  }
  return line;
}

void WriteLogHeader() {
  const VS_FIXEDFILEINFO* version = GetProgramVersion();
  int major = version ? HIWORD(version->dwProductVersionMS) : 0;
  int minor = version ? LOWORD(version->dwProductVersionMS) : 0;
  print_log("Product:         %s%s%s Ver.%d.%02d%c%s", GetFileDescription(), "", "", major, minor,
            GetRevisionLetter(), "");
  WriteLogFormatW(L"Locale:          %s", L"ja-JP");

  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) {
    print_log("%s", FormatLogTimeLine(local, true, local.tm_gmtoff / 60).c_str());
  } else {
    std::tm utc{};
    gmtime_r(&now, &utc);
    print_log("%s", FormatLogTimeLine(utc, false, 0).c_str());
  }

  print_log("ExecutePath:     %s", GetModulePath());
  const wchar_t* write_path = DataPathW(g_PathTableW, 0, L"");
  WriteLogFormatW(L"WritePath:       %s", write_path ? write_path : L"");
  WriteLogFormatW(L"LogPath:         %s", GetLogFilePath().c_str());
}
