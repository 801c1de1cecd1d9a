// The header lines that start-up writes to the log after the system report:
// product and version, locale, local time with its offset from UTC, the
// executable, the write folder and the log file.
#pragma once

#include <ctime>
#include <string>

void WriteLogHeader();

// The time line: "Time:            YYYY-MM-DDThh:mm:ss+hh:mm" for a local time
// and its offset from UTC in minutes (daylight saving included), or
// "...Z" for a UTC time when the zone is unknown.
std::string FormatLogTimeLine(const std::tm& time, bool have_zone, long offset_minutes);
