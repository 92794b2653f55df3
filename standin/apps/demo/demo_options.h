// The demo's own options, read from the entry-point arguments (the host
// passes its command line through unchanged, so they sit among the host's).
#ifndef STANDIN_APPS_DEMO_DEMO_OPTIONS_H_
#define STANDIN_APPS_DEMO_DEMO_OPTIONS_H_

#include <string>
#include <vector>

namespace demo {

inline constexpr char kTourOption[] = "--tour";
inline constexpr char kQuitOnCloseOption[] = "--quit-on-close";
inline constexpr char kShotsOption[] = "--tour-shots=";
inline constexpr char kDataDirOption[] = "--data-dir=";

struct Options {
  // Run the scripted tour through every service, then quit.
  bool tour = false;
  // Closing the window quits instead of hiding into the tray, for tests
  // that end the host the way a user closes a plain window.
  bool quit_on_close = false;
  // Where the tour saves its screenshots (.bmp); empty: none are taken.
  std::string shots_folder;
  // The host's own "--data-dir=" arguments, which a second start must repeat
  // to reach this instance.
  std::vector<std::string> data_dirs;
};

Options ParseOptions(int argc, const char* const* argv);

// One argument quoted so that the Windows command-line rules give it back.
std::wstring QuoteArgument(const std::wstring& argument);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_OPTIONS_H_
