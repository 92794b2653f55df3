// The arguments a start of the host understands, in one place: the command
// line's reader (runner/) and an update's restart (update/), which must start
// the new version as this one was started, both read them here.
#ifndef COMMON_START_ARGUMENTS_H_
#define COMMON_START_ARGUMENTS_H_

// Followed by exactly one link of the build's scheme, as the last argument.
inline constexpr char kLinkArgument[] = "--link";
// Either one, as a whole argument, starts the window hidden.
inline constexpr char kHiddenArgument[] = "--hidden";
inline constexpr char kAutostartArgument[] = "--autostart";
// Followed by the data directory, which names the instance; the last one wins.
inline constexpr char kDataDirPrefix[] = "--data-dir=";

#endif  // COMMON_START_ARGUMENTS_H_
