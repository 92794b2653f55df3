// Marks of a baseline's start, for the bench to set beside the host's timeline: the performance
// counter at each point, written after the first frame as one line on standard output, each in
// microseconds since the process was created, with the CPU time used so far:
//
//   marks entry=41230 window=60120 engine=98200 first-frame=151000 shown=151300 cpu=90000
//
// The same arithmetic as the host's timeline (diagnostics/startup_timeline.cpp); nothing but the
// counter is read on the way to the first frame.
#ifndef BENCH_MARKS_H_
#define BENCH_MARKS_H_

#include <windows.h>

#include <cstdint>

class StartMarks {
 public:
  enum Mark { kEntry, kWindow, kEngine, kFirstFrame, kShown, kCount };

  void Set(Mark mark) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    marks_[mark] = now.QuadPart;
  }

  void Write() {
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) {
      return;
    }
    const int64_t now_us = (Units(now) - Units(creation)) / 10;
    static const char* const kNames[kCount] = {"entry", "window", "engine", "first-frame", "shown"};
    char line[256];
    char* end = Append(line, "marks");
    for (int i = 0; i < kCount; ++i) {
      end = Append(Append(Append(end, " "), kNames[i]), "=");
      end = Append(end, now_us - (counter.QuadPart - marks_[i]) * 1000000 / frequency.QuadPart);
    }
    end = Append(Append(end, " cpu="), (Units(kernel) + Units(user)) / 10);
    end = Append(end, "\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(end - line), &written,
              nullptr);
  }

 private:
  // No printf: the baseline's image stays as small as its work.
  static char* Append(char* end, const char* text) {
    while (*text != '\0') {
      *end++ = *text++;
    }
    return end;
  }
  static char* Append(char* end, int64_t value) {
    if (value < 0) {
      *end++ = '-';
      value = -value;
    }
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) {
      *end++ = digits[--count];
    }
    return end;
  }

  static int64_t Units(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
  }

  int64_t marks_[kCount] = {};
};

#endif  // BENCH_MARKS_H_
