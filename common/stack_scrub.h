// Clearing the user-interface thread's stack of what passed through it. A
// hand-over from a second start carries links (sign-in tokens among them) and
// paths; the system's copy of that message lives below the message loop's
// frame, and a crash dump, which holds every thread's stack, would keep it
// until something happened to overwrite it.
#ifndef COMMON_STACK_SCRUB_H_
#define COMMON_STACK_SCRUB_H_

#include <cstddef>
#include <string>

// How far below the caller ScrubStackIfRequested clears.
inline constexpr size_t kStackScrubBytes = size_t{128} * 1024;

// Asks the message loop to clear the stack below it after the next few
// messages (a handler's work may go on in later dispatches). UI thread only.
void RequestStackScrub();

// Called by the outermost message loop after each message it gets: while a
// scrub is requested, zeroes kStackScrubBytes of stack below the caller's
// frame, where every handler's frames lay. True when it did.
bool ScrubStackIfRequested();

// Zeroes a string's characters in place, inline ones included, before it goes.
void WipeString(std::string& text);

#endif  // COMMON_STACK_SCRUB_H_
