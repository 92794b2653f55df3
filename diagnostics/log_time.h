// The log line's time from the system's clock: SYSTEMTIME as log_format.h's LogTime, which keeps
// the line's text free of Windows types.
#ifndef DIAGNOSTICS_LOG_TIME_H_
#define DIAGNOSTICS_LOG_TIME_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "diagnostics/log_format.h"

inline LogTime ToLogTime(const SYSTEMTIME& utc) {
  return {utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds};
}

inline void FormatLogTime(const SYSTEMTIME& utc, char (&out)[kLogTimeLength]) {
  FormatLogTime(ToLogTime(utc), out);
}

inline std::string FormatLogLine(const SYSTEMTIME& utc, LogLevel level, std::string_view text) {
  return FormatLogLine(ToLogTime(utc), level, text);
}

#endif  // DIAGNOSTICS_LOG_TIME_H_
